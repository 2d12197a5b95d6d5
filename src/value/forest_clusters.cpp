#include "value/forest_clusters.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace value {

CommonClusters::CommonClusters(const ForestInstance& in)
    : t_(static_cast<int>(in.trees.size())), trees_(in.trees), roots_(in.trees.size(), 0), alive_(in.n, 1),
      leaves_(in.n), renum_(in.n, kNone) {
    order();
}

// The vertices below `from` in tree j, left child first; a parent comes
// before its children, so the reverse order goes bottom-up.
void CommonClusters::preorder(int j, int from, std::vector<int>& out) {
    const FlatTree& tree = trees_[j];
    out.clear();
    work_.assign(1, from);
    while (!work_.empty()) {
        const int v = work_.back();
        work_.pop_back();
        out.push_back(v);
        if (tree[v].l >= 0) {
            work_.push_back(tree[v].r);
            work_.push_back(tree[v].l);
        }
    }
}

// match_ for tree j: a tree-0 vertex's leaves are a cluster of tree j when
// their places in tree j's left-to-right order of leaves are one interval
// and a vertex of tree j spans exactly it. The vertices that span intervals
// starting at one place lie on one path, listed from the top (the longest
// interval) down, so a binary search finds the one of a given end.
void CommonClusters::matchTree(int j, const std::vector<int>& pre0) {
    const FlatTree& tree = trees_[j];
    const FlatTree& t0 = trees_[0];
    std::vector<int> pre;
    preorder(j, roots_[j], pre);
    std::vector<int>& place = renum_; // borrowed: kNone again on return
    int leaf = 0;
    for (int v : pre)
        if (tree[v].l < 0) place[tree[v].label] = leaf++;
    lo_.assign(tree.size(), 0);
    hi_.assign(tree.size(), 0);
    for (size_t k = pre.size(); k-- > 0;) {
        const int v = pre[k];
        if (tree[v].l < 0) {
            lo_[v] = hi_[v] = place[tree[v].label];
        } else {
            lo_[v] = lo_[tree[v].l];
            hi_[v] = hi_[tree[v].r];
        }
    }
    startAt_.assign(static_cast<size_t>(leaf) + 1, 0);
    for (int v : pre) ++startAt_[lo_[v] + 1];
    for (int i = 0; i < leaf; ++i) startAt_[i + 1] += startAt_[i];
    ends_.resize(pre.size());
    count_.assign(startAt_.begin(), startAt_.end() - 1);
    for (int v : pre) ends_[count_[lo_[v]]++] = v;
    // The interval of each tree-0 vertex in tree j, and its number of leaves.
    std::vector<int> lo0(t0.size()), hi0(t0.size()), size0(t0.size());
    int* match = match_.data() + static_cast<size_t>(j - 1) * t0.size();
    for (size_t k = pre0.size(); k-- > 0;) {
        const int v = pre0[k];
        if (t0[v].l < 0) {
            lo0[v] = hi0[v] = place[t0[v].label];
            size0[v] = 1;
            continue;
        }
        const int l = t0[v].l, r = t0[v].r;
        lo0[v] = std::min(lo0[l], lo0[r]);
        hi0[v] = std::max(hi0[l], hi0[r]);
        size0[v] = size0[l] + size0[r];
        if (hi0[v] - lo0[v] + 1 != size0[v]) continue;
        const int* first = ends_.data() + startAt_[lo0[v]];
        const int* last = ends_.data() + startAt_[lo0[v] + 1];
        const int* it = std::lower_bound(first, last, hi0[v], [&](int w, int end) { return hi_[w] > end; });
        if (it != last && hi_[*it] == hi0[v]) match[v] = *it;
    }
    for (int v : pre)
        if (tree[v].l < 0) place[tree[v].label] = kNone;
}

// The turns of the instance as it stands. Each common cluster of three or
// more leaves at its turn (smaller common clusters inside it counted as one
// leaf each) waits until those inside it have had theirs, since until then
// it is larger than they are; of those not waiting the smallest goes first,
// the first in tree 0's preorder among equals.
void CommonClusters::order() {
    const FlatTree& t0 = trees_[0];
    preorder(0, roots_[0], pre0_);
    match_.assign(static_cast<size_t>(t_ - 1) * t0.size(), kNone);
    for (int j = 1; j < t_; ++j) matchTree(j, pre0_);
    sizeAt_.assign(t0.size(), 0);
    count_.assign(t0.size(), 0);
    for (size_t k = pre0_.size(); k-- > 0;) {
        const int v = pre0_[k];
        if (t0[v].l < 0) {
            count_[v] = 1;
            continue;
        }
        int units = count_[t0[v].l] + count_[t0[v].r];
        bool common = v != roots_[0] && units >= 3;
        for (int j = 1; j < t_ && common; ++j)
            common = match_[static_cast<size_t>(j - 1) * t0.size() + v] != kNone;
        if (common) {
            sizeAt_[v] = units;
            units = 1;
        }
        count_[v] = units;
    }
    // The nearest cluster with a turn above each vertex, and how many with a
    // turn each one waits for.
    above_.assign(t0.size(), kNone);
    waits_.assign(t0.size(), 0);
    for (int v : pre0_)
        if (t0[v].l >= 0)
            for (int child : {t0[v].l, t0[v].r}) above_[child] = sizeAt_[v] > 0 ? v : above_[v];
    for (int v : pre0_)
        if (sizeAt_[v] > 0 && above_[v] != kNone) ++waits_[above_[v]];
    place_.assign(t0.size(), 0);
    for (size_t k = 0; k < pre0_.size(); ++k) place_[pre0_[k]] = static_cast<int>(k);
    ready_.clear();
    for (int v : pre0_)
        if (sizeAt_[v] > 0 && waits_[v] == 0) ready_.push_back({sizeAt_[v], place_[v]});
    std::make_heap(ready_.begin(), ready_.end(), std::greater<>());
}

