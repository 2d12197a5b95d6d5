// Copying, cuts, reduction and traversals on small pairs built from Newick.
#include <gtest/gtest.h>

#include <vector>

#include "core/common.h"
#include "testutil.h"

using testutil::TestTrees;

namespace {

std::vector<int> listIds(nodeType* head) {
    std::vector<int> ids;
    nodeType* v = head;
    do {
        ids.push_back(v->id);
        v = v->next;
    } while (v != head);
    return ids;
}

struct Pair {
    TestTrees t;
    headPairType hp;
    explicit Pair(const std::vector<std::string>& texts) : t(texts) {
        t.c.lca.build({t.c.hqq[0], t.c.hqq[1]}, t.c.total);
        hp = copyForestPairPlain(t.c, t.c.hqq[0], t.c.hqq[1]);
    }
    ~Pair() { cleanUp(&hp); }
    // The vertex of a forest (0 or 1) that stands for input vertex id.
    nodeType* find(int forest, int id) {
        nodeType* found = nullptr;
        nodeType* r = hp.head[forest];
        do {
            walk(r, id, &found);
            r = r->next;
        } while (r != hp.head[forest]);
        return found;
    }
    static void walk(nodeType* p, int id, nodeType** found) {
        if (p == nullptr) return;
        if (p->id == id) *found = p;
        walk(p->left, id, found);
        walk(p->right, id, found);
    }
};

} // namespace

TEST(Copy, ComponentOrderAfterCopyIsFirstThenTheRestReversed) {
    Pair p({"((1,2),(3,(4,5)));", "((1,2),(3,(4,5)));"});
    Context& c = p.t.c;
    nodeType* head = p.hp.head[1];
    // Make the list r0, r1, r2: each cut goes right after the head.
    cutNodeInTree2(c, head, p.find(1, 3), kRSPRDist, 0);
    cutNodeInTree2(c, head, p.find(1, 1), kRSPRDist, 0);
    std::vector<int> before = listIds(head); // r0, r1 = {1}, r2 = {3}
    ASSERT_EQ(before.size(), 3u);
    headPairType cp = copyForestPairPlain(c, p.hp.head[0], head);
    std::vector<int> after = listIds(cp.head[1]);
    EXPECT_EQ(after, (std::vector<int>{before[0], before[2], before[1]}));
    // every copied leaf is mated with the leaf of the same number
    for (nodeType* r : {cp.head[1], cp.head[1]->next, cp.head[1]->next->next})
        if (isLeaf(r)) {
            EXPECT_EQ(r->mate->id, r->id);
            EXPECT_EQ(r->mate->mate, r);
        }
    cleanUp(&cp);
}

TEST(Copy, PlainCopyWritesNoMax) {
    Pair p({"((1,2),3);", "((1,3),2);"});
    Context& c = p.t.c;
    headPairType cp = copyForestPairPlain(c, p.hp.head[0], p.hp.head[1]);
    EXPECT_EQ(p.hp.head[0]->max, 0);
    cleanUp(&cp);
}

TEST(Copy, SingleCherryScoresTwoForEveryJob) {
    for (Job op : {kHN, kMAAF, kMAAFs, kRSPRDist, kMAF, kMAFs}) {
        Pair p({"(1);", "(1);"});
        TipChoice tip;
        headPairType cp = copyForestPair(p.t.c, p.hp.head[0], p.hp.head[1], tip, op, 1);
        EXPECT_EQ(tip.kind, 2) << "op " << op;
        EXPECT_EQ(tip.at, cp.head[0]) << "op " << op;
        cleanUp(&cp);
    }
}

