// Micro-benchmarks of the forest core on one random 1,000-taxon pair (50
// random rSPR moves apart): the tip-choosing copy the searches make at every
// node (job codes 4 and 1), the plain copy, and the reduction of a fresh copy.
//
// The argument `held` is how many copies are kept before they are released
// with the clock stopped. held:1 releases each copy at once, as a search
// does, so the next copy lands in records still in cache; held:64 keeps 64
// pairs alive (some 30 MB), so every copy writes to records out of cache.
// BM_CopyPlainAndRelease times the release too.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "core/common.h"
#include "input/input.h"
#include "input/loader.h"
#include "oracle/randtree.h"

namespace {

constexpr int kTaxa = 1000;
constexpr int kMoves = 50;
constexpr uint64_t kSeed = 1000050;

// The input pair laid out as the two-tree driver has it just before its
// first search: oracle built, leaves ranked, one plain working copy.
struct Fixture {
    Context c;
    headPairType hp;
    Fixture() {
        std::string text;
        for (const std::string& line : randtree::randomCase(kTaxa, kMoves, kSeed)) text += line + "\n";
        loadTrees(c, text);
        if (!c.lca.build({c.hq.head[0], c.hq.head[1]}, c.total)) throw std::bad_alloc();
        postOrder2(c.hq.head[0], 1);
        postOrder2(c.hq.head[1], 1);
        hp = copyForestPairPlain(c, c.hq.head[0], c.hq.head[1]);
    }
    ~Fixture() { cleanUp(&hp); }
    void setFlags(Job op) {
        c.job = op;
        c.switches = TipSwitches::forTwoTrees(op);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

int countLeaves(nodeType* p) {
    if (p == nullptr) return 0;
    if (isLeaf(p)) return 1;
    return countLeaves(p->left) + countLeaves(p->right);
}

void releaseBatch(benchmark::State& state, std::vector<headPairType>& held) {
    state.PauseTiming();
    for (headPairType& p : held) cleanUp(&p);
    held.clear();
    state.ResumeTiming();
}

void releaseAll(std::vector<headPairType>& held) {
    for (headPairType& p : held) cleanUp(&p);
    held.clear();
}

// Tip-choosing copy; the argument is the job code (4 rSPRDist, 1 HN).
void BM_CopyTip(benchmark::State& state) {
    Fixture& f = fixture();
    const Job op = static_cast<Job>(state.range(0));
    f.setFlags(op);
    const size_t batch = static_cast<size_t>(state.range(1));
    std::vector<headPairType> held;
    held.reserve(batch);
    TipChoice tip;
    for (auto _ : state) {
        held.push_back(copyForestPair(f.c, f.hp.head[0], f.hp.head[1], tip, op, 1));
        benchmark::DoNotOptimize(tip.at);
        if (held.size() == batch) releaseBatch(state, held);
    }
    releaseAll(held);
    state.counters["tipDist"] = tip.kind;
}
BENCHMARK(BM_CopyTip)
    ->ArgNames({"op", "held"})
    ->ArgsProduct({{4, 1}, {1, 64}})
    ->Unit(benchmark::kMicrosecond);

void BM_CopyPlain(benchmark::State& state) {
    Fixture& f = fixture();
    const size_t batch = static_cast<size_t>(state.range(0));
    std::vector<headPairType> held;
    held.reserve(batch);
    for (auto _ : state) {
        held.push_back(copyForestPairPlain(f.c, f.hp.head[0], f.hp.head[1]));
        if (held.size() == batch) releaseBatch(state, held);
    }
    releaseAll(held);
}
BENCHMARK(BM_CopyPlain)->ArgName("held")->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond);

// The plain copy with its release timed too: what a search pays per branch.
void BM_CopyPlainAndRelease(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        headPairType cp = copyForestPairPlain(f.c, f.hp.head[0], f.hp.head[1]);
        benchmark::DoNotOptimize(cp.head[0]);
        cleanUp(&cp);
    }
}
BENCHMARK(BM_CopyPlainAndRelease)->Unit(benchmark::kMicrosecond);

// Plain copy + reduceForest per iteration; subtract BM_CopyPlain for the
// reduction alone.
void BM_CopyPlainAndReduce(benchmark::State& state) {
    Fixture& f = fixture();
    const size_t batch = static_cast<size_t>(state.range(0));
    std::vector<headPairType> held;
    held.reserve(batch);
    int changed = 0;
    for (auto _ : state) {
        held.push_back(copyForestPairPlain(f.c, f.hp.head[0], f.hp.head[1]));
        changed = reduceForest(&held.back());
        if (held.size() == batch) releaseBatch(state, held);
    }
    // size of the pair after one reduction, to tell what was reduced
    headPairType cp = copyForestPairPlain(f.c, f.hp.head[0], f.hp.head[1]);
    reduceForest(&cp);
    state.counters["leavesAfter"] = countLeaves(cp.head[0]);
    state.counters["changed"] = changed;
    cleanUp(&cp);
    releaseAll(held);
}
BENCHMARK(BM_CopyPlainAndReduce)->ArgName("held")->Arg(1)->Arg(64)->Unit(benchmark::kMicrosecond);

// What stopping and restarting the clock itself costs per iteration: the
// held:1 figures above include it once.
void BM_PauseResumeOverhead(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PauseResumeOverhead)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
