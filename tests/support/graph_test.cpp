/*
 * Checks the search for a short directed cycle and the building of the component graph it runs on.
 * Hand-made arc lists go through DFS, whose result is compared entry by entry; graphs built by
 * createGraph from tree nodes are compared with arcs worked out by climbing parent links. DFS uses
 * up arcs as it walks, so expected arcs are kept outside the graph and lists are read either
 * before the search or for what it left. Each graph ends with the cycle array deleted first and
 * the graph handed to clearGraph.
 */
#include "support/graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "random_trees.h"
#include "testutil.h"

namespace {

using Arc = std::pair<int, int>;

// A graph laid out as createGraph lays it out: arcs added at the head of
// their source's list, in the order given.
vType* makeGraph(int n, const std::vector<Arc>& arcs) {
    vType* g = new vType[n];
    // The marks start as 'x', neither 'y' nor 'n', so the later checks on visited and inStack pass
    // only if DFS sets both itself.
    for (int v = 0; v < n; ++v) g[v] = {'x', 'x', nullptr};
    for (const Arc& a : arcs) g[a.first].firstEdge = new eType{a.second, g[a.first].firstEdge};
    return g;
}

// Arcs sorted the way createGraph produces them (by source, then target).
std::vector<Arc> sorted(std::vector<Arc> arcs) {
    // Order decides which cycle is met first: ascending arcs added at the head leave the largest
    // target in front, so 0 -> 1, 0 -> 2 is walked as 2, then 1.
    std::sort(arcs.begin(), arcs.end());
    return arcs;
}

std::vector<int> targets(const vType& v) {
    std::vector<int> out;
    for (const eType* e = v.firstEdge; e != nullptr; e = e->nextEdge) out.push_back(e->to);
    return out;
}

// Every entry has an arc to the one before it, the first to the last.
void expectCycle(const cycleType& cyc, const std::vector<Arc>& arcs) {
    std::set<Arc> has(arcs.begin(), arcs.end());
    // Stops this helper on an empty result, where the modulo below would divide by zero.
    ASSERT_GT(cyc.length, 0);
    for (int k = 0; k < cyc.length; ++k) {
        int prev = cyc.head[(k + cyc.length - 1) % cyc.length];
        EXPECT_TRUE(has.count({cyc.head[k], prev})) << cyc.head[k] << " -> " << prev;
    }
}

std::vector<int> asVector(const cycleType& cyc) { return std::vector<int>(cyc.head, cyc.head + cyc.length); }

struct DfsCase {
    const char* name;
    int n;
    std::vector<Arc> arcs;
    std::vector<int> cycle; // empty: acyclic
};

TEST(GraphDfs, CyclesFoundAndShortened) {
    // In "chord inside the found order", vertex 4 tries 5 before 1, so the walk closes as 5 4 3 2
    // 1 0; the unused arc 4 -> 1 then cuts it to 4 3 2 1.
    std::vector<DfsCase> cases = {
        {"no arcs", 3, {}, {}},
        {"dag", 4, {{0, 1}, {0, 2}, {1, 2}, {3, 0}}, {}},
        {"two-cycle", 2, {{0, 1}, {1, 0}}, {1, 0}},
        {"ring without chords", 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}}, {4, 3, 2, 1, 0}},
        {"chord inside the found order",
         6,
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {4, 5}, {5, 0}},
         {4, 3, 2, 1}},
        // found as 1 2 3 4 5 0; the chord 5 -> 1 closes 1 5 0 across the array's end
        {"chord across the end", 6, {{0, 5}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 1}, {5, 4}}, {1, 5, 0}},
        {"shorter chord wins",
         7,
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 2}, {4, 5}, {5, 1}, {5, 6}, {6, 0}},
         {4, 3, 2}},
        {"reverse arc makes a two-cycle", 4, {{0, 1}, {1, 2}, {2, 1}, {2, 3}, {3, 0}}, {2, 1}},
        {"cycle away from vertex 0", 4, {{1, 2}, {2, 3}, {3, 1}}, {3, 2, 1}},
    };
    for (const DfsCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        std::vector<Arc> arcs = sorted(tc.arcs);
        vType* g = makeGraph(tc.n, arcs);
        cycleType cyc = DFS(g, tc.n);
        if (tc.cycle.empty()) {
            EXPECT_EQ(cyc.length, 0);
            EXPECT_EQ(cyc.head, nullptr);
            // Vertices that 0 cannot reach must be finished too, such as 3 in "dag".
            for (int v = 0; v < tc.n; ++v) {
                EXPECT_EQ(g[v].visited, 'y');
                EXPECT_EQ(g[v].inStack, 'n');
                EXPECT_EQ(g[v].firstEdge, nullptr); // every arc consumed
            }
        } else {
            EXPECT_EQ(asVector(cyc), tc.cycle);
            expectCycle(cyc, arcs);
        }
        // The caller owns the array; it is null for an acyclic graph, where the delete does
        // nothing.
        delete[] cyc.head;
        clearGraph(g, tc.n);
    }
}

