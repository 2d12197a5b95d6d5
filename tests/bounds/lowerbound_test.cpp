// The lower-bound driver's pieces: the quick upper bound against a spanning
// tree computed here, the pairwise numbers against the brute-force checker,
// and the exchange of trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "bounds/lowerbound.h"
#include "input/loader.h"
#include "oracle/oracle.h"
#include "oracle/randtree.h"
#include "testutil.h"

namespace {

using Table = std::vector<std::vector<int>>;

// Kruskal with a union-find: an independent minimum spanning tree.
int kruskal(const Table& d) {
    const int K = static_cast<int>(d.size());
    std::vector<std::tuple<int, int, int>> edges;
    for (int i = 0; i < K; ++i)
        for (int j = i + 1; j < K; ++j) edges.emplace_back(d[i][j], i, j);
    std::sort(edges.begin(), edges.end());
    std::vector<int> parent(K);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    int weight = 0;
    for (auto [w, i, j] : edges)
        if (find(i) != find(j)) {
            parent[find(i)] = find(j);
            weight += w;
        }
    return weight;
}

TEST(QuickUpperBound, FourTreeExample) {
    // d(0,1)=3 d(0,2)=1 d(0,3)=2 d(1,2)=2 d(1,3)=4 d(2,3)=1: 1 + 1 + 2
    const Table d = {{0, 3, 1, 2}, {3, 0, 2, 4}, {1, 2, 0, 1}, {2, 4, 1, 0}};
    EXPECT_EQ(quickUpperBound(d), 4);
}

TEST(QuickUpperBound, IsAMinimumSpanningTree) {
    std::mt19937 rng(3);
    for (int K = 2; K <= 12; ++K)
        for (int round = 0; round < 30; ++round) {
            std::uniform_int_distribution<int> w(0, round % 2 == 0 ? 3 : 40); // many ties, then few
            Table d(K, std::vector<int>(K, 0));
            for (int i = 0; i < K; ++i)
                for (int j = i + 1; j < K; ++j) d[i][j] = d[j][i] = w(rng);
            ASSERT_EQ(quickUpperBound(d), kruskal(d)) << "K " << K << " round " << round;
        }
}

std::string joined(const std::vector<std::string>& trees) {
    std::string text;
    for (const std::string& t : trees) text += t + "\n";
    return text;
}

TEST(PairwiseNumbers, MatchTheBruteForce) {
    int checked = 0;
    for (int K = 3; K <= 5; ++K)
        for (int taxa = 4; taxa <= 8; taxa += 2)
            for (int moves = 1; moves <= 3; ++moves) {
                const uint64_t seed = 9000 + K * 100 + taxa * 10 + moves;
                const std::vector<std::string> trees = randtree::randomCase(taxa, moves, seed, K);
                Context c;
                loadTrees(c, joined(trees));
                for (int i = 0; i < K; ++i)
                    for (int j = i + 1; j < K; ++j) {
                        const oracle::Solutions want = oracle::solve(oracle::Problem({trees[i], trees[j]}));
                        ASSERT_EQ(pairHybridizationNumber(c, i, j), want.hybridizationNumber)
                            << trees[i] << " " << trees[j];
                        ++checked;
                    }
            }
    EXPECT_GT(checked, 100);
}

TEST(PairwiseNumbers, IdenticalTreesGiveZero) {
    Context c;
    loadTrees(c, "((a,b),(c,d));\n((d,c),(b,a));\n((a,c),(b,d));\n");
    EXPECT_EQ(pairHybridizationNumber(c, 0, 1), 0);
    EXPECT_EQ(pairHybridizationNumber(c, 0, 2), 2);
    EXPECT_EQ(pairHybridizationNumber(c, 1, 2), 2);
}

TEST(ExchangeTrees, RootsVerticesAndTablesMoveTogether) {
    testutil::TestTrees t({"(((1,2),3),4)", "((1,(2,3)),4)", "(1,(2,(3,4)))"});
    Context& c = t.c;
    ASSERT_TRUE(c.lca.build(c.hqq, c.total));
    const std::vector<nodeType*> roots = c.hqq;
    const int before = pairHybridizationNumber(c, 0, 2);
    exchangeTrees(c, 0, 2);
    EXPECT_EQ(c.hqq[0], roots[2]);
    EXPECT_EQ(c.hqq[2], roots[0]);
    EXPECT_EQ(pairHybridizationNumber(c, 2, 0), before);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(c.direct[j][c.total - 1], c.hqq[j]);
        for (int a = 1; a <= c.total; ++a)
            for (int b = 1; b <= c.total; ++b) {
                nodeType* w = c.lca_f(j, a, b);
                ASSERT_EQ(w, c.direct[j][w->id - 1]) << "the answer lies in the tree now at " << j;
            }
    }
}

} // namespace
