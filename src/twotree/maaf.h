// The exact branch-and-bound search for maximum acyclic agreement forests of
// two trees (and so the hybridization number). It branches like the MAF search
// but never cuts the dummy leaf alone, prunes every branch with the exact rSPR
// distance, and tests each agreement forest it reaches for cycles in the
// component graph; a cyclic forest is repaired by splitting components that lie
// on a cycle, one split per unit of the remaining bound.
#pragma once

#include "core/rootmatrix.h"
#include "support/graph.h"
#include "twotree/solution.h"

void distance(Context& c, headPairType* hpp, int bound, nodeType** isolatedP, int* intArray, Job job,
              int* foundP, probType* globalProbP, int gBound);
// lcaPPP[j][k]: the vertex of input tree j at which component k is rooted;
// cycle holds its entries ascending. Splits components of the cycle at their roots.
void cutMore(Context& c, nodeType*** lcaPPP, int forest_size, int num_trees, int bound, cycleType cycle,
             int* intArray, Job job, int* foundP, probType* globalProbP, int gBound);
// The root matrix of the forest whose leaf-set array is array; also leaves on
// every input vertex the two parts its component splits into there (prev/next).
nodeType*** createMatrix(Context& c, int* array, int* forest_sizeP);
// Puts the scratch fields of the input trees back to rest.
void resetScratch(Context& c);
