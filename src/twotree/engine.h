// The two-tree driver: runs every job on exactly two trees. It splits the
// pair into independent problems at common clusters (acyclic jobs), finds for
// each the least bound at which its search succeeds, prints the sum and, when
// the job asks, every combination of the recorded forests.
#pragma once

#include "core/context.h"

namespace twotree {

void for2trees(Context& c, Job job);

// The number alone, printing nothing: the hybridization number for the
// acyclic jobs and LB, the rSPR distance for the others. The context holds
// exactly two trees laid out as loadTrees leaves them.
long long twoTreeNumber(Context& c, Job job);

// The rSPR distance of a pair: the least bound that rSPRDist2 accepts.
int rSPRDist(Context& c, headPairType* hpp, int* intArray);

} // namespace twotree
