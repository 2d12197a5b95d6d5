// Common clusters in the pair search. A cluster of the pair is solved
// apart by a solver of its own, and the cluster's leaf is deleted from the
// rest when some optimal forest of the cluster leaves its root leaf alone
// (otherwise it stays), which keeps the sum exact. The leaf counts and lcas
// of the cluster search live in arrays indexed by vertex number, like the
// state, and are kept in the solver between calls.
//
// Forest 2 is a forest once the search (or the MAF search that hands over
// its pairs) has cut it, so a cluster is taken in the wider sense that
// stays exact on forests: the leaves L below a tree-1 vertex v such that
// every component of forest 2 meeting L lies inside L, except at most one,
// which meets L in exactly the leaves below one of its vertices q. No block
// of a forest crosses from a component inside L to the rest, and at most one
// block passes the edge above v in tree 1, which is then the one through q;
// so the exchange argument of the tree case goes through with the
// components inside L carried along with the cluster. With no such q the
// cluster is a set of whole components and its part is independent of the
// rest. This holds for the number and one optimal plain agreement forest;
// the pair search serves nothing else.
#include <algorithm>

#include "value/pair_memo.h"
#include "value/pair_solver.h"

namespace value {

namespace {
// part_ of a tree-1 vertex: no leaf below it in a component that reaches
// outside, or such leaves in more than one component.
constexpr int kNoPart = -3;
constexpr int kMixed = -4;
} // namespace

// Leaf counts in forest 2 into count2_ and the component root of every
// vertex into comp2_. A parent's count is final once both children have
// passed, so walk up from every leaf of tree 1 (each leaf's counterpart)
// adding one per leaf would cost depth per leaf; instead count over a
// pre-order of every component, children last.
void PairValueSolver::countForest2(const PairState& s) {
    const int n2 = static_cast<int>(s.t2.size());
    count2_.resize(n2);
    comp2_.resize(n2);
    order_.clear();
    for (int w = 0; w < n2; ++w)
        if (s.t2[w].p == kNone && s.t2[w].l != kGone) {
            order_.push_back(w);
            comp2_[w] = w;
        }
    for (size_t i = 0; i < order_.size(); ++i) {
        const PairVx& x = s.t2[order_[i]];
        if (!leaf(x)) {
            order_.push_back(x.l);
            order_.push_back(x.r);
            comp2_[x.l] = comp2_[x.r] = comp2_[order_[i]];
        }
    }
    for (size_t i = order_.size(); i-- > 0;) {
        const PairVx& x = s.t2[order_[i]];
        count2_[order_[i]] = leaf(x) ? 1 : count2_[x.l] + count2_[x.r];
    }
}

// Tree 1 in pre-order into order_ (pre1_ and end1_: a vertex's place and
// the last place of its subtree), and for every forest-2 component its
// leaves in tree 1: how many, the first, and the lowest tree-1 vertex above
// them all (top2_, indexed by the component's root).
void PairValueSolver::placeComponents(const PairState& s) {
    const int n1 = static_cast<int>(s.t1.size());
    const int n2 = static_cast<int>(s.t2.size());
    pre1_.resize(n1);
    end1_.resize(n1);
    doneAt_.resize(n1);
    first2_.resize(n2);
    last2_.resize(n2);
    size2_.resize(n2);
    top2_.resize(n2);
    order_.clear();
    stack_.assign(1, s.root1);
    while (!stack_.empty()) {
        const int v = stack_.back();
        stack_.pop_back();
        pre1_[v] = static_cast<int>(order_.size());
        order_.push_back(v);
        doneAt_[v] = 0;
        const PairVx& x = s.t1[v];
        if (leaf(x)) {
            size2_[comp2_[x.m]] = 0;
        } else {
            stack_.push_back(x.r);
            stack_.push_back(x.l);
        }
    }
    for (size_t i = order_.size(); i-- > 0;) {
        const int v = order_[i];
        const PairVx& x = s.t1[v];
        end1_[v] = leaf(x) ? pre1_[v] : end1_[x.r];
    }
    for (int v : order_) {
        const PairVx& x = s.t1[v];
        if (!leaf(x)) continue;
        const int k = comp2_[x.m];
        if (size2_[k]++ == 0) first2_[k] = v;
        last2_[k] = v;
    }
    for (int v : order_) {
        if (!leaf(s.t1[v])) continue;
        const int k = comp2_[s.t1[v].m];
        if (first2_[k] != v) continue;
        const int last = pre1_[last2_[k]];
        int u = v;
        while (end1_[u] < last) u = s.t1[u].p;
        top2_[k] = u;
        doneAt_[u] += size2_[k];
    }
}

// Whether forest-2 component k lies wholly below tree-1 vertex v.
inline bool PairValueSolver::insideOf(int k, int v) const {
    const int t = pre1_[top2_[k]];
    return t >= pre1_[v] && t <= end1_[v];
}

// The lca in forest 2 of the leaves below v whose components reach outside
// v, or kMixed when they lie in more than one component: one scan of v's
// subtree, for the rare vertex where a child's leaves were mixed and a
// component closes at v.
int PairValueSolver::partByScan(const PairState& s, int v) {
    int part = kNoPart;
    for (int i = pre1_[v]; i <= end1_[v]; ++i) {
        const PairVx& x = s.t1[order_[i]];
        if (!leaf(x) || insideOf(comp2_[x.m], v)) continue;
        if (part == kNoPart) {
            part = x.m;
            continue;
        }
        part = lca2(s, part, x.m);
        if (part == kNone) return kMixed;
    }
    return part;
}

// The lowest clusters of a reduced state (see the head of the file), each
// leaving at least two leaves out, with the roots of the components inside
// each in whole_.
void PairValueSolver::findClusters(const PairState& s, std::vector<Cluster>& out) {
    out.clear();
    whole_.clear();
    if (s.root1 == kNone) return;
    const int n1 = static_cast<int>(s.t1.size());
    count1_.resize(n1);
    complete_.resize(n1);
    part_.resize(n1);
    below_.resize(n1);
    countForest2(s);
    placeComponents(s);
    for (size_t i = order_.size(); i-- > 0;) {
        const int v = order_[i];
        const PairVx& x = s.t1[v];
        if (leaf(x)) {
            count1_[v] = 1;
            complete_[v] = doneAt_[v];
            part_[v] = complete_[v] == 1 ? kNoPart : x.m;
            below_[v] = 0;
            continue;
        }
        count1_[v] = count1_[x.l] + count1_[x.r];
        complete_[v] = complete_[x.l] + complete_[x.r] + doneAt_[v];
        below_[v] = below_[x.l] | below_[x.r];
        int a = part_[x.l], b = part_[x.r];
        if (doneAt_[v] > 0) {
            // components that close here leave the part
            if (a >= 0 && top2_[comp2_[a]] == v) a = kNoPart;
            if (b >= 0 && top2_[comp2_[b]] == v) b = kNoPart;
            if (complete_[v] == count1_[v])
                a = b = kNoPart;
            else if (a == kMixed || b == kMixed)
                a = b = partByScan(s, v);
        }
        if (a == kNoPart)
            part_[v] = b;
        else if (b == kNoPart || a == b)
            part_[v] = a;
        else if (a == kMixed || b == kMixed)
            part_[v] = kMixed;
        else if ((part_[v] = lca2(s, a, b)) == kNone)
            part_[v] = kMixed;
        if (below_[v]) continue;
        const int partial = count1_[v] - complete_[v];
        if (partial == 0 || (part_[v] >= 0 && count2_[part_[v]] == partial)) {
            out.push_back({v, partial == 0 ? kNone : part_[v], 0, 0});
            below_[v] = 1;
        }
    }
    // A cluster with at most one leaf beside it would make a pair as large
    // as this one.
    const int all = count1_[s.root1];
    std::erase_if(out, [&](const Cluster& x) { return count1_[x.v] >= all - 1; });
    for (Cluster& x : out) {
        x.wholeBegin = static_cast<int>(whole_.size());
        for (int i = pre1_[x.v]; i <= end1_[x.v]; ++i) {
            const int v = order_[i];
            if (!leaf(s.t1[v])) continue;
            const int k = comp2_[s.t1[v].m];
            if (first2_[k] == v && insideOf(k, x.v)) whole_.push_back(k);
        }
        x.wholeEnd = static_cast<int>(whole_.size());
    }
}

// The number of the cluster c within cap (more than cap when above), and in
// *alone (true already when the root leaf is alone in c) whether some
// optimal forest leaves the root leaf alone, the cluster's forest in labels_
// when recording; apart (the cluster with its root leaf alone) is made
// only when that question needs a search. Answers are kept per thread.
template <class Apart>
int PairValueSolver::solveCluster(const PairState& c, int cap, int base, bool* alone, Apart apart) {
    PartMemo& memo = partMemo_;
    std::vector<uint16_t> key;
    const uint64_t hash = stateKey(c, key);
    if (const PartAnswer* a = memo.find(key, hash)) {
        if (a->value < 0 && a->tooFew >= cap) return cap + 1;
        if (a->value >= 0 && (!record_ || !a->labels.empty())) {
            if (a->value > cap) return cap + 1;
            *alone = *alone || a->alone;
            if (record_) labels_ = a->labels;
            return a->value;
        }
    }
    PairValueSolver inner(stats_, deadline_, partMemo_);
    inner.deepening(deepening_);
    inner.reportProven(proven_, base);
    inner.recordForests(record_);
    const int d = inner.exact(c, cap);
    inner.reportProven(nullptr, 0); // the next question is not the number
    if (d > cap) {
        PartAnswer& e = memo.put(key, hash);
        e.tooFew = std::max(e.tooFew, cap);
        return d;
    }
    if (record_) labels_ = inner.forest();
    // (one search at d - 1 with the root leaf alone)
    if (!*alone && d > 0) {
        *alone = inner.within(apart(), d - 1, false);
        if (*alone && record_) labels_ = inner.forest();
    }
    PartAnswer& e = memo.put(key, hash);
    e.value = d;
    e.alone = *alone;
    if (record_) e.labels = labels_;
    return d;
}

// The forest of a cluster just solved (labels_, over the vertices of its
// pair; map2_ from s to them) as a part of the forest of the answer.
void PairValueSolver::keepPart(const PairState& s, int q, bool joined, int rho) {
    Part& p = parts_.emplace_back();
    p.q = q;
    p.joined = joined;
    p.rho = rho;
    for (size_t u = 0; u < map2_.size(); ++u)
        if (map2_[u] != kNone && leaf(s.t2[u])) {
            p.members.push_back(static_cast<int>(u));
            p.labels.push_back(labels_[map2_[u]]);
        }
}

// Solves every common cluster of s apart, lowest first, and leaves s with
// each replaced by one leaf (or without it, when some optimal forest of the
// cluster leaves the cluster's root leaf alone, or when the cluster is made
// of whole components). Returns the cuts the clusters need, or more than
// cap. Protection marks are dropped when a cluster goes: the split solves
// the problem without them.
int PairValueSolver::splitOff(PairState& s, int cap) {
    int total = 0;
    for (;;) {
        findClusters(s, clusters_);
        if (clusters_.empty()) return total;
        std::fill(s.prot.begin(), s.prot.end(), 0);
        const std::vector<Cluster> found = clusters_;
        const std::vector<int> whole = whole_;
        for (const Cluster& x : found) {
            ++stats_->clusters;
            ++splits_;
            const int* w = whole.data() + x.wholeBegin;
            const int nw = x.wholeEnd - x.wholeBegin;
            int rho2 = kNone;
            bool alone = x.q == kNone || s.t2[x.q].p == kNone;
            const int d =
                solveCluster(extractCluster(s, x.v, x.q, w, nw, false, &map2_, &rho2), cap - total,
                             base_ + total, &alone, [&] { return extractCluster(s, x.v, x.q, w, nw, true); });
            if (d > cap - total) return cap + 1;
            total += d;
            if (record_) keepPart(s, x.q, !alone, labels_[rho2]);
            // The components inside go with the cluster.
            for (int i = 0; i < nw; ++i) s.t2[w[i]].l = kGone;
            if (x.q == kNone) {
                del1(s, x.v);
                continue;
            }
            merge(s, x.v, x.q);
            if (alone && s.t2[x.q].p != kNone) cut2(s, x.q);
        }
        reduce(s);
    }
}

} // namespace value
