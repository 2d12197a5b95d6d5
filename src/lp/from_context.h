// The input trees of a run as the LP engine's instance. The run's trees carry
// the root leaf (the dummy, vertex number `leaves`) beside their old roots,
// or no longer once it has been detached; taxon a of the instance is the
// run's leaf a + 1, and the root leaf, when kept, is the last taxon. Read
// before any engine reshapes the trees.
#pragma once

#include "core/context.h"
#include "lp/instance.h"

namespace lp {

ForestInstance instanceOfRun(const Context& c, bool withRootLeaf);

// A pair of one tree each (a two-tree problem: tree 1 and forest 2 before
// any cut) as an instance; its leaves are its taxa, the root leaf among
// them. ids[a] is the vertex of the second input tree that taxon a's leaf on
// side 2 stands for (its origin: a taxon, or the root of a subtree collapsed
// into one leaf), matched to side 1 through the leaves' mates.
ForestInstance instanceOfPair(const headPairType& pair, std::vector<int>* ids);

} // namespace lp
