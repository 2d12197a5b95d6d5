// Lowest common ancestors of two vertices of an input tree, in constant time.
//
// One table set per input tree: the Euler tour of the tree (each leaf once,
// each internal vertex three times), the first position of every vertex in the
// tour, and a sparse table of range minima over the tour levels. A query is one
// range-minimum lookup between the first appearances of the two vertices. The
// tables cost O(total log total) ints per tree, so three or more trees of tens
// of thousands of taxa fit where a full total*total matrix would not.
// Building walks the tree iteratively: caterpillar trees of 100,000 taxa are
// as deep as they are wide.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "core/node.h"

struct etNodeType {
    int level;       // depth below the tree's root (root 0)
    nodeType* nodeP; // the input-tree vertex
};

// Tables of one tree.
struct LcaTree {
    int total2 = 0;    // tour length, 2*total - 1
    int log_total = 0; // largest h with 2^h <= total2
    std::vector<etNodeType> etour;
    std::vector<int> firstAppear; // by id - 1
    std::vector<int> lastAppear;  // by id - 1
    std::vector<int> M;           // (log_total + 1) rows of total2 positions

    void swap(LcaTree& o) noexcept {
        std::swap(total2, o.total2);
        std::swap(log_total, o.log_total);
        etour.swap(o.etour);
        firstAppear.swap(o.firstAppear);
        lastAppear.swap(o.lastAppear);
        M.swap(o.M);
    }
};

class LcaOracle {
public:
    // Builds the tables of every tree whose root is given; the vertices have
    // ids 1..total. Returns false when memory is exhausted (nothing is kept).
    bool build(const std::vector<nodeType*>& roots, int total);
    void release();
    bool built() const { return !trees_.empty(); }
    // Exchanges the tables of trees a and b, for callers that reorder the
    // input trees after building: queries then follow the trees' new places.
    void swapTrees(int a, int b) { trees_[a].swap(trees_[b]); }

    // The vertex of tree j that is the lowest common ancestor of the vertices
    // numbered i and k (i == k gives the vertex itself).
    nodeType* lca_f(int j, int i, int k) const {
        const LcaTree& t = trees_[j];
        int x = t.firstAppear[i - 1], y = t.firstAppear[k - 1];
        int lo = x < y ? x : y, hi = x < y ? y : x;
        return t.etour[rangeMin(t, lo, hi)].nodeP;
    }

    // Whether vertex a of tree j is vertex b or one of its ancestors, that is,
    // whether lca_f(j, a, b) is a: b's stretch of the tour lies inside a's.
    bool isAncestorOrSelf(int j, int a, int b) const {
        const LcaTree& t = trees_[j];
        return t.firstAppear[a - 1] <= t.firstAppear[b - 1] && t.lastAppear[b - 1] <= t.lastAppear[a - 1];
    }

    const LcaTree& tree(int j) const { return trees_[j]; }

private:
    static int rangeMin(const LcaTree& t, int lo, int hi) {
        unsigned len = static_cast<unsigned>(hi - lo + 1);
        int r = 31 - __builtin_clz(len);
        int a = t.M[static_cast<std::size_t>(r) * t.total2 + lo];
        int b = t.M[static_cast<std::size_t>(r) * t.total2 + hi - (1 << r) + 1];
        return t.etour[a].level > t.etour[b].level ? b : a;
    }
    std::vector<LcaTree> trees_;
};

// The building blocks, exposed for tests and benchmarks.
// Appends the Euler tour of the subtree of p (depth `level`) at *ip onwards.
void eulerTour(nodeType* p, etNodeType* euler, int* ip, int level, int* first);
// Fills the sparse table of t from its tour.
void computeM(LcaTree& t);
// Position of the leftmost entry of least level in t.etour[i..j].
int rangeMinSearch(const LcaTree& t, int i, int j);
