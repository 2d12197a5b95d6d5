// Common clusters in the value search. A cluster of the pair is solved
// apart by a solver of its own, and the cluster's leaf is deleted from the
// rest when some optimal forest of the cluster leaves its root leaf alone
// (otherwise it stays), which keeps the sum exact. The leaf counts and lcas
// of the cluster search live in arrays indexed by vertex number, like the
// state, and are kept in the solver between calls.
#include <algorithm>

#include "twotree/mafvalue_solver.h"

namespace twotree {

// Leaf counts in forest 2 into count2_. A parent's count is final once both
// children have passed, so walk up from every leaf of tree 1 (each leaf's
// counterpart) adding one per leaf would cost depth per leaf; instead count
// over a pre-order of every component, children last.
void ValueSolver::countForest2(const ValueState& s) {
    const int n2 = static_cast<int>(s.t2.size());
    count2_.resize(n2);
    order_.clear();
    for (int w = 0; w < n2; ++w)
        if (s.t2[w].p == kNone && s.t2[w].l != kGone) order_.push_back(w);
    for (size_t i = 0; i < order_.size(); ++i) {
        const ValueVx& x = s.t2[order_[i]];
        if (!leaf(x)) {
            order_.push_back(x.l);
            order_.push_back(x.r);
        }
    }
    for (size_t i = order_.size(); i-- > 0;) {
        const ValueVx& x = s.t2[order_[i]];
        count2_[order_[i]] = leaf(x) ? 1 : count2_[x.l] + count2_[x.r];
    }
}

// The lowest common clusters of a reduced state: tree-1 vertices whose leaves
// are exactly those below one forest-2 vertex, leaving at least two leaves out.
void ValueSolver::findClusters(const ValueState& s, std::vector<std::pair<int, int>>& out) {
    out.clear();
    if (s.root1 == kNone) return;
    const int n1 = static_cast<int>(s.t1.size());
    count1_.resize(n1);
    lca_.resize(n1);
    below_.resize(n1);
    countForest2(s);
    order_.clear();
    order_.push_back(s.root1);
    for (size_t i = 0; i < order_.size(); ++i) {
        const ValueVx& x = s.t1[order_[i]];
        if (!leaf(x)) {
            order_.push_back(x.l);
            order_.push_back(x.r);
        }
    }
    for (size_t i = order_.size(); i-- > 0;) {
        const int v = order_[i];
        const ValueVx& x = s.t1[v];
        if (leaf(x)) {
            count1_[v] = 1;
            lca_[v] = x.m;
            below_[v] = 0;
            continue;
        }
        count1_[v] = count1_[x.l] + count1_[x.r];
        below_[v] = below_[x.l] | below_[x.r];
        const int a = lca_[x.l], b = lca_[x.r];
        lca_[v] = (a == kNone || b == kNone) ? kNone : lca2(s, a, b);
        if (below_[v] || lca_[v] == kNone) continue;
        if (count2_[lca_[v]] == count1_[v]) {
            out.emplace_back(v, lca_[v]);
            below_[v] = 1;
        }
    }
    // A cluster with at most one leaf beside it would make a pair as large
    // as this one.
    const int all = count1_[s.root1];
    std::erase_if(out, [&](const std::pair<int, int>& x) { return count1_[x.first] >= all - 1; });
}

// Solves every common cluster of s apart, lowest first, and leaves s with
// each replaced by one leaf (or without it, when some optimal forest of the
// cluster leaves the cluster's root leaf alone). Returns the cuts the
// clusters need, or more than cap. Protection marks are dropped when a
// cluster goes: the split solves the problem without them.
int ValueSolver::splitOff(ValueState& s, int cap) {
    int total = 0;
    for (;;) {
        findClusters(s, clusters_);
        if (clusters_.empty()) return total;
        std::fill(s.prot.begin(), s.prot.end(), 0);
        std::vector<std::pair<int, int>> found = clusters_;
        for (auto [v, q] : found) {
            ++stats_->clusters;
            ValueSolver inner(stats_, deadline_);
            inner.deepening(deepening_);
            inner.reportProven(proven_, base_ + total);
            int d = inner.exact(extractCluster(s, v, q, false), cap - total);
            inner.reportProven(nullptr, 0); // the next question is not the number
            if (d > cap - total) return cap + 1;
            total += d;
            bool alone = s.t2[q].p == kNone;
            // (one search at d - 1: the cluster is a lowest one, so there is
            // nothing in it to split off)
            if (!alone && d > 0) alone = inner.within(extractCluster(s, v, q, true), d - 1);
            merge(s, v, q);
            if (alone && s.t2[q].p != kNone) cut2(s, q);
        }
        reduce(s);
    }
}

} // namespace twotree
