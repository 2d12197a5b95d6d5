// The forest value search (ForestValueSolver, forest_solver.h): the fewest trees of
// an agreement forest of all input trees at once, and one forest that
// attains it, for any number of trees. It serves the jobs that want the
// number (rSPRDist and HN with three or more trees, the starting bound of
// the multi-tree MAF and MAAF searches) and the PACE form of MAF, which
// wants any one smallest forest.
//
// It keeps one forest per input tree as flat vertex arrays (parent, two
// children) and cuts all of them at each step; a search node copies its
// parent's arrays. Leaves that are siblings in every forest merge into one
// super-leaf, and a leaf alone in any forest is alone in every one: it is
// finished, one tree of the answer. The rules keep at least one smallest
// forest (see forest_search.cpp), so the number is exact, but the search is not an
// enumeration of forests and the jobs that print every forest never use it.
#pragma once

#include <vector>

#include "core/context.h"
#include "core/leafgroups.h"
#include "value/flat.h"

namespace value {

// Counters of one search, for benchmarks and tests.
struct ForestValueStats {
    long long nodes = 0; // search nodes entered
};

// A problem for the solver: trees on leaves 0..n-1, each as flat arrays with
// its root at index 0 (a leaf's label field is its number), and what each
// leaf stands for in the caller's problem (kNone: a leaf added for a split).
struct ForestInstance {
    int n = 0;
    std::vector<FlatTree> trees;
    std::vector<int> names;
};

// The input trees as laid out in c (with or without their root leaf); the
// names are the leaves' vertex numbers.
ForestInstance fromContext(const Context& c);

// The fewest trees of an agreement forest of the context's input trees as
// they are laid out (with their root leaf, or without it once it has been
// detached), and in *forest, when given, the leaf groups of one such
// forest. The trees are only read. A deadline, when set in c, is ticked at
// every search node, and c.provenCurrent holds the least number of trees,
// less one, that the deepening has not yet ruled out.
int fewestTrees(Context& c, LeafGroups* forest = nullptr, ForestValueStats* stats = nullptr);

// The fewest trees of an acyclic agreement forest of the context's input
// trees (the hybridization number of several trees, plus one), by the same
// search in its acyclic mode, and in *forest, when given, one such forest.
// The trees are only read; the deadline and c.provenCurrent are kept as by
// fewestTrees.
int fewestAcyclicTrees(Context& c, LeafGroups* forest = nullptr, ForestValueStats* stats = nullptr);

// The same on an instance laid out by the caller (its root leaf included),
// the forest's blocks in the instance's leaf numbers.
int fewestAcyclicOf(Context& c, const ForestInstance& in, Blocks* forest, ForestValueStats* stats = nullptr);

} // namespace value
