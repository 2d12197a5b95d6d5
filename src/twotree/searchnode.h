// One node of a two-tree search (MAF or MAAF): its state and the steps both
// searches take alike. Searches never undo: every branch cuts its own copy of
// the node's pair, and the isolated list is popped back to oldIsolated after it.
#pragma once

#include "core/common.h"
#include "twotree/maf.h"
#include "twotree/solution.h"
#include "value/pair.h"

namespace twotree {

struct SearchNode {
    Context& c;
    headPairType* hpp;    // the node's pair, reduced in place
    int bound;            // cuts still allowed below this node
    nodeType** isolatedP; // finished components, newest first
    int* intArray;        // scratch, arraySize ints
    Job job;              // the job
    int* foundP;          // set at the first success
    probType* prob;       // receives the number and the recorded forests
    int gBound;           // the bound of the current deepening step
    nodeType* oldIsolated = nullptr;
    int tree2 = 1;        // the input tree forest 2 descends from (its LCAs score and place)
    bool deepest = false; // the copies branch on the deepest cherry (see copyForestPair)
    // The MAF search's forests: one of the node's pair within bound (or
    // null), the one the last passing test found, and the one it hands to
    // the branch that passed.
    const value::PairForest* witness = nullptr;
    value::PairForest found{};
    const value::PairForest* next = nullptr;

    // MAAFs and MAFs enumerate; the others stop at the first success.
    bool stopNow() const { return stopsAtFirst(job) && *foundP != 0; }

    headPairType tipCopy(TipChoice& tip) {
        return copyForestPair(c, hpp->head[0], hpp->head[1], tip, job, tree2, deepest);
    }

    // A later branch's copy: the tip-choosing copy would pick the same tip
    // again (the pair and the labels it wrote are unchanged), so a plain copy
    // finds it through the cross-link of its source.
    headPairType againCopy(nodeType* tipSource, nodeType** tip) {
        headPairType cp = copyForestPairPlain(c, hpp->head[0], hpp->head[1]);
        *tip = tipSource->temp;
        return cp;
    }

    // The exact test: can a branch that cost k cuts still succeed?
    // The value search only reads the pair, so it needs no copy; the
    // general search, for pairs it does not take, works on one.
    bool exactTest(headPairType& hp, int k) {
        if (bound - k < 0) return false;
        const int within = value::pairValueWithin(&hp, bound - k, nullptr, &c.deadline);
        if (within >= 0) return within == 1;
        headPairType cp = copyForestPairPlain(c, hp.head[0], hp.head[1]);
        int r = rSPRDist2(c, &cp, bound - k, intArray, tree2);
        cleanUp(&cp);
        return r == 1;
    }

    // The exact test of the MAF search, which also finds the branch a forest
    // within its budget: the node's forest when it fits the branch (a
    // linear check), else one bounded value search. 1 or 0, or -1 when the
    // value search does not take the pair.
    int forestTest(headPairType& hp, int k) {
        next = nullptr;
        if (bound - k < 0) return 0;
        if (witness != nullptr) {
            const int fits = value::pairForestFits(&hp, *witness, bound - k);
            if (fits != 0) {
                if (fits == 1) next = witness;
                return fits;
            }
        }
        const int within = value::pairValueWithin(&hp, bound - k, nullptr, &c.deadline, &found);
        if (within == 1) next = &found;
        return within;
    }

    // Tree 1 is one cherry: forest 2's head component must be that cherry too.
    // It becomes the last component of the forest, and the pair is spent.
    void pushLastComponent() {
        ::pushLastComponent(hpp, isolatedP);
        cleanUp(hpp);
    }

    void finishBranch(headPairType& hp) {
        cleanUp(&hp);
        freeIsolated(isolatedP, oldIsolated);
    }

    // The last branch: both tip leaves stay, so every subtree that hangs
    // between their counterparts in forest 2 is cut. Leaves in different
    // components cannot stay together.
    template <class Pass, class Recurse>
    void keepBoth(headPairType& hp, nodeType* tip, Pass pass, Recurse recurse) {
        nodeType* f1 = tip->left->mate;
        nodeType* f2 = tip->right->mate;
        if (f1->root == f2->root) {
            int k = cutPathBetween(c, &hp, f1, f2, job, tree2);
            if (pass(hp, k)) recurse(hp, k);
        }
        finishBranch(hp);
    }
};

} // namespace twotree
