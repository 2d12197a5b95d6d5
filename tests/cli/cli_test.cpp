// Whole-run tests: every row of tests/data/cli/cases.tsv runs the Vornix64
// binary once, as a user would, and checks its exit status and standard
// output. The table format is documented at the top of the table itself.
//
// The binary runs as a child process with a time limit, so a hang or an
// endless prompt loop fails its row instead of blocking the suite. Missing
// fixtures and missing golden files fail their row: a case that cannot be
// checked must not pass quietly.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "timemask.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutSeconds = 60;
// A run that prints more than this is stopped: it is looping, and the
// output would only flood the report.
constexpr size_t kOutputCap = 16u << 20;
const char* const kTimePlaceholder = "<time>";

fs::path cliData() { return fs::path(VORNIX_TEST_DATA) / "cli"; }
fs::path goldenPath(const std::string& name) { return cliData() / "golden" / (name + ".out"); }
bool updateGolden() {
    const char* v = std::getenv("VORNIX_UPDATE_GOLDEN");
    return v != nullptr && std::strcmp(v, "") != 0 && std::strcmp(v, "0") != 0;
}

// ---------------------------------------------------------------- the table

struct Check {
    std::string kind; // golden, cut, first, only, contains, lines, todo
    std::string text; // argument after '=', escapes already decoded
};

// A cut=<file>:<n> check's two halves; false when it is malformed.
bool splitCut(const std::string& text, std::string* golden, int* n) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 == text.size() || colon + 10 < text.size()) return false;
    const std::string digits = text.substr(colon + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    *golden = text.substr(0, colon);
    *n = std::stoi(digits);
    return *n >= 1;
}

struct Case {
    std::string name;
    int line = 0; // line in the table, for messages
    int status = 0;
    std::vector<std::string> args; // raw, placeholders not yet expanded
    std::string input;             // standard input
    std::vector<Check> checks;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

struct Table {
    std::vector<Case> cases;
    std::vector<std::string> errors;
};

// Decodes \n \t \\ \xHH; anything else after a backslash is an error.
bool unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) return false;
        switch (s[i]) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x': {
            if (i + 2 >= s.size()) return false;
            auto hex = [](char ch) {
                if (ch >= '0' && ch <= '9') return ch - '0';
                if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
                if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
                return -1;
            };
            int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// Blank-separated words; "..." makes one word of what it encloses.
bool splitArgs(const std::string& s, std::vector<std::string>& out) {
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        std::string word;
        if (s[i] == '"') {
            size_t close = s.find('"', i + 1);
            if (close == std::string::npos) return false;
            word = s.substr(i + 1, close - i - 1);
            i = close + 1;
            if (i < s.size() && s[i] != ' ') return false;
        } else {
            while (i < s.size() && s[i] != ' ') word += s[i++];
        }
        out.push_back(word);
    }
    return true;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == '\t') ++i;
        if (i == line.size()) break;
        size_t j = line.find('\t', i);
        if (j == std::string::npos) j = line.size();
        fields.push_back(line.substr(i, j - i));
        i = j;
    }
    return fields;
}

bool validName(const std::string& s) {
    if (s.empty()) return false;
    for (char ch : s)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) return false;
    return true;
}

