#include "twotree/maf.h"

#include <cstdio>

#include "core/common.h"
#include "twotree/approx.h"
#include "twotree/mafvalue.h"
#include "twotree/searchnode.h"

namespace twotree {

namespace {

// Deletes a tree-1 leaf and detaches its forest-2 counterpart onto the isolated list.
void cutTipLeaf(const Context& c, nodeType* leaf, Job job, nodeType** isolatedP) {
    nodeType* m = leaf->mate;
    cutLeafInTree1(c, leaf, job);
    cutLeafInTree2Maf(m, isolatedP);
}

struct Node : SearchNode {
    // The pruning test for a branch that cost k cuts, on a throw-away copy:
    // exact when enumerating, else the greedy bound (not worth it on three leaves).
    bool passes(headPairType& hp, int k) {
        if (enumeratesAll(job)) return exactTest(hp, k);
        if (hp.head[0]->max <= 3) return true; // the leaf count when the tip was chosen
        headPairType cp = copyForestPairPlain(c, hp.head[0], hp.head[1]);
        return approxMaf(c, &cp, bound - k) == 1;
    }

    void recurse(headPairType& hp, int k) {
        distanceMaf(c, &hp, bound - k, isolatedP, intArray, job, foundP, prob, gBound, tree2);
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

} // namespace

void distanceMaf(Context& c, headPairType* hpp, int bound, nodeType** isolatedP, int* intArray, Job job,
                 int* foundP, probType* globalProbP, int gBound, int tree2) {
    Node n{{c, hpp, bound, isolatedP, intArray, job, foundP, globalProbP, gBound}};
    n.tree2 = tree2;
    if (bound < 0 || n.stopNow()) return;
    nodeType* entryIsolated = *isolatedP;

    // Shrink to a fixed point: common subtrees collapse, lone leaves leave.
    for (;;) {
        int changed = reduceForest(hpp);
        int moved = moveIsolatedMaf(c, hpp, isolatedP, job);
        if (moved == -1) {
            n.success(entryIsolated);
            return;
        }
        if (changed == 0 && moved == 0) break;
    }
    nodeType* r1 = hpp->head[0];
    n.oldIsolated = *isolatedP;

    if (isLeaf(r1->left) && isLeaf(r1->right)) {
        n.pushLastComponent();
        n.success(n.oldIsolated);
        return;
    }

    nodeType* tip = nullptr;
    headPairType hp = n.tipCopy(&tip);
    const int kind = c.tipDist;
    nodeType* const tipSource = tip->temp;

    if (!enumeratesAll(job) && isDistanceThreeTip(kind)) {
        if (kind == kTipDistanceThree) {
            nodeType* a = tip->left->mate;
            nodeType* b = tip->right->mate;
            nodeType* deeper = (a->up != nullptr && a->up->up == b->up) ? a : b;
            cutNodeInTree2(c, hp.head[1], otherChild(deeper->up, deeper), job, 0);
        } else {
            nodeType* a = tip->left->mate;
            nodeType* b = tip->right->mate;
            nodeType* x = (a->up != nullptr && a->up->up == b->up) ? a : b;
            nodeType* sib = otherChild(x->up, x);
            if (!isLeaf(sib)) internalStop("Unexpected non-leaf.");
            cutTipLeaf(c, sib, job, isolatedP);
        }
        if (n.passes(hp, 1)) n.recurse(hp, 1);
        n.finishBranch(hp);
        return;
    }

    const int threeLeafKind = tipKindThreeLeaf(c.leaves);
    const int threeApartKind = tipKindThreeApart(c.leaves);
    const int fourLeafKind = tipKindFourLeaf(c.leaves);
    const bool threeLeaf = kind == threeLeafKind || kind == threeApartKind;
    nodeType* x;
    nodeType* y;

    // Branch 1: cut x.
    orient(tip, &x, &y);
    {
        const char leftCuttable = x->isCuttable;
        nodeType* cLeaf = threeLeaf ? otherChild(tip->up, tip) : nullptr;
        nodeType* xm = x->mate;
        cutTipLeaf(c, x, job, isolatedP);
        int k = 1;
        headPairType hp2;
        nodeType* xmCopy = nullptr;
        if (kind == threeLeafKind) {
            nodeType* cm = cLeaf->mate;
            cutNodeInTree2(c, hp.head[1], otherChild(cm->up, cm), job, 0);
            k = 2;
        } else if (kind == threeApartKind) {
            if (enumeratesAll(job)) internalStop("unexpected call for job == 6.");
            hp2 = copyForestPairPlain(c, hp.head[0], hp.head[1]);
            // the record of x's counterpart, for the second half's forest
            xmCopy = newNodeCopy(xm);
            if (xmCopy == nullptr) outOfMemory("Out of memory.");
            y = tip->temp; // tip stands for y now; its copy in hp2
            cutTipLeaf(c, cLeaf, job, isolatedP);
            k = 2;
        } else if (kind == fourLeafKind) {
            cutTipLeaf(c, tip, job, isolatedP); // tip stands for y now
            k = 2;
        }
        if (kind == threeLeafKind && enumeratesAll(job)) internalStop("unexpected call for job == 6.");
        if (n.passes(hp, k) && leftCuttable) n.recurse(hp, k);
        n.finishBranch(hp);
        if (kind == threeApartKind) {
            // Second half: x and y both alone.
            if (n.stopNow()) {
                cleanUp(&hp2);
                freeNode(xmCopy);
                return;
            }
            xmCopy->next = *isolatedP;
            *isolatedP = xmCopy;
            cutTipLeaf(c, y, job, isolatedP);
            if (n.passes(hp2, 2)) n.recurse(hp2, 2);
            cleanUp(&hp2);
            freeIsolated(isolatedP, n.oldIsolated);
        }
        if (n.stopNow()) return;
    }

    // Branch 2: cut y.
    if (kind != fourLeafKind) {
        hp = n.againCopy(tipSource, &tip);
        orient(tip, &x, &y);
        const char rightCuttable = y->isCuttable;
        nodeType* cLeaf = threeLeaf ? otherChild(tip->up, tip) : nullptr;
        cutTipLeaf(c, y, job, isolatedP);
        int k = 1;
        if (kind == threeLeafKind) {
            if (enumeratesAll(job)) internalStop("unexpecte call for job == 6");
            nodeType* xm = tip->mate; // tip stands for x now
            cutNodeInTree2(c, hp.head[1], otherChild(xm->up, xm), job, 0);
            k = 2;
        } else if (kind == threeApartKind) {
            if (enumeratesAll(job)) internalStop("unexpecte call for job == 6");
            cutTipLeaf(c, cLeaf, job, isolatedP);
            k = 2;
        }
        if (n.passes(hp, k) && rightCuttable) n.recurse(hp, k);
        n.finishBranch(hp);
        if (n.stopNow()) return;
    }

    // Branch 3: keep x and y together.
    hp = n.againCopy(tipSource, &tip);
    n.keepBoth(
        hp, tip, [&](headPairType& h, int k) { return n.passes(h, k); },
        [&](headPairType& h, int k) { n.recurse(h, k); });
}

int rSPRDist2(Context& c, headPairType* hpp, int bound, int* intArray, int tree2) {
    if (bound < 0) return 0;
    const int within = mafValueWithin(hpp, bound, nullptr, &c.deadline);
    if (within >= 0) return within;
    int result = 0;
    nodeType* isolated = nullptr;
    probType prob;
    distanceMaf(c, hpp, bound, &isolated, intArray, kRSPRDist, &result, &prob, bound, tree2);
    freeIsolated(&isolated, nullptr);
    return result;
}

} // namespace twotree
