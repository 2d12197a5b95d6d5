// The multi-tree engine's entries: the jobs on three or more trees. The
// numbers (rSPRDist, HN) come from the forest value search of value/forest.h; MAF,
// MAFs, MAAF and MAAFs deepen the multi-tree searches (maf.h, maaf.h) from
// that number, one search per bound on one pair copied once from trees 1
// and 0, until a search succeeds; the searches print their own results.
#pragma once

#include "core/context.h"
#include "core/leafgroups.h"
#include "multitree/search.h"

namespace multi {

// The run's job on the laid-out trees of c; c holds the LCA oracle of every
// tree. A deadline set in c stops it by DeadlineReached, with
// c.provenCurrent raised to what the deepening had proven (its bound).
void forMultiTrees(Context& c);

// The fewest trees of an agreement forest of the run's trees (acyclic: of
// an acyclic one), with their root leaf or without it once detached, by the
// engines --engine names (the searches within a work budget, the LP engine,
// the searches unbounded), and one such forest when asked (not for
// acyclic). A deadline in c stops it as it stops the searches, with
// c.provenCurrent raised to what was proven (trees less one).
int fewestTrees(Context& c, bool acyclic, LeafGroups* forest = nullptr);

// One smallest agreement forest of the trees (two or more, with or without
// their root leaf), printing nothing, as leaf groups: from the forest
// search, not the forest -MAF prints.
LeafGroups mafForest(Context& c);

// The lower bounds' MAAF stage on the first c.numTrees trees: the least
// bound from `start` at which they have an acyclic agreement forest. Each
// level is first tested as the single-answer search tests it (the first
// forest ends it), except `exact`, the number the forest value search found, which
// needs no test; the level that succeeds is searched again visiting every
// acyclic forest, and each one reached without extra splits (components of
// the search's own) goes to visit. Returns the bound.
int visitAcyclicForests(Context& c, int start, int exact, const AcyclicForestVisit& visit);

} // namespace multi