Table loadTable(const fs::path& file) {
    Table t;
    std::ifstream in(file);
    if (!in) {
        t.errors.push_back("cannot read " + file.string());
        return t;
    }
    std::set<std::string> names;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto err = [&](const std::string& what) {
            t.errors.push_back("cases.tsv:" + std::to_string(lineNo) + ": " + what);
        };
        std::vector<std::string> f = splitTabs(line);
        if (f.size() < 5) {
            err("needs name, status, args, stdin and at least one check");
            continue;
        }
        Case c;
        c.line = lineNo;
        c.name = f[0];
        if (!validName(c.name)) {
            err("bad name '" + c.name + "'");
            continue;
        }
        if (!names.insert(c.name).second) {
            err("duplicate name '" + c.name + "'");
            continue;
        }
        char* end = nullptr;
        long st = std::strtol(f[1].c_str(), &end, 10);
        if (f[1].empty() || *end != '\0' || st < 0 || st > 255) {
            err("bad status '" + f[1] + "'");
            continue;
        }
        c.status = static_cast<int>(st);
        if (f[2] != "-" && !splitArgs(f[2], c.args)) {
            err("bad quoting in args");
            continue;
        }
        if (f[3] != "-" && !unescape(f[3], c.input)) {
            err("bad escape in stdin");
            continue;
        }
        bool ok = true;
        for (size_t k = 4; k < f.size(); ++k) {
            size_t eq = f[k].find('=');
            Check ch;
            ch.kind = f[k].substr(0, eq);
            std::string raw = eq == std::string::npos ? "" : f[k].substr(eq + 1);
            static const std::set<std::string> kinds{"golden",   "cut",   "first",  "only",
                                                     "contains", "lines", "stderr", "todo"};
            if (kinds.count(ch.kind) == 0 || !unescape(raw, ch.text)) {
                err("bad check '" + f[k] + "'");
                ok = false;
                break;
            }
            if (ch.kind == "golden" && ch.text.empty()) ch.text = c.name;
            if (ch.kind == "golden" && !validName(ch.text)) {
                err("bad golden name '" + ch.text + "'");
                ok = false;
                break;
            }
            std::string cutGolden;
            int cutAt = 0;
            if (ch.kind == "cut" && (!splitCut(ch.text, &cutGolden, &cutAt) || !validName(cutGolden))) {
                err("bad cut check '" + ch.text + "'");
                ok = false;
                break;
            }
            if (ch.kind == "lines" &&
                (ch.text.empty() || ch.text.find_first_not_of("0123456789") != std::string::npos)) {
                err("bad line count '" + ch.text + "'");
                ok = false;
                break;
            }
            c.checks.push_back(ch);
        }
        if (ok) t.cases.push_back(std::move(c));
    }
    return t;
}

const Table& table() {
    static const Table t = loadTable(cliData() / "cases.tsv");
    return t;
}

// ------------------------------------------------------------ generated inputs

// Two identical caterpillars of 5,400 labels of about 96 characters each,
// on one line: a little over 1 MiB.
std::string caterpillar1mb() {
    const int n = 5400;
    std::string tree(static_cast<size_t>(n - 1), '(');
    // Appends only: GCC 12 warns falsely (-Wrestrict) on operator+ chains here.
    auto addLabel = [&tree](int i) {
        tree += 't';
        tree += std::to_string(i);
        tree += '_';
        tree.append(90, 'x');
    };
    addLabel(1);
    for (int i = 2; i <= n; ++i) {
        tree += ',';
        addLabel(i);
        tree += ')';
    }
    tree += ';';
    std::string file;
    file.append(tree).append(tree).append("\n");
    return file;
}

// ((A,B),C) wrapped in 100,000 redundant pairs of parentheses, then (A,(B,C)).
std::string nested100k() {
    const size_t depth = 100000;
    std::string s(depth, '(');
    s.append("(A,B),C").append(depth, ')').append(";\n(A,(B,C));\n");
    return s;
}

// A caterpillar of 100,000 taxa, then the same with two neighbours swapped
// deep inside: the deepest trees the reader takes, distance and number 1.
std::string caterpillars100k() {
    const int n = 100000;
    std::string file;
    for (int swap = 0; swap < 2; ++swap) {
        std::string tree(static_cast<size_t>(n - 1), '(');
        tree += "t1";
        for (int i = 2; i <= n; ++i) {
            int label = swap && i == 500 ? 501 : swap && i == 501 ? 500 : i;
            tree += ",t";
            tree += std::to_string(label);
            tree += ')';
        }
        file.append(tree).append(";\n");
    }
    return file;
}

// Fixed pseudo-random bytes, NUL and all structure characters included.
std::string binaryGarbage() {
    std::string s;
    uint32_t x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        s += static_cast<char>((x >> 16) & 0xff);
    }
    return s;
}

