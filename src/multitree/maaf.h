// The multi-tree search for maximum acyclic agreement forests of three or
// more trees (jobs HN, MAAF and MAAFs, and the lower-bound search when
// c.onAcyclicForest is set). Like the MAF search, with two differences: the
// dummy leaf is never cut off, and a forest that agrees with every tree must
// also have an acyclic component graph; a cyclic one is repaired by splitting
// components on a cycle while the budget lasts.
#pragma once

#include "core/rootmatrix.h"
#include "support/graph.h"

namespace multi {

// Searches below the pair hpp with bound cuts left; results are effects
// (c.found, solution blocks, memo entries). The pair stays with the caller.
// A caller starts every top-level search with beginMultiSearch.
void distance(Context& c, headPairType* hpp, int bound);

// Starts a search for job `search` (c.searchJob) and forgets the forests
// that the searches remember having explored: a new search (another bound,
// job or hook) must explore them again.
void beginMultiSearch(Context& c, Job search);

} // namespace multi
