// The extra value of hand-made acyclic agreement forests. Trees share the
// component D = ((((1,2),3),4),dummy); the other components are single
// leaves placed on D's edges (directly) or beside each other on a pendant
// subtree (hanging), so each case shows one rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "bounds/simplegraph.h"
#include "testutil.h"

namespace {

struct Forests {
    testutil::TestTrees t;
    std::vector<int> leafSets; // the leaf-set array of the forest set last
    explicit Forests(const std::vector<std::string>& trees) : t(trees), leafSets(t.c.arraySize) {
        EXPECT_TRUE(t.c.lca.build(t.c.hqq, t.c.total));
    }
    // Writes the leaf-set array (0 stands for the dummy), each component in
    // tree 0's left-to-right order as the search's listing has it.
    void setForest(std::vector<std::vector<int>> components) {
        Context& c = t.c;
        std::fill(leafSets.begin(), leafSets.end(), -1);
        size_t k = 0;
        for (auto& comp : components) {
            for (int& x : comp)
                if (x == 0) x = c.leaves;
            std::sort(comp.begin(), comp.end(), [&](int a, int b) {
                return c.direct[0][a - 1]->postOrder < c.direct[0][b - 1]->postOrder;
            });
            for (int x : comp) leafSets[k++] = x;
            leafSets[k++] = 0;
        }
    }
    // The extra value; checks that every mark is back at rest.
    int extra(const std::vector<std::vector<int>>& components, int* nv = nullptr) {
        setForest(components);
        int numVertices = -1, numEdges = -1;
        createSimpleGraph(t.c, leafSets.data(), &numVertices, &numEdges);
        EXPECT_EQ(numVertices, static_cast<int>(components.size()));
        for (int m = 0; m < t.c.numTrees; ++m)
            for (nodeType* p : t.c.direct[m]) {
                EXPECT_EQ(p->debug, 0);
                EXPECT_EQ(p->num, 0);
                EXPECT_EQ(p->temp, nullptr);
            }
        if (nv != nullptr) *nv = numVertices;
        return numEdges;
    }
};

const std::vector<std::vector<int>> kD = {{0, 1, 2, 3, 4}};

std::vector<std::vector<int>> withD(std::vector<std::vector<int>> singles) {
    singles.insert(singles.begin(), kD[0]);
    return singles;
}

TEST(ExtraValue, HandMadeForests) {
    struct Case {
        const char* what;
        std::vector<std::string> trees;
        std::vector<std::vector<int>> others; // beside D
        int extra;
    };
    const Case cases[] = {
        {"one component, identical trees", {"(((1,2),3),4)", "(((1,2),3),4)", "(((1,2),3),4)"}, {}, 0},
        {"5 on the same edge in every tree",
         {"((((5,1),2),3),4)", "(((2,(1,5)),3),4)", "((((5,1),2),3),4)"},
         {{5}},
         0},
        {"5 on two edges", {"((((5,1),2),3),4)", "((((1,2),5),3),4)", "((((5,1),2),3),4)"}, {{5}}, 0},
        {"5 on three edges", {"((((5,1),2),3),4)", "((((1,2),5),3),4)", "((((1,2),3),5),4)"}, {{5}}, 1},
        {"5 and 6 on one edge in opposite orders",
         {"(((((1,5),6),2),3),4)", "(((((1,6),5),2),3),4)", "(((1,(2,5)),(3,6)),4)"},
         {{5}, {6}},
         1},
        {"5 and 6 on one edge in the same order",
         {"(((((1,5),6),2),3),4)", "(((((5,1),6),2),3),4)", "(((1,(2,5)),(3,6)),4)"},
         {{5}, {6}},
         0},
        // 5 sits on the edge of 1, and beside 6 on a pendant subtree that
        // meets the edges of 3 and then 4: the second time 6 has been used.
        {"hanging twice beside the same component",
         {"((((1,5),2),3),((4,6),7))", "((((5,1),2),3),((4,6),7))", "(((1,2),(3,(5,6))),(4,7))",
          "(((1,2),3),((4,(5,6)),7))"},
         {{5}, {6}, {7}},
         0},
        {"hanging beside two different components",
         {"((((1,5),2),3),((4,6),7))", "((((5,1),2),3),((4,6),7))", "(((1,2),(3,(5,6))),(4,7))",
          "(((1,2),3),((4,(5,7)),6))"},
         {{5}, {6}, {7}},
         1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Forests f(k.trees);
        int nv = 0;
        EXPECT_EQ(f.extra(withD(k.others), &nv), k.extra);
        EXPECT_EQ(nv, 1 + static_cast<int>(k.others.size()));
    }
}

TEST(ExtraValue, HookKeepsTheLeastValue) {
    Forests f({"((((5,1),2),3),4)", "((((1,2),5),3),4)", "((((1,2),3),5),4)"});
    Context& c = f.t.c;
    LeastExtraValue extra;
    f.setForest(withD({{5}}));
    EXPECT_FALSE(extra.record(c, f.leafSets.data()));
    EXPECT_EQ(extra.least, 1);
    f.setForest({{0, 2, 3, 4}, {1}, {5}});           // 1 and 5 each attach to at most two edges
    EXPECT_TRUE(extra.record(c, f.leafSets.data())); // 0: no later forest changes it
    EXPECT_EQ(extra.least, 0);
    f.setForest(withD({{5}}));
    extra.record(c, f.leafSets.data());
    EXPECT_EQ(extra.least, 0);
}

TEST(ExtraValue, VisitedFlagsStopAtComponentRoots) {
    // ((1,2),(3,4)): roots marked at the cherry (1,2) and at leaf 3
    testutil::TestTrees t({"((1,2),(3,4))"});
    nodeType flags[3] = {};
    nodeType* cherry = t.v(0, 1)->up;
    nodeType* three = t.v(0, 3);
    cherry->debug = 2;
    cherry->temp = &flags[0];
    three->debug = 2;
    three->temp = &flags[1];
    nodeType* top = cherry->up;
    EXPECT_EQ(isVisited(nullptr), 0);
    EXPECT_EQ(isVisited(top), 0);
    markVisited(nullptr);
    markVisited(three->up); // the pair (3,4): only 3 is a root
    EXPECT_EQ(flags[0].id, 0);
    EXPECT_EQ(flags[1].id, 1);
    EXPECT_EQ(isVisited(top), 1);
    EXPECT_EQ(isVisited(cherry), 0);
    t.v(0, 1)->debug = 2; // a root below a root is not reached
    t.v(0, 1)->temp = &flags[2];
    markVisited(top);
    EXPECT_EQ(flags[0].id, 1);
    EXPECT_EQ(flags[2].id, 0);
}

} // namespace
