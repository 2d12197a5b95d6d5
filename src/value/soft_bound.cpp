// The lower bound of the soft search: greedy rounds on a copy of the node.
#include <algorithm>

#include "value/soft_solver.h"
#include "value/soft_view.h"

namespace value {

// Greedy rounds on a copy of s: vertices of forest ci whose children are
// all leaves, cuts in forest cj (a bound of the two forests alone, so of
// all). A round does steps that the branching at such a vertex takes in
// its children, so that every smallest forest agrees with some of them;
// what the steps add to the finished leaves and to the components of cj,
// less the most blocks a smallest forest can need to agree with all of
// them, is proven. The rounds, cheapest first:
// - two forests, a cherry (a, c) with one vertex u of two children between
//   a and c in cj: the subtree b hanging at u is cut off (+1, nothing lost:
//   if a smallest forest leaves a alone instead, a may join c and the block
//   through the edge above u give up its leaves in b, with as many blocks;
//   those leaves are a cluster of that block's tree in cj, so of its common
//   refinement, and the two parts share no edge in any forest (an edge
//   they shared would cut a cluster of the tree in two); likewise when c is
//   alone and the block of a reaches into b);
// - leaves of a polytomy each in a component of cj of its own: all are
//   finished (+d, one lost: one of them at most is not alone);
// - a cherry (a, c) apart in cj: both finished (+2, one lost);
// - any other cherry: a and c finished, and what hangs at the parent u of
//   a (or of c) below their common ancestor is cut (+3, two lost: once a
//   is alone, only the block through the edge above u reaches what hangs
//   at u);
// - a polytomy with two leaves a, c below different children of a vertex w
//   of cj, neither a child of w: a and c finished, and what hangs at the
//   parents of a and of c cut (+4, three lost, by the same argument).
int SoftValueSolver::greedyBound(const State& s, int ci, int cj, bool defer) {
    State& g = greedy_;
    g = s;
    const bool all = all_;
    all_ = false;
    // While some leaf is kept from ending alone, the rounds that every
    // forest of the node must take come first, and cost nothing: of a
    // cherry apart in cj with one leaf kept, the other is alone (both kept:
    // no forest); of one in a component with both kept, everything between
    // them goes; of a polytomy whose leaves are apart in cj, all but the
    // kept one are alone. Then the marks go.
    bool marks = false;
    for (int x = 0; x < n_ && !marks; ++x) marks = g.alive[x] && g.prot[x];
    int lost = 0;
    enum Kind { OneB = 0, Apart = 1, Alone = 2, Cherry = 3, Pair = 4, Shallow = 5, None = 6 };
    // The first reduction goes over everything, the later ones only over
    // what the rounds changed.
    bool whole = true;
    for (;;) {
        const bool ok = whole ? reduce(g) : reduceDirty(g);
        if (whole) {
            whole = false;
            dirtyList_.clear();
            dirty_ = &dirtyList_;
        }
        if (!ok) {
            dirty_ = nullptr;
            all_ = all;
            return kNoForest;
        }
        if (g.aliveCount == 0) break;
        const F fi = forest(g, ci);
        F fj = forest(g, cj);
        ++stampNow_;
        const int seen = stampNow_;
        candidates_.clear();
        for (int x = 0; x < n_; ++x) {
            if (!g.alive[x]) continue;
            const int v = fi.par[x];
            if (v == kNone || stamp_[v] == seen) continue;
            stamp_[v] = seen;
            bool leavesOnly = true;
            for (int y = fi.fc[v]; y != kNone && leavesOnly; y = fi.ns[y]) leavesOnly = y < n_;
            if (leavesOnly) candidates_.push_back(v);
        }
        // The leaves of polytomy v below the vertices of cj (count_, stamped
        // mark); whether two share a component.
        auto countBelow = [&](int v, int mark) {
            bool shared = false;
            for (int a = fi.fc[v]; a != kNone; a = fi.ns[a]) {
                stamp_[a] = mark;
                count_[a] = 1;
            }
            for (int a = fi.fc[v]; a != kNone; a = fi.ns[a])
                for (int u = fj.par[a]; u != kNone; u = fj.par[u]) {
                    if (stamp_[u] != mark) {
                        stamp_[u] = mark;
                        count_[u] = 0;
                    }
                    if (++count_[u] >= 2) shared = true;
                }
            return shared;
        };
        if (marks) {
            bool forced = false, none = false;
            for (int v : candidates_) {
                if (fi.deg[v] == 2) {
                    const int x = fi.fc[v], y = fi.ns[x];
                    const bool px = g.prot[x], py = g.prot[y];
                    const int m = lca(g, cj, x, y);
                    if (m == kNone) {
                        if (px && py) none = true;
                        if (px != py) finish(g, px ? y : x);
                        forced = px || py;
                    } else if (px && py && (fj.par[x] != m || fj.par[y] != m)) {
                        cutPath(g, cj, x, m);
                        cutPath(g, cj, y, m);
                        forced = true;
                    }
                } else {
                    ++stampNow_;
                    if (countBelow(v, stampNow_)) continue;
                    int kept = kNone, nk = 0;
                    for (int a = fi.fc[v]; a != kNone; a = fi.ns[a])
                        if (g.prot[a]) kept = a, ++nk;
                    if (nk >= 2) none = true;
                    if (nk == 1) {
                        group_.clear();
                        for (int a = fi.fc[v]; a != kNone; a = fi.ns[a])
                            if (a != kept) group_.push_back(a);
                        const std::vector<int> others = group_;
                        for (int a : others) finish(g, a);
                        forced = true;
                    }
                }
                if (none) {
                    dirty_ = nullptr;
                    all_ = all;
                    return kNoForest;
                }
                if (forced) break;
            }
            if (forced) continue;
            marks = false;
            std::fill(g.prot.begin(), g.prot.end(), 0);
            continue;
        }
        Kind best = None;
        int ba = kNone, bc = kNone, bu = kNone, bu2 = kNone, bv = kNone;
        // Only two forests: the exchange needs a and c siblings in the others.
        const bool pair = t_ == 2;
        for (int v : candidates_) {
            if (best == OneB || (!defer && best != None)) break;
            if (fi.deg[v] == 2) {
                const int x = fi.fc[v], y = fi.ns[x];
                const int m = lca(g, cj, x, y);
                if (m == kNone) {
                    if (best > Apart) best = Apart, ba = x, bc = y;
                    continue;
                }
                const int px = fj.par[x], py = fj.par[y];
                if (px == m && py == m) continue; // siblings in cj too: no round
                const int u = px != m ? px : py;
                const bool one =
                    pair && fj.deg[u] == 2 && ((px == m && fj.par[py] == m) || (py == m && fj.par[px] == m));
                const Kind k = one ? OneB : Cherry;
                if (k < best) best = k, ba = x, bc = y, bu = px != m ? px : py;
                continue;
            }
            if (best <= Alone) continue;
            ++stampNow_;
            const int mark = stampNow_;
            if (!countBelow(v, mark)) {
                best = Alone, bv = v;
                continue;
            }
            if (best <= Pair) continue;
            auto below = [&](int u) { return stamp_[u] == mark ? count_[u] : 0; };
            for (int a = fi.fc[v]; a != kNone && best > Pair; a = fi.ns[a]) {
                int w = fj.par[a];
                while (w != kNone && below(w) < 2) w = fj.par[w];
                if (w == kNone) continue;
                bool lowest = true;
                int d1 = kNone, d2 = kNone, sh = kNone, nsh = 0;
                for (int x = fj.fc[w]; x != kNone && lowest; x = fj.ns[x]) {
                    lowest = below(x) <= 1;
                    if (below(x) != 1) continue;
                    if (x >= n_)
                        (d1 == kNone ? d1 : d2) = x;
                    else
                        sh = x, ++nsh;
                }
                if (!lowest || d1 == kNone || (d2 == kNone && (nsh != 1 || best <= Shallow))) continue;
                int la = kNone, lc = kNone;
                for (int y = fi.fc[v]; y != kNone; y = fi.ns[y]) {
                    int u = y;
                    while (u != kNone && u != d1 && u != d2 && u != w) u = fj.par[u];
                    if (u == d1) la = y;
                    if (u == d2) lc = y;
                }
                if (d2 != kNone)
                    best = Pair, ba = la, bc = lc, bu = fj.par[la], bu2 = fj.par[lc];
                else
                    best = Shallow, ba = sh, bc = la, bu = fj.par[la], bu2 = w;
            }
        }
        if (best == None) break;
        auto cutAt = [&](int u, int down) {
            group_.clear();
            for (int x = fj.fc[u]; x != kNone; x = fj.ns[x])
                if (x != down) group_.push_back(x);
            fj.cutChildren(u, group_.data(), static_cast<int>(group_.size()));
        };
        switch (best) {
        case OneB:
            cutAt(bu, fj.par[ba] == bu ? ba : bc);
            break;
        case Alone: {
            group_.clear();
            for (int a = fi.fc[bv]; a != kNone; a = fi.ns[a]) group_.push_back(a);
            const std::vector<int> leaves = group_;
            for (int a : leaves) finish(g, a);
            lost += 1;
            break;
        }
        case Apart:
            finish(g, ba);
            finish(g, bc);
            lost += 1;
            break;
        case Cherry:
            cutAt(bu, fj.par[ba] == bu ? ba : bc);
            finish(g, ba);
            finish(g, bc);
            lost += 2;
            break;
        case Pair:
            cutAt(bu, ba);
            cutAt(bu2, bc);
            finish(g, ba);
            finish(g, bc);
            lost += 3;
            break;
        case Shallow:
            // ba a child of w (bu2), bc deep below it.
            cutAt(bu, bc);
            lost += 2;
            if (fj.par[bu2] != kNone && fj.deg[bu2] >= 2) {
                cutAt(bu2, ba);
                lost += 1;
            }
            finish(g, ba);
            finish(g, bc);
            break;
        case None:
            break;
        }
    }
    dirty_ = nullptr;
    all_ = all;
    return g.finished + g.live[cj] - lost;
}

} // namespace value