const std::map<std::string, std::string (*)()>& generators() {
    static const std::map<std::string, std::string (*)()> g{
        {"caterpillar_1mb", caterpillar1mb},
        {"nested_100k", nested100k},
        {"caterpillars_100k", caterpillars100k},
        {"binary_garbage", binaryGarbage},
    };
    return g;
}

// ------------------------------------------------------------- placeholders

struct Expander {
    fs::path tmp;
    std::string error;

    std::string expand(const std::string& s) {
        std::string out;
        size_t i = 0;
        while (i < s.size()) {
            size_t open = s.find('{', i);
            if (open == std::string::npos) break;
            size_t close = s.find('}', open);
            if (close == std::string::npos) break;
            out += s.substr(i, open - i);
            out += value(s.substr(open + 1, close - open - 1));
            i = close + 1;
        }
        return out + s.substr(std::min(i, s.size()));
    }

    std::string value(const std::string& key) {
        if (key == "in") return (cliData() / "in").string();
        if (key == "real") return (fs::path(VORNIX_TEST_DATA) / "real").lexically_normal().string();
        if (key == "shared") {
            error = "{shared} is gone: a test must run from a plain clone, so copy the file into "
                    "tests/data/real (with its provenance) and name it {real}/...";
            return "";
        }
        if (key == "root") return (fs::path(VORNIX_TEST_DATA) / ".." / "..").lexically_normal().string();
        if (key == "tmp") return tmp.string();
        if (key.rfind("gen:", 0) == 0) {
            std::string name = key.substr(4);
            auto it = generators().find(name);
            if (it == generators().end()) {
                error = "unknown generator '" + name + "'";
                return "";
            }
            fs::path p = tmp / (name + ".newick");
            if (!fs::exists(p)) {
                std::ofstream f(p, std::ios::binary);
                f << it->second();
            }
            return p.string();
        }
        error = "unknown placeholder '{" + key + "}'";
        return "";
    }
};

// ------------------------------------------------------------------ running

struct RunResult {
    int status = -1; // exit status, or -1 when the child did not exit normally
    int signal = 0;
    bool timedOut = false;
    bool flooded = false;
    std::string out, err;
    std::string failure; // set when the child could not be started
};

RunResult runProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& input,
                     const std::vector<std::string>& env) {
    RunResult r;
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        r.failure = std::string("pipe: ") + std::strerror(errno);
        return r;
    }
    // Everything the child needs is built before fork: only async-signal-safe calls after it.
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) {
        r.failure = std::string("fork: ") + std::strerror(errno);
        return r;
    }
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL); // an ignored signal would stay ignored across exec
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    int inFd = inPipe[1], outFd = outPipe[0], errFd = errPipe[0];
    fcntl(inFd, F_SETFL, O_NONBLOCK);
    size_t written = 0;
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
    char buf[65536];
    while (outFd >= 0 || errFd >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timedOut = true;
            break;
        }
        if (r.out.size() + r.err.size() > kOutputCap) {
            r.flooded = true;
            break;
        }
        pollfd fds[3];
        int n = 0;
        if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        int ready = poll(fds, n, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        for (int k = 0; k < n && ready > 0; ++k) {
            if (fds[k].revents == 0) continue;
            if (fds[k].fd == inFd) {
                ssize_t w = write(inFd, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                if (w < 0 && errno != EAGAIN) written = input.size(); // the child closed its end
                if (written == input.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            ssize_t got = read(fds[k].fd, buf, sizeof buf);
            if (got > 0) {
                (fds[k].fd == outFd ? r.out : r.err).append(buf, static_cast<size_t>(got));
            } else if (got == 0 || errno != EAGAIN) {
                close(fds[k].fd);
                (fds[k].fd == outFd ? outFd : errFd) = -1;
            }
        }
    }
    if (r.timedOut || r.flooded) kill(pid, SIGKILL);
    for (int fd : {inFd, outFd, errFd})
        if (fd >= 0) close(fd);
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(ws)) {
        r.status = WEXITSTATUS(ws);
        if (r.status == 127 && r.out.empty() && r.err.empty()) r.failure = "could not execute " + exe;
    } else if (WIFSIGNALED(ws)) {
        r.signal = WTERMSIG(ws);
    }
    return r;
}

// The environment of the run. A failing run ends without releasing what it
// allocated, so leak detection is off for rows that expect status 1 unless
// the caller set ASAN_OPTIONS.
std::vector<std::string> childEnv(int expectedStatus) {
    std::vector<std::string> env;
    bool hasAsan = false;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) hasAsan = true;
    }
    if (!hasAsan && expectedStatus == 1) env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    return env;
}

