// Three or more trees, every job but LB: iterative deepening on the number of
// cuts, one search per bound on one pair copied once from trees 1 and 0,
// until a search succeeds. The searches print their own results.
#pragma once

#include "core/context.h"
#include "core/paceforest.h"

namespace multi {

// c holds the laid-out trees and the LCA oracle of every tree; c.job is the job.
void forMultiTrees(Context& c);

// One smallest agreement forest of the trees (two or more, with or without
// their root leaf), printing nothing, as leaf groups: from the value search,
// not the forest -MAF prints.
LeafGroups mafForest(Context& c);

} // namespace multi
