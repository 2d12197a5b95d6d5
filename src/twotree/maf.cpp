#include "twotree/maf.h"

#include <cstdio>

#include "core/common.h"
#include "twotree/approx.h"
#include "twotree/searchnode.h"
#include "value/pair.h"

namespace twotree {

namespace {

// Deletes a tree-1 leaf and detaches its forest-2 counterpart onto the isolated list.
void cutTipLeaf(const Context& c, nodeType* leaf, Job job, nodeType** isolatedP) {
    nodeType* m = leaf->mate;
    cutLeafInTree1(c, leaf, job);
    cutLeafInTree2Maf(m, isolatedP);
}

struct Node : SearchNode {
    // The pruning test for a branch that cost k cuts: exact when enumerating
    // and for MAF, else the greedy bound (not worth it on three leaves) on a
    // throw-away copy. An exact test skips only branches that hold no forest
    // within the budget, so the depth-first search still meets the forest it
    // would meet without it, and the search below goes straight to it.
    bool passes(headPairType& hp, int k) {
        if (enumeratesAll(job)) return exactTest(hp, k);
        if (job == kMAF) {
            const int test = forestTest(hp, k);
            if (test >= 0) return test == 1;
        }
        if (hp.head[0]->max <= 3) return true; // the leaf count when the tip was chosen
        headPairType cp = copyForestPairPlain(c, hp.head[0], hp.head[1]);
        return approxMaf(c, &cp, bound - k) == 1;
    }

    void recurse(headPairType& hp, int k) {
        distanceMaf(c, &hp, bound - k, isolatedP, intArray, job, foundP, prob, gBound, tree2,
                    job == kMAF ? next : nullptr);
    }

    void success(nodeType* restoreTo) {
        findClusters(c, *isolatedP, intArray);
        if (acceptSolution(c, intArray, job, foundP, prob, gBound, "inconsistent rSPR distance."))
            recordIsolated(prob, *isolatedP, gBound);
        freeIsolated(isolatedP, restoreTo);
    }
};

// Orders the tip's leaves: x is the one whose counterpart lies deeper in
// forest 2 (the left one on a tie).
void orient(nodeType* tip, nodeType** x, nodeType** y) {
    if (tip->right->mate->dist > tip->left->mate->dist) {
        *x = tip->right;
        *y = tip->left;
    } else {
        *x = tip->left;
        *y = tip->right;
    }
}

// The tip and what its kind asks of the branches.
struct Tip {
    nodeType* tip;       // the cherry in forest 1 of the node's copy
    nodeType* source;    // the same cherry in the node's pair
    int kind;            // its score (the copy's TipChoice)
    bool threeLeafShape; // a leaf beside a cherry (three-leaf or three-apart)
};

// A search node of the MAF search, step by step.
struct MafNode : Node {
    // Shrinks the pair to a fixed point: common subtrees collapse, lone
    // leaves leave. False when that emptied the pair, a forest found.
    bool reduce() {
        nodeType* entryIsolated = *isolatedP;
        for (;;) {
            int changed = reduceForest(hpp);
            int moved = moveIsolatedMaf(c, hpp, isolatedP, job);
            if (moved == -1) {
                success(entryIsolated);
                return false;
            }
            if (changed == 0 && moved == 0) return true;
        }
    }

    // Distance-3 cherries of the single-answer jobs: one cut settles them.
    void branchDistanceThree(headPairType& hp, const Tip& t) {
        nodeType* a = t.tip->left->mate;
        nodeType* b = t.tip->right->mate;
        if (t.kind == kTipDistanceThree) {
            nodeType* deeper = (a->up != nullptr && a->up->up == b->up) ? a : b;
            cutNodeInTree2(c, hp.head[1], otherChild(deeper->up, deeper), job, 0);
        } else {
            nodeType* x = (a->up != nullptr && a->up->up == b->up) ? a : b;
            nodeType* sib = otherChild(x->up, x);
            if (!isLeaf(sib)) internalStop("Unexpected non-leaf.");
            cutTipLeaf(c, sib, job, isolatedP);
        }
        if (passes(hp, 1)) recurse(hp, 1);
        finishBranch(hp);
    }

