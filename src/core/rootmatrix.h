// Root matrices of agreement forests: entry [j][k] is the vertex of an input
// tree at which component k of a leaf-set array is rooted. The acyclicity
// tests of both searches build their component graphs from one.
#pragma once

#include "core/context.h"

// rows x cols, never empty rows; "Out of memory." when it cannot be had.
nodeType*** newMatrix(int rows, int cols);
void freeMatrix(nodeType*** matrix, int rows);

// Number of components in a leaf-set array.
int countComponents(const int* array);

// Fills m (numTrees x the components of array) over the input trees listed
// in treeArray, whose debug, num, prev and next must be at rest (0, null).
// Sorts each component's leaves by the tree's left-to-right order and leaves
// the embedding marks: debug (1 leaves and branching vertices, 2 roots, 3
// linked), num (least leaf below within the component) and, on every
// branching vertex, prev and next: the two parts its component splits into
// there, prev holding the least leaf.
void fillRootMatrix(Context& c, int* array, nodeType*** m, const int* treeArray, int numTrees);

// Puts debug, prev and next of the listed input trees back to rest, and num
// too when clearNum is set (the multi-tree check reads num until it builds
// its next matrix).
void restoreMarks(Context& c, const int* treeArray, int numTrees, bool clearNum);

// The root matrix of the leaf-set array `array` over the numTrees input
// trees listed in treeArray, built from rest (see fillRootMatrix for the
// marks it leaves). Release with freeMatrix(result, numTrees).
nodeType*** createMatrix(Context& c, int* array, int* forest_sizeP, const int* treeArray, int numTrees);