TEST(GraphDfs, ClosingArcStaysForClearGraph) {
    std::vector<Arc> arcs = sorted({{0, 1}, {0, 2}, {1, 0}, {2, 0}});
    vType* g = makeGraph(3, arcs);
    // Vertex 0 lists 2 before 1, so 2 -> 0 closes a cycle before 1 is tried.
    cycleType cyc = DFS(g, 3);
    EXPECT_EQ(asVector(cyc), (std::vector<int>{2, 0}));
    EXPECT_EQ(targets(g[2]), (std::vector<int>{0})); // the arc that closed the cycle
    EXPECT_EQ(targets(g[0]), (std::vector<int>{1})); // 0 -> 2 was consumed
    EXPECT_EQ(targets(g[1]), (std::vector<int>{0})); // 1 was never reached
    delete[] cyc.head;
    clearGraph(g, 3); // the sanitizer build reports any arc left behind
}

TEST(GraphDfs, NoVerticesAllocatesNothing) {
    cycleType cyc = DFS(nullptr, 0);
    EXPECT_EQ(cyc.length, 0);
    EXPECT_EQ(cyc.head, nullptr);
    testutil::TestTrees t({"(1,2)", "(1,2)"});
    ASSERT_TRUE(t.c.lca.build(t.c.hqq, t.c.total));
    EXPECT_EQ(createGraph(t.c, nullptr, 0, t.c.treeArray.data(), 2), nullptr);
    clearGraph(nullptr, 0);
}

// Climbs from b and compares pointers, so both nodes must come from the same tree; a node counts
// as above itself.
bool onOrAbove(nodeType* a, nodeType* b) {
    for (; b != nullptr; b = b->up)
        if (b == a) return true;
    return false;
}

TEST(GraphCreate, ArcsFollowTheFirstTreeThatOrdersThePair) {
    // Two components lie above each other in different trees.
    testutil::TestTrees t({"((1,2),(3,4))", "((1,2),(3,4))"});
    Context& c = t.c;
    ASSERT_TRUE(c.lca.build(c.hqq, c.total));
    // Internal ids start at 6, after dummy leaf 5: 6 is (1,2), 7 is (3,4), 8 joins them. Here
    // component 0 at 8 is above component 1 at leaf 3, giving 0 -> 1; in the second row 6 is above
    // leaf 1, giving 1 -> 0.
    nodeType* row0[] = {t.v(0, 8), t.v(0, 3)};
    nodeType* row1[] = {t.v(1, 1), t.v(1, 6)};
    nodeType** lcaPPP[] = {row0, row1};
    vType* g = createGraph(c, lcaPPP, 2, c.treeArray.data(), 2);
    EXPECT_EQ(targets(g[0]), (std::vector<int>{1}));
    EXPECT_EQ(targets(g[1]), (std::vector<int>{0}));
    cycleType cyc = DFS(g, 2);
    EXPECT_EQ(asVector(cyc), (std::vector<int>{1, 0}));
    delete[] cyc.head;
    clearGraph(g, 2);
}

TEST(GraphCreate, RandomRootsMatchAncestorTest) {
    std::mt19937 rng(99);
    for (int round = 0; round < 20; ++round) {
        testutil::TestTrees t({testutil::randomNewick(12, rng), testutil::randomNewick(12, rng),
                               testutil::randomNewick(12, rng)});
        Context& c = t.c;
        ASSERT_TRUE(c.lca.build(c.hqq, c.total));
        // rows for trees 2 and 0, in that order, as a multi-tree caller may pass them
        const int trees[] = {2, 0};
        const int n = 6;
        std::uniform_int_distribution<int> id(1, c.total);
        std::vector<std::vector<nodeType*>> rows(2, std::vector<nodeType*>(n));
        // Row j belongs to tree trees[j], not tree j. Ids may repeat within a row, and two
        // components on one node then get arcs both ways.
        for (int j = 0; j < 2; ++j)
            for (int h = 0; h < n; ++h) rows[j][h] = t.v(trees[j], id(rng));
        nodeType** lcaPPP[] = {rows[0].data(), rows[1].data()};
        vType* g = createGraph(c, lcaPPP, n, trees, 2);
        // A target is expected once even when both trees order the pair the same way.
        for (int h = 0; h < n; ++h) {
            std::vector<int> expect;
            for (int h2 = n - 1; h2 >= 0; --h2) // decreasing: arcs go in at the head
                if (h2 != h && (onOrAbove(rows[0][h], rows[0][h2]) || onOrAbove(rows[1][h], rows[1][h2])))
                    expect.push_back(h2);
            EXPECT_EQ(targets(g[h]), expect) << "round " << round << " component " << h;
        }
        cycleType cyc = DFS(g, n);
        delete[] cyc.head;
        clearGraph(g, n);
    }
}

} // namespace
