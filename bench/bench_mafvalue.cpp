// The value search alone on hard pairs: the rSPR distance of each pair in
// ../shared/data/hard-pairs (skipped with a note when that folder is
// missing) and of random grid pairs at high distance. Counters: the distance,
// search nodes, and microseconds per node, so a slow case says whether it
// visits too many nodes or spends too long on each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/common.h"
#include "input/loader.h"
#include "oracle/randtree.h"
#include "value/pair.h"

namespace {

struct Loaded {
    Context c;
    headPairType hp;
    explicit Loaded(const std::string& text) {
        loadTrees(c, text);
        hp = copyForestPairPlain(c, c.hqq[0], c.hqq[1]);
    }
    ~Loaded() { cleanUp(&hp); }
};

void runValue(benchmark::State& state, const std::string& text) {
    Loaded pair(text);
    value::PairValueStats stats;
    int d = 0;
    double seconds = 0;
    for (auto _ : state) {
        stats = value::PairValueStats{};
        auto t0 = std::chrono::steady_clock::now();
        d = value::pairValue(&pair.hp, 1 << 29, &stats);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(d);
    }
    state.counters["distance"] = d;
    state.counters["nodes"] = static_cast<double>(stats.nodes);
    state.counters["clusters"] = static_cast<double>(stats.clusters);
    if (stats.nodes > 0) state.counters["us_per_node"] = seconds * 1e6 / static_cast<double>(stats.nodes);
}

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void registerAll() {
    // the shared data folder sits beside the repository
    const std::filesystem::path dir =
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "shared" / "data" / "hard-pairs";
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) {
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".newick") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::string text = fileText(f);
            benchmark::RegisterBenchmark(("BM_HardPair/" + f.stem().string()).c_str(),
                                         [text](benchmark::State& s) { runValue(s, text); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    } else {
        std::fprintf(stderr, "note: no hard pairs (shared data folder missing); grid pairs only\n");
    }
    for (int taxa : {50, 100, 200})
        for (int moves : {40, 60}) {
            std::string text;
            for (const std::string& line : randtree::randomCase(taxa, moves, taxa * 1000 + moves * 10))
                text += line + "\n";
            benchmark::RegisterBenchmark(
                ("BM_Grid/taxa:" + std::to_string(taxa) + "/moves:" + std::to_string(moves)).c_str(),
                [text](benchmark::State& s) { runValue(s, text); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
