// The multi-tree search for maximum acyclic agreement forests of three or
// more trees (jobs HN, MAAF and MAAFs, and the lower-bound search when
// c.onAcyclicForest is set). Like the MAF search, with two differences: the
// dummy leaf is never cut off, and a forest that agrees with every tree must
// also have an acyclic component graph; a cyclic one is repaired by splitting
// components on a cycle while the budget lasts.
#pragma once

#include "core/rootmatrix.h"
#include "support/graph.h"

// Searches below the pair hpp with bound cuts left; results are effects
// (c.found, solution blocks, memo entries). The pair stays with the caller.
// A caller starts every top-level search with beginMultiSearch.
void distance(Context& c, headPairType* hpp, int bound);

// Starts a search for job `search` (c.searchJob) and forgets the forests
// that the searches remember having explored: a new search (another bound,
// job or hook) must explore them again.
void beginMultiSearch(Context& c, Job search);

// lcaPPP is the root matrix of an agreement forest of all trees (row j for
// input tree c.treeArray[j]) whose component graph has the cycle `cycle`
// (ascending); tries every split of a component on it, within bound cuts.
void cutMoreMulti(Context& c, nodeType*** lcaPPP, int forest_size, int num_trees, int bound, cycleType cycle);

// The root matrix of the leaf-set array `array` over the numTrees input trees
// listed in treeArray: entry [j][k] is the vertex of tree treeArray[j] at
// which component k is rooted. Sorts each component's leaves by the tree's
// left-to-right order and leaves on the input vertices the embedding marks:
// debug (1 leaves and branching vertices, 2 roots, 3 linked), num (least leaf
// below within the component) and, on every branching vertex, prev and next:
// the two parts its component splits into there, prev holding the least leaf.
// Release with freeMatrix(result, numTrees).
nodeType*** createMatrix(Context& c, int* array, int* forest_sizeP, const int* treeArray, int numTrees);
// Puts debug, next and prev of the listed input trees back to rest.
void restoreMarks(Context& c, const int* treeArray, int numTrees);
