/*
 * Measures blocks of taxa in the trees of an instance and tests whether a set of blocks is a
 * forest. Climbing from the taxa to their common ancestor gives the vertices a block occupies,
 * which both the score and the test for disjoint blocks build on. Agreement between trees is
 * decided separately, by comparing one canonical list per tree. The climbs share stamps and a
 * clock, and other scratch vectors are reused too, so one object must not serve two calls at once.
 */
#include "lp/block.h"

#include <algorithm>
#include <string>

namespace lp {

BlockShape::BlockShape(const ForestInstance& instance) : inst_(instance) {
    // Stamps start at 0 and span() advances the clock before using it, so no vertex looks visited
    // at first.
    stamp_.resize(instance.trees());
    for (int i = 0; i < instance.trees(); ++i) stamp_[i].assign(instance.tree(i).vertices(), 0);
}

int BlockShape::span(int i, const std::vector<int>& taxa, std::vector<int>& inner) {
    const LpTree& t = inst_.tree(i);
    int lo = taxa[0], hi = taxa[0];
    for (int a : taxa) {
        if (t.pre[a] < t.pre[lo]) lo = a;
        if (t.pre[a] > t.pre[hi]) hi = a;
    }
    // The taxa first and last in preorder have the same lowest common ancestor as the whole set,
    // so one query is enough.
    const int root = inst_.lca(i, lo, hi);
    std::vector<int>& st = stamp_[i];
    // A new clock value makes all older stamps stale without clearing them.
    ++clock_;
    for (int a : taxa) {
        // A stamped vertex already has its path to the root recorded, so the climb stops there and
        // each vertex is appended once.
        for (int x = t.parent[a]; x >= 0 && st[x] != clock_; x = t.parent[x]) {
            st[x] = clock_;
            inner.push_back(x);
            if (x == root) break;
        }
    }
    return root;
}

bool BlockShape::usesEdge(const LpTree& t, int v, int root, const std::vector<int>& inner,
                          const std::vector<int>& taxa) {
    if (v == root || t.parent[v] < 0) return false;
    if (t.child0[v] < 0)
        return std::binary_search(taxa.begin(), taxa.end(), v);
    // Both lists must be sorted by vertex number; span() appends in climbing order, so inner has
    // to be sorted before this.
    return std::binary_search(inner.begin(), inner.end(), v);
}

int64_t BlockShape::score(const std::vector<TreeWeights>& weights, const std::vector<int>& taxa) {
    int64_t s = kScale * static_cast<int64_t>(taxa.size());
    if (taxa.size() < 2) return s;
    for (int i = 0; i < inst_.trees(); ++i) {
        const TreeWeights& w = weights[i];
        inner_.clear();
        const int root = span(i, taxa, inner_);
        for (int x : inner_) {
            s += w.vertex[x];
            // The root's vertex weight counts, but the edge above it lies outside the block.
            if (x != root) {
                if (w.cut[x]) return kNeg;
                s += w.edge[x];
            }
        }
        for (int a : taxa) {
            if (w.cut[a]) return kNeg;
            s += w.edge[a];
        }
    }
    return s;
}

void BlockShape::canonical(int i, const std::vector<int>& taxa, std::vector<int>& out) {
    const LpTree& t = inst_.tree(i);
    out.clear();
    if (taxa.size() == 1) {
        out.push_back(taxa[0]);
        return;
    }
    // The restricted tree as a virtual tree over the taxa in preorder: each
    // vertex is the lca of two preorder neighbours.
    order_ = taxa;
    std::sort(order_.begin(), order_.end(), [&](int x, int y) { return t.pre[x] < t.pre[y]; });
    std::vector<int> verts = order_;
    for (size_t k = 0; k + 1 < order_.size(); ++k) verts.push_back(inst_.lca(i, order_[k], order_[k + 1]));
    std::sort(verts.begin(), verts.end(), [&](int x, int y) { return t.pre[x] < t.pre[y]; });
    // An ancestor can be found for several pairs; sorting by preorder has put the copies side by
    // side.
    verts.erase(std::unique(verts.begin(), verts.end()), verts.end());
    const int m = static_cast<int>(verts.size());
    std::vector<int> parent(m, -1), kid0(m, -1), kid1(m, -1), least(m, 0);
    stack_.clear();
    for (int k = 0; k < m; ++k) {
        while (!stack_.empty() && !t.below(verts[k], verts[stack_.back()])) stack_.pop_back();
        // The stack holds the chain of ancestors of the current vertex, so its top is the parent.
        if (!stack_.empty()) {
            const int p = stack_.back();
            parent[k] = p;
            (kid0[p] < 0 ? kid0[p] : kid1[p]) = k;
        }
        stack_.push_back(k);
    }
    // Children have higher indices than their parent, so their least taxa are known first.
    for (int k = m - 1; k >= 0; --k) {
        if (kid0[k] < 0) least[k] = verts[k];
        else least[k] = std::min(least[kid0[k]], kid1[k] >= 0 ? least[kid1[k]] : least[kid0[k]]);
    }
    // Preorder with the children ordered by their least taxon.
    std::vector<int> todo{0};
    while (!todo.empty()) {
        const int k = todo.back();
        todo.pop_back();
        if (kid0[k] < 0) {
            out.push_back(verts[k]);
            continue;
        }
        out.push_back(kid1[k] < 0 ? -2 : -1); // -2: a unary vertex, never in a binary tree's restriction
        int x = kid0[k], y = kid1[k];
        if (y >= 0 && least[y] < least[x]) std::swap(x, y);
        // The child with the smaller least taxon is pushed last and written first: (2,(1,0)) and
        // ((0,1),2) both give -1 -1 0 1 2.
        if (y >= 0) todo.push_back(y);
        todo.push_back(x);
    }
}

bool BlockShape::agrees(const std::vector<int>& taxa) {
    std::vector<int> first, other;
    canonical(0, taxa, first);
    for (int i = 1; i < inst_.trees(); ++i) {
        canonical(i, taxa, other);
        if (other != first) return false;
    }
    return true;
}

std::string forestError(const ForestInstance& instance, const std::vector<std::vector<int>>& blocks) {
    const int n = instance.taxa();
    // The partition is checked first, because the steps after it use the taxa as indices.
    std::vector<int> blockOf(n, -1);
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (blocks[b].empty()) return "an empty block";
        for (int a : blocks[b]) {
            if (a < 0 || a >= n) return "a taxon out of range";
            if (blockOf[a] >= 0) return "taxon " + std::to_string(a) + " in two blocks";
            blockOf[a] = static_cast<int>(b);
        }
    }
    for (int a = 0; a < n; ++a)
        if (blockOf[a] < 0) return "taxon " + std::to_string(a) + " in no block";
    BlockShape shape(instance);
    for (size_t b = 0; b < blocks.size(); ++b)
        if (!shape.agrees(blocks[b])) return "block " + std::to_string(b) + " is not the same tree in all trees";
    for (int i = 0; i < instance.trees(); ++i) {
        std::vector<int> owner(instance.tree(i).vertices(), -1);
        std::vector<int> inner;
        for (size_t b = 0; b < blocks.size(); ++b) {
            // A single taxon occupies no inner vertex, and span() needs at least two.
            if (blocks[b].size() < 2) continue;
            inner.clear();
            shape.span(i, blocks[b], inner);
            for (int x : inner) {
                if (owner[x] >= 0)
                    return "blocks " + std::to_string(owner[x]) + " and " + std::to_string(b) +
                           " meet in tree " + std::to_string(i);
                owner[x] = static_cast<int>(b);
            }
        }
    }
    return "";
}

} // namespace lp
