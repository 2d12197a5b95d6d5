// The extra value of an acyclic agreement forest: 1 when the forest's
// components cannot all hang from the rest with two-parent reticulations,
// read from where each component's root attaches in the input trees.
//
// Each component is embedded in every input tree (its leaves, the branching
// vertices and the vertices along its edges). The parent of a component's
// root lies either on an edge of another embedding (a direct attachment, named
// by that edge's label) or off every embedding, on a pendant subtree that
// holds other components and meets an embedding edge higher up (a hanging
// attachment). A component with more than two distinct attachment edges over
// all trees needs an extra reticulation edge; so do two components with two
// attachments each that sit on one shared edge in opposite orders in two trees.
//
// Marks written on the input-tree vertices of trees 0..numTrees-1 while it
// runs, all back to 0 (temp to null) when it returns: debug 1 on leaves and
// branching vertices of an embedding, 2 on embedding roots, 3 on the inner
// vertices of an embedding edge; num the edge's label (a position in the
// leaf-set array: the branching vertex made by the leaf pair ending at
// position i gets i, leaf l (index l) gets e + l, e being the position of the
// closing -1); temp of a root points at its component's visited flag.
#pragma once

#include <climits>

#include "core/context.h"

// Reads the leaf-set array leafSets (each component's leaves in the
// depth-first order of tree 0, a 0 after each, -1 at the end) and returns
// the number of components through nvp and the extra value, 0 or 1,
// through nep.
void createSimpleGraph(Context& c, const int* leafSets, int* nvp, int* nep);

// Sets the visited flag of every component whose root lies in the subtree of
// p, not descending below component roots.
void markVisited(nodeType* p);
// 1 when some component root in the subtree of p (not below roots) is visited.
int isVisited(nodeType* p);

// The extra bound over the acyclic forests that the lower bounds' search
// visits: the least extra value among them.
struct LeastExtraValue {
    int least = INT_MAX; // none visited yet
    // Weighs one forest (its leaf-set array); true once least is 0, when no
    // later forest can change it and the search may stop.
    bool record(Context& c, const int* leafSets);
};
