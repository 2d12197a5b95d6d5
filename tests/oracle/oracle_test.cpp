// The tool's answers against the brute-force checker on random tree pairs,
// one test per option, and the checker itself on hand-made cases.
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <cstdio>
#include <set>

#include "oracle/oracle.h"
#include "oracle/randtree.h"
#include "oracle/runcheck.h"
#include "oracle/toolrun.h"

namespace {

using oracle::byNames;
using oracle::checkMaaf;
using oracle::checkMaf;
using oracle::Expected;
using oracle::Forest;
using oracle::forestOf;
using oracle::Problem;
using oracle::Solutions;
using oracle::ToolOutput;

// ---- the checker on hand cases

TEST(OracleChecker, SmallPairs) {
    struct Row {
        const char* t1;
        const char* t2;
        int distance;
        int hybridization;
    };
    const Row rows[] = {
        {"((a,b),c);", "((a,c),b);", 1, 1},
        {"((a,b),c);", "(c,(b,a));", 0, 0},
        {"(((a,b),c),d);", "(((a,b),c),d);", 0, 0},
        {"(a,b);", "(b,a);", 0, 0},
        {"a;", "a;", 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.t1) + " " + r.t2);
        const Problem p({r.t1, r.t2});
        const Solutions s = oracle::solve(p);
        EXPECT_EQ(s.rsprDistance, r.distance);
        EXPECT_EQ(s.hybridizationNumber, r.hybridization);
        if (r.distance == 0) {
            ASSERT_EQ(s.mafs.size(), 1u);
            EXPECT_EQ(s.mafs[0].size(), 1u);
        }
    }
}

TEST(OracleChecker, ForestDefinition) {
    const Problem p({"((a,b),c);", "((a,c),b);"});
    EXPECT_EQ(p.agreementForestError(forestOf(p, {{"dummy", "a", "c"}, {"b"}})), "");
    EXPECT_EQ(p.agreementForestError(forestOf(p, {{"dummy", "b", "c"}, {"a"}})), "");
    // the trees differ on {a, b, c}
    EXPECT_NE(p.agreementForestError(forestOf(p, {{"dummy", "a", "b", "c"}})), "");
    // {dummy, b} and {a, c} meet at the parent of a and b in the first tree
    EXPECT_NE(p.agreementForestError(forestOf(p, {{"dummy", "b"}, {"a", "c"}})), "");
    EXPECT_NE(p.agreementForestError(Forest{}), "");

    std::string error;
    EXPECT_TRUE(p.forestFromNames({{"dummy", "a"}, {"b"}}, error).empty());
    EXPECT_NE(error, "");
    EXPECT_TRUE(p.forestFromNames({{"dummy", "a", "b"}, {"c", "a"}}, error).empty());
    EXPECT_TRUE(p.forestFromNames({{"dummy", "a", "b", "x"}, {"c"}}, error).empty());
}

TEST(OracleChecker, CaterpillarAgainstReshuffle) {
    // One MAF, and a cyclic one: the first tree puts {a, b, c} above {d, e, f},
    // the second the other way round, so the hybridization number is larger.
    const Problem p({"(((((f,e),d),c),b),a);", "((f,(e,((c,b),a))),d);"});
    const Solutions s = oracle::solve(p);
    EXPECT_EQ(s.rsprDistance, 2);
    ASSERT_EQ(s.mafs.size(), 1u);
    EXPECT_EQ(s.mafs[0], forestOf(p, {{"dummy"}, {"a", "b", "c"}, {"d", "e", "f"}}));
    EXPECT_FALSE(p.acyclic(s.mafs[0]));
    EXPECT_EQ(s.hybridizationNumber, 3);
    std::vector<Forest> maafs = {forestOf(p, {{"dummy", "a", "b", "c"}, {"d"}, {"e"}, {"f"}}),
                                 forestOf(p, {{"dummy", "d", "e", "f"}, {"a"}, {"b"}, {"c"}})};
    std::sort(maafs.begin(), maafs.end());
    EXPECT_EQ(s.maafs, maafs);
}