bool CommonClusters::next() {
    at_ = kNone;
    // The smallest ready cluster is the smallest of all: one that waits is
    // larger than one it waits for.
    if (ready_.empty() || ready_.front().first > leaves_ - 2) {
        ready_.clear();
        return false;
    }
    std::pop_heap(ready_.begin(), ready_.end(), std::greater<>());
    at_ = pre0_[ready_.back().second];
    ready_.pop_back();
    std::vector<int> below;
    preorder(0, at_, below);
    cluster_.clear();
    for (int v : below)
        if (trees_[0][v].l < 0) cluster_.push_back(trees_[0][v].label);
    std::sort(cluster_.begin(), cluster_.end());
    return true;
}

// The trees below tops[j], laid out as an instance's (root first, a parent
// before its children, left child first), leaves numbered by renum_.
ForestInstance CommonClusters::layOut(const std::vector<int>& tops, bool addLeaf) {
    ForestInstance out;
    std::vector<std::pair<int, int>> todo;
    for (int j = 0; j < t_; ++j) {
        const FlatTree& tree = trees_[j];
        FlatTree& t = out.trees.emplace_back();
        if (addLeaf) t.push_back({kNone, kNone, kNone, kNone});
        todo.assign(1, {tops[j], addLeaf ? 0 : kNone});
        while (!todo.empty()) {
            auto [v, parent] = todo.back();
            todo.pop_back();
            const int id = static_cast<int>(t.size());
            t.push_back({parent, kNone, kNone, kNone});
            if (parent != kNone) (t[parent].l == kNone ? t[parent].l : t[parent].r) = id;
            if (tree[v].l < 0) {
                t[id].label = renum_[tree[v].label];
                continue;
            }
            todo.push_back({tree[v].r, id});
            todo.push_back({tree[v].l, id});
        }
    }
    return out;
}

ForestInstance CommonClusters::clusterInstance(bool addLeaf) {
    std::vector<int> tops(t_);
    for (int j = 0; j < t_; ++j) tops[j] = vertexIn(j);
    for (size_t i = 0; i < cluster_.size(); ++i) renum_[cluster_[i]] = static_cast<int>(i);
    ForestInstance out = layOut(tops, addLeaf);
    for (int x : cluster_) renum_[x] = kNone;
    out.names = cluster_;
    out.n = static_cast<int>(cluster_.size());
    if (addLeaf) {
        // The added leaf beside the cluster's root, as the root's second child.
        const int added = out.n++;
        out.names.push_back(kNone);
        for (FlatTree& t : out.trees) {
            t.push_back({0, kNone, kNone, added});
            t[0].r = static_cast<int>(t.size()) - 1;
        }
    }
    return out;
}

ForestInstance CommonClusters::rest() {
    std::vector<int> names;
    for (int x = 0; x < static_cast<int>(alive_.size()); ++x)
        if (alive_[x]) {
            renum_[x] = static_cast<int>(names.size());
            names.push_back(x);
        }
    ForestInstance out = layOut(roots_, false);
    for (int x : names) renum_[x] = kNone;
    out.n = static_cast<int>(names.size());
    out.names = std::move(names);
    return out;
}

void CommonClusters::standIn() {
    const int keep = cluster_[0];
    for (int j = 0; j < t_; ++j) {
        FlatVertex& w = trees_[j][vertexIn(j)];
        w.l = w.r = kNone;
        w.label = keep;
    }
    for (size_t i = 1; i < cluster_.size(); ++i) alive_[cluster_[i]] = 0;
    leaves_ -= static_cast<int>(cluster_.size()) - 1;
    const int up = above_[at_];
    if (up != kNone && --waits_[up] == 0) {
        ready_.push_back({sizeAt_[up], place_[up]});
        std::push_heap(ready_.begin(), ready_.end(), std::greater<>());
    }
    at_ = kNone;
}

void CommonClusters::remove() {
    for (int j = 0; j < t_; ++j) {
        FlatTree& tree = trees_[j];
        const int w = vertexIn(j);
        // Not the root: a cluster at its turn has at most n - 2 leaves.
        const int p = tree[w].p;
        const int sib = tree[p].l == w ? tree[p].r : tree[p].l;
        const int g = tree[p].p;
        tree[sib].p = g;
        if (g == kNone)
            roots_[j] = sib;
        else
            (tree[g].l == p ? tree[g].l : tree[g].r) = sib;
    }
    for (int x : cluster_) alive_[x] = 0;
    leaves_ -= static_cast<int>(cluster_.size());
    at_ = kNone;
    order();
}

} // namespace value
