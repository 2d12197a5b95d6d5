// Micro-benchmarks of the search support: LCA queries and oracle building,
// memo store search and insert.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "core/lca.h"
#include "core/memo.h"
#include "core/sortall.h"
#include "random_trees.h"
#include "testutil.h"

namespace {

// LCA queries between random vertex pairs of two random trees.
void BM_LcaQuery(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::mt19937 rng(1);
    testutil::TestTrees t({testutil::randomNewick(n, rng), testutil::randomNewick(n, rng)});
    Context& c = t.c;
    if (!c.lca.build(c.hqq, c.total)) {
        state.SkipWithError("out of memory");
        return;
    }
    std::uniform_int_distribution<int> id(1, c.total);
    // The size is a power of two (16,384), so masking with size - 1 wraps the index without a
    // division inside the timed loop. Another length would need a real modulo there.
    std::vector<int> ids(1 << 14);
    for (int& x : ids) x = id(rng);
    size_t q = 0;
    for (auto _ : state) {
        int a = ids[q & (ids.size() - 1)];
        // The second vertex comes from seven places further on, wrapping at the end: q = 16,380
        // pairs entry 16,380 with entry 3. The low bit of q picks the tree, so queries alternate
        // between tables 0 and 1.
        int b = ids[(q + 7) & (ids.size() - 1)];
        benchmark::DoNotOptimize(c.lca_f(static_cast<int>(q & 1), a, b));
        ++q;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LcaQuery)->Arg(1000)->Arg(20000);

// Building the tables of three caterpillars, each as deep as it is wide.
void BM_LcaBuildCaterpillars(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string cat = testutil::caterpillarNewick(n);
    testutil::TestTrees t({cat, cat, cat});
    Context& c = t.c;
    for (auto _ : state) {
        if (!c.lca.build(c.hqq, c.total)) {
            state.SkipWithError("out of memory");
            return;
        }
        benchmark::DoNotOptimize(c.lca.tree(2).M.data());
        // Releasing is inside the clock, so the figure covers one build plus one release, and
        // every build starts after the previous tables were released.
        c.lca.release();
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_LcaBuildCaterpillars)->Arg(20000)->Unit(benchmark::kMillisecond);

// Memo keys shaped like the searches' keys: canonical leaf-set arrays of
// random partitions of 17 taxa (17 leaf numbers and a 0 per group, about 20
// ints), so that many keys share their first entries.
std::vector<std::vector<int>> memoKeys(size_t count) {
    std::mt19937 rng(42);
    const int taxa = 17;
    std::set<std::vector<int>> seen;
    std::vector<std::vector<int>> keys;
    std::vector<int> perm(taxa);
    std::iota(perm.begin(), perm.end(), 1);
    // Even if each of the 17 leaves closes its own group, only 34 of these 37 entries are used,
    // which leaves room for the -1 filler.
    std::vector<int> buf(2 * (taxa + 1) + 1);
    while (keys.size() < count) {
        std::shuffle(perm.begin(), perm.end(), rng);
        std::fill(buf.begin(), buf.end(), -1);
        int k = 0;
        for (int i = 0; i < taxa; ++i) {
            buf[k++] = perm[i];
            // The last leaf must close its group; any other does so with a chance of one in four.
            if (i + 1 == taxa || rng() % 4 == 0) buf[k++] = 0;
        }
        sortAll(buf.data(), taxa + 1);
        std::vector<int> key(buf.begin(), buf.begin() + k);
        key.push_back(-1);
        // The set takes a copy before the key is moved into the list, so this order matters. A
        // repeated partition is dropped and the loop draws again, which keeps all keys distinct.
        if (seen.insert(key).second) keys.push_back(std::move(key));
    }
    return keys;
}

const std::vector<std::vector<int>>& keys100k() {
    static const std::vector<std::vector<int>> keys = memoKeys(100000);
    return keys;
}

// The same 37 as the buffer in memoKeys, where taxa is 17; change both together.
constexpr int kKeyLength = 2 * 18 + 1;

void BM_MemoInsert(benchmark::State& state) {
    const auto& keys = keys100k();
    std::vector<dataType> data(keys.size());
    for (auto _ : state) {
        state.PauseTiming();
        MemoStore s;
        s.init(kKeyLength);
        for (size_t i = 0; i < keys.size(); ++i) {
            data[i].key.array = new int[keys[i].size()];
            std::copy(keys[i].begin(), keys[i].end(), data[i].key.array);
        }
        state.ResumeTiming();
        for (dataType& d : data) s.insert(&d);
        // Clearing while the clock is stopped matters because s is destroyed only after the clock
        // restarts.
        state.PauseTiming();
        s.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_MemoInsert)->Unit(benchmark::kMillisecond);

// Searches over a store of 100,000 keys; half the probes are stored keys.
void BM_MemoSearch(benchmark::State& state) {
    const auto& keys = keys100k();
    MemoStore s;
    s.init(kKeyLength);
    // Only even positions go in, 50,000 keys in all; the odd ones are distinct from them and serve
    // as the misses.
    for (size_t i = 0; i < keys.size(); i += 2) {
        dataType d;
        d.key.array = new int[keys[i].size()];
        std::copy(keys[i].begin(), keys[i].end(), d.key.array);
        s.insert(&d);
    }
    std::vector<std::vector<int>> probes = keys;
    // Shuffling mixes hits with misses and breaks the insertion order; the fixed seed repeats the
    // same sequence in every run.
    std::shuffle(probes.begin(), probes.end(), std::mt19937(3));
    size_t q = 0;
    int hits = 0;
    for (auto _ : state) {
        hits += s.search(keyType{probes[q].data()});
        if (++q == probes.size()) q = 0;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemoSearch);

} // namespace

BENCHMARK_MAIN();
