// Workers take pair positions from one counter and solve each pair in a run
// context of its own; the calling thread writes the rows strictly in order,
// so the table is the same for any number of workers. Rows are flushed as
// they are written, so the table on disk is always the first pairs of the
// slice: a killed run resumes by counting them. Workers run at most kWindow
// pairs ahead of the writer, which bounds both the rows held in memory and
// what a kill can lose.
#include "batch/batch.h"

#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "batch/genetree.h"
#include "batch/options.h"
#include "batch/record.h"
#include "batch/solve.h"
#include "batch/table.h"
#include "core/fatal.h"
#include "core/output.h"
#include "input/input.h"
#include "input/loader.h"
#include "input/treefiles.h"
#include "input/treeprep.h"

namespace {

constexpr long long kWindow = 65536;

// ------------------------------------------------------------ reading trees

// Blanks and [comments] only.
bool onlyBlanks(const std::string& s, size_t from) {
    for (size_t i = from; i < s.size(); ++i) {
        if (s[i] == '[') {
            i = s.find(']', i);
            if (i == std::string::npos) return false;
        } else if (s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r') {
            return false;
        }
    }
    return true;
}

// The trees of a run and what the table calls them.
struct Collection {
    std::vector<GeneTree> trees;
    std::vector<std::string> names;
};

// Every tree of one file (bytes: its content), read on its own and rewritten
// as prep says when it is given, onto the end of out; a tree that cannot be
// read keeps its message and fails only its own pairs.
void readTreeFile(const std::string& file, const std::string& bytes, TaxonTable& taxa, const TreePrep* prep,
                  Collection& out) {
    std::vector<std::string> nexusNames;
    const std::string text = treeFileText(bytes, &nexusNames);
    const std::vector<std::string> texts = splitTrees(text);
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int line = 1;
    out.trees.reserve(out.trees.size() + texts.size());
    for (const std::string& t : texts) {
        if (prep == nullptr || !prep->active()) {
            out.trees.push_back(readGeneTree(t, line, taxa));
        } else {
            try {
                out.trees.push_back(readGeneTree(prepareTree(t, line, *prep), line, taxa));
            } catch (const Failure& f) {
                GeneTree bad;
                bad.error = f.text.substr(0, f.text.find('\n'));
                out.trees.push_back(std::move(bad));
            }
        }
        for (char ch : t) line += ch == '\n';
        pos += t.size();
    }
    if (!onlyBlanks(text, pos)) inputErrorf("The last tree of %s has no ';' at its end.\n", file.c_str());
    if (texts.empty()) inputErrorf("%s holds no trees.\n", file.c_str());
    for (std::string& name : treeNames(file, texts.size(), nexusNames)) out.names.push_back(std::move(name));
}

// ---------------------------------------------------------------- threads

int availableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

// A thread whose stack is as deep as the searches may recurse (as deep as the
// trees), like the main run's.
class WorkerThread {
public:
    explicit WorkerThread(void (*fn)(void*), void* arg) : fn_(fn), arg_(arg) {
        for (size_t mib : {1024UL, 256UL, 64UL}) {
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            started_ = pthread_attr_setstacksize(&attr, mib << 20) == 0 &&
                       pthread_create(&thread_, &attr, &WorkerThread::start, this) == 0;
            pthread_attr_destroy(&attr);
            if (started_) return;
        }
        throw Failure{"Cannot start a worker thread.\n"};
    }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    ~WorkerThread() {
        if (started_) pthread_join(thread_, nullptr);
    }

private:
    static void* start(void* self) {
        auto* t = static_cast<WorkerThread*>(self);
        t->fn_(t->arg_);
        return nullptr;
    }
    void (*fn_)(void*);
    void* arg_;
    pthread_t thread_{};
    bool started_ = false;
};

// ------------------------------------------------------------------ output

// Where the rows go. On standard output the table gets a descriptor of its
// own and descriptor 1 points at standard error meanwhile, so that a stray
// diagnostic of the engine cannot land inside the table.
class TableOut {
public:
    // A table begun anew (keepBytes 0) gets record beside it, when given,
    // after the file is emptied and before its header: a kill in between
    // leaves an empty table, which the next run begins anew.
    TableOut(const std::string& file, long long keepBytes, const RunRecord* record)
        : name_(file.empty() ? "standard output" : file) {
        if (file.empty()) {
            out::flush();
            savedStdout_ = dup(1);
            if (savedStdout_ >= 0) {
                const int fd = dup(savedStdout_);
                fp_ = fd >= 0 ? fdopen(fd, "w") : nullptr;
                if (fp_ == nullptr && fd >= 0) close(fd);
                if (fp_ != nullptr) dup2(2, 1);
            }
        } else if (keepBytes > 0) {
            if (truncate(file.c_str(), keepBytes) == 0) fp_ = std::fopen(file.c_str(), "ab");
        } else {
            fp_ = std::fopen(file.c_str(), "wb");
        }
        if (fp_ == nullptr) inputErrorf("Failed to open %s for writing.\n", name_.c_str());
        if (keepBytes == 0 && record != nullptr) writeRecord(file, *record);
        if (keepBytes == 0) write(std::string(kTableHeader) + "\n");
        flush();
    }
    ~TableOut() {
        if (fp_ != nullptr) std::fclose(fp_);
        if (savedStdout_ >= 0) {
            out::flush();
            dup2(savedStdout_, 1);
            close(savedStdout_);
        }
    }
    void write(const std::string& s) { ok_ = ok_ && std::fwrite(s.data(), 1, s.size(), fp_) == s.size(); }
    void flush() { ok_ = ok_ && std::fflush(fp_) == 0; }
    bool ok() const { return ok_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    FILE* fp_ = nullptr;
    int savedStdout_ = -1;
    bool ok_ = true;
};

// Pairs done, rate and time left on one terminal line, only when standard
// error is a terminal: a log file would fill with carriage returns.
class Progress {
public:
    Progress(long long done, long long total)
        : on_(isatty(2) == 1), before_(done), total_(total), start_(std::chrono::steady_clock::now()) {}
    void show(long long done, bool last) {
        if (!on_) return;
        const auto now = std::chrono::steady_clock::now();
        if (!last && now - shown_ < std::chrono::milliseconds(500)) return;
        shown_ = now;
        const double secs = std::chrono::duration<double>(now - start_).count();
        const double rate = secs > 0 ? static_cast<double>(done - before_) / secs : 0;
        char left[32] = "?";
        if (rate > 0) {
            long long s = static_cast<long long>(static_cast<double>(total_ - done) / rate + 0.5);
            std::snprintf(left, sizeof left, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
        }
        std::fprintf(stderr, "\r%lld/%lld pairs, %.1f pairs/s, %s left   ", done, total_, rate, left);
        if (last) std::fputc('\n', stderr);
        std::fflush(stderr);
    }

private:
    bool on_;
    long long before_, total_;
    std::chrono::steady_clock::time_point start_, shown_{};
};

// ------------------------------------------------------------------- run

struct Shared {
    Shared(const BatchOptions& o, const std::vector<GeneTree>& t, const GeneTree* r, const TaxonTable& x,
           const PairList& p, long long l)
        : opts(o), trees(t), reference(r), taxa(x), pairs(p), last(l) {}

