// Forest copying. Every branch of every search starts from a fresh copy of its
// pair, and the tip-choosing copy scores candidate cherries on the way (tip,
// tipDist), so no separate pass is needed to pick where to branch.
//
// After a copy, each source vertex and its copy point at each other through
// temp. A plain copy chooses no tip and writes no max.
#pragma once

#include "core/context.h"
#include "core/job.h"

// Tip-choosing copy for a search of job `job`: the second forest descends
// from input tree originalTree, whose lowest common ancestors score the tips.
// The chosen cherry goes to *tipP (left alone when none), its score to
// c.tipDist; max on the source vertices holds the leaves below them.
headPairType copyForestPair(Context& c, nodeType* root1, nodeType* root2, nodeType** tipP, Job job,
                            int originalTree);

// Multi-tree form: the tip goes to c.tip, the rules are those of the search
// c.searchJob, the oracle is tree 0's.
headPairType copyForestPairM(Context& c, nodeType* root1, nodeType* root2);

// Two-tree engine form: the second forest descends from input tree 1.
inline headPairType copyForestPair2(Context& c, nodeType* root1, nodeType* root2, nodeType** tipP, Job job) {
    return copyForestPair(c, root1, root2, tipP, job, 1);
}

// Plain copy: no tip, no max, no depth labels.
headPairType copyForestPairPlain(Context& c, nodeType* root1, nodeType* root2);

// Labels every vertex below root with its depth (dist), its component (root)
// and points its origin's temp at it.
void dist2root(nodeType* root, int dist, int id);
void dist2roots(nodeType* root1);
