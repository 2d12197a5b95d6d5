// Cluster reduction: a leaf set that is the cluster of a vertex in both tree 1
// and forest 2 splits the pair into independent sub-problems, since the
// hybridization number of the pair is the sum over the parts. Each lowest
// common cluster is cut out of both sides, replaced there by one new leaf, and
// closed with a new root and dummy into a problem of its own.
#pragma once

#include "twotree/solution.h"

namespace twotree {

// Reduces and splits the pair in *hpp; returns the problem list, the root
// problem (what is left of the pair) first, then the clusters split off last.
probType* preprocess(Context& c, headPairType* hpp);
probType* clusterReduce(Context& c, headPairType* hpp, int newLeaves);
probType* reduceCluster(Context& c, nodeType* p);
void getLeaves2(nodeType* p, nodeType** a, int* size);
void getLeaves(nodeType* p, int* a, int* size);
int numLeafDesc(nodeType* p);

} // namespace twotree
