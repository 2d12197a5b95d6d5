// A bottom-up search for the fewest trees of an agreement forest, for
// instances whose optimum is nearly all single leaves: it looks for the most
// merges (n less the number of trees) by packing blocks of two or more
// leaves, so its cost follows the few merges, where the top-down value
// search must make nearly n cuts.
#pragma once

#include "core/context.h"
#include "value/forest.h"

namespace value {

// Counters of one bottom-up search, for benchmarks and tests.
struct MergeStats {
    long long blocks = 0; // candidate blocks (leaf sets that agree in every tree)
    long long edges = 0;  // pairs of candidate blocks that may stand side by side
    long long nodes = 0;  // search nodes entered
    long long steps = 0;  // work spent, in the budget's units
};

// The fewest trees of an agreement forest of the instance when it is at
// least `atLeast`, found by growing blocks from single leaves: exact, or -1
// when it gives up, so that the caller can fall back on the top-down search.
// It gives up when the budget is spent, when the deadline in c passes (only
// read: it never throws from here), and at once when the instance is not
// one of few merges: more than 16 agreeing blocks of three or more leaves
// per pair of leaves, or tables of more than 2^24 entries. `atLeast` must be
// a true lower bound (1 when the caller knows none): the search stops at the
// first forest with that many trees and builds no block of more than
// n - atLeast + 1 leaves. nodeBudget counts steps of a few nanoseconds each
// (a tree looked at for a triple, a leaf classed beside a block, two blocks
// tested in the search); 2e8 is about a second. On success *forest, when
// given, holds the blocks of one such forest, single leaves included. The
// instance's trees are only read.
int fewestByMerging(Context& c, const ForestInstance& in, int atLeast, long long nodeBudget, Blocks* forest,
                    MergeStats* stats = nullptr);

} // namespace value
