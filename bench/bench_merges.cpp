// The bottom-up search alone on the PACE 2026 exact instances with published
// optima (../shared/data/pace26/exact, skipped with a note when missing),
// without their root leaf as PACE defines it. It is meant for those whose
// optimum is nearly all single leaves (few merges); on the others it shows
// where it gives up. Counters: the trees found (-1: gave up) and the
// published optimum, candidate blocks, links between them, search nodes and
// work steps, so a slow case says whether it builds too much or searches too
// long. `--benchmark_filter='exact(06|27|51|98)'` picks instances.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/common.h"
#include "input/loader.h"
#include "input/pace.h"
#include "value/forest_merges.h"

namespace {

// The shared data folder sits beside the repository.
const std::string kDir =
    (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "shared" / "data" / "pace26" / "exact")
        .string();

std::map<std::string, int> optima() {
    std::map<std::string, int> out;
    std::ifstream f(kDir + "/optimal.tsv");
    std::string name, line;
    int trees, leaves, k;
    std::getline(f, line);
    while (f >> name >> trees >> leaves >> k) out[name] = k;
    return out;
}

// A budget of about a second: where it runs out, trees is -1.
constexpr long long kBudget = 200'000'000;

void runMerging(benchmark::State& state, const std::string& file, int optimum) {
    Context c;
    loadTrees(c, paceTrees(readWholeFile(file.c_str())));
    detachRootLeaf(c);
    const value::ForestInstance in = value::fromContext(c);
    value::MergeStats stats;
    int trees = 0;
    for (auto _ : state) {
        value::Blocks forest;
        trees = value::fewestByMerging(c, in, 1, kBudget, &forest, &stats);
        benchmark::DoNotOptimize(forest.data());
    }
    state.counters["trees"] = trees;
    state.counters["optimum"] = optimum;
    state.counters["blocks"] = static_cast<double>(stats.blocks);
    state.counters["links"] = static_cast<double>(stats.edges);
    state.counters["nodes"] = static_cast<double>(stats.nodes);
    state.counters["steps"] = static_cast<double>(stats.steps);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::filesystem::exists(kDir)) {
        std::fprintf(stderr, "bench_merges: %s is missing, nothing to run\n", kDir.c_str());
        return 0;
    }
    const std::map<std::string, int> best = optima();
    for (const auto& [file, k] : best) {
        const std::string name = file.substr(0, file.find('.'));
        benchmark::RegisterBenchmark(name.c_str(), runMerging, kDir + "/" + file, k)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
