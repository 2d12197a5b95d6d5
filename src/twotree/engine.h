// The two-tree engine's entries. for2trees runs every job on exactly two
// trees: it splits the pair into independent problems at common clusters
// (acyclic jobs), finds for each the least bound at which its search
// succeeds, prints the sum and, when the job asks, every combination of the
// recorded forests. The other entries serve other engines and the bounds.
#pragma once

#include "core/context.h"

namespace twotree {

// The job on the two laid-out trees of c, printed.
void for2trees(Context& c, Job job);

// The number alone, printing nothing: the hybridization number for the
// acyclic jobs and LB, the rSPR distance for the others. The context holds
// exactly two trees laid out as loadTrees leaves them.
long long twoTreeNumber(Context& c, Job job);

// The rSPR distance of a pair: the least bound that rSPRDist2 accepts.
int rSPRDist(Context& c, headPairType* hpp, int* intArray);

// 1 when the rSPR distance of the pair is at most bound: the general MAF
// search (maf.h), for pairs the pair search does not take. The pair stays
// with the caller; intArray is scratch of arraySize ints; tree2 is the
// input tree that forest 2 descends from (the multi-tree engine asks about
// pairs of any two trees).
int rSPRDist2(Context& c, headPairType* hpp, int bound, int* intArray, int tree2 = 1);

} // namespace twotree
