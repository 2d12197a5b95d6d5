// Clusters are intervals of the tree's leaf order: a vertex's leaves form a
// cluster of the tree exactly when their ranks are consecutive and that
// interval is one of the tree's. A vertex is summed up by the least and
// greatest rank and the count of its leaves, so a network vertex costs the
// number of its children.
#include "network/display.h"

#include <algorithm>

namespace {

struct Span {
    int lo = 0, hi = -1, count = 0; // count 0: no leaves

    void add(const Span& o) {
        if (o.count == 0) return;
        if (count == 0) {
            *this = o;
            return;
        }
        lo = std::min(lo, o.lo);
        hi = std::max(hi, o.hi);
        count += o.count;
    }
};

class Clusters {
public:
    Clusters(const Network& n, const TreeClusters& t)
        : n_(n), t_(t), span_(n.v.size()), stamp_(n.v.size(), -1) {
        taxa_ = static_cast<long long>(t.rank.size());
    }

    // Sums up u from its children under kept; false when its leaves are not
    // a cluster of the tree. Counts u in branching_ when it has two or more
    // children with leaves.
    bool evaluate(int u, const std::vector<int>& kept, std::vector<char>& branching) {
        const NetVertex& x = n_.v[u];
        Span s;
        if (x.children.empty()) {
            auto it = t_.rank.find(x.label);
            if (it == t_.rank.end()) return false;
            s = {it->second, it->second, 1};
        }
        int withLeaves = 0;
        for (int ch : x.children) {
            if (n_.isReticulation(ch)) {
                // a parallel edge is one edge once the others are dropped
                if (kept[ch] != u || stamp_[ch] == u) continue;
                stamp_[ch] = u;
            }
            if (span_[ch].count > 0) ++withLeaves;
            s.add(span_[ch]);
        }
        for (int ch : x.children) stamp_[ch] = -1;
        span_[u] = s;
        branching[u] = withLeaves >= 2;
        if (s.count == 0) return true;
        return s.hi - s.lo + 1 == s.count && t_.intervals.count(s.lo * taxa_ + s.hi) > 0;
    }

private:
    const Network& n_;
    const TreeClusters& t_;
    std::vector<Span> span_;
    std::vector<int> stamp_;
    long long taxa_;
};

// Every cluster of the tree is met once the vertices are all clusters of it:
// leaves and branching vertices of a tree have distinct clusters.
bool sameCount(const Network& n, const TreeClusters& t, const std::vector<char>& branching) {
    size_t count = 0;
    for (size_t u = 0; u < n.v.size(); ++u)
        if (n.v[u].children.empty() || branching[u]) ++count;
    return count == t.intervals.size();
}

void rankLeaves(const Network& tree, int u, TreeClusters& t, std::vector<Span>& span) {
    const NetVertex& x = tree.v[u];
    if (x.children.empty()) {
        const int r = static_cast<int>(t.rank.size());
        t.rank.emplace(x.label, r);
        span[u] = {r, r, 1};
        return;
    }
    Span s;
    for (int ch : x.children) {
        rankLeaves(tree, ch, t, span);
        s.add(span[ch]);
    }
    span[u] = s;
}

} // namespace

TreeClusters treeClusters(const Network& tree) {
    TreeClusters t;
    std::vector<Span> span(tree.v.size());
    rankLeaves(tree, tree.root, t, span);
    const long long taxa = static_cast<long long>(t.rank.size());
    for (size_t u = 0; u < tree.v.size(); ++u) {
        const NetVertex& x = tree.v[u];
        if (x.children.empty()) {
            t.intervals.insert(span[u].lo * taxa + span[u].hi);
            continue;
        }
        // (A,B,C) is ((A,B),C): every prefix of two or more children
        Span s = span[x.children[0]];
        for (size_t k = 1; k < x.children.size(); ++k) {
            s.add(span[x.children[k]]);
            t.intervals.insert(s.lo * taxa + s.hi);
        }
    }
    return t;
}

bool sameTaxa(const Network& n, const TreeClusters& t) {
    size_t leaves = 0;
    for (const NetVertex& x : n.v) {
        if (!x.children.empty()) continue;
        ++leaves;
        if (t.rank.count(x.label) == 0) return false;
    }
    return leaves == t.rank.size();
}

bool displaysWith(const Network& n, const TreeClusters& t, const std::vector<int>& kept) {
    if (!sameTaxa(n, t)) return false;
    Clusters cl(n, t);
    std::vector<char> branching(n.v.size(), 0);
    for (int u : bottomUp(n))
        if (!cl.evaluate(u, kept, branching)) return false;
    return sameCount(n, t, branching);
}

namespace {

struct Search {
    const Network& n;
    const TreeClusters& t;
    const std::vector<int>* prefer;
    Clusters cl;
    std::vector<int> rets; // reticulations, lowest first
    std::vector<std::vector<int>>
        settle; // settle[d + 1]: vertices whose cluster is fixed once rets[0..d] are
    std::vector<int> kept;
    std::vector<char> branching;

    bool check(int d) {
        for (int u : settle[d + 1])
            if (!cl.evaluate(u, kept, branching)) return false;
        return true;
    }

    bool run(int d) {
        if (d == static_cast<int>(rets.size())) return sameCount(n, t, branching);
        const int r = rets[d];
        std::vector<int> options;
        if (prefer != nullptr && r < static_cast<int>(prefer->size()) && (*prefer)[r] >= 0)
            options.push_back((*prefer)[r]);
        for (int p : n.v[r].parents)
            if (std::find(options.begin(), options.end(), p) == options.end()) options.push_back(p);
        for (int p : options) {
            kept[r] = p;
            if (check(d) && run(d + 1)) return true;
        }
        return false;
    }
};

} // namespace

std::optional<std::vector<int>> findDisplay(const Network& n, const TreeClusters& t,
                                            const std::vector<int>* prefer) {
    if (!sameTaxa(n, t)) return std::nullopt;
    Search s{n,
             t,
             prefer,
             Clusters(n, t),
             {},
             {},
             std::vector<int>(n.v.size(), -1),
             std::vector<char>(n.v.size(), 0)};
    const std::vector<int> order = bottomUp(n);
    std::vector<int> index(n.v.size(), -1);
    for (int u : order)
        if (n.isReticulation(u)) {
            index[u] = static_cast<int>(s.rets.size());
            s.rets.push_back(u);
        }
    // last[u]: the highest index of a reticulation whose choice reaches u
    std::vector<int> last(n.v.size(), -1);
    s.settle.assign(s.rets.size() + 1, {});
    for (int u : order) {
        for (int ch : n.v[u].children) last[u] = std::max({last[u], last[ch], index[ch]});
        s.settle[last[u] + 1].push_back(u);
    }
    if (!s.check(-1) || !s.run(0)) return std::nullopt;
    return s.kept;
}

std::vector<int> bottomUp(const Network& n) {
    std::vector<int> order;
    std::vector<char> seen(n.v.size(), 0);
    std::vector<std::pair<int, size_t>> stack{{n.root, 0}};
    seen[n.root] = 1;
    while (!stack.empty()) {
        auto& [u, k] = stack.back();
        if (k == n.v[u].children.size()) {
            order.push_back(u);
            stack.pop_back();
            continue;
        }
        const int ch = n.v[u].children[k++];
        if (!seen[ch]) {
            seen[ch] = 1;
            stack.push_back({ch, 0});
        }
    }
    return order;
}
