// Whether a network displays a tree: keeping one parent edge at every
// reticulation, dropping the others, then pruning branches without taxa and
// suppressing vertices with one child gives the tree. Trees are compared by
// their clusters, with a vertex of more than two children read as the tool
// reads input trees, resolved to the left ((A,B,C) as ((A,B),C)).
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/network.h"

// The vertices below the root, every child before its parents.
std::vector<int> bottomUp(const Network& n);

struct TreeClusters {
    std::unordered_map<std::string, int> rank; // taxon -> place in the tree's leaf order
    std::unordered_set<long long> intervals;   // every cluster as an interval of ranks, lo * taxa + hi
};

TreeClusters treeClusters(const Network& tree);

// The network's taxa are the tree's.
bool sameTaxa(const Network& n, const TreeClusters& t);

// kept[r]: the parent (a vertex) kept at reticulation r; other entries are
// not read. Linear in the size of the network.
bool displaysWith(const Network& n, const TreeClusters& t, const std::vector<int>& kept);

// A kept parent at every reticulation with which the network displays the
// tree, or nothing. Reticulations are decided from the bottom up, and a
// choice is dropped as soon as a vertex whose cluster it completes is not a
// cluster of the tree. prefer[r] (when given) is tried first at r. The search
// may visit every combination of parents, so it is meant for networks with up
// to about 25 reticulations.
std::optional<std::vector<int>> findDisplay(const Network& n, const TreeClusters& t,
                                            const std::vector<int>* prefer = nullptr);