    const BatchOptions& opts;
    const std::vector<GeneTree>& trees; // the collection, all files in order
    const GeneTree* reference;          // --against; nullptr for --pairwise
    const TaxonTable& taxa;
    const PairList& pairs;
    long long last; // end of the slice

    std::atomic<long long> next{0};
    std::atomic<bool> stop{false};
    std::mutex m;
    std::condition_variable rowReady, roomFree;
    std::map<long long, PairRow> rows; // solved, not yet written
    long long written = 0;             // next position to write
    bool outOfMemory = false;
};

void worker(void* arg) {
    Shared& s = *static_cast<Shared*>(arg);
    try {
        PairSolver solver(s.taxa, s.opts.job, s.opts.timeLimit, s.opts.prep.root == TreePrep::Root::Best,
                          s.opts.softPolytomies);
        for (;;) {
            const long long p = s.next.fetch_add(1);
            if (p >= s.last) break;
            {
                std::unique_lock lock(s.m);
                s.roomFree.wait(lock, [&] { return p < s.written + kWindow || s.stop; });
            }
            if (s.stop) break;
            PairRow row;
            std::tie(row.i, row.j) = s.pairs.at(p);
            const GeneTree& b = row.j < 0 ? *s.reference : s.trees[row.j];
            solver.solve(s.trees[row.i], b, row);
            std::lock_guard lock(s.m);
            s.rows.emplace(p, std::move(row));
            if (p == s.written) s.rowReady.notify_one(); // the writer waits for no other row
        }
    } catch (const std::bad_alloc&) {
        std::lock_guard lock(s.m);
        s.outOfMemory = true;
        s.stop = true;
        s.rowReady.notify_one();
        s.roomFree.notify_all();
    }
}

// The collection without the run's own table and record, which a directory
// of the collection holds when --out writes into it: a resumed run then
// reads the files the first one read.
std::vector<std::string> withoutOwnFiles(std::vector<std::string> files, const std::string& out) {
    if (out.empty()) return files;
    std::vector<std::pair<dev_t, ino_t>> own;
    for (const std::string& f : {out, recordFile(out)}) {
        struct stat st;
        if (stat(f.c_str(), &st) == 0) own.emplace_back(st.st_dev, st.st_ino);
    }
    if (own.empty()) return files;
    std::erase_if(files, [&](const std::string& f) {
        struct stat st;
        return stat(f.c_str(), &st) == 0 &&
               std::find(own.begin(), own.end(), std::pair{st.st_dev, st.st_ino}) != own.end();
    });
    if (files.empty()) inputError("The collection holds no tree files besides this run's --out table.");
    return files;
}

// Where the run starts in its --out table: anew when the file is missing or
// empty, else after the rows of an earlier run with the same record, which
// is refused otherwise. A file that is no regular file (a device, a pipe)
// cannot be resumed and has no record.
ResumePoint resumeFrom(const std::string& out, const RunRecord& record, const PairList& pairs,
                       long long first, long long last, bool& keepsRecord) {
    struct stat st;
    const bool exists = stat(out.c_str(), &st) == 0;
    keepsRecord = !exists || S_ISREG(st.st_mode);
    if (!keepsRecord) return readResumePoint(out, pairs, first, last);
    if (!exists || st.st_size == 0) return {};
    const std::string why = recordDifference(out, record);
    if (!why.empty()) refuseTable(out, why);
    return readResumePoint(out, pairs, first, last);
}

// What a run reads: the reference of --against and the collection, each file
// entered in the record as it is read.
struct Inputs {
    TaxonTable taxa;
    GeneTree reference;
    std::string referenceName;
    Collection all;
};

void readInputs(const BatchOptions& opts, RunRecord& record, Inputs& in) {
    if (!opts.pairwise) {
        const std::string bytes = readWholeFile(opts.reference.c_str());
        record.addFile(true, opts.reference, bytes);
        Collection ref;
        readTreeFile(opts.reference, bytes, in.taxa, nullptr, ref);
        if (ref.trees.size() != 1)
            inputErrorf("The reference file %s must hold one tree; it holds %zu.\n", opts.reference.c_str(),
                        ref.trees.size());
        if (!ref.trees[0].error.empty())
            inputErrorf("The reference tree in %s cannot be read: %s\n", opts.reference.c_str(),
                        ref.trees[0].error.c_str());
        in.reference = std::move(ref.trees[0]);
        in.referenceName = std::move(ref.names[0]);
    }
    const std::vector<std::string> files = withoutOwnFiles(treeFilePaths(opts.trees), opts.out);
    for (const std::string& file : files) {
        const std::string bytes = readWholeFile(file.c_str());
        record.addFile(false, file, bytes);
        readTreeFile(file, bytes, in.taxa, &opts.prep, in.all);
    }
    if (opts.pairwise && in.all.trees.size() < 2)
        inputErrorf("--pairwise needs two or more trees; %s holds one.\n", files[0].c_str());
}

int runOrThrow(int argc, char** argv) {
    const BatchOptions opts = parseBatchOptions(argc, argv);
    RunRecord record(opts);
    Inputs in;
    readInputs(opts, record, in);
    const std::vector<GeneTree>& trees = in.all.trees;

    const PairList pairs(static_cast<long long>(trees.size()), opts.pairwise);
    const auto [first, last] = shardRange(pairs.size(), opts.shardK, opts.shardM);
    ResumePoint resume;
    bool keepsRecord = false;
    if (!opts.out.empty()) resume = resumeFrom(opts.out, record, pairs, first, last, keepsRecord);
    TableOut out(opts.out, resume.keepBytes, keepsRecord ? &record : nullptr);

    Shared s{opts, trees, opts.pairwise ? nullptr : &in.reference, in.taxa, pairs, last};
    s.next = first + resume.done;
    s.written = first + resume.done;
    Progress progress(s.written - first, last - first);
    {
        const long long todo = last - s.written;
        const long long jobs = std::min<long long>(opts.jobs > 0 ? opts.jobs : availableCores(), todo);
        std::vector<std::unique_ptr<WorkerThread>> workers;
        try {
            for (long long k = 0; k < jobs; ++k)
                workers.push_back(std::make_unique<WorkerThread>(worker, &s));
        } catch (...) {
            s.stop = true;
            s.roomFree.notify_all();
            throw;
        }
        std::unique_lock lock(s.m);
        while (s.written < last && !s.stop) {
            s.rowReady.wait_for(lock, std::chrono::milliseconds(500), [&] {
                return s.stop || (!s.rows.empty() && s.rows.begin()->first == s.written);
            });
            std::vector<PairRow> ready;
            while (!s.rows.empty() && s.rows.begin()->first == s.written) {
                ready.push_back(std::move(s.rows.begin()->second));
                s.rows.erase(s.rows.begin());
                ++s.written;
            }
            if (ready.empty()) {
                progress.show(s.written - first, false);
                continue;
            }
            const long long written = s.written;
            s.roomFree.notify_all();
            lock.unlock();
            for (const PairRow& row : ready)
                out.write(
                    formatRow(row, in.all.names[row.i], row.j < 0 ? in.referenceName : in.all.names[row.j]));
            out.flush();
            progress.show(written - first, written == last);
            lock.lock();
            if (!out.ok()) {
                s.stop = true;
                s.roomFree.notify_all();
            }
        }
        lock.unlock();
    } // the workers are joined here
    if (s.outOfMemory) throw std::bad_alloc();
    if (!out.ok()) inputErrorf("Failed to write %s.\n", out.name().c_str());
    return 0;
}

} // namespace

int runBatch(int argc, char** argv) {
    try {
        return runOrThrow(argc, argv);
    } catch (const Failure& f) {
        std::fputs(f.text.c_str(), stderr);
    } catch (const std::bad_alloc&) {
        std::fputs("Out of memory.\n", stderr);
    }
    std::fflush(stderr);
    return 1;
}
