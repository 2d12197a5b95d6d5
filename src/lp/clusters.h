// Clusters common to all trees split the problem. For a common cluster C of
// the taxa X, with A = X - C, "C+d" the trees on C with one more taxon d
// beside C's root, and "A+c" the trees with C shrunk to one taxon c:
//
//   at most one block crosses the edge above C, so
//   m(X) = min( m(C) + m(A), m(C+d) + m(A+c) - 1 ),
//
// and since m(C) <= m(C+d) <= m(C) + 1 (d alone, or d removed), likewise
// for A: if m(C+d) = m(C) + 1, then m(X) = m(C) + m(A) (C stands apart);
// otherwise m(X) = m(C+d) + m(A+c) - 1, a forest gluing the block of d to
// the block of c. Innermost clusters go first, so every part is solved
// without common clusters inside, by the LP search. Sound for any number of
// trees, with or without the root leaf (which lies outside every common
// cluster but the whole).
#pragma once

#include <vector>

#include "core/deadline.h"
#include "lp/instance.h"
#include "lp/search.h"

namespace lp {

// The trees restricted to taxa (in that order as the new taxa 0..k-1), with
// unary vertices suppressed; with outgroup, one more taxon k beside the root.
ForestInstance restrictTo(const ForestInstance& instance, const std::vector<int>& taxa, bool outgroup);

// The inner vertices of tree 0 whose taxa are a cluster of every tree
// (the root excluded), children before parents.
std::vector<int> commonClusters(const ForestInstance& instance);

struct ForestLpConfig;

// Solves instance part by part at its common clusters. start may be empty.
LpResult solveByClusters(const ForestInstance& instance, const ForestLpConfig& config, const Deadline* deadline);

} // namespace lp
