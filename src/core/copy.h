// Forest copying. Every branch of every search starts from a fresh copy of its
// pair, and the tip-choosing copy scores candidate cherries on the way (tip,
// tipDist), so no separate pass is needed to pick where to branch.
//
// After a copy, each source vertex and its copy point at each other through
// temp. A code of 7 or more asks for a plain copy (callers pass 10) that
// chooses no tip and writes no max.
#pragma once

#include "core/context.h"
#include "core/job.h"

// General form: the second forest descends from input tree originalTree,
// whose lowest common ancestors score the tips.
headPairType copyForestPair(Context& c, nodeType* root1, nodeType* root2, nodeType** tipP, int op,
                            int originalTree);
nodeType* copyTree(Context& c, nodeType* p, nodeType** tipP, int op, int originalTree);
nodeType* copyTree2(Context& c, nodeType* p, nodeType** tipP, int op);
int tipType2(Context& c, nodeType* t, int op);
int tipType3(Context& c, nodeType* t, int op, int originalTree);
int tipType4(Context& c, nodeType* t);
// Labels every vertex below root with its depth (dist), its component (root)
// and points its origin's temp at it.
void dist2root(nodeType* root, int dist, int id);
void dist2roots(nodeType* root1);

// Multi-tree form: the tip variable is c.tip, the job c.op, the oracle tree 0.
headPairType copyForestPairM(Context& c, nodeType* root1, nodeType* root2);
nodeType* copyTreeM(Context& c, nodeType* p);
nodeType* copyTree2M(Context& c, nodeType* p);
int tipType2M(Context& c, nodeType* t);

// Two-tree engine form: the second forest descends from input tree 1.
inline headPairType copyForestPair2(Context& c, nodeType* root1, nodeType* root2, nodeType** tipP, int op) {
    return copyForestPair(c, root1, root2, tipP, op, 1);
}
// Plain copy: no tip, no max, no depth labels.
inline headPairType copyForestPairPlain(Context& c, nodeType* root1, nodeType* root2) {
    nodeType* none = nullptr;
    return copyForestPair(c, root1, root2, &none, kPlainCopy, 1);
}
