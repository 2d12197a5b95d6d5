// The two-tree engine in process: invariance under the order of children,
// the greedy pruning test, cluster reduction and the exact distance test.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/common.h"
#include "input/input.h"
#include "input/loader.h"
#include "oracle/randtree.h"
#include "testutil.h"
#include "twotree/approx.h"
#include "twotree/cluster.h"
#include "twotree/engine.h"
#include "twotree/maf.h"

using namespace twotree;

namespace {

// Runs a whole two-tree job and returns the number on its summary line.
int summaryNumber(const std::string& text, Job op) {
    Context c;
    loadTrees(c, text);
    c.job = op;
    testing::internal::CaptureStdout();
    for2trees(c, op);
    std::string out = testing::internal::GetCapturedStdout();
    const char* key = isAcyclicJob(op) ? "*** Hybridization number: " : "*** rSPR distance: ";
    size_t at = out.find(key);
    if (at == std::string::npos) return -1;
    return std::stoi(out.substr(at + std::string(key).size()));
}

// The rSPR distance with the three- and four-leaf tip rules off (0) or on (1).
int distanceWithTipRules(const std::string& text, bool rules) {
    Context c;
    loadTrees(c, text);
    c.switches = {false, false, rules};
    if (!c.lca.build({c.hqq[0], c.hqq[1]}, c.total)) return -1;
    headPairType hp = copyForestPairPlain(c, c.hqq[0], c.hqq[1]);
    std::vector<int> scratch(c.arraySize);
    int d = rSPRDist(c, &hp, scratch.data());
    cleanUp(&hp);
    return d;
}

struct Pair {
    testutil::TestTrees t;
    headPairType hp;
    explicit Pair(const std::vector<std::string>& texts, Job op = kRSPRDist) : t(texts) {
        t.c.lca.build({t.c.hqq[0], t.c.hqq[1]}, t.c.total);
        t.c.hq.head[0] = t.c.hqq[0];
        t.c.hq.head[1] = t.c.hqq[1];
        t.c.switches = TipSwitches::forTwoTrees(op);
        hp = copyForestPairPlain(t.c, t.c.hqq[0], t.c.hqq[1]);
    }
    ~Pair() { cleanUp(&hp); }
};

} // namespace

// The answer must not depend on how the file happens to order children.
TEST(TwoTree, ChildOrderNeverChangesTheNumbers) {
    std::mt19937_64 rng(20261214);
    for (int k = 0; k < 16; ++k) {
        const int taxa = 10 + k % 8, moves = 3 + k % 5;
        std::vector<randtree::Tree> trees = randtree::randomTrees(taxa, moves, 900 + k);
        int dist = -1, hn = -1;
        for (int variant = 0; variant < 4; ++variant) {
            std::string text;
            for (randtree::Tree t : trees) {
                if (variant > 0) randtree::randomChildOrder(t, rng);
                text += t.newick() + "\n";
            }
            int d = summaryNumber(text, kRSPRDist), h = summaryNumber(text, kHN);
            if (variant == 0) {
                dist = d;
                hn = h;
                EXPECT_GE(d, 0);
                EXPECT_GE(h, d);
            }
            EXPECT_EQ(d, dist) << text;
            EXPECT_EQ(h, hn) << text;
        }
    }
}

TEST(Approx, NegativeBoundFailsAndStillReleasesThePair) {
    Pair p({"((1,2),(3,4));", "((1,3),(2,4));"});
    EXPECT_EQ(approxMaf(p.t.c, &p.hp, -1), 0);
    EXPECT_EQ(p.hp.head[0], nullptr);
    EXPECT_EQ(p.hp.head[1], nullptr);
}

TEST(Approx, ASingleCherryOrIdenticalTreesCostNothing) {
    Pair a({"(1);", "(1);"});
    EXPECT_EQ(approxMaf(a.t.c, &a.hp, 0), 1);
    Pair b({"(((1,2),(3,4)),5);", "(((1,2),(3,4)),5);"});
    EXPECT_EQ(approxMaf(b.t.c, &b.hp, 0), 1);
}

