// Forests of trees of any degree, checked from their definition on the input
// trees: the test that a partition is an agreement forest of some binary
// resolution of every tree, the test that it is acyclic for some, the
// closure that gives back the forests the search's joins left out, and the
// binary resolutions a printed forest comes with.
//
// Acyclic: in tree T, let S(B) be the subtree spanning block B and r(B) its
// top. Block Bi precedes Bj when the lowest vertex of S(Bi) on or above
// r(Bj) exists and is not r(Bi): Bj hangs below an edge of S(Bi) or below a
// vertex inside it. Two blocks topped by one polytomy, or a block below a
// child of r(Bi) that Bi does not use, give nothing: the resolution that
// groups each block's children at its top keeps them apart, and every
// resolution adds to these arcs only. A forest is acyclic for some
// resolution of every tree exactly when these arcs, over all trees, have no
// cycle.
#pragma once

#include <optional>
#include <vector>

#include "value/polytree.h"
#include "value/soft_solver.h"

namespace value {

// Blocks sorted inside and among themselves, so equal forests compare equal.
void canonical(Blocks& blocks);

// Whether the partition (of the trees' leaves) is an agreement forest of
// some binary resolution of every tree.
bool isForest(const std::vector<PolyTree>& trees, const Blocks& blocks);

// Whether such a forest is acyclic for some resolution of every tree.
bool isAcyclic(const std::vector<PolyTree>& trees, const Blocks& blocks);

// A binary tree on the leaves of block (their places in it, 0..size-1, in
// increasing order of leaf) whose clusters hold every cluster of every
// tree restricted to the block; nothing when the restrictions disagree.
std::optional<PolyTree> commonRefinement(const std::vector<PolyTree>& trees, const std::vector<int>& block);

// Every forest of at most maxBlocks blocks that the joins of r give back:
// walking the joins from the last, a part of a join may leave its block for
// another one (polytomy joins) or, with splits, become a block of its own;
// every forest met is checked and kept only when it is one. The reached
// forest is the first entry; all are canonical, each once. With acyclicOnly
// only the acyclic ones are kept.
std::vector<Blocks> closure(const std::vector<PolyTree>& trees, const Reached& r, int maxBlocks, bool splits,
                            bool acyclicOnly = false);

// One binary resolution per tree in which the forest is an agreement forest,
// acyclic when it is acyclic at all: every cluster of each block's common
// refinement is made a cluster of the tree (the children of its lowest
// common ancestor that hold its leaves get a vertex of their own), and the
// vertices still of more than two children become caterpillars.
std::vector<PolyTree> resolutions(const std::vector<PolyTree>& trees, const Blocks& blocks);

} // namespace value
