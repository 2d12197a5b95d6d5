// One solution block of -MAF or -MAAF (and of a stopped run) printed from a
// forest given as leaf groups, in the form the searches print their own:
// the leaf sets, each group in the order of tree 0, and for -MAAF the
// network built from them. For forests that come from another engine than
// the search that prints blocks.
#pragma once

#include "core/context.h"
#include "core/leafgroups.h"

void printForestBlock(Context& c, const LeafGroups& forest, bool acyclic);
