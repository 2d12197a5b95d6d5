// The pair search (PairValueSolver, pair_solver.h): how many further cuts
// make a pair (tree 1 and forest 2) an agreement forest, and one forest that
// attains it when asked. It serves every caller that wants the number (the
// rSPR distance of two trees, the exact pruning test of the MAF and MAAF
// searches, the pairwise bounds of the forest and soft searches).
//
// It works on its own flat copy of the pair (vertex arrays indexed by number,
// copied with one memcpy per search node) and branches by rules that keep one
// optimum but not every one, so it never serves the enumerating jobs. The
// entries keep their buffers and answers per thread between calls (see
// PairPool): a call allocates nothing once the thread has asked before.
#pragma once

#include <vector>

#include "core/context.h"
#include "core/deadline.h"
#include "value/flat.h"

namespace value {

// A forest found by the pair search: the block of every leaf,
// by the id of the pair's forest-2 leaf (kNone for ids not in the pair),
// blocks numbered 0..blocks-1.
struct PairForest {
    std::vector<int> blockOf;
    int blocks = 0;
};

// Counters of one pairValue call, for benchmarks and tests.
struct PairValueStats {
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
int pairValue(const headPairType* hpp, int cap, PairValueStats* stats = nullptr, Deadline* deadline = nullptr,
              int* proven = nullptr, Deepening deepening = {}, PairForest* forest = nullptr);

// 1 when at most bound further cuts make the pair an agreement forest, else
// 0; -1 as for pairValue. One search at the bound that stops at the first
// forest it meets: cheaper than the exact number when only the answer counts.
// forest, when given, receives that forest on a 1.
int pairValueWithin(const headPairType* hpp, int bound, PairValueStats* stats = nullptr,
                    Deadline* deadline = nullptr, PairForest* forest = nullptr);

// 1 when forest, restricted to the pair's leaves (a leaf of forest 2 by its
// id), is an agreement forest of the pair made with at most bound further
// cuts, else 0; -1 as for pairValue. Linear in the pair's size.
int pairForestFits(const headPairType* hpp, const PairForest& forest, int bound);

// The number of further cuts, as pairValue, of tree 1 (one tree, its root at
// index 0) and forest 2 (any forest on the same labels), or cap + 1 when
// above cap. For the forest and soft searches, which keep their forests as
// arrays.
// onlyWithin: 0 stands for any number up to cap (a search that stops at its
// first forest, cheaper when only "above cap or not" matters).
// A deadline, when given, is ticked at every search node.
int flatPairValue(const FlatTree& t1, const FlatTree& f2, int cap, bool onlyWithin = false,
                  Deadline* deadline = nullptr);

} // namespace value
