// Forest copying. Every branch of every search starts from a fresh copy of its
// pair, and the tip-choosing copy scores candidate cherries on the way (the
// TipChoice it hands back), so no separate pass is needed to pick where to
// branch.
//
// After a copy, each source vertex and its copy point at each other through
// temp. A plain copy chooses no tip and writes no max.
#pragma once

#include "core/context.h"
#include "core/job.h"
#include "core/tipkind.h"

// Where a search wants to branch: the cherry of forest 1 of the copy that
// the tip-choosing copy picked (null when none), and its score, a distance
// in forest 2 or one of the tip kinds of tipkind.h.
struct TipChoice {
    nodeType* at = nullptr;
    int kind = 0;
};

// Tip-choosing copy for a search of job `job`: the second forest descends
// from input tree originalTree, whose lowest common ancestors score the tips.
// The chosen cherry and its score go to tip; max on the source vertices
// holds the leaves below them. deepest: an acyclic single-answer search
// above its first bound, which branches on the deepest cherry instead of
// the farthest-apart one.
headPairType copyForestPair(Context& c, nodeType* root1, nodeType* root2, TipChoice& tip, Job job,
                            int originalTree, bool deepest = false);

// Multi-tree form: the rules are those of the search `search` with nextTree
// the next input tree to bring in; the oracle is tree 0's.
headPairType copyForestPairM(Context& c, nodeType* root1, nodeType* root2, TipChoice& tip, Job search,
                             int nextTree);

// Plain copy: no tip, no max, no depth labels.
headPairType copyForestPairPlain(Context& c, nodeType* root1, nodeType* root2);

// Labels every vertex below root with its depth (dist), its component (root)
// and points its origin's temp at it.
void dist2root(nodeType* root, int dist, int id);
void dist2roots(nodeType* root1);
