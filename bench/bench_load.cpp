// Loading three caterpillar trees of 20,000 taxa, each in another leaf order:
// the whole road from text to the LCA tables (countTrees, readInNewickMulti,
// readInData, buildInputTrees, the oracle build), then each stage alone.
// Caterpillars are as deep as they are wide, the worst shape for a reader or
// a walk that recursed.
#include <benchmark/benchmark.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/common.h"
#include "input/input.h"
#include "input/loader.h"
#include "oracle/randtree.h"

namespace {

constexpr int kTaxa = 20000;

// (((t_a,t_b),t_c),...); with the leaves in the given order.
std::string caterpillar(const std::vector<int>& order) {
    std::string s(order.size() - 1, '(');
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0) s += ',';
        s += 't';
        s += std::to_string(order[i]);
        if (i > 0) s += ')';
    }
    s += ";\n";
    return s;
}

// Ascending, descending and a fixed random order.
const std::string& threeCaterpillars() {
    static const std::string text = [] {
        std::vector<int> order(kTaxa);
        std::iota(order.begin(), order.end(), 1);
        std::string t = caterpillar(order);
        std::vector<int> rev(order.rbegin(), order.rend());
        t += caterpillar(rev);
        std::mt19937_64 rng(20000);
        for (size_t i = order.size() - 1; i > 0; --i)
            std::swap(order[i], order[randtree::uniformBelow(rng, i + 1)]);
        return t + caterpillar(order);
    }();
    return text;
}

void BM_LoadThreeCaterpillars(benchmark::State& state) {
    const std::string& text = threeCaterpillars();
    for (auto _ : state) {
        Context c;
        const int numTrees = countTrees(text);
        std::vector<std::string> numbered;
        c.wordList = readInNewickMulti(text, numTrees, numbered);
        std::vector<std::string> edges;
        for (const std::string& s : numbered) edges.push_back(readInData(s));
        buildInputTrees(c, edges);
        if (!c.lca.build(c.hqq, c.total)) {
            state.SkipWithError("out of memory");
            return;
        }
        benchmark::DoNotOptimize(c.lca.tree(2).M.data());
    }
    state.counters["taxa"] = kTaxa;
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadThreeCaterpillars)->Unit(benchmark::kMillisecond);

// The edge files of the three caterpillars, made once.
const std::vector<std::string>& threeCaterpillarEdgeFiles() {
    static const std::vector<std::string> edges = [] {
        const std::string& text = threeCaterpillars();
        std::vector<std::string> numbered, out;
        readInNewickMulti(text, countTrees(text), numbered);
        for (const std::string& s : numbered) out.push_back(readInData(s));
        return out;
    }();
    return edges;
}

// The stages, each on the previous stage's output made once outside the clock.
void BM_Stage_CountAndNumber(benchmark::State& state) {
    const std::string& text = threeCaterpillars();
    for (auto _ : state) {
        std::vector<std::string> numbered;
        std::vector<std::string> words = readInNewickMulti(text, countTrees(text), numbered);
        benchmark::DoNotOptimize(words.data());
    }
}
BENCHMARK(BM_Stage_CountAndNumber)->Unit(benchmark::kMillisecond);

void BM_Stage_EdgeFiles(benchmark::State& state) {
    const std::string& text = threeCaterpillars();
    std::vector<std::string> numbered;
    readInNewickMulti(text, countTrees(text), numbered);
    for (auto _ : state) {
        for (const std::string& s : numbered) {
            std::string e = readInData(s);
            benchmark::DoNotOptimize(e.data());
        }
    }
}
BENCHMARK(BM_Stage_EdgeFiles)->Unit(benchmark::kMillisecond);

void BM_Stage_BuildInputTrees(benchmark::State& state) {
    const std::vector<std::string>& edges = threeCaterpillarEdgeFiles();
    for (auto _ : state) {
        Context c;
        buildInputTrees(c, edges);
        benchmark::DoNotOptimize(c.hqq.data());
    }
}
BENCHMARK(BM_Stage_BuildInputTrees)->Unit(benchmark::kMillisecond);

void BM_Stage_LcaBuild(benchmark::State& state) {
    const std::vector<std::string>& edges = threeCaterpillarEdgeFiles();
    Context c;
    buildInputTrees(c, edges);
    for (auto _ : state) {
        if (!c.lca.build(c.hqq, c.total)) {
            state.SkipWithError("out of memory");
            return;
        }
        benchmark::DoNotOptimize(c.lca.tree(2).M.data());
        c.lca.release();
    }
}
BENCHMARK(BM_Stage_LcaBuild)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