// Cherries of tree 1 in the order the copy meets them: (6,7), (3,4), (1,2);
// their leaves stand 3, 4 and 4 edges apart in tree 2.
TEST(Copy, FirstCherryAtDistanceThreeForMafJobsElseFarthestFirstMet) {
    const std::vector<std::string> trees{"(((1,2),(3,4)),(5,(6,7)));", "(((6,5),7),((3,1),(2,4)));"};
    for (Job op : {kHN, kMAAF, kMAAFs, kRSPRDist, kMAF, kMAFs}) {
        Pair p(trees);
        Context& c = p.t.c;
        c.switches = {true, false, false}; // no three- or four-leaf rules, no second-forest rule for 1-3
        TipChoice tip;
        headPairType cp = copyForestPair(c, p.hp.head[0], p.hp.head[1], tip, op, 1);
        ASSERT_NE(tip.at, nullptr);
        std::vector<int> leavesOfTip{tip.at->left->id, tip.at->right->id};
        if (op == kRSPRDist || op == kMAF) {
            EXPECT_EQ(tip.kind, 3) << "op " << op;
            EXPECT_EQ(leavesOfTip, (std::vector<int>{7, 6})) << "op " << op;
        } else {
            EXPECT_EQ(tip.kind, 4) << "op " << op;
            EXPECT_EQ(leavesOfTip, (std::vector<int>{4, 3})) << "op " << op;
        }
        cleanUp(&cp);
    }
}

TEST(Copy, CherriesAcrossComponentsScoreAlikeAndTheFirstStays) {
    Pair p({"((1,2),(3,4));", "((1,3),(2,4));"});
    Context& c = p.t.c;
    cutNodeInTree2(c, p.hp.head[1], p.find(1, 1)->up, kRSPRDist, 0); // {1,3} apart from {2,4,dummy}
    TipChoice tip;
    headPairType cp = copyForestPair(c, p.hp.head[0], p.hp.head[1], tip, kHN, 1);
    EXPECT_EQ(tip.kind, c.leaves + c.leaves / 2);
    ASSERT_NE(tip.at, nullptr);
    EXPECT_EQ(tip.at->left->id, 4); // (3,4) is met before (1,2)
    cleanUp(&cp);
}

TEST(Cuts, DeletingALeafOfACherryLeavesTheParentStandingForTheOther) {
    Pair p({"((1,2),3);", "((1,2),3);"});
    Context& c = p.t.c;
    nodeType* x = p.find(0, 1);
    nodeType* parent = x->up;
    nodeType* yMate = p.find(1, 2);
    cutLeafInTree1(c, x, kHN);
    EXPECT_EQ(parent->id, 2);
    EXPECT_TRUE(isLeaf(parent));
    EXPECT_EQ(parent->mate, yMate);
    EXPECT_EQ(yMate->mate, parent);
}

TEST(Cuts, CuttingAboveAnInternalVertexMakesANewComponentAfterTheHead) {
    Pair p({"((1,2),(3,4));", "((1,2),(3,4));"});
    Context& c = p.t.c;
    nodeType* v = p.find(1, 1)->up;   // (1,2)
    nodeType* sib = p.find(1, 3)->up; // (3,4)
    nodeType* parent = v->up;
    int sibId = sib->id;
    nodeType* sibOrigin = sib->origin;
    ASSERT_EQ(cutNodeInTree2(c, p.hp.head[1], v, kHN, 0), 1);
    EXPECT_EQ(p.hp.head[1]->next, v);
    EXPECT_EQ(v->prev, p.hp.head[1]);
    EXPECT_EQ(v->up, nullptr);
    EXPECT_EQ(parent->id, sibId);
    EXPECT_EQ(parent->origin, sibOrigin);
    EXPECT_EQ(parent->left->up, parent);
    EXPECT_EQ(parent->right->up, parent);
}

