// --help, -h and --version, and the names a mistyped option or flag is
// matched against. The help is held against the parsers' own tables of
// flags and options and against the man page, docs/Vornix64.1: a flag added
// to one and not the others fails here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/options.h"
#include "core/job.h"
#include "core/suggest.h"
#include "driver/flags.h"
#include "driver/help.h"

namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

Result run(const std::string& args) {
    Result r;
    const std::string errFile = testing::TempDir() + "help_test_stderr";
    std::FILE* p = popen((std::string(VORNIX_EXE) + " " + args + " </dev/null 2>" + errFile).c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, got);
    const int w = pclose(p);
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    std::ifstream in(errFile);
    std::stringstream s;
    s << in.rdbuf();
    r.err = s.str();
    return r;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every word that starts with one or two dashes and a letter ("-HN",
// "--time-limit"), in a text where roff's "\-" and font escapes are undone.
std::set<std::string> dashWords(const std::string& raw) {
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '-') {
            text += '-';
            ++i;
        } else if (raw[i] == '\\' && i + 2 < raw.size() && raw[i + 1] == 'f') {
            i += 2; // \fB, \fI, \fR, \fP
        } else {
            text += raw[i];
        }
    }
    auto wordChar = [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_';
    };
    std::set<std::string> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '-' || (i > 0 && wordChar(text[i - 1]))) continue;
        size_t letter = i + (i + 1 < text.size() && text[i + 1] == '-' ? 2 : 1);
        if (letter >= text.size() || !std::isalpha(static_cast<unsigned char>(text[letter]))) continue;
        size_t end = letter;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
            ++end;
        out.insert(text.substr(i, end - i));
        i = end;
    }
    return out;
}

std::string missing(const std::set<std::string>& from, const std::set<std::string>& in) {
    std::string out;
    for (const std::string& w : from)
        if (!in.count(w)) out += " " + w;
    return out;
}

TEST(Help, PrintsEveryEntryAndExitsWithoutAPrompt) {
    const std::string help = helpText();
    for (const char* args : {"--help", "-h", "--help trees.newick", "-h --version"}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.out, help) << args;
        EXPECT_EQ(r.err, "") << args;
    }
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    for (const HelpEntry& e : helpEntries())
        EXPECT_NE(help.find("\n  " + std::string(e.name) + (*e.value ? " " : "")), std::string::npos)
            << e.name;
}

