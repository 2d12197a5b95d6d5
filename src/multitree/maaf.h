// The multi-tree search for maximum acyclic agreement forests of three or
// more trees (jobs MAAF and MAAFs, and the lower-bound search when
// s.visit is set). Like the MAF search, with two differences: the
// dummy leaf is never cut off, and a forest that agrees with every tree must
// also have an acyclic component graph; a cyclic one is repaired by splitting
// components on a cycle while the budget lasts.
#pragma once

#include "core/rootmatrix.h"
#include "multitree/search.h"
#include "support/graph.h"

namespace multi {

// Searches below the pair hpp with bound cuts left; results are effects
// (s.found, solution blocks, memo entries). The pair stays with the caller.
// A caller starts every top-level search with s.begin.
void distance(Search& s, headPairType* hpp, int bound);

} // namespace multi
