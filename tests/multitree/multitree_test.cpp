// The multi-tree engine's parts against the brute force: the greedy test
// must never prune a budget that suffices, the exact pairwise test must hold
// for any pair of input trees, and the root matrix must record the splits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common.h"
#include "input/loader.h"
#include "multitree/approx.h"
#include "multitree/maaf.h"
#include "oracle/oracle.h"
#include "oracle/randtree.h"
#include "twotree/maf.h"

using namespace multi;

namespace {

struct Loaded {
    Context c;
    explicit Loaded(const std::vector<std::string>& trees) {
        std::string text;
        for (const std::string& t : trees) text += t + "\n";
        loadTrees(c, text);
        EXPECT_TRUE(c.lca.build(c.hqq, c.total));
    }
    void pair(int a, int b) {
        for (int i = 0; i < c.leaves; ++i) {
            c.direct[a][i]->mate = c.direct[b][i];
            c.direct[b][i]->mate = c.direct[a][i];
        }
    }
};

// Random sets of three and four trees, each tree a few rSPR moves from the first.
std::vector<std::vector<std::string>> randomSets() {
    std::vector<std::vector<std::string>> sets;
    for (int taxa = 4; taxa <= 8; ++taxa)
        for (int moves = 1; moves <= 3; ++moves)
            for (int numTrees = 3; numTrees <= 4; ++numTrees)
                for (uint64_t seed = 1; seed <= 3; ++seed)
                    sets.push_back(
                        randtree::randomCase(taxa, moves, 7000 + taxa * 100 + moves * 10 + seed, numTrees));
    return sets;
}

TEST(MultiApprox, NeverPrunesABudgetThatSuffices) {
    for (const auto& trees : randomSets()) {
        SCOPED_TRACE(trees[0] + " " + trees[1] + " " + trees[2]);
        const int maf = oracle::solve(oracle::Problem(trees)).rsprDistance;
        Loaded l(trees);
        Context& c = l.c;
        l.pair(0, 1);
        TipChoice tip;
        headPairType hp = copyForestPairM(c, c.hqq[1], c.hqq[0], tip, kRSPRDist, 0);
        EXPECT_EQ(approxMaf(c, &hp, maf, nullptr, 2), 1);
        EXPECT_EQ(hp.head[0], nullptr);
        EXPECT_EQ(hp.head[1], nullptr);
    }
}

TEST(MultiApprox, NegativeBoundFailsAndReleasesThePair) {
    Loaded l({"((a,b),c);", "((a,c),b);", "((b,c),a);"});
    l.pair(0, 1);
    TipChoice tip;
    headPairType hp = copyForestPairM(l.c, l.c.hqq[1], l.c.hqq[0], tip, kRSPRDist, 0);
    EXPECT_EQ(approxMaf(l.c, &hp, -1, nullptr, 2), 0);
    EXPECT_EQ(hp.head[0], nullptr);
    EXPECT_EQ(hp.head[1], nullptr);
}

// The exact test serves pairs of any two input trees: forest 1 from the last
// tree, forest 2 from tree 0, as the searches ask it.
TEST(MultiExactTest, DistanceOfTheLastAndTheFirstTree) {
    for (const auto& trees : randomSets()) {
        SCOPED_TRACE(trees.front() + " " + trees.back());
        const int want = oracle::solve(oracle::Problem({trees.back(), trees.front()})).rsprDistance;
        Loaded l(trees);
        Context& c = l.c;
        const int last = c.numTrees - 1;
        l.pair(last, 0);
        int d = 0;
        for (;; ++d) {
            headPairType hp = copyForestPairPlain(c, c.hqq[last], c.hqq[0]);
            std::vector<int> scratch(c.arraySize);
            const int ok = twotree::rSPRDist2(c, &hp, d, scratch.data(), 0);
            cleanUp(&hp);
            if (ok == 1) break;
        }
        EXPECT_EQ(d, want);
    }
}

TEST(MultiMatrix, RootsAndSplitsOfEveryComponentInEveryTree) {
    // Leaves a=1, b=2, c=3, d=4, dummy 5; components {a, b, c} and {d, dummy}.
    Loaded l({"(((a,b),c),d);", "((a,(b,c)),d);", "(((a,c),b),d);"});
    Context& c = l.c;
    int array[] = {1, 2, 3, 0, 4, 5, 0, -1, -1, -1, -1};
    int n = 0;
    nodeType*** m = createMatrix(c, array, &n, c.treeArray.data(), c.numTrees);
    ASSERT_EQ(n, 2);
    for (int j = 0; j < c.numTrees; ++j) {
        nodeType* top = m[j][0];
        EXPECT_EQ(top, c.lca_f(j, c.lca_f(j, 1, 2)->id, 3));
        EXPECT_EQ(m[j][1], c.hqq[j]) << "the dummy's component is rooted at the root";
        // prev holds the part with the least leaf, next the other
        ASSERT_NE(top->prev, nullptr);
        ASSERT_NE(top->next, nullptr);
        EXPECT_EQ(top->prev->num, 1);
        EXPECT_EQ(top->debug, 2);
    }
    // In the second tree {a, b, c} splits into a and the cherry of b and c.
    EXPECT_EQ(m[1][0]->prev, c.direct[1][0]);
    EXPECT_EQ(m[1][0]->next, c.lca_f(1, 2, 3));
    freeMatrix(m, c.numTrees);
    restoreMarks(c, c.treeArray.data(), c.numTrees, false);
    for (int j = 0; j < c.numTrees; ++j)
        for (nodeType* v : c.direct[j]) EXPECT_EQ(v->debug, 0);
}

} // namespace
