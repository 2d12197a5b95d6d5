/*
 * Checks lowest common ancestor queries answered as range minima over an Euler tour of each tree.
 * TestTrees turns Newick texts into a Context; lca.build takes the roots from c.hqq and must run
 * before the tests query c.lca_f(j, a, b) by tree number and vertex ids. Answers are compared as
 * node pointers with t.v(j, id), with a plain walk up the parent links, or with answers recorded
 * earlier.
 */
#include "core/lca.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "random_trees.h"
#include "testutil.h"

namespace {

using testutil::TestTrees;

// Reference answer from parent links alone: lift the deeper vertex to the other's depth, then
// climb both in step until they meet. Both must hang in one tree; under different roots they would
// run off the top together and give null.
nodeType* naiveLca(nodeType* a, nodeType* b) {
    auto depth = [](nodeType* p) {
        int d = 0;
        for (; p->up != nullptr; p = p->up) ++d;
        return d;
    };
    int da = depth(a), db = depth(b);
    for (; da > db; --da) a = a->up;
    for (; db > da; --db) b = b->up;
    while (a != b) {
        a = a->up;
        b = b->up;
    }
    return a;
}

TEST(Lca, SmallestTreeTourAndTable) {
    TestTrees t({"1", "1"});
    Context& c = t.c;
    ASSERT_EQ(c.total, 3);
    ASSERT_TRUE(c.lca.build({c.hqq[0], c.hqq[1]}, c.total));
    for (int j = 0; j < 2; ++j) {
        const LcaTree& lt = c.lca.tree(j);
        // A tour of 3 vertices has 2*3 - 1 = 5 entries, the largest power of two within 5 is 2^2,
        // and M holds 5 * (2 + 1) = 15 entries.
        EXPECT_EQ(lt.total2, 5);
        EXPECT_EQ(lt.log_total, 2);
        EXPECT_EQ(lt.M.size(), 15u);
        std::vector<int> ids, levels;
        for (const etNodeType& e : lt.etour) {
            ids.push_back(e.nodeP->id);
            levels.push_back(e.level);
        }
        EXPECT_EQ(ids, (std::vector<int>{3, 2, 3, 1, 3})); // root, dummy, root, taxon, root
        EXPECT_EQ(levels, (std::vector<int>{0, 1, 0, 1, 0}));
        // Indexed by id - 1: taxon 1 first shows at tour entry 3, the dummy 2 at entry 1 and the
        // root 3 at entry 0.
        EXPECT_EQ(lt.firstAppear, (std::vector<int>{3, 1, 0}));
        EXPECT_EQ(c.lca_f(j, 1, 2), t.v(j, 3));
        EXPECT_EQ(c.lca_f(j, 2, 1), t.v(j, 3));
        EXPECT_EQ(c.lca_f(j, 1, 1), t.v(j, 1));
    }
}

TEST(Lca, AncestorsChildrenOfRootAndSelf) {
    // Internal ids close in text order: 6 = (1,2), 7 = (3,4), 8 = (6,7), 9 the root.
    TestTrees t({"((1,2),(3,4))", "(((1,2),3),4)", "(1,(2,(3,4)))"});
    Context& c = t.c;
    ASSERT_TRUE(c.lca.build(c.hqq, c.total));
    EXPECT_EQ(c.lca_f(0, 1, 6), t.v(0, 6)); // leaf and its parent
    EXPECT_EQ(c.lca_f(0, 8, 3), t.v(0, 8)); // leaf and a higher ancestor
    // The taxa are 1 to 4, so 5 is the dummy leaf, which hangs straight from the root beside 8.
    EXPECT_EQ(c.lca_f(0, 5, 8), t.v(0, 9)); // the root's children
    EXPECT_EQ(c.lca_f(0, 4, 4), t.v(0, 4));
    EXPECT_EQ(c.lca_f(0, 2, 3), t.v(0, 8));
    EXPECT_EQ(c.lca_f(1, 1, 3), t.v(1, 7));
    EXPECT_EQ(c.lca_f(2, 2, 4), t.v(2, 7));
    EXPECT_EQ(c.lca_f(2, 1, 4), t.v(2, 8));
    // answers are the tree's own records, tree by tree
    for (int j = 0; j < 3; ++j) EXPECT_EQ(c.lca_f(j, 1, 5), c.hqq[j]);
}

TEST(Lca, RandomTreesAgreeWithWalkUp) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 4; ++round) {
        int n = 40 + round * 5;
        TestTrees t({testutil::randomNewick(n, rng), testutil::randomNewick(n, rng)});
        Context& c = t.c;
        ASSERT_TRUE(c.lca.build(c.hqq, c.total));
        std::uniform_int_distribution<int> id(1, c.total);
        for (int q = 0; q < 300; ++q) {
            int j = q % 2, a = id(rng), b = id(rng);
            ASSERT_EQ(c.lca_f(j, a, b), naiveLca(t.v(j, a), t.v(j, b))) << j << " " << a << " " << b;
        }
    }
}

TEST(Lca, RangeMinSearchIsLeftmostMinimum) {
    std::mt19937 rng(7);
    TestTrees t({testutil::randomNewick(30, rng), testutil::randomNewick(30, rng)});
    Context& c = t.c;
    ASSERT_TRUE(c.lca.build(c.hqq, c.total));
    const LcaTree& lt = c.lca.tree(1);
    for (int i = 0; i < lt.total2; ++i) {
        int best = i;
        for (int j = i; j < lt.total2; ++j) { // every length, powers of two among them
            // The strict comparison keeps the earlier entry on equal levels, so a search that
            // returned a later tie would fail here.
            if (lt.etour[j].level < lt.etour[best].level) best = j;
            ASSERT_EQ(rangeMinSearch(lt, i, j), best) << i << " " << j;
        }
    }
}

