// Trees of any degree for the searches that read a vertex with more than two
// children as uncertainty (--soft-polytomies). A tree is kept as written: a
// polytomy is one vertex with all its children, not the left-resolved chain
// the other engines read. Leaves are the vertices 0..n-1, the root leaf rho
// is n-1 and sits beside the old root below a new root, as in every input
// tree of the tool; inner vertices follow.
#pragma once

#include <string>
#include <vector>

namespace value {

struct PolyTree {
    int n = 0;                          // leaves, rho included
    std::vector<int> parent;            // -1 at the root
    std::vector<std::vector<int>> kids; // empty at a leaf
    int root = -1;

    int size() const { return static_cast<int>(parent.size()); }
    bool leaf(int v) const { return v < n; }
    int addInner() {
        parent.push_back(-1);
        kids.emplace_back();
        return size() - 1;
    }
    void link(int p, int c) {
        kids[p].push_back(c);
        parent[c] = p;
    }
};

// A tree from the numbered Newick of the reader (labels 1..leaves-1, nothing
// but '(' ')' ',' ';' and numbers): label i becomes leaf i-1 and the root
// leaf, leaves-1, goes beside the old root. Groups of one member vanish, and
// groups left open at the end close there, as the reader reads them. Throws
// Failure on a text the reader would not have passed.
PolyTree treeFromNumbered(const std::string& text, int leaves);

// Vertices with more than two children.
int polytomies(const PolyTree& t);

// Vertices in an order with every child before its parent.
std::vector<int> bottomUp(const PolyTree& t);

// The tree restricted to the leaves with keep set, renumbered in order (rho
// kept, and last, when it is kept); vertices left with one child vanish.
PolyTree restrictTree(const PolyTree& t, const std::vector<char>& keep);

} // namespace value
