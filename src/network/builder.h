// A phylogenetic network from an acyclic agreement forest, printed in
// extended Newick. The first input tree is the backbone; for every other tree
// the stretches where it attaches the forest's components differently are
// spliced in, so each non-root component's root becomes a reticulation with
// one extra parent per such stretch. The number of reticulations equals the
// number of components less one.
#pragma once

#include "core/context.h"

// Two-tree engine: pp holds the size component roots of the forest as
// vertices of the second input tree; intArray is scratch of arraySize ints.
// Prints the network line (and its newline).
void constructNet(Context& c, int whichTree, nodeType** pp, int size, int* intArray);
// Multi-tree engine: the forest's leaf-set array (each component's leaves, 0
// after each, -1 at the end; scratch afterwards) in leafSets; roots in c.hqq.
void constructNetMulti(Context& c, int* leafSets, int whichTree);
