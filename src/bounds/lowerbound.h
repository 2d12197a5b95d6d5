// Option LB on three or more trees: a chain of lower bounds on the number of
// reticulation edges of a network that displays every input tree.
//
//   pairwise numbers   the hybridization number of every pair of trees
//   quick upper bound  the weight of a minimum spanning tree over them
//   MAAF bound         the size of a maximum acyclic agreement forest of all
//                      distinct trees, searched upward from the largest
//                      pairwise number
//   Extra bound        0 or 1 from where that forest's components attach
//   rMAAF bound        MAAF + Extra
//   RH bound           the least length of 0-1 vectors, one per tree, with
//                      every pair as far apart as its number (closed formula
//                      for three trees, a 0-1 program for four or more)
//   final bound        the larger of rMAAF and RH
#pragma once

#include <vector>

#include "core/context.h"

// Prints the whole report. The run context holds the laid-out input trees and
// their LCA oracle. Leaves the distinct trees at positions 0..numTrees-1
// (numTrees lowered to their count). noILP leaves the RH bound out;
// timeBound > 0 limits each solver call to that many seconds.
void lowerBound(Context& c, int noILP, int timeBound);

// The hybridization number of input trees i and j, by the two-tree engine on
// a context of their own (the input trees are not touched).
int pairHybridizationNumber(const Context& c, int i, int j);

// Weight of a minimum spanning tree of the complete graph on the trees with
// weights d (symmetric), grown from tree 0 with a binary heap.
int quickUpperBound(const std::vector<std::vector<int>>& d);

// Exchanges the trees at positions a and b: their roots, vertex arrays and
// LCA tables move together.
void exchangeTrees(Context& c, int a, int b);
