// The value search against the general MAF search: same distance on random
// pairs (also when its deepening skips budgets or steps down), and the same
// answer to the bounded question on pairs whose forest 2 has already been cut
// (the state the exact pruning test sees).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/common.h"
#include "input/loader.h"
#include "oracle/randtree.h"
#include "twotree/maf.h"
#include "value/pair.h"

using namespace twotree;
using namespace value;

namespace {

// Deepenings that skip a budget after every failure, and that step down from
// the greedy forest after the first.
constexpr Deepening kEveryWay[] = {{0, 1LL << 60}, {0, 0}};

// The least bound at which the general search succeeds on a copy of hp.
int generalDistance(Context& c, const headPairType& hp) {
    for (int b = 0;; ++b) {
        headPairType cp = copyForestPairPlain(c, hp.head[0], hp.head[1]);
        int result = 0;
        nodeType* isolated = nullptr;
        probType prob;
        std::vector<int> scratch(c.arraySize);
        distanceMaf(c, &cp, b, &isolated, scratch.data(), kRSPRDist, &result, &prob, b);
        freeIsolated(&isolated, nullptr);
        cleanUp(&cp);
        if (result == 1) return b;
    }
}

// A loaded pair of trees, with the flags of the agreement-forest jobs.
struct Pair {
    Context c;
    headPairType hp;
    explicit Pair(const std::vector<std::string>& texts) {
        std::string text;
        for (const std::string& t : texts) text += t + "\n";
        loadTrees(c, text);
        c.switches = TipSwitches::forTwoTrees(kRSPRDist);
        c.lca.build({c.hqq[0], c.hqq[1]}, c.total);
        hp = copyForestPairPlain(c, c.hqq[0], c.hqq[1]);
    }
    ~Pair() { cleanUp(&hp); }
};

// Cuts a few random edges of forest 2 (never above a component root).
void randomCuts(Context& c, headPairType& hp, int cuts, std::mt19937_64& rng) {
    for (int i = 0; i < cuts; ++i) {
        std::vector<nodeType*> all;
        nodeType* h = hp.head[1];
        nodeType* r = h;
        do {
            std::vector<nodeType*> st{r};
            while (!st.empty()) {
                nodeType* x = st.back();
                st.pop_back();
                if (x->up != nullptr) all.push_back(x);
                if (!isLeaf(x)) {
                    st.push_back(x->left);
                    st.push_back(x->right);
                }
            }
            r = r->next;
        } while (r != h);
        if (all.empty()) return;
        cutNodeInTree2(c, hp.head[1], all[rng() % all.size()], kRSPRDist, 0);
    }
}

} // namespace

// Two sets of random pairs: close, and far apart for their size (most nodes
// then carry protection marks, which the bound and the one-subtree rule read).
TEST(MafValue, SameDistanceAsTheGeneralSearch) {
    struct Set {
        int count, taxa, taxaSpan, moves, movesSpan, seed;
    };
    for (const Set& set : {Set{60, 6, 15, 1, 9, 7000}, Set{400, 10, 21, 8, 19, 12000}})
        for (int k = 0; k < set.count; ++k) {
            const int taxa = set.taxa + k % set.taxaSpan, moves = set.moves + k % set.movesSpan;
            Pair p(randtree::randomCase(taxa, moves, set.seed + k));
            int d = generalDistance(p.c, p.hp);
            EXPECT_EQ(pairValue(&p.hp, 1000), d) << taxa << " taxa, seed " << set.seed + k;
            // Skipping a budget after every failure, or stepping down from
            // the greedy forest after the first, then down from a success.
            for (const Deepening& way : kEveryWay) {
                EXPECT_EQ(pairValue(&p.hp, 1000, nullptr, nullptr, nullptr, way), d)
                    << "descend after " << way.descendAfter << ", seed " << set.seed + k;
                if (d > 0) {
                    EXPECT_EQ(pairValue(&p.hp, d - 1, nullptr, nullptr, nullptr, way), d)
                        << "capped, descend after " << way.descendAfter << ", seed " << set.seed + k;
                }
            }
            if (d > 0) {
                EXPECT_EQ(pairValue(&p.hp, d - 1), d) << "cap below the distance, seed " << set.seed + k;
                EXPECT_EQ(pairValueWithin(&p.hp, d - 1), 0) << "seed " << set.seed + k;
            }
        }
}

// The pruning test keeps its answers: asked again, in any order of bounds,
// about the same pair and about pairs cut differently, it still answers
// exactly.
TEST(MafValue, KeptAnswersStayExact) {
    std::mt19937_64 rng(77);
    for (int k = 0; k < 30; ++k) {
        const int taxa = 8 + k % 10, moves = 3 + k % 8;
        Pair p(randtree::randomCase(taxa, moves, 15000 + k));
        const int d = generalDistance(p.c, p.hp);
        std::vector<int> bounds;
        for (int b = 0; b <= d + 2; ++b) bounds.insert(bounds.end(), {b, b});
        std::shuffle(bounds.begin(), bounds.end(), rng);
        for (int b : bounds)
            EXPECT_EQ(pairValueWithin(&p.hp, b), b >= d ? 1 : 0) << "seed " << 15000 + k << ", bound " << b;
        randomCuts(p.c, p.hp, 1 + k % 3, rng);
        const int dc = generalDistance(p.c, p.hp);
        std::shuffle(bounds.begin(), bounds.end(), rng);
        for (int b : bounds)
            EXPECT_EQ(pairValueWithin(&p.hp, b), b >= dc ? 1 : 0) << "cut, seed " << 15000 + k;
    }
}

TEST(MafValue, SameAnswerOnForestsAlreadyCut) {
    std::mt19937_64 rng(42);
    for (int k = 0; k < 60; ++k) {
        const int taxa = 8 + k % 13, moves = 2 + k % 7;
        Pair p(randtree::randomCase(taxa, moves, 9100 + k));
        randomCuts(p.c, p.hp, 1 + k % 4, rng);
        int d = generalDistance(p.c, p.hp);
        EXPECT_EQ(pairValue(&p.hp, 1000), d) << taxa << " taxa, seed " << 9100 + k;
        for (const Deepening& way : kEveryWay)
            EXPECT_EQ(pairValue(&p.hp, 1000, nullptr, nullptr, nullptr, way), d)
                << "descend after " << way.descendAfter << ", seed " << 9100 + k;
        std::vector<int> scratch(p.c.arraySize);
        headPairType cp = copyForestPairPlain(p.c, p.hp.head[0], p.hp.head[1]);
        EXPECT_EQ(rSPRDist2(p.c, &cp, d, scratch.data()), 1);
        cleanUp(&cp);
        if (d > 0) {
            cp = copyForestPairPlain(p.c, p.hp.head[0], p.hp.head[1]);
            EXPECT_EQ(rSPRDist2(p.c, &cp, d - 1, scratch.data()), 0);
            cleanUp(&cp);
        }
    }
}
