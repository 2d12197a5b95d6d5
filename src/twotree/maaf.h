// The exact branch-and-bound search for maximum acyclic agreement forests of
// two trees (and so the hybridization number). It branches like the MAF search
// but never cuts the dummy leaf alone, prunes every branch with the exact rSPR
// distance, and tests each agreement forest it reaches for cycles in the
// component graph; a cyclic forest is repaired by splitting components that lie
// on a cycle, one split per unit of the remaining bound.
#pragma once

#include "core/rootmatrix.h"
#include "support/graph.h"
#include "twotree/solution.h"

namespace twotree {

// Searches below the pair hpp with bound cuts left; on success sets *foundP
// and records what the job (HN, MAAF, MAAFs) asks for in globalProbP.
// deepest: the copies branch on the deepest cherry of forest 1 (the
// single-answer jobs above their first bound, see copyForestPair).
void distance(Context& c, headPairType* hpp, int bound, nodeType** isolatedP, int* intArray, Job job,
              int* foundP, probType* globalProbP, int gBound, bool deepest = false);

} // namespace twotree
