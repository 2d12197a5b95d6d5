// The value search: how many further cuts make a pair an agreement forest,
// without recording any forest. It serves every caller that wants the number
// only (the rSPR distance job, the exact pruning test of the other searches).
//
// It works on its own flat copy of the pair (vertex arrays indexed by number,
// copied with one memcpy per search node) and branches by rules that keep one
// optimum but not every one, so it never serves the enumerating jobs.
#pragma once

#include <vector>

#include "core/context.h"
#include "core/deadline.h"

namespace twotree {

// A forest found by the value search for a pair: the block of every leaf,
// by the id of the pair's forest-2 leaf (kNone for ids not in the pair),
// blocks numbered 0..blocks-1.
struct ValueForest {
    std::vector<int> blockOf;
    int blocks = 0;
};

// Counters of one mafValue call, for benchmarks and tests.
struct MafValueStats {
    long long nodes = 0;    // search nodes entered
    long long clusters = 0; // sub-problems split off at common clusters
};

// The number of further cuts in forest 2 that make the pair an agreement
// forest, or cap + 1 when more than cap are needed. The pair is only read
// (the num field of its forest-2 leaves serves as scratch and is restored).
// Returns -1 when the pair is not of the form the search handles (forest 1
// one tree, every leaf with its counterpart, at most 2,000 leaves); callers
// then use the general search.
// A deadline, when given, is ticked at every search node (see Deadline);
// proven, when given, is raised to each number the search has proven the
// answer cannot be below, so an abandoned search still tells a lower bound.
// How the search deepens its budget: one at a time, two at a time after a
// failing search of at least skipAfter nodes, and straight down from its
// greedy forest after one of at least descendAfter nodes; one at a time
// throughout when a deadline is set. Tests set small values to make every
// way run.
struct Deepening {
    long long skipAfter = 20000;
    long long descendAfter = 500000;
};
// forest, when given, receives an optimal forest when the answer is at
// most cap.
int mafValue(const headPairType* hpp, int cap, MafValueStats* stats = nullptr, Deadline* deadline = nullptr,
             int* proven = nullptr, Deepening deepening = {}, ValueForest* forest = nullptr);

// 1 when at most bound further cuts make the pair an agreement forest, else
// 0; -1 as for mafValue. One search at the bound that stops at the first
// forest it meets: cheaper than the exact number when only the answer counts.
// forest, when given, receives that forest on a 1.
int mafValueWithin(const headPairType* hpp, int bound, MafValueStats* stats = nullptr,
                   Deadline* deadline = nullptr, ValueForest* forest = nullptr);

// 1 when forest, restricted to the pair's leaves (a leaf of forest 2 by its
// id), is an agreement forest of the pair made with at most bound further
// cuts, else 0; -1 as for mafValue. Linear in the pair's size.
int forestFits(const headPairType* hpp, const ValueForest& forest, int bound);

// A vertex of a tree or forest handed over as arrays: parent (-1 at a
// root), children (-1 at a leaf) and, at a leaf, its label (0 or more).
struct FlatVertex {
    int p, l, r, label;
};

// The number of further cuts, as mafValue, of tree 1 (one tree, its root at
// index 0) and forest 2 (any forest on the same labels), or cap + 1 when
// above cap. For the multi-tree search, which keeps its forests as arrays.
// onlyWithin: 0 stands for any number up to cap (a search that stops at its
// first forest, cheaper when only "above cap or not" matters).
// A deadline, when given, is ticked at every search node.
int flatPairValue(const std::vector<FlatVertex>& t1, const std::vector<FlatVertex>& f2, int cap,
                  bool onlyWithin = false, Deadline* deadline = nullptr);

} // namespace twotree
