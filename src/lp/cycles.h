// Cycles of the inheritance graph, for acyclic agreement forests. A block
// stands for its tuple of roots (one vertex per tree; a taxon alone, its
// leaf). Block B precedes block C when, in some tree, B's root is a proper
// ancestor of C's. A forest is acyclic when this relation has no cycle.
// Three facts make it fit the LP: an arc depends on the two tuples alone; a
// forest holds at most one block per tuple (blocks of two or more taxa
// occupy their roots); and a taxon alone has no arc out, so no cycle holds
// one. Hence for tuples t_1..t_k forming a cycle, the blocks rooted at them
// add up to at most k - 1 in every acyclic forest, whichever blocks they are.
#pragma once

#include <vector>

#include "lp/instance.h"

namespace lp {

using RootTuple = std::vector<int>; // one root per tree

// Some tree has a's root a proper ancestor of b's.
bool precedes(const ForestInstance& instance, const RootTuple& a, const RootTuple& b);

// The roots of a block of two or more taxa.
RootTuple rootsOf(const ForestInstance& instance, const std::vector<int>& taxa);

// A cycle of least total weight among the tuples (weights >= 0) if one weighs
// less than below; the tuples' indices along the cycle, else empty.
std::vector<int> lightestCycle(const ForestInstance& instance, const std::vector<RootTuple>& tuples,
                               const std::vector<double>& weight, double below);

// A forest made acyclic: while its blocks have a cycle, the block of the
// cycle with the fewest taxa falls apart into its taxa. (An upper bound; the
// searches prove optimality elsewhere.)
std::vector<std::vector<int>> breakCycles(const ForestInstance& instance, std::vector<std::vector<int>> forest);

// The forest's blocks of two or more taxa have no cycle.
bool acyclicForest(const ForestInstance& instance, const std::vector<std::vector<int>>& forest);

} // namespace lp
