// Whole LB runs on random sets of three to five trees of up to eight taxa,
// read back and held against the brute-force checker: the pairwise numbers,
// the MAAF bound (the hybridization number of all the trees), the Extra bound
// (the least extra value over every maximum acyclic agreement forest: a
// larger one would claim too much, a smaller one means a forest was missed)
// and the RH bound (the least length of 0-1 vectors); the MAAF bound is also
// the tool's own multi-tree HN of the same trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <sys/wait.h>

#include "bounds/ilp.h"
#include "bounds/simplegraph.h"
#include "input/loader.h"
#include "oracle/oracle.h"
#include "oracle/randtree.h"
#include "oracle/toolrun.h"

namespace {

struct LbReport {
    std::map<std::pair<int, int>, int> pairs;
    int distinct = -1;
    std::optional<int> maaf, extra, rmaaf, rh, finalBound;
    bool rhFromProgram = false;
};

std::optional<int> after(const std::string& line, const std::string& head) {
    if (line.rfind(head, 0) != 0) return std::nullopt;
    return std::stoi(line.substr(head.size()));
}

LbReport parse(const std::string& text) {
    LbReport r;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        int i, j, d, k, n;
        if (std::sscanf(line.c_str(), "The distance between tree %d and tree %d is %d", &i, &j, &d) == 3)
            r.pairs[{i, j}] = d;
        else if (std::sscanf(line.c_str(), "#trees: %d.  #different trees: %d.", &k, &n) == 2)
            r.distinct = n;
        else if (auto v = after(line, "MAAF bound: "))
            r.maaf = v;
        else if (auto v = after(line, "*** MAAF bound: "))
            r.maaf = v;
        else if (auto v = after(line, "Extra bound: "))
            r.extra = v;
        else if (auto v = after(line, "*** rMAAF bound: "))
            r.rmaaf = v;
        else if (auto v = after(line, "*** RH bound: "))
            r.rh = v;
        else if (auto v = after(line, "*** RH bound so far: ")) {
            r.rh = v;
            r.rhFromProgram = true;
        } else if (auto v = after(line, "Initial r = ")) {
            if (!r.rh) r.rh = v;
            r.rhFromProgram = true;
        } else if (auto v = after(line, "*** Final lower bound: "))
            r.finalBound = v;
    }
    return r;
}

// The least extra value over every maximum acyclic agreement forest.
int leastExtra(const std::vector<std::string>& trees, const oracle::Problem& p,
               const std::vector<oracle::Forest>& maafs) {
    Context c;
    std::string text;
    for (const std::string& t : trees) text += t + "\n";
    loadTrees(c, text);
    EXPECT_TRUE(c.lca.build(c.hqq, c.total));
    std::map<std::string, int> id;
    for (size_t i = 0; i < c.wordList.size(); ++i) id[c.wordList[i]] = static_cast<int>(i) + 1;
    id["dummy"] = c.leaves;
    int least = 1;
    std::vector<int> leafSets(c.arraySize);
    for (const oracle::Forest& f : maafs) {
        std::fill(leafSets.begin(), leafSets.end(), -1);
        size_t k = 0;
        for (oracle::Mask block : f) {
            std::vector<int> ids;
            for (int l = 0; l < p.leafCount(); ++l)
                if (block >> l & 1) ids.push_back(id.at(p.names()[l]));
            std::sort(ids.begin(), ids.end(), [&](int a, int b) {
                return c.direct[0][a - 1]->postOrder < c.direct[0][b - 1]->postOrder;
            });
            for (int x : ids) leafSets[k++] = x;
            leafSets[k++] = 0;
        }
        int nv = 0, ne = 0;
        createSimpleGraph(c, leafSets.data(), &nv, &ne);
        least = std::min(least, ne);
    }
    return least;
}

int leastVectorLength(const PositionDistances& d) {
    const int K = static_cast<int>(d.size());
    for (int r = 1;; ++r) {
        std::vector<unsigned> v(K, 0);
        auto place = [&](auto& self, int t) -> bool {
            if (t == K) return true;
            for (unsigned x = 0; x < (1u << r); ++x) {
                bool ok = true;
                for (int i = 0; i < t && ok; ++i) ok = __builtin_popcount(v[i] ^ x) >= d[i][t];
                if (ok) {
                    v[t] = x;
                    if (self(self, t + 1)) return true;
                }
            }
            return false;
        };
        if (place(place, 1)) return r;
    }
}

