// The pieces of --soft-polytomies below the whole runs: trees of any degree
// from the reader's numbered text, and the forest tests on small hand cases
// where the polytomies decide.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/fatal.h"
#include "value/polytree.h"
#include "value/soft_partitions.h"
#include "value/soft_solver.h"

namespace {

using value::Blocks;
using value::PolyTree;

// Leaves below each child of the vertex above leaf x, sorted, as a readable key.
std::vector<std::vector<int>> siblingsOf(const PolyTree& t, int x) {
    std::vector<std::vector<int>> out;
    for (int c : t.kids[t.parent[x]]) {
        std::vector<int> leaves, todo{c};
        while (!todo.empty()) {
            const int v = todo.back();
            todo.pop_back();
            if (t.leaf(v))
                leaves.push_back(v);
            else
                todo.insert(todo.end(), t.kids[v].begin(), t.kids[v].end());
        }
        std::sort(leaves.begin(), leaves.end());
        out.push_back(leaves);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SoftTree, ReadsTheNumberedTextAsWritten) {
    // Labels 1..4, so five leaves with rho (leaf 4) beside the old root.
    const PolyTree t = value::treeFromNumbered("((1,2,3),4);", 5);
    EXPECT_EQ(value::polytomies(t), 1);
    EXPECT_EQ(t.kids[t.root].size(), 2u);
    EXPECT_EQ(t.parent[4], t.root);
    EXPECT_EQ(siblingsOf(t, 0), (std::vector<std::vector<int>>{{0}, {1}, {2}}));
    // Groups of one vanish; groups left open at the end close there.
    const PolyTree u = value::treeFromNumbered("((((1)),2,3),4", 5);
    EXPECT_EQ(siblingsOf(u, 0), siblingsOf(t, 0));
    // A lone label: the root holds rho and that leaf.
    const PolyTree one = value::treeFromNumbered("1;", 2);
    EXPECT_EQ(one.kids[one.root].size(), 2u);
    EXPECT_THROW(value::treeFromNumbered("(1,1);", 3), Failure);
}

TEST(SoftTree, RestrictionKeepsPolytomiesThatKeepThreeChildren) {
    const PolyTree t = value::treeFromNumbered("((1,2,(3,4)),5);", 6);
    std::vector<char> keep(6, 1);
    keep[3] = 0; // leaf of label 4: (3,4) is left with one child
    const PolyTree r = value::restrictTree(t, keep);
    EXPECT_EQ(r.n, 5);
    EXPECT_EQ(value::polytomies(r), 1);
    keep[2] = 0; // and label 3: (1,2) with rho's side
    EXPECT_EQ(value::polytomies(value::restrictTree(t, keep)), 0);
}

// T1 = ((a,b,c),d) and T2 = ((a,d),(b,c)), leaves a..d = 0..3, rho 4.
std::vector<PolyTree> pair() {
    return {value::treeFromNumbered("((1,2,3),4);", 5), value::treeFromNumbered("((1,4),(2,3));", 5)};
}

TEST(SoftForests, BlocksMayMeetAtAPolytomyButShareNoEdge) {
    const std::vector<PolyTree> t = pair();
    struct Row {
        Blocks blocks;
        bool forest, acyclic;
    };
    const Row rows[] = {
        // d alone: the rest agrees once (a,b,c) is resolved as ((b,c),a)
        {{{0, 1, 2, 4}, {3}}, true, true},
        // {a,b,c,d} has no common refinement: {a,b,c} against {a,d}
        {{{0, 1, 2, 3, 4}}, false, false},
        // {a} and {b,c} both hang at the polytomy of T1, on their own edges
        {{{0}, {1, 2}, {3, 4}}, true, true},
        // {a,d} and {b,c,rho} share the edge above (a,b,c) in T1
        {{{0, 3}, {1, 2, 4}}, false, false},
        // not a partition
        {{{0, 1}, {1, 2, 3, 4}}, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(value::isForest(t, r.blocks), r.forest);
        if (r.forest) {
            EXPECT_EQ(value::isAcyclic(t, r.blocks), r.acyclic);
        }
    }
}

TEST(SoftForests, AForestComesWithResolutionsInWhichItAgrees) {
    const std::vector<PolyTree> t = pair();
    const Blocks blocks = {{0, 1, 2, 4}, {3}};
    const std::vector<PolyTree> r = value::resolutions(t, blocks);
    ASSERT_EQ(r.size(), 2u);
    for (const PolyTree& x : r) EXPECT_EQ(value::polytomies(x), 0);
    // (a,b,c) resolved as the second tree has it: b and c siblings.
    EXPECT_EQ(siblingsOf(r[0], 1), (std::vector<std::vector<int>>{{1}, {2}}));
    EXPECT_TRUE(value::isForest(r, blocks));
    const std::optional<PolyTree> none = value::commonRefinement(t, {0, 1, 2, 3});
    EXPECT_FALSE(none.has_value());
}

// The forests a join leaves out come back from a reached one: a part of a
// join at polytomies may move to another block, a part of any join may be
// split off, each kept only when it is a forest.
TEST(SoftForests, ClosureGivesBackWhatTheJoinsLeftOut) {
    // Two stars on a, c, x, y (0..3; rho 4): a and c joined at the polytomy.
    const std::vector<PolyTree> stars = {value::treeFromNumbered("(1,2,3,4);", 5),
                                         value::treeFromNumbered("(2,1,4,3);", 5)};
    value::Reached r;
    r.blocks = {{0, 1, 4}, {2, 3}};
    r.joins.push_back({{0}, {1}, true});
    std::vector<Blocks> moved = value::closure(stars, r, 2, false);
    EXPECT_EQ(moved.size(), 3u); // c to {x, y}, or a to it
    EXPECT_NE(std::find(moved.begin(), moved.end(), Blocks{{0, 4}, {1, 2, 3}}), moved.end());
    // A join at a vertex of two children: no move, but splits within the bound.
    const std::vector<PolyTree> same = {value::treeFromNumbered("((1,2),3);", 4),
                                        value::treeFromNumbered("(3,(2,1));", 4)};
    r.blocks = {{0, 1, 2, 3}};
    r.joins = {{{0}, {1}, false}};
    EXPECT_EQ(value::closure(same, r, 1, true).size(), 1u);
    const std::vector<Blocks> split = value::closure(same, r, 2, true);
    EXPECT_EQ(split.size(), 3u);
    for (const Blocks& b : split) EXPECT_TRUE(value::isForest(same, b));
}

TEST(SoftSolver, DeepensToTheFewestBlocks) {
    const std::vector<PolyTree> t = pair();
    value::SoftValueSolver s(t, nullptr, nullptr);
    EXPECT_FALSE(s.within(1, nullptr));
    Blocks found;
    EXPECT_TRUE(s.within(2, &found));
    EXPECT_TRUE(value::isForest(t, found));
    EXPECT_LE(s.rootBound(), 2);
}

} // namespace
