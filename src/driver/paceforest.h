// Forests in the PACE 2026 form: no extra root leaf, each tree of the forest
// on a line of its own as the Newick restriction of the first input tree to
// its leaf set, ended by ';'.
#pragma once

#include "core/context.h"
#include "core/leafgroups.h"

// The groups as PACE output: one line per group, the first input tree
// restricted to the group, with the labels as read.
void printPaceForest(const Context& c, const LeafGroups& groups);
