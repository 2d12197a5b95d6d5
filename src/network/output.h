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
// Multi-tree engine: the forest's leaf-set array is in c.intArray; roots in c.hqq.
void constructNetMulti(Context& c, int whichTree);

nodeType* copyTreeB(nodeType* p);
nodeType* copyTree2B(nodeType* p);
nodeType* copySubTree(nodeType* p);
void moveSubTree(nodeType* p);
void printExtNewick(const Context& c, nodeType* p);
// The leaf-set line of the multi-tree solution held in c.isolated.
void disconnectMulti(Context& c);
