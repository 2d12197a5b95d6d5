// Whole two-tree jobs in process on random pairs: rSPRDist (job 4) and HN
// (job 1). One benchmark per cell (taxa, moves); every iteration loads and
// solves each of the cell's seeds in turn, so the time is per cell; the
// counters give the CPU time per case (mean and slowest) and what the job
// found. The job's printing
// goes to an in-memory file while the clock runs; the summary lines are read
// back from it for the counters.
//
// Every case is first solved once in a child process under an alarm
// (VORNIX_BENCH_CAP seconds, default 60); a case over the cap leaves the
// cell and is named on standard error instead of stalling the run, and so is
// every case that took a second or more.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "core/common.h"
#include "input/input.h"
#include "input/loader.h"
#include "oracle/randtree.h"
#include "twotree/engine.h"

namespace {

constexpr int kSeedsPerCell = 5;

uint64_t seedOf(int taxa, int moves, int r) { return static_cast<uint64_t>(taxa) * 1000 + moves * 10 + r; }

std::string caseText(int taxa, int moves, uint64_t seed) {
    std::string text;
    for (const std::string& line : randtree::randomCase(taxa, moves, seed)) text += line + "\n";
    return text;
}

void solve(const std::string& text, Job op) {
    Context c;
    c.start = nowSeconds();
    c.job = op;
    loadTrees(c, text);
    twotree::for2trees(c, op);
}

// Standard output goes to an in-memory file between begin() and end().
class Capture {
public:
    void begin() {
        std::fflush(stdout);
        fd_ = memfd_create("bench-out", 0);
        saved_ = dup(1);
        dup2(fd_, 1);
    }
    std::string end() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        std::string out;
        char buf[4096];
        ssize_t n;
        lseek(fd_, 0, SEEK_SET);
        while ((n = read(fd_, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        close(fd_);
        return out;
    }

private:
    int fd_ = -1, saved_ = -1;
};

// The numbers of the summary lines, in order.
std::vector<int> summaryNumbers(const std::string& out, int op) {
    const std::string key = op <= 3 ? "*** Hybridization number: " : "*** rSPR distance: ";
    std::vector<int> nums;
    for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1))
        nums.push_back(std::atoi(out.c_str() + at + key.size()));
    return nums;
}

int capSeconds() {
    const char* s = std::getenv("VORNIX_BENCH_CAP");
    return s != nullptr && std::atoi(s) > 0 ? std::atoi(s) : 60;
}

struct Precheck {
    bool inTime = false;
    double seconds = 0;
};

// Solves the case once in a child killed by its alarm at the cap.
Precheck precheck(const std::string& text, Job op) {
    static std::map<std::pair<std::string, int>, Precheck> done;
    auto key = std::make_pair(text, op);
    if (auto it = done.find(key); it != done.end()) return it->second;
    std::fflush(stdout);
    std::fflush(stderr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        alarm(static_cast<unsigned>(capSeconds()));
        int nul = open("/dev/null", O_WRONLY);
        dup2(nul, 1);
        solve(text, op);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    Precheck r;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.inTime = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    done[key] = r;
    return r;
}

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

void runCell(benchmark::State& state, Job op) {
    const int taxa = static_cast<int>(state.range(0));
    const int moves = static_cast<int>(state.range(1));
    std::vector<std::string> texts;
    std::vector<uint64_t> seeds;
    int overCap = 0;
    for (int r = 0; r < kSeedsPerCell; ++r) {
        const uint64_t seed = seedOf(taxa, moves, r);
        std::string text = caseText(taxa, moves, seed);
        Precheck p = precheck(text, op);
        if (!p.inTime) {
            ++overCap;
            std::fprintf(stderr, "%s: taxa %d, moves %d, seed %llu: not solved within %d s, left out\n",
                         op <= 3 ? "HN" : "rSPRDist", taxa, moves, static_cast<unsigned long long>(seed),
                         capSeconds());
            continue;
        }
        if (p.seconds >= 1.0)
            std::fprintf(stderr, "%s: taxa %d, moves %d, seed %llu: %.1f s (wall, first solve)\n",
                         op <= 3 ? "HN" : "rSPRDist", taxa, moves, static_cast<unsigned long long>(seed),
                         p.seconds);
        texts.push_back(std::move(text));
        seeds.push_back(seed);
    }
    if (texts.empty()) {
        state.SkipWithError("every case of the cell is over the cap");
        return;
    }
    const size_t n = texts.size();
    std::vector<double> caseSeconds(n, 0.0);
    Capture cap;
    cap.begin();
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            const double t0 = cpuSeconds();
            solve(texts[i], op);
            caseSeconds[i] += cpuSeconds() - t0;
        }
    }
    const std::string out = cap.end();
    std::vector<int> nums = summaryNumbers(out, op);
    if (nums.size() < n) {
        state.SkipWithError("a summary line is missing");
        return;
    }
    double sum = 0;
    int lo = nums[0], hi = nums[0];
    for (size_t i = 0; i < n; ++i) {
        sum += nums[i];
        lo = std::min(lo, nums[i]);
        hi = std::max(hi, nums[i]);
    }
    size_t slow = 0;
    for (size_t i = 1; i < n; ++i)
        if (caseSeconds[i] > caseSeconds[slow]) slow = i;
    const double iters = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const std::string what = op <= 3 ? "hn" : "dist";
    state.counters["cases"] = static_cast<double>(n);
    state.counters["overCap"] = overCap;
    state.counters[what + "Mean"] = sum / static_cast<double>(n);
    state.counters[what + "Min"] = lo;
    state.counters[what + "Max"] = hi;
    double total = 0;
    for (double t : caseSeconds) total += t;
    state.counters["cpuMsPerCase"] = 1000.0 * total / iters / static_cast<double>(n);
    state.counters["slowestCpuMs"] = 1000.0 * caseSeconds[slow] / iters;
    state.SetLabel("slowest seed " + std::to_string(seeds[slow]));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_RsprDist(benchmark::State& state) { runCell(state, kRSPRDist); }
BENCHMARK(BM_RsprDist)
    ->ArgNames({"taxa", "moves"})
    ->ArgsProduct({{50, 100, 200}, {10, 20, 30}})
    ->Unit(benchmark::kMillisecond);

void BM_HybridizationNumber(benchmark::State& state) { runCell(state, kHN); }
BENCHMARK(BM_HybridizationNumber)
    ->ArgNames({"taxa", "moves"})
    ->ArgsProduct({{20, 50, 100}, {5, 10, 15, 20}})
    ->Unit(benchmark::kMillisecond);

// Loading alone (reader, edge files, vertex arrays) of five cases of each
// size, the part of the cells above that is not the job.
void BM_LoadPair(benchmark::State& state) {
    const int taxa = static_cast<int>(state.range(0));
    std::vector<std::string> texts;
    for (int r = 0; r < kSeedsPerCell; ++r) texts.push_back(caseText(taxa, 20, seedOf(taxa, 20, r)));
    for (auto _ : state) {
        for (const std::string& t : texts) {
            Context c;
            loadTrees(c, t);
            benchmark::DoNotOptimize(c.hqq.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_LoadPair)->ArgName("taxa")->Arg(20)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
