// The clusters common to all trees of an instance, split off one after the
// other as the forest value search's entries do (forest.cpp): each time the
// smallest common cluster of 3 to n - 2 leaves of the instance as it stands
// (the first in tree 0's preorder among equals), which then either becomes
// one leaf, its least (the stand-in), or leaves the instance.
//
// Redoing that search on the instance left after each split costs O(n t)
// per split, and close trees have some n/2 of them; copying what is left at
// each step costs as much again in memory. Here the trees are kept once and
// changed in place, and the order of the splits is worked out in one pass:
// a stand-in leaves every other common cluster common (a set that holds the
// cluster, in any tree, holds it whole), so a cluster's size when its turn
// comes is its number of leaves with each common cluster inside it that had
// a turn counted as one; it waits for those (until then it is larger than
// they are), and of the clusters that wait for none the smallest goes first.
// A cluster that leaves the instance can make new common clusters; the pass
// is then done again on what is left.
#pragma once

#include <utility>
#include <vector>

#include "value/forest.h"

namespace value {

class CommonClusters {
public:
    // The instance is copied; it must hold at least one tree.
    explicit CommonClusters(const ForestInstance& in);
    // Moves to the next cluster to split off; false when none is left.
    // After a true, standIn() or remove() must follow before the next call.
    bool next();
    // The leaves of the cluster at hand, in the instance's numbers, ascending.
    const std::vector<int>& cluster() const { return cluster_; }
    // The instance as it stands restricted to the cluster (with addLeaf, one
    // more leaf beside its root, the last one); names: the leaf numbers of
    // the instance given, kNone for the added leaf.
    ForestInstance clusterInstance(bool addLeaf);
    // The cluster becomes its least leaf.
    void standIn();
    // The cluster leaves the instance.
    void remove();
    // The instance that is left, laid out and numbered as a fresh instance;
    // names as in clusterInstance.
    ForestInstance rest();

private:
    void order();
    void matchTree(int j, const std::vector<int>& pre0);
    void preorder(int j, int from, std::vector<int>& out);
    ForestInstance layOut(const std::vector<int>& tops, bool addLeaf);
    int vertexIn(int j) const {
        return j == 0 ? at_ : match_[static_cast<size_t>(j - 1) * trees_[0].size() + at_];
    }

    int t_;
    std::vector<FlatTree> trees_; // changed in place; vertices cut away stay as unreachable slots
    std::vector<int> roots_;
    std::vector<char> alive_; // by leaf: still in the instance
    int leaves_;              // leaves still in the instance
    // By tree-0 vertex: the size at its turn (0: none), the nearest vertex
    // above with a turn, how many turns below it waits for, its place in
    // preorder (pre0_), and in match_ the vertex of the same cluster in each
    // of trees 1.. (kNone where it is not one there). ready_: the clusters
    // that wait for none, as a least-first heap of (size, place).
    std::vector<int> sizeAt_, above_, waits_, place_, pre0_, match_;
    std::vector<std::pair<int, int>> ready_;
    int at_ = kNone; // the tree-0 vertex of the cluster at hand
    std::vector<int> cluster_;
    std::vector<int> renum_, work_, lo_, hi_, count_, startAt_, ends_;
};

} // namespace value