TEST(Lca, TourMatchesRecursiveDefinitionFromInnerVertex) {
    TestTrees t({"((1,2),(3,4))", "((1,2),(3,4))"});
    std::vector<etNodeType> tour(7);
    std::vector<int> first(9, -1);
    int counter = 0;
    // Levels count from the 4 passed in, not from the root of the whole tree, and counter is the
    // next free entry, so it ends as the tour length.
    eulerTour(t.v(0, 7), tour.data(), &counter, 4, first.data()); // the subtree (3,4)
    EXPECT_EQ(counter, 5);
    std::vector<int> ids, levels;
    for (int i = 0; i < counter; ++i) {
        ids.push_back(tour[i].nodeP->id);
        levels.push_back(tour[i].level);
    }
    EXPECT_EQ(ids, (std::vector<int>{7, 4, 7, 3, 7})); // left holds the later subtree
    EXPECT_EQ(levels, (std::vector<int>{4, 5, 4, 5, 4}));
    EXPECT_EQ(first[6], 0);
    EXPECT_EQ(first[3], 1);
    EXPECT_EQ(first[2], 3);
    EXPECT_EQ(first[0], -1);
    counter = 0;
    eulerTour(nullptr, tour.data(), &counter, 0, first.data());
    EXPECT_EQ(counter, 0);
}

// The tree is about 100000 levels deep, so a build that recursed once per level could exhaust the
// call stack.
TEST(Lca, DeepCaterpillarBuildsIteratively) {
    const int n = 100000;
    TestTrees t({testutil::caterpillarNewick(n), testutil::caterpillarNewick(n)});
    Context& c = t.c;
    ASSERT_TRUE(c.lca.build(c.hqq, c.total));
    // Inner ids follow the dummy in closing order: dummy + 1 joins 1 and 2, and dummy + k brings
    // in taxon k + 1, so taxon n - 1 comes in at dummy + n - 2.
    const int dummy = c.leaves;
    EXPECT_EQ(c.lca.tree(0).etour.back().nodeP, c.hqq[0]);
    EXPECT_EQ(c.lca_f(0, 1, 2), t.v(0, dummy + 1));         // deepest cherry
    EXPECT_EQ(c.lca_f(0, 1, n), t.v(0, c.total - 1));       // top of the caterpillar
    EXPECT_EQ(c.lca_f(1, n - 1, 3), t.v(1, dummy + n - 2)); // joined when n-1 came in
    EXPECT_EQ(c.lca_f(1, dummy, 1), c.hqq[1]);
    c.lca.release();
    EXPECT_FALSE(c.lca.built());
}

} // namespace

// Vertex a is an ancestor of b, or b itself, exactly when their lowest common ancestor is a.
// Ordered pairs are tried, so both directions are covered.
TEST(LcaOracleAncestor, AgreesWithTheLowestCommonAncestor) {
    testutil::TestTrees t({"(((1,2),(3,4)),((5,6),7));", "((1,(2,(3,(4,(5,(6,7)))))));"});
    ASSERT_TRUE(t.c.lca.build(t.c.hqq, t.c.total));
    for (int j = 0; j < 2; ++j)
        for (int a = 1; a <= t.c.total; ++a)
            for (int b = 1; b <= t.c.total; ++b)
                EXPECT_EQ(t.c.lca.isAncestorOrSelf(j, a, b), t.c.lca_f(j, a, b)->id == a)
                    << j << " " << a << " " << b;
}

TEST(LcaOracleSwap, QueriesFollowTheExchangedTrees) {
    testutil::TestTrees t({"(((1,2),3),4);", "((1,(2,3)),4);", "(1,(2,(3,4)));"});
    Context& c = t.c;
    ASSERT_TRUE(c.lca.build(c.hqq, c.total));
    std::vector<std::vector<nodeType*>> before(3);
    for (int j = 0; j < 3; ++j)
        for (int a = 1; a <= c.total; ++a)
            for (int b = 1; b <= c.total; ++b) before[j].push_back(c.lca_f(j, a, b));
    c.lca.swapTrees(0, 2);
    // The swap above goes to c.lca alone, so the test exchanges the matching c.direct entries
    // itself before it queries again.
    std::swap(c.direct[0], c.direct[2]);
    for (int j = 0; j < 3; ++j) {
        const int was = j == 0 ? 2 : j == 2 ? 0 : 1;
        size_t q = 0;
        for (int a = 1; a <= c.total; ++a)
            for (int b = 1; b <= c.total; ++b) {
                // The answers were recorded in the same a, b order, so q steps through them in
                // line.
                EXPECT_EQ(c.lca_f(j, a, b), before[was][q++]) << j << " " << a << " " << b;
                EXPECT_EQ(c.lca.isAncestorOrSelf(j, a, b), c.lca_f(j, a, b)->id == a);
            }
    }
    c.lca.swapTrees(1, 1); // a tree with itself stays put
    // Entry 1 belongs to the pair a = 1, b = 2.
    EXPECT_EQ(c.lca_f(1, 1, 2), before[1][1]);
}