TEST(Cuts, RefusesTheDummyInAcyclicJobs) {
    Pair p({"((1,2),3);", "((1,2),3);"});
    testing::internal::CaptureStdout();
    EXPECT_EQ(cutNodeInTree2(p.t.c, p.hp.head[1], p.find(1, p.t.c.leaves), kHN, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "About to cut off the dummy in Tree 2 (1)\n");
    try {
        cutLeafInTree1(p.t.c, p.find(0, p.t.c.leaves), kMAAF);
        FAIL();
    } catch (const Failure& f) {
        EXPECT_EQ(f.text, "About to cut off the dummy in Tree 1 (2).\n");
    }
}

TEST(Cuts, MoveIsolatedWithOnlyTheNamedRootDoesNothing) {
    Pair p({"((1,2),3);", "((1,3),2);"});
    nodeType* iso = nullptr;
    EXPECT_EQ(moveIsolated(p.t.c, p.hp.head[1], &iso, kHN), 0);
    EXPECT_EQ(iso, nullptr);
}

TEST(Cuts, MoveIsolatedMafEmptiesAPairOfLoneLeaves) {
    Pair p({"((1,2),3);", "((1,3),2);"});
    Context& c = p.t.c;
    nodeType* iso = nullptr;
    // Cut forest 2 into lone leaves: every leaf off its parent.
    for (int id : {1, 3, 2}) cutNodeInTree2(c, p.hp.head[1], p.find(1, id), kRSPRDist, 0);
    EXPECT_EQ(moveIsolatedMaf(c, &p.hp, &iso, kRSPRDist), -1);
    EXPECT_EQ(p.hp.head[0], nullptr);
    EXPECT_EQ(p.hp.head[1], nullptr);
    std::vector<int> ids;
    for (nodeType* e = iso; e != nullptr; e = e->next) ids.push_back(e->id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
    freeIsolated(&iso, nullptr);
    nodeType* same = nullptr;
    freeIsolated(&same, nullptr); // nothing to do
}

TEST(Reduce, OnlyTheCommonCherryCollapsesOnBothSides) {
    // Tree 1 ((1,2),(3,4)); tree 2 (((1,2),3),4). In tree 1 the cherry's left
    // child is 2 (the later leaf of the text), so the collapsed leaf is 2.
    Pair p({"((1,2),(3,4));", "(((1,2),3),4);"});
    EXPECT_EQ(reduceForest(&p.hp), 1);
    nodeType* a = p.find(0, 2);
    nodeType* b = p.find(1, 2);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(isLeaf(a));
    EXPECT_EQ(a->mate, b);
    EXPECT_EQ(b->mate, a);
    EXPECT_EQ(p.find(0, 1), nullptr);
    EXPECT_EQ(b->origin, p.t.v(1, 1)->up);  // stands for the input cherry
    EXPECT_FALSE(isLeaf(p.find(0, 3)->up)); // {3,4} stays
    EXPECT_EQ(reduceForest(&p.hp), 0);
}

TEST(Reduce, IdenticalTreesCollapseBelowTheRoot) {
    Pair p({"((1,2),(3,4));", "((1,2),(3,4));"});
    EXPECT_EQ(reduceForest(&p.hp), 1);
    nodeType* r = p.hp.head[0];
    EXPECT_TRUE(isLeaf(r->left));
    EXPECT_TRUE(isLeaf(r->right));
    EXPECT_EQ(r->left->id, p.t.c.leaves);
    EXPECT_EQ(reduceForest(&p.hp), 0);
}

TEST(Traverse, PostOrderNumbersTheDummyFirst) {
    TestTrees t({"((1,2),3);", "((1,3),2);"});
    EXPECT_EQ(t.v(0, t.c.leaves)->postOrder, 1);
    EXPECT_EQ(postOrder2(t.c.hqq[0], 1), t.c.leaves + 1);
    // left holds the later subtree: 3, then 2, then 1
    EXPECT_EQ(t.v(0, 3)->postOrder, 2);
    EXPECT_EQ(t.v(0, 1)->postOrder, 4);
}

TEST(Traverse, FindClustersListsEachEntryCutAtTheOthers) {
    TestTrees t({"((1,2),3);", "((1,2),3);"});
    Context& c = t.c;
    std::vector<int> a(c.arraySize, 7);
    findClusters(c, nullptr, a.data());
    EXPECT_EQ(a, std::vector<int>(c.arraySize, -1));
    nodeType* older = newNode();
    older->origin = t.v(0, 3);
    nodeType* newer = newNode();
    newer->origin = t.v(0, 1)->up;
    newer->next = older;
    findClusters(c, newer, a.data());
    std::vector<int> want{2, 1, 0, 3, 0};
    want.resize(c.arraySize, -1);
    EXPECT_EQ(a, want);
    EXPECT_EQ(t.v(0, 3)->debug, 0);
    freeNode(newer);
    freeNode(older);
}

TEST(Traverse, CleanUpWithAnEmptyFirstHeadReleasesTheSecond) {
    Pair p({"((1,2),3);", "((1,3),2);"});
    cleanUp(&p.hp); // both
    headPairType hp = copyForestPairPlain(p.t.c, p.t.c.hqq[0], p.t.c.hqq[1]);
    cleanUp(&hp);
    hp = copyForestPairPlain(p.t.c, p.t.c.hqq[0], p.t.c.hqq[1]);
    headPairType only;
    only.head[1] = hp.head[1];
    cleanUp(&only);
    EXPECT_EQ(only.head[1], nullptr);
    headPairType rest;
    rest.head[0] = hp.head[0];
    cleanUp(&rest);
}

// The multi-tree form reads the job and the next tree from the run context,
// asks tree 0's ancestors, has no score-2 case and no three- or four-leaf rules.
TEST(CopyMulti, RulesFollowTheJobAndTheTreesBroughtIn) {
    const std::vector<std::string> trees{"(((6,5),7),((3,1),(2,4)));", "(((1,2),(3,4)),(5,(6,7)));",
                                         "(((1,2),(3,4)),(5,(6,7)));"};
    struct Case {
        Job op;
        int nextTree, score;
    } cases[] = {
        {kRSPRDist, 3, 3}, // all trees in: the first cherry at distance 3 stays
        {kRSPRDist, 2, 4}, // a tree still to come: the farthest cherry
        {kMAFs, 3, 4},     // enumerating: the farthest cherry
        {kHN, 3, 3},
    };
    for (const Case& k : cases) {
        testutil::TestTrees t(trees);
        Context& c = t.c;
        ASSERT_TRUE(c.lca.build(c.hqq, c.total));
        // forest 1 copies tree 1, forest 2 descends from tree 0
        headPairType src = copyForestPairPlain(c, c.hqq[1], c.hqq[0]);
        TipChoice tip;
        headPairType cp = copyForestPairM(c, src.head[0], src.head[1], tip, k.op, k.nextTree);
        EXPECT_EQ(tip.kind, k.score) << "op " << k.op << " nextTree " << k.nextTree;
        cleanUp(&cp);
        cleanUp(&src);
    }
    // A first forest that is one cherry scores its distance, not 2: with its
    // leaves in two components of forest 2 that is leaves + leaves/2.
    testutil::TestTrees one({"(1);", "(1);", "(1);"});
    Context& c = one.c;
    ASSERT_TRUE(c.lca.build(c.hqq, c.total));
    headPairType src = copyForestPairPlain(c, c.hqq[1], c.hqq[0]);
    nodeType* leaf = src.head[1]->left->id == 1 ? src.head[1]->left : src.head[1]->right;
    cutNodeInTree2(c, src.head[1], leaf, kRSPRDist, 0);
    TipChoice tip;
    headPairType cp = copyForestPairM(c, src.head[0], src.head[1], tip, kRSPRDist, 3);
    EXPECT_EQ(tip.kind, c.leaves + c.leaves / 2);
    EXPECT_EQ(tip.at, cp.head[0]);
    cleanUp(&cp);
    cp = copyForestPair(c, src.head[0], src.head[1], tip, kRSPRDist, 0);
    EXPECT_EQ(tip.kind, 2); // the general form's single-cherry case
    cleanUp(&cp);
    cleanUp(&src);
}
