// What a block of taxa occupies, and whether it is one: the spanning subtree
// of a block in every tree, its exact score under the pricing weights, and a
// check from the definition that all trees restricted to it are the same
// rooted tree. The pricing programs never call these on their hot paths; the
// master calls span() once per new column, and the checks guard every column
// and every forest the engine answers with.
#pragma once

#include <cstdint>
#include <vector>

#include "lp/instance.h"
#include "lp/weights.h"

namespace lp {

class BlockShape {
public:
    explicit BlockShape(const ForestInstance& instance);

    // The inner vertices the spanning subtree of taxa (two or more) occupies
    // in tree i, appended to inner; returns its root.
    int span(int i, const std::vector<int>& taxa, std::vector<int>& inner);

    // Every tree restricted to taxa is the same rooted tree.
    bool agrees(const std::vector<int>& taxa);

    // kScale per taxon plus the weights of what the block occupies and the
    // bonuses of the edges it uses, in every tree; kNeg if it uses a cut edge.
    int64_t score(const std::vector<TreeWeights>& weights, const std::vector<int>& taxa);

    // The block uses the edge above vertex v of tree i (after span(i, ...) of
    // that block: inner holds its occupied vertices, root its root).
    static bool usesEdge(const LpTree& t, int v, int root, const std::vector<int>& inner,
                         const std::vector<int>& taxa);

private:
    // Canonical form of tree i restricted to taxa: a preorder list in which
    // -1 opens an inner vertex and the children come by their least taxon.
    void canonical(int i, const std::vector<int>& taxa, std::vector<int>& out);

    const ForestInstance& inst_;
    std::vector<std::vector<int>> stamp_; // per tree, per vertex
    int clock_ = 0;
    std::vector<int> order_, stack_, inner_;
};

// A forest from the definition: a partition of the taxa into blocks that all
// trees agree on, whose spanning subtrees are vertex-disjoint in every tree.
// Empty when it is one, else the first reason it is not.
std::string forestError(const ForestInstance& instance, const std::vector<std::vector<int>>& blocks);

} // namespace lp