TEST(Help, VersionIsTheProjectVersion) {
    const Result r = run("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, versionText() + "\n");
    // "Vornix64 " and three numbers with dots between
    const std::string v = versionText();
    ASSERT_EQ(v.rfind("Vornix64 ", 0), 0u) << v;
    int numbers = 0;
    for (size_t i = 9; i < v.size(); ++numbers) {
        size_t end = i;
        while (end < v.size() && std::isdigit(static_cast<unsigned char>(v[end]))) ++end;
        EXPECT_GT(end, i) << v;
        i = end + 1;
        if (end < v.size()) {
            EXPECT_EQ(v[end], '.') << v;
        }
    }
    EXPECT_EQ(numbers, 3) << v;
    // the citation file cites this version
    const std::string cff = slurp(std::string(VORNIX_TEST_DATA) + "/../../CITATION.cff");
    EXPECT_NE(cff.find("\nversion: \"" + versionText().substr(9) + "\"\n"), std::string::npos) << cff;
}

// Every flag the single-run and batch parsers take and every option of the
// job table is listed, and nothing else is.
TEST(Help, ListsWhatTheParsersTake) {
    std::set<std::string> parsed{"--check-network", "--help", "-h", "--version"};
    for (const std::string& f : runFlagNames()) parsed.insert(f);
    for (const std::string& f : batchFlags()) parsed.insert(f);
    for (const JobOption& o : kJobOptions) parsed.insert(std::string("-") + o.name);
    std::set<std::string> listed;
    for (const HelpEntry& e : helpEntries())
        if (e.name[0] == '-') listed.insert(e.name);
    EXPECT_EQ(missing(parsed, listed), "") << "taken but not in --help";
    EXPECT_EQ(missing(listed, parsed), "") << "in --help but taken by no parser";
}

TEST(Help, ManPageNamesWhatHelpNames) {
    const std::string man = slurp(std::string(VORNIX_TEST_DATA) + "/../../docs/Vornix64.1");
    ASSERT_FALSE(man.empty()) << "docs/Vornix64.1 is missing";
    const std::set<std::string> inMan = dashWords(man), inHelp = dashWords(helpText());
    EXPECT_EQ(missing(inHelp, inMan), "") << "in --help but not in the man page";
    EXPECT_EQ(missing(inMan, inHelp), "") << "in the man page but not in --help";
    std::string quoted = versionText();
    quoted.insert(quoted.begin(), '"');
    quoted.push_back('"');
    EXPECT_NE(man.find(quoted), std::string::npos) << "the man page's .TH names another version";
}

// The manual names every option and flag of --help, and neither it nor the
// README runs Vornix64 with one that --help does not name (the mistyped ones
// shown with their "Did you mean" answer aside).
TEST(Help, DocumentsAgree) {
    const std::string root = std::string(VORNIX_TEST_DATA) + "/../../";
    const std::set<std::string> inHelp = dashWords(helpText());
    const std::string manual = slurp(root + "docs/manual.md");
    ASSERT_FALSE(manual.empty());
    EXPECT_EQ(missing(inHelp, dashWords(manual)), "") << "in --help but not in docs/manual.md";
    for (const char* doc : {"README.md", "docs/manual.md"}) {
        std::istringstream in(slurp(root + doc));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_FALSE(lines.empty()) << doc;
        for (size_t k = 0; k < lines.size(); ++k) {
            const size_t at = lines[k].find("Vornix64 -");
            if (at == std::string::npos) continue;
            if (k + 1 < lines.size() && lines[k + 1].find("id you mean") != std::string::npos) continue;
            EXPECT_EQ(missing(dashWords(lines[k].substr(at)), inHelp), "") << doc << ": " << lines[k];
        }
    }
}

TEST(Suggest, NearestName) {
    const std::vector<std::string> options{"-HN",   "-MAAF", "-MAAFs",          "-rSPRDist", "-MAF",
                                           "-MAFs", "-LB",   "--check-network", "--help",    "--version"};
    const std::vector<std::string> flags = runFlagNames();
    const struct {
        const char* typed;
        const std::vector<std::string>* names;
        const char* expected;
    } cases[] = {
        {"-hn", &options, "-HN"},  // case only
        {"HN", &options, "-HN"},   // dash left out
        {"-HNx", &options, "-HN"}, // a letter added
        {"-rSPRdist", &options, "-rSPRDist"},
        {"-MAFS", &options, "-MAFs"}, // the case-exact name wins a tie
        {"-MAAFS", &options, "-MAAFs"},
        {"--hepl", &options, "--help"}, // two letters swapped
        {"--verison", &options, "--version"},
        {"-", &options, ""}, // too short to be a slip
        {"", &options, ""},
        {"-x", &options, ""},
        {"-Distance", &options, ""},
        {"-HN", &options, ""}, // a name itself
        {"--time-limt", &flags, "--time-limit"},
        {"--time_limit", &flags, "--time-limit"},
        {"--darw", &flags, "--draw"},
        {"--fast", &flags, ""}, // two edits from --pace: too many for four letters
        {"--netwrk-out", &flags, "--network-out"},
        {"--soft-polytomy", &flags, "--soft-polytomies"},
    };
    for (const auto& c : cases) EXPECT_EQ(nearestName(c.typed, *c.names), c.expected) << c.typed;
    EXPECT_EQ(didYouMean("-hn", options), " Did you mean -HN?");
    EXPECT_EQ(didYouMean("-xyz", options), "");
}

// The batch parser names the nearest of its flags on standard error, after
// the line it always printed.
TEST(Suggest, BatchFlag) {
    const std::string trees = std::string(VORNIX_TEST_DATA) + "/cli/in/three_taxa.newick";
    const Result r = run("-HN --pairwise " + trees + " --jbos 2");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Unknown flag '--jbos'; batch mode takes --pairwise, --against, --out, --jobs, --time-limit "
              "and --shard. Did you mean --jobs?\n");
}

} // namespace
