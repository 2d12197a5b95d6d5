// The problem the LP engine solves: t >= 2 rooted binary trees on taxa
// 0..n-1, and the fewest blocks of an agreement forest of all of them. The
// rSPR form (an extra root leaf rho) is the same problem with rho as one more
// taxon beside every root; the engine itself never knows which it solves.
//
// Every tree is laid out the same way so that the pricing programs index
// arrays and never chase pointers: vertices 0..n-1 are the leaves (vertex a
// is taxon a in every tree), n..2n-2 the inner vertices, and per vertex its
// parent, two children, preorder number and the last preorder number below
// it (a subtree is a preorder interval, so "x lies below v" is two compares).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lp {

struct LpTree {
    int root = -1;
    std::vector<int> parent;             // -1 at the root
    std::vector<int> child0, child1;     // -1 at leaves
    std::vector<int> pre, last;          // preorder number; last preorder number in the subtree
    std::vector<int> depth;              // root 0
    std::vector<int> postorder;          // every vertex, children before parents
    std::vector<int> byPre;              // vertex of each preorder number
    std::vector<int> leafCount;          // taxa below the vertex

    int vertices() const { return static_cast<int>(parent.size()); }
    bool below(int x, int v) const { return pre[v] <= pre[x] && pre[x] <= last[v]; } // x in subtree(v)
};

class ForestInstance {
public:
    ForestInstance() = default;
    // parents[i][v]: parent of vertex v of tree i in the layout above (-1 at
    // the root); every tree must be binary on 2n-1 vertices. Throws
    // std::invalid_argument when a tree is not.
    ForestInstance(int taxa, const std::vector<std::vector<int>>& parents);

    int taxa() const { return n_; }
    int trees() const { return static_cast<int>(trees_.size()); }
    const LpTree& tree(int i) const { return trees_[i]; }

    // Lowest common ancestor of two vertices of tree i, O(1) (Euler tour and
    // a sparse table of minima).
    int lca(int i, int x, int y) const;

private:
    void build(LpTree& t);
    void buildLca(int i);

    int n_ = 0;
    std::vector<LpTree> trees_;
    struct Euler {
        std::vector<int> first;                // first position of each vertex in the tour
        std::vector<std::vector<int>> minimum; // minimum[k][p]: vertex of least depth in [p, p + 2^k)
    };
    std::vector<Euler> euler_;
};

// Tree i in Newick (ended by ';'), taxon a written as names[a] (or its
// number when names is empty).
std::string toNewick(const ForestInstance& instance, int i, const std::vector<std::string>& names = {});

// Parses plain Newick trees (labels, nested parentheses, optional lengths and
// ';'), the taxa numbered in order of first appearance in the first tree; with
// rho, a taxon "rho" is added beside every root. For tests and tools. Throws
// std::invalid_argument.
ForestInstance instanceFromNewick(const std::vector<std::string>& newicks, bool withRho,
                                  std::vector<std::string>* names = nullptr);

} // namespace lp