    // Branch 1: cut x, and with the three- and four-leaf kinds what goes
    // with it; a three-apart tip also tries x and y both alone. False when
    // the search must stop.
    bool branchCutX(headPairType& hp, const Tip& t) {
        const int threeLeafKind = tipKindThreeLeaf(c.leaves);
        const int threeApartKind = tipKindThreeApart(c.leaves);
        nodeType* x;
        nodeType* y;
        orient(t.tip, &x, &y);
        const char leftCuttable = x->isCuttable;
        nodeType* cLeaf = t.threeLeafShape ? otherChild(t.tip->up, t.tip) : nullptr;
        nodeType* xm = x->mate;
        cutTipLeaf(c, x, job, isolatedP);
        int k = 1;
        headPairType hp2;
        nodeType* xmCopy = nullptr;
        if (t.kind == threeLeafKind) {
            nodeType* cm = cLeaf->mate;
            cutNodeInTree2(c, hp.head[1], otherChild(cm->up, cm), job, 0);
            k = 2;
        } else if (t.kind == threeApartKind) {
            if (enumeratesAll(job)) internalStop("unexpected call for op == 6.");
            hp2 = copyForestPairPlain(c, hp.head[0], hp.head[1]);
            // the record of x's counterpart, for the second half's forest
            xmCopy = newNodeCopy(xm);
            if (xmCopy == nullptr) outOfMemory("Out of memory.");
            y = t.tip->temp; // tip stands for y now; its copy in hp2
            cutTipLeaf(c, cLeaf, job, isolatedP);
            k = 2;
        } else if (t.kind == tipKindFourLeaf(c.leaves)) {
            cutTipLeaf(c, t.tip, job, isolatedP); // tip stands for y now
            k = 2;
        }
        if (t.kind == threeLeafKind && enumeratesAll(job)) internalStop("unexpected call for op == 6.");
        if (leftCuttable && passes(hp, k)) recurse(hp, k);
        finishBranch(hp);
        if (t.kind == threeApartKind) {
            // Second half: x and y both alone.
            if (stopNow()) {
                cleanUp(&hp2);
                freeNode(xmCopy);
                return false;
            }
            xmCopy->next = *isolatedP;
            *isolatedP = xmCopy;
            cutTipLeaf(c, y, job, isolatedP);
            if (passes(hp2, 2)) recurse(hp2, 2);
            cleanUp(&hp2);
            freeIsolated(isolatedP, oldIsolated);
        }
        return !stopNow();
    }

    // Branch 2: cut y (and with the three-leaf kinds what goes with it).
    // False when the search must stop.
    bool branchCutY(headPairType& hp, Tip t) {
        hp = againCopy(t.source, &t.tip);
        nodeType* x;
        nodeType* y;
        orient(t.tip, &x, &y);
        const char rightCuttable = y->isCuttable;
        nodeType* cLeaf = t.threeLeafShape ? otherChild(t.tip->up, t.tip) : nullptr;
        cutTipLeaf(c, y, job, isolatedP);
        int k = 1;
        if (t.kind == tipKindThreeLeaf(c.leaves)) {
            if (enumeratesAll(job)) internalStop("unexpecte call for op == 6");
            nodeType* xm = t.tip->mate; // tip stands for x now
            cutNodeInTree2(c, hp.head[1], otherChild(xm->up, xm), job, 0);
            k = 2;
        } else if (t.kind == tipKindThreeApart(c.leaves)) {
            if (enumeratesAll(job)) internalStop("unexpecte call for op == 6");
            cutTipLeaf(c, cLeaf, job, isolatedP);
            k = 2;
        }
        if (rightCuttable && passes(hp, k)) recurse(hp, k);
        finishBranch(hp);
        return !stopNow();
    }
};

} // namespace

void distanceMaf(Context& c, headPairType* hpp, int bound, nodeType** isolatedP, int* intArray, Job job,
                 int* foundP, probType* globalProbP, int gBound, int tree2, const value::PairForest* forest) {
    MafNode n{{{c, hpp, bound, isolatedP, intArray, job, foundP, globalProbP, gBound}}};
    n.tree2 = tree2;
    n.witness = forest;
    if (bound < 0 || n.stopNow()) return;
    if (!n.reduce()) return;
    n.oldIsolated = *isolatedP;
    nodeType* r1 = hpp->head[0];
    if (isLeaf(r1->left) && isLeaf(r1->right)) {
        n.pushLastComponent();
        n.success(n.oldIsolated);
        return;
    }

    Tip t;
    TipChoice choice;
    headPairType hp = n.tipCopy(choice);
    t.tip = choice.at;
    t.kind = choice.kind;
    t.source = t.tip->temp;
    if (!enumeratesAll(job) && isDistanceThreeTip(t.kind)) {
        n.branchDistanceThree(hp, t);
        return;
    }
    t.threeLeafShape = t.kind == tipKindThreeLeaf(c.leaves) || t.kind == tipKindThreeApart(c.leaves);
    if (!n.branchCutX(hp, t)) return;
    if (t.kind != tipKindFourLeaf(c.leaves) && !n.branchCutY(hp, t)) return;

    // Branch 3: keep x and y together.
    nodeType* tip = nullptr;
    hp = n.againCopy(t.source, &tip);
    n.keepBoth(
        hp, tip, [&](headPairType& h, int k) { return n.passes(h, k); },
        [&](headPairType& h, int k) { n.recurse(h, k); });
}

int rSPRDist2(Context& c, headPairType* hpp, int bound, int* intArray, int tree2) {
    if (bound < 0) return 0;
    const int within = value::pairValueWithin(hpp, bound, nullptr, &c.deadline);
    if (within >= 0) return within;
    int result = 0;
    nodeType* isolated = nullptr;
    probType prob;
    distanceMaf(c, hpp, bound, &isolated, intArray, kRSPRDist, &result, &prob, bound, tree2);
    freeIsolated(&isolated, nullptr);
    return result;
}

} // namespace twotree
