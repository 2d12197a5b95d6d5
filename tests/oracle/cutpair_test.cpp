// The pair search on pairs whose forest 2 is already cut (what the MAF
// search hands to its pruning test), against the brute force: the number,
// the bounded answer, the forest it hands back, and the check that tells
// whether a given forest fits a pair. A forest of a cut pair is an agreement
// forest of the two input trees whose every block lies in one component of
// forest 2; its cuts are its blocks beyond those components.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/common.h"
#include "input/loader.h"
#include "oracle/oracle.h"
#include "oracle/randtree.h"
#include "value/pair.h"

using namespace value;

namespace {

using oracle::Forest;
using oracle::Mask;
using oracle::Problem;

// A loaded pair, copied as the searches copy it.
struct Pair {
    Context c;
    headPairType hp;
    explicit Pair(const std::vector<std::string>& trees) {
        loadTrees(c, trees[0] + "\n" + trees[1] + "\n");
        c.switches = TipSwitches::forTwoTrees(kRSPRDist);
        hp = copyForestPairPlain(c, c.hqq[0], c.hqq[1]);
    }
    ~Pair() { cleanUp(&hp); }
    std::string name(const nodeType* leaf) const { return leafName(c, leaf->id); }
};

// Every vertex of forest 2 below a component root, in a fixed order.
std::vector<nodeType*> cuttable(const headPairType& hp) {
    std::vector<nodeType*> out;
    nodeType* r = hp.head[1];
    do {
        std::vector<nodeType*> st{r};
        while (!st.empty()) {
            nodeType* x = st.back();
            st.pop_back();
            if (x->up != nullptr) out.push_back(x);
            if (!isLeaf(x)) {
                st.push_back(x->right);
                st.push_back(x->left);
            }
        }
        r = r->next;
    } while (r != hp.head[1]);
    return out;
}

// The leaf sets of the components of forest 2, as masks of the problem.
std::vector<Mask> components(const Pair& p, const Problem& problem) {
    std::vector<Mask> out;
    nodeType* r = p.hp.head[1];
    do {
        Mask m = 0;
        std::vector<nodeType*> st{r};
        while (!st.empty()) {
            nodeType* x = st.back();
            st.pop_back();
            if (isLeaf(x)) {
                const std::vector<std::string>& names = problem.names();
                m |= Mask{1} << (std::find(names.begin(), names.end(), p.name(x)) - names.begin());
            } else {
                st.push_back(x->left);
                st.push_back(x->right);
            }
        }
        out.push_back(m);
        r = r->next;
    } while (r != p.hp.head[1]);
    return out;
}

// Cuts of a forest of the cut pair by the definition, or -1 when it is not one.
int cutsOf(const Problem& problem, const std::vector<Mask>& comps, const Forest& f) {
    if (!problem.agreementForestError(f).empty()) return -1;
    for (Mask b : f)
        if (std::none_of(comps.begin(), comps.end(), [&](Mask k) { return (b & ~k) == 0; })) return -1;
    return static_cast<int>(f.size() - comps.size());
}

// A forest as the value search hands it over, by leaf id.
PairForest asPairForest(const Pair& p, const Problem& problem, const Forest& f) {
    PairForest v;
    v.blockOf.assign(p.c.leaves + 1, -1);
    v.blocks = static_cast<int>(f.size());
    for (int id = 1; id <= p.c.leaves; ++id) {
        const std::vector<std::string>& names = problem.names();
        const int leaf =
            static_cast<int>(std::find(names.begin(), names.end(), leafName(p.c, id)) - names.begin());
        for (size_t b = 0; b < f.size(); ++b)
            if (f[b] >> leaf & 1) v.blockOf[id] = static_cast<int>(b);
    }
    return v;
}

// The value search's forest back as masks of the problem.
Forest asForest(const Pair& p, const Problem& problem, const PairForest& v) {
    Forest f(v.blocks, 0);
    const std::vector<std::string>& names = problem.names();
    for (int id = 1; id <= p.c.leaves; ++id) {
        if (static_cast<size_t>(id) >= v.blockOf.size() || v.blockOf[id] < 0) return {};
        const int leaf =
            static_cast<int>(std::find(names.begin(), names.end(), leafName(p.c, id)) - names.begin());
        f[v.blockOf[id]] |= Mask{1} << leaf;
    }
    oracle::canonical(f);
    return f;
}

// Two trees that share a cluster on u1..um, each with its own shape there
// (the trees of one random case grafted in place of t1 in another's).
std::vector<std::string> clusterPair(int outer, int inner, uint64_t seed) {
    const std::vector<std::string> a = randtree::randomCase(outer, 2, seed);
    const std::vector<std::string> b = randtree::randomCase(inner, 2, seed + 1);
    std::vector<std::string> out;
    for (int i = 0; i < 2; ++i) {
        std::string sub = b[i];
        sub.pop_back();
        std::replace(sub.begin(), sub.end(), 't', 'u');
        out.push_back(randtree::graftAtT1(a[i], sub));
    }
    return out;
}

struct Tally {
    int cases = 0, split = 0, fitsChecked = 0;
};

// One pair with `cuts` random cuts in forest 2, checked every way.
void checkCutPair(const std::vector<std::string>& trees, int cuts, std::mt19937_64& rng, Tally& tally) {
    SCOPED_TRACE(trees[0] + " " + trees[1] + ", cuts " + std::to_string(cuts));
    Pair p(trees);
    for (int i = 0; i < cuts; ++i) {
        std::vector<nodeType*> all = cuttable(p.hp);
        if (all.empty()) break;
        cutNodeInTree2(p.c, p.hp.head[1], all[rng() % all.size()], kRSPRDist, 0);
    }
    const Problem problem(trees);
    const std::vector<Mask> comps = components(p, problem);
    std::string cut;
    for (Mask k : comps) cut += problem.format({k});
    SCOPED_TRACE("forest 2 " + cut);
    int best = 1 << 20;
    std::vector<Forest> sample; // every forest for the check, up to a limit
    problem.forEachAgreementForest([&](const Forest& f) {
        const int k = cutsOf(problem, comps, f);
        if (k >= 0) best = std::min(best, k);
        if (sample.size() < 400) sample.push_back(f);
    });
    ++tally.cases;

    PairValueStats stats;
    PairForest forest;
    ASSERT_EQ(pairValue(&p.hp, 1000, &stats, nullptr, nullptr, {}, &forest), best);
    if (stats.clusters > 0 && comps.size() > 1) ++tally.split;
    EXPECT_EQ(cutsOf(problem, comps, asForest(p, problem, forest)), best) << "the forest of the number";
    if (best > 0) {
        EXPECT_EQ(pairValue(&p.hp, best - 1), best);
        EXPECT_EQ(pairValueWithin(&p.hp, best - 1), 0);
    }
    for (int b = best; b <= best + 1; ++b) {
        PairForest within;
        ASSERT_EQ(pairValueWithin(&p.hp, b, nullptr, nullptr, &within), 1);
        const int k = cutsOf(problem, comps, asForest(p, problem, within));
        EXPECT_TRUE(k >= 0 && k <= b) << "the forest of the bounded answer at " << b;
    }

    // The fit check against the definition, on agreement forests of the
    // input trees (some not of the cut pair) and on random partitions.
    for (int i = 0; i < 12; ++i) {
        Forest f(1 + rng() % 4, 0);
        for (int leaf = 0; leaf < problem.leafCount(); ++leaf) f[rng() % f.size()] |= Mask{1} << leaf;
        std::erase(f, Mask{0});
        oracle::canonical(f);
        sample.push_back(f);
    }
    for (const Forest& f : sample) {
        const int k = cutsOf(problem, comps, f);
        const PairForest v = asPairForest(p, problem, f);
        for (int b : {best, best + 1, k - 1, k}) {
            if (b < 0) continue;
            EXPECT_EQ(pairForestFits(&p.hp, v, b), k >= 0 && k <= b ? 1 : 0)
                << problem.format(f) << " within " << b;
            ++tally.fitsChecked;
        }
    }
}

} // namespace

TEST(CutPairs, ValueForestAndFitAgreeWithBruteForce) {
    std::mt19937_64 rng(2026);
    Tally tally;
    for (int taxa = 4; taxa <= 10; ++taxa)
        for (int moves = 1; moves <= 6; ++moves)
            for (int cuts = 0; cuts <= 4; ++cuts)
                checkCutPair(randtree::randomCase(taxa, moves, 31000 + taxa * 100 + moves * 10 + cuts), cuts,
                             rng, tally);
    // Cuts inside a common cluster leave whole components in it and part of
    // one reaching out: the wide sense of a cluster that the search splits.
    for (int outer = 3; outer <= 6; ++outer)
        for (int inner = 3; inner <= 6; ++inner)
            for (int seed = 0; seed < 8; ++seed)
                checkCutPair(clusterPair(outer, inner, 32000 + outer * 1000 + inner * 100 + seed),
                             1 + seed % 4, rng, tally);
    std::printf("[ cut pairs ] %d pairs, %d split at clusters with forest 2 cut, %d fit checks\n",
                tally.cases, tally.split, tally.fitsChecked);
    EXPECT_GT(tally.split, 50);
}