// ------------------------------------------------------------------ checking

// The elapsed-time figures become a placeholder; the golden files keep the
// placeholder, but real figures in them are masked alike.
std::string maskTimes(const std::string& text) { return testutil::maskTimes(text, kTimePlaceholder); }

std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

size_t lineCount(const std::string& s) {
    size_t n = static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
    if (!s.empty() && s.back() != '\n') ++n;
    return n;
}

std::string clip(const std::string& s) {
    const size_t max = 4000;
    return s.size() <= max ? s
                           : s.substr(0, max) + "\n[... " + std::to_string(s.size() - max) + " more bytes]";
}

// Where two texts part, as a short message.
std::string firstDifference(const std::string& want, const std::string& got) {
    std::istringstream a(want), b(got);
    std::string la, lb;
    for (int n = 1;; ++n) {
        bool ha = static_cast<bool>(std::getline(a, la)), hb = static_cast<bool>(std::getline(b, lb));
        if (!ha && !hb) return "texts differ only in the final newline";
        if (!ha || !hb || la != lb) {
            return "first difference at line " + std::to_string(n) +
                   "\n  expected: " + (ha ? "\"" + la + "\"" : "<end>") +
                   "\n  actual:   " + (hb ? "\"" + lb + "\"" : "<end>");
        }
    }
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What --max-solutions n prints for a run whose whole list is `full`: the
// blocks after the n-th left out and one line in their place; the rest (the
// lines before the list and after it) as they are. Empty when the list holds
// n blocks or fewer, where the row should check the golden itself.
std::string cutList(const std::string& full, int n) {
    const std::string next = "\n********** Start of Solution " + std::to_string(n + 1) + " *********\n";
    const size_t from = full.find(next);
    if (from == std::string::npos) return "";
    const size_t last = full.find("\n\n", full.rfind("********** End of Solution "));
    if (last == std::string::npos) return "";
    const std::string line =
        "The list was cut at " + std::to_string(n) + (n == 1 ? " solution.\n" : " solutions.\n");
    return full.substr(0, from) + line + full.substr(last + 2);
}

// --------------------------------------------------------------------- tests

TEST(CliTable, Loads) {
    const Table& t = table();
    for (const auto& e : t.errors) ADD_FAILURE() << e;
    EXPECT_FALSE(t.cases.empty()) << "no cases in " << (cliData() / "cases.tsv");
}

class CliCase : public ::testing::TestWithParam<Case> {};

TEST_P(CliCase, Run) {
    const Case& c = GetParam();
    SCOPED_TRACE("cases.tsv:" + std::to_string(c.line) + " (" + c.name + ")");

    const std::string exe = VORNIX_EXE;
    ASSERT_TRUE(fs::exists(exe)) << "binary missing: " << exe;

    char tmpl[] = "/tmp/vornix_cli_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr) << std::strerror(errno);
    Expander ex{fs::path(tmpl), ""};
    struct Cleanup {
        fs::path p;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } cleanup{ex.tmp};

    std::vector<std::string> args;
    for (const auto& raw : c.args) {
        std::string a = ex.expand(raw);
        ASSERT_TRUE(ex.error.empty()) << ex.error;
        for (const char* fixed : {"{in}", "{real}", "{root}"}) {
            if (raw.rfind(fixed, 0) == 0) {
                ASSERT_TRUE(fs::exists(a)) << "missing fixture: " << a;
            }
        }
        args.push_back(a);
    }

    // Golden files are looked up before the run so that a missing one fails fast.
    const bool update = updateGolden();
    for (const auto& ch : c.checks) {
        std::string name = ch.text;
        int n = 0;
        if (ch.kind == "cut") splitCut(ch.text, &name, &n);
        if ((ch.kind == "golden" || ch.kind == "cut") && !update) {
            ASSERT_TRUE(fs::exists(goldenPath(name)))
                << "missing golden file " << goldenPath(name)
                << "; write it with VORNIX_UPDATE_GOLDEN=1 and review it";
        }
    }

    signal(SIGPIPE, SIG_IGN); // the child may stop reading its input at any time
    RunResult r = runProgram(exe, args, c.input, childEnv(c.status));
    ASSERT_TRUE(r.failure.empty()) << r.failure;
    ASSERT_FALSE(r.timedOut) << "no exit within " << kTimeoutSeconds << " s; stdout so far:\n" << clip(r.out);
    ASSERT_FALSE(r.flooded) << "more than " << kOutputCap << " bytes of output; start:\n" << clip(r.out);
    ASSERT_EQ(r.signal, 0) << "killed by signal " << r.signal << " (" << strsignal(r.signal) << ")\nstdout:\n"
                           << clip(r.out) << "\nstderr:\n"
                           << clip(r.err);
    EXPECT_EQ(r.status, c.status) << "stdout:\n" << clip(r.out) << "\nstderr:\n" << clip(r.err);
    std::string wantErr;
    for (const auto& ch : c.checks)
        if (ch.kind == "stderr") wantErr = ex.expand(ch.text) + "\n";
    EXPECT_EQ(r.err, wantErr) << "standard error";

    for (const auto& ch : c.checks) {
        std::string text = ex.expand(ch.text);
        ASSERT_TRUE(ex.error.empty()) << ex.error;
        if (ch.kind == "golden") {
            const fs::path g = goldenPath(ch.text);
            if (update) {
                fs::create_directories(g.parent_path());
                std::ofstream(g, std::ios::binary) << maskTimes(r.out);
                std::printf("[ golden  ] wrote %s\n", g.string().c_str());
                continue;
            }
            const std::string w = maskTimes(readFile(g)), got = maskTimes(r.out);
            EXPECT_TRUE(w == got) << "stdout differs from " << g << ": " << firstDifference(w, got)
                                  << "\nfull stdout:\n"
                                  << clip(r.out);
        } else if (ch.kind == "cut" && !update) {
            std::string name;
            int n = 0;
            splitCut(ch.text, &name, &n);
            const std::string w = maskTimes(cutList(readFile(goldenPath(name)), n)), got = maskTimes(r.out);
            ASSERT_FALSE(w.empty()) << goldenPath(name) << " has no block after solution " << n;
            EXPECT_TRUE(w == got) << "stdout differs from " << goldenPath(name) << " cut at " << n << ": "
                                  << firstDifference(w, got) << "\nfull stdout:\n"
                                  << clip(r.out);
        } else if (ch.kind == "first") {
            EXPECT_EQ(firstLine(r.out), text) << "stdout:\n" << clip(r.out);
        } else if (ch.kind == "only") {
            EXPECT_EQ(r.out, text + "\n");
        } else if (ch.kind == "contains") {
            EXPECT_TRUE(r.out.find(text) != std::string::npos) << "missing \"" << text << "\" in stdout:\n"
                                                               << clip(r.out);
        } else if (ch.kind == "lines") {
            EXPECT_EQ(lineCount(r.out), std::stoul(text)) << "stdout:\n" << clip(r.out);
        } else if (ch.kind == "todo") {
            RecordProperty("todo", text);
            std::printf("[ todo    ] %s: %s; stdout was: %s\n", c.name.c_str(), text.c_str(),
                        clip(firstLine(r.out)).c_str());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CliCase, ::testing::ValuesIn(table().cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });
// An unreadable table leaves the suite empty; CliTable.Loads reports why.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CliCase);

} // namespace