TEST(LowerBoundRuns, MatchTheBruteForce) {
    int runs = 0, extraOne = 0, rhAbove = 0;
    for (int K = 3; K <= 5; ++K)
        for (int taxa = 4; taxa <= 8; taxa += 2)
            for (int moves = 1; moves <= 3; ++moves)
                for (uint64_t seed = 0; seed < 2; ++seed) {
                    const std::vector<std::string> trees = randtree::randomCase(
                        taxa, moves, 31000 + K * 1000 + taxa * 100 + moves * 10 + seed, K);
                    std::string where;
                    for (const std::string& t : trees) where += t + " ";
                    SCOPED_TRACE(where);
                    const oracle::ToolOutput out = oracle::runTool(VORNIX_EXE, "LB", trees, 60);
                    const oracle::Problem all(trees);
                    const oracle::Solutions want = oracle::solve(all);
                    if (want.hybridizationNumber == 0) {
                        EXPECT_EQ(out.status, 1);
                        EXPECT_NE(out.text.find("The trees are identical."), std::string::npos);
                        continue;
                    }
                    ASSERT_EQ(out.status, 0) << out.text;
                    const LbReport r = parse(out.text);
                    ++runs;
                    // pairwise numbers, in input order
                    PositionDistances d(K, std::vector<int>(K, 0));
                    for (int i = 0; i < K; ++i)
                        for (int j = i + 1; j < K; ++j) {
                            const int hn =
                                oracle::solve(oracle::Problem({trees[i], trees[j]})).hybridizationNumber;
                            ASSERT_EQ(r.pairs.count({i, j}), 1u);
                            EXPECT_EQ(r.pairs.at({i, j}), hn) << i << " " << j;
                            d[i][j] = d[j][i] = hn;
                        }
                    ASSERT_TRUE(r.maaf.has_value()) << out.text;
                    EXPECT_EQ(*r.maaf, want.hybridizationNumber) << out.text;
                    // and the multi-tree HN of the same trees
                    const oracle::ToolOutput hn = oracle::runTool(VORNIX_EXE, "HN", trees, 60);
                    EXPECT_NE(hn.text.find("size of an MAAF: " + std::to_string(*r.maaf) + "\n"),
                              std::string::npos)
                        << hn.text;
                    if (r.distinct <= 2) continue;
                    ASSERT_TRUE(r.extra && r.rmaaf && r.finalBound) << out.text;
                    const int least = leastExtra(trees, all, want.maafs);
                    EXPECT_EQ(*r.extra, least) << out.text;
                    if (*r.extra == 1) ++extraOne;
                    EXPECT_EQ(*r.rmaaf, *r.maaf + *r.extra);
                    // the RH bound of the distinct trees (duplicates drop out)
                    std::vector<int> keep;
                    for (int i = 0; i < K; ++i) {
                        bool repeat = false;
                        for (int j : keep) repeat = repeat || d[i][j] == 0;
                        if (!repeat) keep.push_back(i);
                    }
                    PositionDistances dk;
                    for (int a : keep) {
                        dk.emplace_back();
                        for (int b : keep) dk.back().push_back(d[a][b]);
                    }
                    const int rh = leastVectorLength(dk);
                    if (r.distinct == 3)
                        EXPECT_EQ(r.rh, rh);
                    else
                        EXPECT_EQ(*r.finalBound, std::max(*r.rmaaf, rh)) << out.text;
                    EXPECT_EQ(*r.finalBound, std::max(*r.rmaaf, *r.rh));
                    if (*r.rh > *r.rmaaf) ++rhAbove;
                }
    EXPECT_GT(runs, 30);
    std::printf("%d runs: Extra bound 1 in %d; RH above rMAAF in %d\n", runs, extraOne, rhAbove);
}

} // namespace

// Real bacterial gene-tree sets of 10 taxa with a published least number of
// reticulation edges: the final bound may meet it, never pass it.
TEST(LowerBoundRuns, NeverAboveAPublishedEdgeCount) {
    const std::string dir = std::string(VORNIX_TEST_DATA) + "/oracle/real/";
    std::ifstream table(dir + "published.tsv");
    ASSERT_TRUE(table) << "missing " << dir << "published.tsv";
    std::string line;
    int checked = 0, met = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string file, k;
        fields >> file >> k;
        if (k == "-") continue;
        std::ifstream in(dir + file);
        ASSERT_TRUE(in) << "missing " << dir << file;
        std::vector<std::string> trees;
        for (std::string t; std::getline(in, t);)
            if (t.find(';') != std::string::npos) trees.push_back(t);
        const oracle::ToolOutput out = oracle::runTool(VORNIX_EXE, "LB", trees, 60);
        ASSERT_EQ(out.status, 0) << file << "\n" << out.text;
        const LbReport r = parse(out.text);
        ASSERT_TRUE(r.finalBound.has_value()) << file << "\n" << out.text;
        EXPECT_LE(*r.finalBound, std::stoi(k)) << file;
        met += *r.finalBound == std::stoi(k) ? 1 : 0;
        ++checked;
    }
    EXPECT_GE(checked, 20);
    std::printf("%d sets: the final bound meets the published count on %d\n", checked, met);
}

// A time bound far below what the MAAF stage needs: the chain ends soon after
// it, says where it stopped, and every bound it prints still holds (the set's
// hybridization number is 25, its pairwise numbers at most that).
TEST(LowerBoundRuns, ATinyTimeBoundKeepsEveryBoundProven) {
    const std::string file = std::string(VORNIX_TEST_DATA) + "/real/50_leaves_290_trees_5_trees_1.txt";
    // The whole search takes minutes; timeout ends a run that ignores its bound.
    const std::string cmd = "timeout 120 " + std::string(VORNIX_EXE) + " -LB '" + file + "' 1 2>&1 </dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[4096];
    for (size_t got; (got = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, got);
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    const LbReport r = parse(text);
    ASSERT_TRUE(r.maaf && r.extra && r.rmaaf && r.finalBound) << text;
    int largestPair = 0;
    for (const auto& [ij, d] : r.pairs) largestPair = std::max(largestPair, d);
    EXPECT_EQ(r.pairs.size(), 10u);
    EXPECT_GE(*r.maaf, largestPair);
    EXPECT_LE(*r.maaf, 25);
    EXPECT_LE(*r.rmaaf, 25);
    EXPECT_LE(*r.finalBound, 25);
    EXPECT_GE(*r.finalBound, *r.rmaaf);
    if (text.find("The time bound ran out in the MAAF stage") != std::string::npos) {
        EXPECT_EQ(*r.extra, 0) << text;
    }
}
