// The brute force for trees of any degree (--soft-polytomies), in two
// independent forms. By the definition: every binary resolution of every
// tree is listed and each combination is solved by the binary brute force
// of oracle.h; the answer is the least over them, and the forests are those
// that attain it in some combination. By the characterisation the tool's
// search rests on: a partition of the leaves whose blocks have compatible
// restrictions and edge-disjoint spanning subtrees in every tree, acyclic
// by the arcs of soft_partitions.h. The tests check the two against each other
// and the tool against both. Leaves and forests are numbered as in
// oracle::Problem (rho last).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "oracle/oracle.h"

namespace oracle {

class SoftProblem {
public:
    explicit SoftProblem(const std::vector<std::string>& newicks); // throws std::runtime_error

    int leafCount() const { return n_; }
    int rho() const { return n_ - 1; }
    int treeCount() const { return static_cast<int>(trees_.size()); }
    const std::vector<std::string>& names() const { return names_; }
    const std::vector<std::string>& newicks() const { return newicks_; }

    // Empty when forest is a partition whose blocks have compatible
    // restrictions and edge-disjoint spanning subtrees in every tree.
    std::string forestError(const Forest& forest) const;
    // Assumes such a forest: no cycle in the arcs over all trees.
    bool acyclic(const Forest& forest) const;
    // Every such forest.
    void forEachForest(const std::function<void(const Forest&)>& visit) const;

    Forest forestFromNames(const std::vector<std::vector<std::string>>& groups, std::string& error) const;
    std::string format(const Forest& forest) const;

private:
    struct Tree {
        std::vector<int> parent;
        std::vector<Mask> cluster;
        int root = -1;
        std::vector<int> lca;        // per subset
        std::vector<uint64_t> edges; // per subset: lower vertices of the edges of its spanning subtree
        std::vector<uint64_t> span;  // per subset: its vertices
    };
    bool compatible(Mask block) const;

    int n_ = 0;
    std::vector<std::string> names_, newicks_;
    std::vector<Tree> trees_;
    std::vector<char> compatible_;
};

// What both forms know about one problem: the least number of cuts of a
// forest and of an acyclic one, and every forest that attains each.
struct SoftSolutions {
    int rsprDistance = -1, hybridizationNumber = -1;
    std::vector<Forest> mafs, maafs; // canonical, sorted
};

// By the characterisation.
SoftSolutions solveSoft(const SoftProblem& p);

// By the definition, over every combination of resolutions; nothing (-1
// numbers) when there are more than cap combinations.
SoftSolutions solveByResolutions(const SoftProblem& p, size_t cap);

// Every binary resolution of a tree in Newick, as Newick; empty when there
// are more than cap.
std::vector<std::string> binaryResolutions(const std::string& newick, size_t cap);

// Empty when res is a binary tree on the taxa of tree holding every cluster
// of it; else why not.
std::string resolutionError(const std::string& res, const std::string& tree);

// The tree with inner edges contracted at random (each with probability
// permille / 1000, none that would give a vertex more than maxDegree
// children), deterministic in seed.
std::string contractEdges(const std::string& newick, int permille, int maxDegree, uint64_t seed);

} // namespace oracle
