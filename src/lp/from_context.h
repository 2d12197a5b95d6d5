// The input trees of a run as the LP engine's instance. The run's trees carry
// the root leaf (the dummy, vertex number `leaves`) beside their old roots;
// taxon a of the instance is the run's leaf a + 1, and the root leaf, when
// kept, is the last taxon. Read before any engine reshapes the trees.
#pragma once

#include "core/context.h"
#include "lp/instance.h"

namespace lp {

ForestInstance instanceOfRun(const Context& c, bool withRootLeaf);

} // namespace lp
