// The exact branch-and-bound search for maximum agreement forests of two
// trees. A node shrinks its pair to a fixed point, takes the cherry that the
// tip-choosing copy picked, and branches on the ways any agreement forest can
// treat it: cut one leaf, cut the other, or keep both and cut everything that
// hangs between them in forest 2. Each branch works on its own copy and is
// first put to a pruning test on a further throw-away copy.
#pragma once

#include "twotree/engine.h"
#include "twotree/solution.h"
#include "value/pair.h"

namespace twotree {

// Decides whether the pair can become an agreement forest with at most bound
// further cuts; on success sets *foundP and records what the job (rSPRDist,
// MAF, MAFs) asks for. Reduces the pair in place; consumes it only when the
// node itself succeeds. Entries the node's reduction pushed stay on the isolated list.
// tree2 is the input tree that forest 2 descends from (1 in the two-tree
// engine; any tree when the multi-tree engine asks about a pair). forest,
// when given to the MAF job, is an agreement forest of the pair within bound
// that spares its first pruning tests (see pairForestFits).
void distanceMaf(Context& c, headPairType* hpp, int bound, nodeType** isolatedP, int* intArray, Job job,
                 int* foundP, probType* globalProbP, int gBound, int tree2 = 1,
                 const value::PairForest* forest = nullptr);

} // namespace twotree
