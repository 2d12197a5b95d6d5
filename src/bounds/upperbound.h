// A quick agreement forest of all the input trees, for the upper bound that a
// run stopped at its time limit reports. Built before the search starts, from
// the input trees as loaded (dummy included), in time about trees x vertices
// per attempted join.
#pragma once

#include "core/context.h"
#include "core/leafgroups.h"

// Leaf groups (the dummy among them) of an agreement forest of every input
// tree, acyclic when asked. Starts from single leaves and, bottom-up in one
// tree, joins the two groups below a vertex whenever the join keeps the
// forest an (acyclic) agreement forest, in passes that first allow only
// joins occupying few new vertices in the other trees; then tries any two
// groups, within a fixed amount of work. The first three trees lead such a
// run in turn, with and (unless asked for acyclic) without the acyclic test,
// and the smallest forest is kept. Past the deadline (read every 64 joins) no
// more joins are tried, so the result is valid however early it ends. Reads
// the trees only.
LeafGroups greedyForest(const Context& c, bool acyclic, const Deadline& deadline);