TEST(OracleChecker, NetworkDisplay) {
    const oracle::Network n = oracle::parseNetwork("(((a,b#H2),c),b#H2)");
    EXPECT_EQ(n.marks.size(), 1u);
    EXPECT_EQ(oracle::displayError(n, "((a,b),c);"), "");
    EXPECT_EQ(oracle::displayError(n, "((a,c),b);"), "");
    EXPECT_NE(oracle::displayError(n, "((b,c),a);"), "");
    EXPECT_NE(oracle::displayError(n, "((a,b),d);"), "");

    // an internal reticulation: the stub "#H7" stands for a second edge into it
    const oracle::Network m = oracle::parseNetwork("(('x y',(b,c)#H7),(#H7,d));");
    EXPECT_EQ(oracle::displayError(m, "(('x y',(b,c)),d);"), "");
    EXPECT_EQ(oracle::displayError(m, "('x y',((b,c),d));"), "");
    EXPECT_NE(oracle::displayError(m, "(('x y',d),(b,c));"), "");

    const oracle::Network tree = oracle::parseNetwork("((a,b),c)");
    EXPECT_TRUE(tree.marks.empty());
    EXPECT_EQ(oracle::displayError(tree, "(c,(b,a));"), "");

    for (const char* bad : {"((a,b#H1),c#H1)", "((a,#H3),c)", "((a,b)#H1,(#H1,c))#H1", "((a,b),(a,c))",
                            "((a,b),c", "((a,b)x,c)"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(oracle::parseNetwork(bad), std::runtime_error);
    }
}

// ---- the random cases and what the brute force says about them

// Pairs whose hybridization number exceeds their distance (every MAF cyclic)
// are rare among small random pairs, so these seeds were picked out by the
// brute force; RandomCasesAgreeWithDefinitions checks that they still are.
struct Seed {
    int taxa, moves;
    uint64_t seed;
};
constexpr Seed kCyclicSeeds[] = {
    {9, 8, 113}, {8, 7, 151},  {9, 7, 152},  {9, 11, 311}, {7, 8, 342},   {9, 10, 350},  {8, 7, 361},
    {8, 6, 379}, {7, 8, 573},  {8, 6, 631},  {9, 10, 833}, {9, 9, 893},   {9, 7, 929},   {9, 12, 965},
    {7, 8, 993}, {9, 9, 1040}, {9, 6, 1094}, {9, 9, 1103}, {9, 12, 1154}, {8, 11, 1171},
};
constexpr size_t kRandomCases = 7 * 5 * 4 * 2;

// Hand-made pairs, each run in both tree orders.
struct Pair {
    const char* name;
    const char* t1;
    const char* t2;
};
constexpr Pair kFixedPairs[] = {
    {"caterpillar against reshuffle (one MAF, cyclic)", "(((((f,e),d),c),b),a);", "((f,(e,((c,b),a))),d);"},
    // Two cherries of tree 1 against two whole components of forest 2 once
    // made the search cut both tip leaves, where one cut isolates the sibling.
    {"four-leaf rule on whole components (distance 3)", "(((t8,t3),(t7,t4)),((t1,t2),t5));",
     "(((((t8,t4),t2),t1),(t3,t7)),t5);"},
    {"four-leaf rule on whole components (distance 4)", "(((t1,t4),t6),((t9,t7),(t2,(t5,t8))));",
     "((t4,(((t6,(t5,(t2,t7))),t8),t9)),t1);"},
    // Pairs on which the acyclic jobs' starting bound meets the rarer tip
    // kinds: three leaves across components, and the four-leaf rule.
    {"three-leaf rule across components", "((((t4,(t3,t9)),t7),t6),((t1,t2),(t5,t8)));",
     "(t2,(t1,(t7,((t6,(t5,t4)),((t3,t9),t8)))));"},
    {"three-leaf rule across components, again", "(((t2,t3),(t6,((t8,t1),t4))),(t5,t7));",
     "(t1,(((t7,(t2,(t6,t8))),(t3,t5)),t4));"},
    {"four-leaf rule under one vertex", "((t5,(t3,((t1,(t8,t6)),(t2,t7)))),t4);",
     "((((t7,(t8,t6)),(t2,t1)),t3),(t5,t4));"},
};

// The random grid, then the cyclic seeds, then the fixed pairs; even
// positions as generated, each followed by the same pair mirrored (or, for a
// fixed pair, with the trees swapped).
const std::vector<randtree::Case>& cases() {
    static const std::vector<randtree::Case> all = [] {
        std::vector<randtree::Case> out = randtree::randomCases(2, 3, 9, 1, 5, 4, 0);
        for (const Seed& s : kCyclicSeeds)
            for (bool mirrored : {false, true})
                out.push_back(randtree::makeCase(s.taxa, s.moves, s.seed, 2, mirrored));
        for (const Pair& p : kFixedPairs) {
            out.push_back({0, 0, 0, false, {p.t1, p.t2}, p.name});
            out.push_back({0, 0, 0, false, {p.t2, p.t1}, std::string(p.name) + ", swapped"});
        }
        // VORNIX_ORACLE_WIDE=1: a much larger sweep for a one-off run, not for CI.
        if (std::getenv("VORNIX_ORACLE_WIDE") != nullptr) {
            std::vector<randtree::Case> more = randtree::randomCases(2, 6, 11, 4, 12, 12, 777000);
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }();
    return all;
}

const std::vector<Expected>& expected() {
    static const std::vector<Expected> all = [] {
        oracle::SolveSummary sum;
        std::vector<Expected> out = oracle::solveAll(cases(), sum);
        std::printf("[ oracle ] brute force over %zu cases: %.2f s; distance up to %d; "
                    "hybridization number above the distance in %zu cases\n",
                    out.size(), sum.seconds, sum.maxDistance, sum.cyclicGap);
        return out;
    }();
    return all;
}

TEST(OracleChecker, RandomCasesAgreeWithDefinitions) {
    // the generator is fixed bit for bit by its seed
    EXPECT_EQ(randtree::randomCase(6, 2, 1, 3), randtree::randomCase(6, 2, 1, 3));
    EXPECT_EQ(randtree::randomCase(6, 2, 1)[0], "((t5,((t4,t6),(t1,t3))),t2);");
    const size_t cyclicEnd = kRandomCases + 2 * std::size(kCyclicSeeds);
    ASSERT_GE(cases().size(), cyclicEnd + 2 * std::size(kFixedPairs));
    for (size_t i = 0; i < cases().size(); ++i) {
        const randtree::Case& c = cases()[i];
        const Expected& e = expected()[i];
        SCOPED_TRACE(c.describe());
        const Solutions& s = e.solutions;
        if (c.name.empty()) {
            EXPECT_LE(s.rsprDistance, c.moves);
        }
        if (i >= kRandomCases && i < cyclicEnd) {
            EXPECT_LT(s.rsprDistance, s.hybridizationNumber);
        } else {
            EXPECT_LE(s.rsprDistance, s.hybridizationNumber);
        }
        EXPECT_FALSE(s.mafs.empty());
        EXPECT_FALSE(s.maafs.empty());
        for (const Forest& f : s.mafs) EXPECT_EQ(e.problem.agreementForestError(f), "");
        for (const Forest& f : s.maafs) EXPECT_TRUE(e.problem.acyclic(f));
        if (i % 2 == 0) {
            // mirroring the trees changes no answer, nor does swapping them
            // (for a fixed pair the next case is the swapped one already)
            const Expected& m = expected()[i + 1];
            EXPECT_EQ(byNames(m.problem, m.solutions.mafs), byNames(e.problem, s.mafs));
            EXPECT_EQ(byNames(m.problem, m.solutions.maafs), byNames(e.problem, s.maafs));
            const Problem swapped({c.trees[1], c.trees[0]});
            const Solutions w = oracle::solve(swapped);
            EXPECT_EQ(byNames(swapped, w.mafs), byNames(e.problem, s.mafs));
            EXPECT_EQ(byNames(swapped, w.maafs), byNames(e.problem, s.maafs));
        }
    }
}

// Sorted clusters over taxon numbers: equal exactly for equal rooted trees.
std::vector<uint32_t> shapeKey(const randtree::Tree& t) {
    std::vector<uint32_t> below(t.parent.size(), 0), out;
    const std::vector<int> pre = t.vertices();
    for (auto it = pre.rbegin(); it != pre.rend(); ++it) {
        const int v = *it;
        below[v] = t.isLeaf(v) ? uint32_t{1} << (t.label[v] - 1)
                               : below[t.child[v].first] | below[t.child[v].second];
        out.push_back(below[v]);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The least number of rSPR moves from one tree to the other, by breadth-first
// search over trees: the distance from its first definition, not from forests.
int sprDistanceByMoves(const randtree::Tree& from, const randtree::Tree& to) {
    const std::vector<uint32_t> goal = shapeKey(to);
    if (shapeKey(from) == goal) return 0;
    std::set<std::vector<uint32_t>> seen{shapeKey(from)};
    std::vector<randtree::Tree> frontier{from};
    for (int d = 1; !frontier.empty(); ++d) {
        std::vector<randtree::Tree> next;
        for (const randtree::Tree& t : frontier) {
            const std::vector<int> vs = t.vertices();
            for (size_t i = 1; i < vs.size(); ++i) {
                randtree::Tree pruned = t;
                pruned.prune(vs[i]);
                for (int at : pruned.vertices()) {
                    randtree::Tree u = pruned;
                    u.insertAbove(at, vs[i], false);
                    std::vector<uint32_t> key = shapeKey(u);
                    if (key == goal) return d;
                    if (seen.insert(std::move(key)).second) next.push_back(std::move(u));
                }
            }
        }
        frontier = std::move(next);
    }
    return -1;
}

TEST(OracleChecker, DistanceMatchesMoveCount) {
    size_t checked = 0;
    for (size_t i = 0; i < cases().size(); ++i) {
        const randtree::Case& c = cases()[i];
        if (!c.name.empty() || c.taxa > 6 || c.mirrored) continue;
        SCOPED_TRACE(c.describe());
        const std::vector<randtree::Tree> trees = randtree::randomTrees(c.taxa, c.moves, c.seed);
        EXPECT_EQ(sprDistanceByMoves(trees[0], trees[1]), expected()[i].solutions.rsprDistance);
        ++checked;
    }
    EXPECT_GT(checked, 50u);
}

// ---- the tool against the brute force

class OracleRun : public ::testing::TestWithParam<const char*> {};

TEST_P(OracleRun, AgreesWithBruteForce) { oracle::runAll(GetParam(), cases(), expected()); }

// Without the root leaf: a forest as small as the brute force's, valid
TEST(OracleRunPace, AgreesWithBruteForce) { oracle::runAll("MAF --pace", cases(), expected()); }

INSTANTIATE_TEST_SUITE_P(Options, OracleRun, ::testing::ValuesIn(oracle::kOptions),
                         [](const ::testing::TestParamInfo<const char*>& info) { return info.param; });

// The LP engine forced on, for every job it serves.
const char* const kLpOptions[] = {"rSPRDist --engine lp", "MAF --engine lp", "MAFs --engine lp",
                                  "HN --engine lp",       "MAAF --engine lp", "MAAFs --engine lp"};
INSTANTIATE_TEST_SUITE_P(LpEngine, OracleRun, ::testing::ValuesIn(kLpOptions),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find(' '));
                         });
TEST(OracleRunPace, LpEngineAgreesWithBruteForce) {
    oracle::runAll("MAF --pace --engine lp", cases(), expected());
}

// ---- the run checks on made-up output, so a wrong answer is known to be caught

std::string solutionBlock(int n, const std::string& leafSets, const std::string& network) {
    const std::string k = std::to_string(n);
    return "\n********** Start of Solution " + k + " *********\n\nThe leaf sets of the trees in an MAAF:\n" +
           leafSets +
           "\n\nThe extended Newick representation of a network (constructed from the MAAF) with the minimum "
           "number of reticulation vertices is:\n" +
           network + "\n********** End of Solution " + k + " **********\n\n";
}

TEST(OracleChecker, CatchesFaultsInPrintedSolutions) {
    const randtree::Case c{3, 1, 0, false, {"((a,b),c);", "((a,c),b);"}, "three taxa"};
    const Expected e{Problem(c.trees), oracle::solve(Problem(c.trees))};
    ASSERT_EQ(e.solutions.maafs.size(), 3u);
    const std::string head = "Solving the 1-th problem:\n\n*** Hybridization number: 1 ***\n";
    const std::string goodB = solutionBlock(1, "( dummy c a ) ( b ) ", "(((a,b#H2),c),b#H2)");
    const std::string goodA = solutionBlock(2, "( dummy c b ) ( a ) ", "((a#H1,b),(c,a#H1))");
    const std::string tail = "Elapsed time: 0\n";
    struct Row {
        std::string text;
        const char* fault; // expected in some fault; empty: none at all
    };
    const Row rows[] = {
        {head + "Number of solutions: 2\n" + goodB + goodA + tail, ""},
        {head + "Number of solutions: 3\n" + goodB + goodA + tail, "but 2 blocks printed"},
        {head + "Number of solutions: 2\n" + goodB +
             solutionBlock(2, "( dummy c a ) ( b ) ", "(((a,b#H2),c),b#H2)") + tail,
         "printed twice"},
        {head + "Number of solutions: 1\n" + solutionBlock(1, "( dummy c b a ) ", "((a,b),c)") + tail,
         "trees differ"},
        {head + "Number of solutions: 1\n" +
             solutionBlock(1, "( dummy c ) ( a ) ( b ) ", "((a#H1,b#H2),(c,a#H1))") + tail,
         "3 components, want 2"},
        {head + "Number of solutions: 1\n" + solutionBlock(1, "( dummy c a ) ( b ) ", "(((a,b),c#H5),#H5)") +
             tail,
         "no choice of reticulation edges"},
        {head + "Number of solutions: 1\n" + solutionBlock(1, "( dummy c a ) ( b ) ", "((a,b),c)") + tail,
         "0 reticulations"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const ToolOutput out = oracle::parseToolOutput(r.text, 0);
        EXPECT_TRUE(out.faults.empty());
        EXPECT_TRUE(out.endsWithElapsed);
        EXPECT_EQ(out.hybridizationNumber, 1);
        const std::vector<std::string> faults = checkMaaf(out, c, e, true, nullptr);
        std::string all;
        for (const std::string& f : faults) all += f + "\n";
        if (*r.fault)
            EXPECT_NE(all.find(r.fault), std::string::npos) << all;
        else
            EXPECT_EQ(all, "");
    }

    // MAFs: a missing forest is named
    const std::string mafs = "*** rSPR distance: 1 ***\nNumber of solutions: 2\n" + goodB + goodA + tail;
    const std::vector<std::string> faults = checkMaf(oracle::parseToolOutput(mafs, 0), c, e, true);
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults.back(), "1 of 3 MAFs missing");
}

// Without the root leaf the optimum can be one below the rSPR optimum: here 2
// against 3, as {1,3} runs through the root of the first tree and {2,4}
// through that of the second, so neither could take the root leaf.
TEST(OracleChecker, PaceFormAndSize) {
    const randtree::Case c{4, 1, 0, false, {"(((2,4),3),1);", "(2,((1,3),4));"}, "root leaf"};
    const Expected e{Problem(c.trees), oracle::solve(Problem(c.trees))};
    EXPECT_EQ(e.solutions.rsprDistance, 2);
    EXPECT_EQ(e.solutions.paceSize, 2);
    struct Row {
        const char* text;
        const char* fault; // expected in some fault; empty: none at all
    };
    const Row rows[] = {
        {"# a comment\n(1,3);\n(2,4);\n", ""},
        {"(3,1);\n(4,2);\n", ""},
        {"(1,3);\n2;\n4;\n", "3 trees, want 2"},
        {"((1,3),4);\n2;\n", "not the first tree restricted"},
        {"(1,3);\n(2,4)\n", "not a tree line"},
        {"(1,3);\n\n(2,4);\n", "not a tree line"},
        {"(1,3);\n", "forest:"},
        {"(1,4);\n(2,3);\n", "not an agreement forest"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        std::string all;
        for (const std::string& f : oracle::checkPace(oracle::parseToolOutput(r.text, 0), c, e))
            all += f + "\n";
        if (*r.fault)
            EXPECT_NE(all.find(r.fault), std::string::npos) << all;
        else
            EXPECT_EQ(all, "");
    }
}

TEST(OracleChecker, ReadsToolOutputStrictly) {
    struct Row {
        std::string text;
        const char* fault;
    };
    const std::string block =
        "********** Start of Solution 1 *********\nThe leaf sets of the trees in an MAF:\n";
    const Row rows[] = {
        {block + "( dummy a ) (b ) \n********** End of Solution 1 **********\nElapsed time: 0\n",
         "malformed"},
        {block + "( dummy a ) ( b )\n********** End of Solution 1 **********\nElapsed time: 0\n",
         "malformed"},
        {block + "( dummy a ) ( b ) \nElapsed time: 0\n", "not closed"},
        {"*** rSPR distance: 1 ***\n*** rSPR distance: 2 ***\nElapsed time: 0\n", "different values"},
        {"********** Start of Solution 2 *********\n********** End of Solution 2 **********\n",
         "out of turn"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const ToolOutput out = oracle::parseToolOutput(r.text, 0);
        ASSERT_FALSE(out.faults.empty());
        EXPECT_NE(out.faults[0].find(r.fault), std::string::npos) << out.faults[0];
    }
    const ToolOutput good = oracle::parseToolOutput(
        block + "( dummy t2 t1 ) ( t3 ) \n********** End of Solution 1 **********\n\nElapsed time: 12\n", 0);
    EXPECT_TRUE(good.faults.empty());
    ASSERT_EQ(good.solutions.size(), 1u);
    EXPECT_EQ(good.solutions[0].groups,
              (std::vector<std::vector<std::string>>{{"dummy", "t2", "t1"}, {"t3"}}));
    EXPECT_FALSE(good.solutions[0].network);
    EXPECT_TRUE(good.endsWithElapsed);
    EXPECT_FALSE(oracle::parseToolOutput("Elapsed time: 1\n\n", 0).endsWithElapsed);
    EXPECT_FALSE(oracle::parseToolOutput("Elapsed time: 1\nmore\n", 0).endsWithElapsed);
}

} // namespace
