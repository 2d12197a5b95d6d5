// Networks as plain data (core/network.h): built from the records the
// network builder prints, put in the order of their written text, written in
// extended Newick, and with every reticulation split into two-parent ones.
#pragma once

#include <string>
#include <vector>

#include "core/context.h"
#include "core/network.h"

// The network that printExtNewick prints from top, reticulations still named
// by the builder's numbers.
Network networkFromRecords(const Context& c, const nodeType* top);

// Input tree root (as laid out by the loader) without its dummy leaf.
Network treeFromRecords(const Context& c, const nodeType* root);

// Puts every parent list in the order the edges occur in extendedNewick's
// text and names the reticulations H1, H2, ... in the order they first occur.
void normalizeNetwork(Network& n);

// One line, ended by ';': a reticulation's subtree stands at its first
// occurrence, the others are '#' and its name alone; a reticulation above a
// single leaf is written (leaf)#Hk.
std::string extendedNewick(const Network& n);

// Every reticulation with p > 2 parents becomes a chain of p - 1 two-parent
// reticulations; the result is normalized. Each vector of kept (one kept
// parent per vertex, -1 at tree vertices) is carried over to the new network,
// so that it still displays the same tree.
Network binaryReticulations(const Network& n, std::vector<std::vector<int>>& kept);
