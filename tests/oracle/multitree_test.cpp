// The tool's answers for three to five trees against the brute-force
// checker: random sets, sets in which trees repeat, hand-made sets and real
// gene-tree sets; and the checker's definitions for several trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "oracle/oracle.h"
#include "oracle/randtree.h"
#include "oracle/runcheck.h"
#include "oracle/toolrun.h"

namespace {

using oracle::byNames;
using oracle::Expected;
using oracle::Forest;
using oracle::forestOf;
using oracle::Problem;
using oracle::Solutions;
using oracle::ToolOutput;

using Groups = std::vector<std::vector<std::string>>;

// Each tree puts another cherry above a third: A over B, B over C, C over A.
// The forest of the three cherries and the dummy is acyclic for every pair
// of trees and cyclic only over all three.
const std::vector<std::string> kRoundabout = {"(((a1,(b1,b2)),a2),(c1,c2));", "(((b1,(c1,c2)),b2),(a1,a2));",
                                              "(((c1,(a1,a2)),c2),(b1,b2));"};

// The three resolutions of a quartet: no two taxa stay together with a third.
const std::vector<std::string> kQuartets = {"((a,b),(c,d));", "((a,c),(b,d));", "((a,d),(b,c));"};

// ---- the checker on hand cases

TEST(MultiChecker, AgreementAndCyclesOverAllTrees) {
    const Problem p(kRoundabout);
    const Forest cherries = forestOf(p, {{"dummy"}, {"a1", "a2"}, {"b1", "b2"}, {"c1", "c2"}});
    EXPECT_EQ(p.agreementForestError(cherries), "");
    EXPECT_FALSE(p.acyclic(cherries));
    for (size_t skip = 0; skip < 3; ++skip) {
        std::vector<std::string> pair = kRoundabout;
        pair.erase(pair.begin() + static_cast<long>(skip));
        const Problem two(pair);
        EXPECT_TRUE(two.acyclic(forestOf(two, {{"dummy"}, {"a1", "a2"}, {"b1", "b2"}, {"c1", "c2"}})));
    }
    // the third tree hangs the cherry of a between c1 and c2, so the path
    // from it to the dummy crosses the path between c1 and c2
    const Groups meeting = {{"dummy", "a1", "a2"}, {"b1", "b2"}, {"c1", "c2"}};
    EXPECT_NE(p.agreementForestError(forestOf(p, meeting)).find("not vertex-disjoint in tree 3"),
              std::string::npos);
    const Problem firstTwo({kRoundabout[0], kRoundabout[1]});
    EXPECT_EQ(firstTwo.agreementForestError(forestOf(firstTwo, meeting)), "");

    const Solutions s = oracle::solve(p);
    EXPECT_EQ(s.rsprDistance, 3);
    EXPECT_EQ(s.hybridizationNumber, 3);
    EXPECT_EQ(s.mafs.size(), 10u);
    EXPECT_EQ(s.maafs.size(), 9u); // every MAF but the cyclic one
    EXPECT_TRUE(std::binary_search(s.mafs.begin(), s.mafs.end(), cherries));

    const Solutions q = oracle::solve(Problem(kQuartets));
    EXPECT_EQ(q.rsprDistance, 2);
    EXPECT_EQ(q.hybridizationNumber, 2);
    EXPECT_EQ(q.mafs.size(), 6u); // the dummy with any two taxa
    EXPECT_EQ(q.maafs.size(), 6u);
}

TEST(MultiChecker, NetworkWithThreeParentsPerReticulation) {
    // c and d each have three parents, one per tree
    const oracle::Network n = oracle::parseNetwork("((((a,d#H4),c#H3),((b,c#H3),d#H4)),(c#H3,d#H4))");
    EXPECT_EQ(n.marks.size(), 2u);
    for (const std::string& t : kQuartets) EXPECT_EQ(oracle::displayError(n, t), "") << t;
    EXPECT_EQ(oracle::displayError(n, "((a,b),(d,c));"), "");
    // a and b are a cherry only when c and d both hang at the root
    EXPECT_NE(oracle::displayError(n, "(((a,b),c),d);"), "");
}

TEST(MultiChecker, ReadsQuotedLabelsAndMirrors) {
    const std::string text = "((\"Burk._sp. 383\",'x''y'),z);";
    const oracle::ParsedTree t = oracle::parseNewick(text);
    EXPECT_EQ(oracle::writeNewick(t), "((\"Burk._sp. 383\",\"x'y\"),z);");
    EXPECT_EQ(oracle::writeNewick(t, true), "(z,(\"x'y\",\"Burk._sp. 383\"));");
    const Problem p({text, oracle::writeNewick(t, true), "(z,('x''y',\"Burk._sp. 383\"));"});
    EXPECT_EQ(p.names()[0], "Burk._sp. 383");
    EXPECT_EQ(oracle::solve(p).rsprDistance, 0);
    EXPECT_THROW(oracle::parseNewick("((\"a,b),c);"), std::runtime_error);
}

// Made-up output of three trees in the two forms of the MAAF block: the
// leaf-set line with its own newline and an empty line before the network
// heading, or without one and the heading on the next line.
TEST(MultiChecker, ReadsMultiTreeOutput) {
    const randtree::Case c{0, 0, 0, false, kQuartets, "quartets"};
    const Expected e{Problem(c.trees), oracle::solve(Problem(c.trees))};
    const std::string netHead =
        "The extended Newick representation of a network (constructed from the MAAF) with "
        "the minimum number of reticulation vertices is:\n";
    auto block = [&](int k, const std::string& leafSets, bool adjoining, const std::string& net) {
        const std::string n = std::to_string(k);
        return "\n********** Start of Solution " + n +
               " *********\n\nThe leaf sets of the trees in an MAAF are:\n" + leafSets +
               (adjoining ? "\n" : "\n\n") + netHead + net + "\n********** End of Solution " + n +
               " **********\n\n";
    };
    const std::string a =
        block(1, "( dummy b a ) ( c ) ( d ) ", false, "((((a,d#H4),c#H3),((b,c#H3),d#H4)),(c#H3,d#H4))");
    const std::string b =
        block(2, "( dummy c b ) ( a ) ( d ) ", true, "((a#H1,d#H4),((a#H1,(b,d#H4)),((a#H1,c),d#H4)))");
    const std::string elapsed = "Elapsed time: 0\n";
    struct Row {
        std::string text;
        const char* fault; // expected in some fault; empty: none at all
    };
    const Row rows[] = {
        {"size of an MAAF: 2\n" + a + b + elapsed, ""},
        {"size of an MAAF: 2\n" + a + block(2, "( dummy a b ) ( d ) ( c ) ", true, "((a,b),(c,d))") + elapsed,
         "printed twice"},
        {"size of an MAAF: 3\n" + a + elapsed, "MAAF size 3, want 2"},
        {a + "size of an MAAF: 2\n" + elapsed, "not the first line"},
        {"size of an MAAF: 2\nNumber of solutions: 1\n" + a + elapsed, "Number of solutions"},
        {"size of an MAAF: 2\n" +
             block(1, "( dummy b a ) ( c ) ( d ) ", false, "(((a,d#H4),c#H3),((b,c#H3),d#H4))") + elapsed,
         "no choice of reticulation edges"},
        {"size of an MAAF: 2\n" +
             block(1, "( dummy b a ) ( c ) ( d ) ", true,
                   "((((a,d#H4),c#H3),((b,c#H3),d#H4)),((c#H3,c#H3),d#H4))") +
             elapsed,
         "two edges from one parent"},
        {"size of an MAAF: 2\n" + block(1, "( dummy b a ) ( c ) ( d ) ", true, "(((a,d#H4),c#H3),(b,c#H3))") +
             elapsed,
         "a mark on a vertex with one parent"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const ToolOutput out = oracle::parseToolOutput(r.text, 0);
        EXPECT_TRUE(out.faults.empty());
        EXPECT_TRUE(out.endsWithElapsed);
        std::string all;
        for (const std::string& f : oracle::checkMaaf(out, c, e, true, nullptr)) all += f + "\n";
        if (*r.fault)
            EXPECT_NE(all.find(r.fault), std::string::npos) << all;
        else
            EXPECT_EQ(all, "");
    }
    const ToolOutput both = oracle::parseToolOutput("size of an MAAF: 2\n" + a + b + elapsed, 0);
    ASSERT_EQ(both.solutions.size(), 2u);
    EXPECT_FALSE(both.solutions[0].networkHeadingAdjoins);
    EXPECT_TRUE(both.solutions[1].networkHeadingAdjoins);
    EXPECT_EQ(both.solutions[1].groups, (Groups{{"dummy", "c", "b"}, {"a"}, {"d"}}));

    // MAF blocks: the size after them, and the two-tree heading is a fault
    const std::string maf =
        "\n********** Start of Solution 1 *********\n\nThe leaf sets of the trees in an MAF "
        "are:\n( dummy b a ) ( c ) ( d ) \n********** End of Solution 1 **********\n\n";
    std::string all;
    for (const std::string& f :
         oracle::checkMaf(oracle::parseToolOutput(maf + "size of an MAF: 2\n" + elapsed, 0), c, e, false))
        all += f + "\n";
    EXPECT_EQ(all, "");
    const std::string twoTreeHeading = std::string(maf).replace(maf.find(" are:"), 5, ":");
    all.clear();
    for (const std::string& f : oracle::checkMaf(
             oracle::parseToolOutput("size of an MAF: 2\n" + twoTreeHeading + elapsed, 0), c, e, false))
        all += f + "\n";
    EXPECT_NE(all.find("heading"), std::string::npos) << all;
    EXPECT_NE(all.find("just above the elapsed time"), std::string::npos) << all;
}

// ---- the cases

// Sets whose MAAF size exceeds their MAF size (every MAF cyclic) are rare
// among small random sets, so these seeds were picked out by the brute
// force; CasesAgreeWithDefinitions checks that they still are.
struct Seed {
    int trees, taxa, moves;
    uint64_t seed;
};
constexpr Seed kCyclicSeeds[] = {
    {3, 8, 2, 345},  {3, 8, 3, 4137}, {3, 6, 2, 4443}, {3, 7, 3, 5106}, {3, 7, 3, 7410}, {3, 7, 3, 8130},
    {3, 6, 3, 8271}, {4, 7, 3, 211},  {4, 8, 3, 1150}, {4, 7, 2, 1243}, {4, 7, 2, 1495}, {4, 7, 3, 2767},
    {4, 8, 2, 3190}, {4, 7, 3, 3487}, {5, 8, 2, 419},  {5, 7, 2, 560},  {5, 7, 1, 2600}, {5, 8, 2, 2615},
    {5, 8, 3, 2699}, {5, 8, 3, 3275}, {5, 7, 3, 3596},
};

// Two distinct trees A and B of one random case laid out over three trees.
constexpr const char* kRepeatPatterns[] = {"AAB", "ABA", "ABB", "AAA"};

struct Fixed {
    const char* name;
    std::vector<std::string> trees;
};

const Fixed kFixedSets[] = {
    {"three cherries, each tree puts another above (cyclic only over all trees)", kRoundabout},
    {"the three resolutions of a quartet", kQuartets},
};

std::string dataDir() { return std::string(VORNIX_TEST_DATA) + "/oracle/real"; }

struct RealSet {
    std::string file;
    int publishedEdges = -1; // reticulation edges, -1 when not known
    std::vector<std::string> trees;
};

// The table of real sets and their trees; a missing file fails the run.
const std::vector<RealSet>& realSets() {
    static const std::vector<RealSet> all = [] {
        std::vector<RealSet> out;
        std::ifstream table(dataDir() + "/published.tsv");
        EXPECT_TRUE(table.good()) << "missing " << dataDir() << "/published.tsv";
        for (std::string line; std::getline(table, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream row(line);
            RealSet set;
            std::string k;
            row >> set.file >> k;
            set.publishedEdges = k == "-" ? -1 : std::stoi(k);
            std::ifstream file(dataDir() + "/" + set.file);
            EXPECT_TRUE(file.good()) << "missing " << set.file;
            std::stringstream text;
            text << file.rdbuf();
            std::string all = text.str(), tree;
            for (char ch : all) {
                if (ch == '\n' || ch == '\r') continue;
                tree += ch;
                if (ch == ';') set.trees.push_back(std::exchange(tree, ""));
            }
            out.push_back(std::move(set));
        }
        return out;
    }();
    return all;
}

// Trees that share a cluster: the trees of one random case on taxa u1..um
// grafted in place of t1 in those of another, so that every tree holds
// {u1, ..., um} below one vertex, each with its own shape there. The value
// search solves such a cluster apart, also where cuts make one mid-search.
randtree::Case clusterCase(int trees, int outer, int inner, uint64_t seed, bool mirrored) {
    const randtree::Case a = randtree::makeCase(outer, 2, seed, trees, mirrored);
    const randtree::Case b = randtree::makeCase(inner, 2, seed + 1, trees, mirrored);
    randtree::Case c{0, 0, 0, mirrored, {}, {}};
    for (int i = 0; i < trees; ++i) {
        std::string sub = b.trees[i];
        sub.pop_back(); // its ';'
        std::replace(sub.begin(), sub.end(), 't', 'u');
        c.trees.push_back(randtree::graftAtT1(a.trees[i], sub));
    }
    c.name = "cluster of " + std::to_string(inner) + " taxa in " + std::to_string(outer) + ", seed " +
             std::to_string(seed) + (mirrored ? ", mirrored" : "");
    return c;
}

// Where each group of cases() ends; set when cases() is first built.
struct Layout {
    size_t random = 0, cyclic = 0, repeats = 0, fixed = 0, real = 0, clusters = 0;
};
Layout layout;

// The random grid, the cyclic seeds, the repeated trees, the fixed sets and
// the real sets; even positions as given, each followed by the same set with
// every vertex's children in the other order.
const std::vector<randtree::Case>& cases() {
    static const std::vector<randtree::Case> all = [] {
        std::vector<randtree::Case> out;
        for (int trees = 3; trees <= 5; ++trees) {
            std::vector<randtree::Case> grid = randtree::randomCases(trees, 4, 8, 1, 3, 3, 900000 * trees);
            out.insert(out.end(), grid.begin(), grid.end());
        }
        layout.random = out.size();
        for (const Seed& s : kCyclicSeeds)
            for (bool mirrored : {false, true})
                out.push_back(randtree::makeCase(s.taxa, s.moves, s.seed, s.trees, mirrored));
        layout.cyclic = out.size();
        for (int taxa = 5; taxa <= 8; ++taxa)
            for (uint64_t seed = 0; seed < 2; ++seed)
                for (const char* pattern : kRepeatPatterns)
                    for (bool mirrored : {false, true}) {
                        const std::vector<randtree::Tree> ab = randtree::randomTrees(taxa, 2, 500 + seed, 2);
                        randtree::Case c{taxa, 2, 500 + seed, mirrored, {}, {}};
                        for (const char* t = pattern; *t; ++t)
                            c.trees.push_back(ab[*t - 'A'].newick(mirrored));
                        c.name = std::string(pattern) + " from taxa " + std::to_string(taxa) + ", seed " +
                                 std::to_string(500 + seed) + (mirrored ? ", mirrored" : "");
                        out.push_back(std::move(c));
                    }
        layout.repeats = out.size();
        auto addMirrored = [&](const std::string& name, const std::vector<std::string>& trees) {
            out.push_back({0, 0, 0, false, trees, name});
            randtree::Case m{0, 0, 0, true, {}, name + ", mirrored"};
            for (const std::string& t : trees)
                m.trees.push_back(oracle::writeNewick(oracle::parseNewick(t), true));
            out.push_back(std::move(m));
        };
        for (const Fixed& f : kFixedSets) addMirrored(f.name, f.trees);
        layout.fixed = out.size();
        for (const RealSet& r : realSets()) addMirrored(r.file, r.trees);
        layout.real = out.size();
        for (int trees = 3; trees <= 4; ++trees)
            for (int outer = 3; outer <= 4; ++outer)
                for (int inner = 3; outer - 1 + inner <= 8; ++inner)
                    for (uint64_t seed = 0; seed < 3; ++seed)
                        for (bool mirrored : {false, true})
                            out.push_back(clusterCase(trees, outer, inner,
                                                      610000 + 100 * trees + 10 * inner + seed, mirrored));
        layout.clusters = out.size();
        // VORNIX_ORACLE_WIDE=1: a much larger sweep for a one-off run, not for CI.
        if (std::getenv("VORNIX_ORACLE_WIDE") != nullptr)
            for (int trees = 3; trees <= 6; ++trees) {
                std::vector<randtree::Case> more =
                    randtree::randomCases(trees, 5, 10, 1, 4, 6, 7700000 * trees);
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
        std::printf(
            "[ oracle ] brute force over %zu sets (%zu random, %zu picked cyclic, %zu with repeated "
            "trees, %zu hand-made, %zu real, %zu with a common cluster, %zu in the wide sweep): %.2f s; "
            "MAF size up to %d, MAAF size up to %d, above the MAF size in %zu sets\n",
            out.size(), layout.random, layout.cyclic - layout.random, layout.repeats - layout.cyclic,
            layout.fixed - layout.repeats, layout.real - layout.fixed, layout.clusters - layout.real,
            out.size() - layout.clusters, sum.seconds, sum.maxDistance, sum.maxHybridization, sum.cyclicGap);
        return out;
    }();
    return all;
}

TEST(MultiChecker, CasesAgreeWithDefinitions) {
    ASSERT_EQ(realSets().size(), 30u);
    ASSERT_EQ(expected().size(), cases().size());
    for (size_t i = 0; i < cases().size(); ++i) {
        const randtree::Case& c = cases()[i];
        const Expected& e = expected()[i];
        const Solutions& s = e.solutions;
        SCOPED_TRACE(c.describe());
        // each tree is `moves` moves from the first, and the cuts of every
        // pair's forest, made together, give a forest of all trees
        if (i < layout.cyclic) {
            EXPECT_LE(s.rsprDistance, c.moves * (e.problem.treeCount() - 1));
        }
        if (i >= layout.random && i < layout.cyclic) {
            EXPECT_LT(s.rsprDistance, s.hybridizationNumber);
        } else {
            EXPECT_LE(s.rsprDistance, s.hybridizationNumber);
        }
        EXPECT_FALSE(s.mafs.empty());
        EXPECT_FALSE(s.maafs.empty());
        for (const Forest& f : s.mafs) EXPECT_EQ(e.problem.agreementForestError(f), "");
        for (const Forest& f : s.maafs) EXPECT_TRUE(e.problem.acyclic(f));
        if (i % 2 == 1) continue;
        // mirroring changes no answer, nor does the order of the trees
        const Expected& m = expected()[i + 1];
        EXPECT_EQ(byNames(m.problem, m.solutions.mafs), byNames(e.problem, s.mafs));
        EXPECT_EQ(byNames(m.problem, m.solutions.maafs), byNames(e.problem, s.maafs));
        const Problem reversed(std::vector<std::string>(c.trees.rbegin(), c.trees.rend()));
        const Solutions r = oracle::solve(reversed);
        EXPECT_EQ(byNames(reversed, r.mafs), byNames(e.problem, s.mafs));
        EXPECT_EQ(byNames(reversed, r.maafs), byNames(e.problem, s.maafs));
        if (i >= layout.cyclic && i < layout.repeats) {
            // a repeated tree adds nothing: the answers are those of A and B
            const std::vector<randtree::Tree> ab = randtree::randomTrees(c.taxa, c.moves, c.seed, 2);
            const bool same = c.name.rfind("AAA", 0) == 0;
            const Problem pair({ab[0].newick(), same ? ab[0].newick() : ab[1].newick()});
            const Solutions w = oracle::solve(pair);
            EXPECT_EQ(byNames(pair, w.mafs), byNames(e.problem, s.mafs));
            EXPECT_EQ(byNames(pair, w.maafs), byNames(e.problem, s.maafs));
            if (same) {
                EXPECT_EQ(s.hybridizationNumber, 0);
            }
        }
        if (i >= layout.fixed && i < layout.real) {
            // published reticulation edges lie between h and h * (trees - 1)
            const RealSet& r = realSets()[(i - layout.fixed) / 2];
            const int h = s.hybridizationNumber, trees = e.problem.treeCount();
            if (r.publishedEdges >= 0) {
                EXPECT_LE(h, r.publishedEdges);
                EXPECT_LE(r.publishedEdges, h * (trees - 1));
            }
        }
    }
}

// ---- the tool against the brute force

class MultiRun : public ::testing::TestWithParam<const char*> {};

TEST_P(MultiRun, AgreesWithBruteForce) { oracle::runAll(GetParam(), cases(), expected()); }

TEST(MultiRunPace, AgreesWithBruteForce) { oracle::runAll("MAF --pace", cases(), expected()); }

INSTANTIATE_TEST_SUITE_P(Options, MultiRun, ::testing::ValuesIn(oracle::kOptions),
                         [](const ::testing::TestParamInfo<const char*>& info) { return info.param; });

// The LP engine forced on, for every job it serves.
const char* const kLpOptions[] = {"rSPRDist --engine lp", "MAF --engine lp", "MAFs --engine lp",
                                  "HN --engine lp",       "MAAF --engine lp", "MAAFs --engine lp"};
INSTANTIATE_TEST_SUITE_P(LpEngine, MultiRun, ::testing::ValuesIn(kLpOptions),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find(' '));
                         });
TEST(MultiRunPace, LpEngineAgreesWithBruteForce) { oracle::runAll("MAF --pace --engine lp", cases(), expected()); }

// The smallest inputs on which the tool once disagreed with the brute force,
// run with every option; each is named for what it shows.
const Fixed kSmallestFaults[] = {
    // HN and MAAF printed 2 where MAAFs printed the right 1
    {"4 taxa, 3 trees: one MAAF of 1 cut that HN and MAAF missed",
     {"((t3,t1),(t2,t4));", "(t1,((t4,t2),t3));", "(t1,((t4,t3),t2));"}},
    // rSPRDist, MAF and MAFs printed 4, and forests of 5 components
    {"7 taxa, 3 trees: one MAF of 3 cuts that the MAF search missed",
     {"(((t4,t5),t8),((t6,(t3,t7)),t1));", "((t3,((t5,t4),((t8,t1),t7))),t6);",
      "(t1,((t5,(t4,(t6,(t3,t7)))),t8));"}},
    // MAFs printed 2 of the 3 MAFs (MAAFs likewise 2 of the 3 MAAFs)
    {"5 taxa, 4 trees: three MAFs of 2 cuts, one of them with a component of two taxa",
     {"(t2,(t3,(t5,(t4,t6))));", "((t4,t5),(t6,(t2,t3)));", "((t5,(t6,t4)),(t2,t3));",
      "(((t5,(t4,t6)),t2),t3);"}},
    // reduced from 10_leaves_770_trees_5_trees_10.txt; every option printed 4
    {"7 taxa, 3 trees: one MAF of 3 cuts, also the one MAAF, that every search missed",
     {"(b,((c,(e,(f,(g,h)))),i));", "(f,((g,h),(e,((c,i),b))));", "((g,(h,f)),((c,i),(e,b)));"}},
    // the greedy bound carried its cuts to the last tree without the last
    // component's, whose root is not tree 0's when the dummy stands alone
    {"7 taxa, 4 trees: one MAF of 3 cuts with the dummy alone",
     {"(t5,((t2,(t4,t3)),((t7,t6),t1)));", "(((t5,((t3,t4),t2)),(t7,t6)),t1);",
      "(t3,((t4,(t1,(t6,t7))),(t5,t2)));", "(t5,(t2,((t6,t7),(t1,(t4,t3)))));"}},
    // the greedy bound cut one subtree beside a leaf at the root of tree 1,
    // where a later tree needed a leaf of the cherry cut instead
    {"6 taxa, 4 trees: three MAFs of 3 cuts, one of them missed",
     {"((t2,t3),(t5,((t6,t1),t4)));", "(t3,((t5,(t4,(t6,t1))),t2));", "((t1,(t3,t2)),(t6,(t5,t4)));",
      "(((t5,t1),t6),(t2,(t3,t4)));"}},
    // a subtree alone between the leaves of a cherry is cut in every tree
    // only when it has the same leaves wherever it stands: here it does not
    // (t3 in one tree, t4 in another), and cutting both leaves one tree too
    // many (without the root leaf, 3 trees: {t1}, {t2}, {t3 t4 t5 t6})
    {"6 taxa, 3 trees: different single subtrees between the leaves of a cherry",
     {"(((t1,t2),(t3,t5)),(t4,t6));", "((((t1,t3),t2),t5),(t4,t6));", "((t3,t5),(((t1,t4),t2),t6));"}},
    // a common cluster that needs two trees of its own was ruled out when
    // the budget left one for the rest, which joins the cluster's block
    // siblings of every forest after cuts, not of the input trees, were
    // merged in the acyclic search: the joined block's root moved up and a
    // smaller acyclic forest was lost (HN 4, want 3)
    {"10 taxa, 3 trees: a cherry of every forest that is none of the trees",
     {"(((t1,t6),((t4,t8),(t10,(t5,((t7,t2),t3))))),t9);",
      "(((((t3,((t2,(t1,t6)),t7)),t5),t10),(t4,t8)),t9);",
      "(t9,((((t3,(t7,t2)),t1),t6),((t5,t10),(t8,t4))));"}},
    // the single-subtree exchange left alone a leaf kept from being alone
    // in another tree's component of the cherry, whose mark stayed (seen
    // from the acyclic search's plain bound: HN 5, want 4)
    {"8 taxa, 4 trees: a marked leaf in another tree's component of the cherry",
     {"((t2,(t8,(t6,(t3,(t7,(t4,t5)))))),t1);", "((((t4,t5),t8),t2),((t6,(t3,t7)),t1));",
      "((t3,((t5,t4),(((t8,t2),t1),t7))),t6);", "(t1,((t5,(t4,(t6,(t3,t7)))),(t8,t2)));"}},
    {"7 taxa, 5 trees: a cluster's block that takes in the rest",
     {"(((t2,(((t5,t3),t7),t6)),t1),t4);", "(t4,((t7,(((t5,t3),t6),t2)),t1));",
      "((t1,(t2,((t7,(t3,t5)),t6))),t4);", "(t4,(((((t3,t5),t7),t6),t2),t1));",
      "(t4,((t1,((t6,(t7,t5)),t2)),t3));"}},
};

TEST(MultiRegression, SmallestFaultsFound) {
    for (const Fixed& f : kSmallestFaults) {
        const randtree::Case c{0, 0, 0, false, f.trees, f.name};
        const Expected e{Problem(f.trees), oracle::solve(Problem(f.trees))};
        for (const char* option : oracle::kOptions) {
            const ToolOutput out = oracle::runTool(VORNIX_EXE, option, f.trees);
            const std::vector<std::string> faults = oracle::runFaults(out, c, e, oracle::checkFor(option));
            if (!faults.empty()) ADD_FAILURE() << oracle::report(option, c, out, faults);
        }
        const ToolOutput pace = oracle::runTool(VORNIX_EXE, "MAF --pace", f.trees);
        const std::vector<std::string> faults = oracle::checkPace(pace, c, e);
        if (!faults.empty()) ADD_FAILURE() << oracle::report("MAF --pace", c, pace, faults);
    }
}

} // namespace
