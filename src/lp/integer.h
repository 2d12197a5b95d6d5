// Integer forests from the columns of the master: a greedy rounding of an LP
// solution, and a small 0-1 program over a set of columns. Both return
// partitions of the taxa (blocks sorted, singletons included) that are
// forests whenever the columns are agreeing blocks: the rounding takes only
// columns vertex-disjoint in every tree, and the program has the vertex rows.
#pragma once

#include <vector>

#include "lp/master.h"

namespace lp {

using Forest = std::vector<std::vector<int>>;

// The blocks chosen plus a singleton for every taxon in none.
Forest forestOf(const ForestInstance& instance, const ForestMaster& master, const std::vector<int>& chosen);

// Columns by decreasing value (ties: more taxa first), each taken when it
// meets none taken before.
Forest roundForest(const ForestInstance& instance, const ForestMaster& master, const std::vector<double>& values);

// The most taxa packed into vertex-disjoint columns among `pool`, by GLPK's
// branch and cut within `nodes` of its search (and `seconds`, a safety: the
// node count is what decides, so a run repeats on any machine). Empty when
// no packing was found; optimal is set when GLPK proved the packing the
// best over the pool.
Forest packColumns(const ForestInstance& instance, const ForestMaster& master, const std::vector<int>& pool,
                   double seconds, long nodes, bool& optimal);

} // namespace lp
