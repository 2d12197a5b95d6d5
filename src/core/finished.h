// Cycles among the finished components of an acyclic search. A component
// the search has finished stays as it is unless the final repair splits it,
// and an arc of the component graph between two components depends on those
// two alone. So every cycle among finished components costs one split of its
// own, on top of the cuts that make the rest of the pair agree: a node needs
// at least d(pair) + (vertex-disjoint cycles among its finished components)
// more cuts, and the searches prune with that sum.
#pragma once

#include <vector>

#include "core/context.h"

// What a search node knows about its finished components: the number of
// vertex-disjoint cycles found among them, counted on the isolated list from
// its head down to mark.
struct Finished {
    int cycles = 0;
    nodeType* mark = nullptr;
};

// Whether a component of more than one leaf was finished since mark. Only such
// components lie on cycles: nothing is rooted below a lone leaf.
bool newComponentSince(const nodeType* isolated, const nodeType* mark);

// Sets the debug mark of the vertex every component hangs from (the origins
// of the isolated records and of forest 2's component roots, head2 may be
// null) to value: walks from one component's origin stop at the others.
void markComponentTops(nodeType* isolated, nodeType* head2, int value);

// Roots of the component below top (tops marked): for each of the nTrees
// trees, the lca there of its leaves, appended to roots.
void componentRoots(const Context& c, nodeType* top, const int* trees, int nTrees, std::vector<int>& leaves,
                    std::vector<int>& roots);

// The buffers of finishedCycles, kept by the search that asks (any node
// of it may), so that a question allocates nothing once they have grown.
struct CycleScratch {
    std::vector<unsigned char> seen, gone, state, arc;
    std::vector<int> todo, parentOf, nextOf, path;
};

// A lower bound on the vertex-disjoint cycles of the component graph of n
// components whose roots (n rows of nTrees vertex numbers) are given; the
// first `added` rows are new since a graph with `known` disjoint cycles.
int finishedCycles(const Context& c, const int* trees, int nTrees, const std::vector<int>& roots, int n,
                   int added, int known, CycleScratch& scratch);