TEST(Approx, ExactlyTheBoundPassesOneMoreFails) {
    // One move apart: the greedy run needs at least one counted step.
    const std::vector<std::string> trees{"(((1,2),3),(4,5));", "(((1,4),3),(2,5));"};
    Pair p0(trees), p1(trees);
    int needed = 0;
    while (true) {
        Pair q(trees);
        if (approxMaf(q.t.c, &q.hp, needed) == 1) break;
        ++needed;
    }
    ASSERT_GE(needed, 1);
    EXPECT_EQ(approxMaf(p0.t.c, &p0.hp, needed), 1);
    EXPECT_EQ(approxMaf(p1.t.c, &p1.hp, needed - 1), 0);
}

TEST(ExactTest, RsprDist2AnswersTheBoundedQuestion) {
    Pair p({"(((1,2),3),(4,5));", "(((1,4),3),(2,5));"});
    std::vector<int> scratch(p.t.c.arraySize);
    headPairType cp = copyForestPairPlain(p.t.c, p.hp.head[0], p.hp.head[1]);
    EXPECT_EQ(rSPRDist2(p.t.c, &cp, 0, scratch.data()), 0);
    cleanUp(&cp);
    cp = copyForestPairPlain(p.t.c, p.hp.head[0], p.hp.head[1]);
    EXPECT_EQ(rSPRDist2(p.t.c, &cp, 3, scratch.data()), 1);
    cleanUp(&cp);
}

TEST(Cluster, AgreementForestJobsKeepOneProblem) {
    Pair p({"(((1,2),3),((4,5),6));", "(((1,3),2),((4,6),5));"}, kRSPRDist);
    probType* probs = preprocess(p.t.c, &p.hp);
    EXPECT_EQ(probs->next, nullptr);
    p.hp = headPairType{};
    cleanProblems(probs);
}

TEST(Cluster, CommonClustersBecomeProblemsInTreeOrder) {
    // {1,2,3} and {4,5,6} are common clusters with different insides.
    Pair p({"(((1,2),3),((4,5),6));", "(((1,3),2),((4,6),5));"}, kHN);
    probType* probs = preprocess(p.t.c, &p.hp);
    std::vector<int> sizes;
    for (probType* q = probs; q != nullptr; q = q->next) sizes.push_back(numLeafDesc(q->nodePair.head[0]));
    // the root problem (its two replacement leaves agree and collapse), then the
    // two clusters with their new dummies, left before right in tree 1: {4,5,6}
    // is the left subtree (the later text)
    EXPECT_EQ(sizes, (std::vector<int>{2, 4, 4}));
    ASSERT_EQ(sizes.size(), 3u);
    nodeType* v = probs->next->nodePair.head[0];
    while (!isLeaf(v)) v = v->left;
    EXPECT_GE(v->id, 4);
    p.hp = headPairType{};
    cleanProblems(probs);
}

TEST(Cluster, TheWholeTreeBelowTheRootIsNeverSplitOff) {
    Pair p({"((1,2),(3,4));", "((1,3),(2,4));"}, kHN);
    probType* probs = preprocess(p.t.c, &p.hp);
    EXPECT_EQ(probs->next, nullptr);
    p.hp = headPairType{};
    cleanProblems(probs);
}

// The three- and four-leaf tip rules (on while the acyclic jobs compute their
// starting bound) must not change the distance: compare with them off, on
// pairs too large for the brute-force checker.
TEST(TwoTree, TipRulesKeepTheDistance) {
    for (int k = 0; k < 40; ++k) {
        const int taxa = 15 + k % 20, moves = 3 + k % 12;
        std::string text;
        for (const std::string& t : randtree::randomCase(taxa, moves, 4400 + k)) text += t + "\n";
        EXPECT_EQ(distanceWithTipRules(text, false), distanceWithTipRules(text, true)) << text;
    }
}

// Two cherries of tree 1 whose leaves pair up crosswise in two whole
// components of forest 2: cutting one leaf isolates its sibling for free, so
// the four-leaf rule must not force both tip leaves off.
TEST(TwoTree, FourLeafRuleLeavesWholeComponentsAlone) {
    for (const char* text :
         {"(((t8,t3),(t7,t4)),((t1,t2),t5));\n(((((t8,t4),t2),t1),(t3,t7)),t5);\n",
          "(((t1,t4),t6),((t9,t7),(t2,(t5,t8))));\n((t4,(((t6,(t5,(t2,t7))),t8),t9)),t1);\n"}) {
        EXPECT_EQ(distanceWithTipRules(text, false), distanceWithTipRules(text, true)) << text;
    }
}
