// The lower bound of the soft search: greedy rounds on a copy of the node.
#include <algorithm>

#include "value/soft_solver.h"
#include "value/soft_view.h"

namespace value {

// A round of the bound, its kinds cheapest first: the leaves it finishes
// (a, c; the leaves of polytomy v) and the vertices of cj it cuts at (u,
// u2).
struct SoftValueSolver::Round {
    enum Kind { OneB = 0, Apart = 1, Alone = 2, Cherry = 3, Pair = 4, Shallow = 5, None = 6 };
    Kind kind = None;
    int a = kNone, c = kNone, u = kNone, u2 = kNone, v = kNone;
};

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
    // The rounds take the search's steps as a search for the number does
    // (no joins recorded); the reductions after the first go only over what
    // the rounds changed (dirty_). Both are restored on every way out.
    struct Restore {
        SoftValueSolver& solver;
        bool all;
        ~Restore() {
            solver.dirty_ = nullptr;
            solver.all_ = all;
        }
    } restore{*this, all_};
    all_ = false;
    // While some leaf is kept from ending alone, the rounds that every
    // forest of the node must take come first (forcedRound); then the marks
    // go.
    bool marks = false;
    for (int x = 0; x < n_ && !marks; ++x) marks = g.alive[x] && g.prot[x];
    int lost = 0;
    bool whole = true;
    for (;;) {
        const bool ok = whole ? reduce(g) : reduceDirty(g);
        if (whole) {
            whole = false;
            dirtyList_.clear();
            dirty_ = &dirtyList_;
        }
        if (!ok) return kNoForest;
        if (g.aliveCount == 0) break;
        const F fi = forest(g, ci);
        F fj = forest(g, cj);
        leafParents(g, fi, candidates_);
        if (marks) {
            const int forced = forcedRound(g, fi, fj, cj);
            if (forced < 0) return kNoForest;
            if (forced == 0) {
                marks = false;
                std::fill(g.prot.begin(), g.prot.end(), 0);
            }
            continue;
        }
        Round r;
        chooseRound(g, fi, fj, cj, defer, r);
        if (r.kind == Round::None) break;
        lost += applyRound(g, fi, fj, r);
    }
    return g.finished + g.live[cj] - lost;
}

// The leaves of polytomy v of fi below the vertices of fj (count_, stamped
// mark); whether two share a component.
inline bool SoftValueSolver::spreadBelow(const F& fi, const F& fj, int v, int mark) {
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
}

// The first round of the candidates that every forest of the node must
// take while leaves are kept, at no cost: of a cherry apart in cj with one
// leaf kept, the other is alone (both kept: no forest); of one in a
// component with both kept, everything between them goes; of a polytomy
// whose leaves are apart in cj, all but the kept one are alone. 1 when one
// was taken, 0 when there is none, -1 when the node has no forest.
inline int SoftValueSolver::forcedRound(State& g, const F& fi, const F& fj, int cj) {
    for (int v : candidates_) {
        bool forced = false, none = false;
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
            if (spreadBelow(fi, fj, v, stampNow_)) continue;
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
        if (none) return -1;
        if (forced) return 1;
    }
    return 0;
}

// The cheapest round of the candidates into r (the first of the cheapest
// kind; with defer, the search goes on past the first round found).
inline void SoftValueSolver::chooseRound(State& g, const F& fi, const F& fj, int cj, bool defer, Round& r) {
    // Only two forests: the exchange needs a and c siblings in the others.
    const bool pair = t_ == 2;
    for (int v : candidates_) {
        if (r.kind == Round::OneB || (!defer && r.kind != Round::None)) break;
        if (fi.deg[v] == 2) {
            const int x = fi.fc[v], y = fi.ns[x];
            const int m = lca(g, cj, x, y);
            if (m == kNone) {
                if (r.kind > Round::Apart) r.kind = Round::Apart, r.a = x, r.c = y;
                continue;
            }
            const int px = fj.par[x], py = fj.par[y];
            if (px == m && py == m) continue; // siblings in cj too: no round
            const int u = px != m ? px : py;
            const bool one =
                pair && fj.deg[u] == 2 && ((px == m && fj.par[py] == m) || (py == m && fj.par[px] == m));
            const Round::Kind k = one ? Round::OneB : Round::Cherry;
            if (k < r.kind) r.kind = k, r.a = x, r.c = y, r.u = px != m ? px : py;
            continue;
        }
        if (r.kind <= Round::Alone) continue;
        ++stampNow_;
        const int mark = stampNow_;
        if (!spreadBelow(fi, fj, v, mark)) {
            r.kind = Round::Alone, r.v = v;
            continue;
        }
        if (r.kind > Round::Pair) pairRound(fi, fj, v, mark, r);
    }
}

// A Pair or Shallow round at polytomy v of fi whose leaves spread below fj
// as spreadBelow stamped them with mark, into r when it is cheaper.
inline void SoftValueSolver::pairRound(const F& fi, const F& fj, int v, int mark, Round& r) {
    auto below = [&](int u) { return stamp_[u] == mark ? count_[u] : 0; };
    for (int a = fi.fc[v]; a != kNone && r.kind > Round::Pair; a = fi.ns[a]) {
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
        if (!lowest || d1 == kNone || (d2 == kNone && (nsh != 1 || r.kind <= Round::Shallow))) continue;
        int la = kNone, lc = kNone;
        for (int y = fi.fc[v]; y != kNone; y = fi.ns[y]) {
            int u = y;
            while (u != kNone && u != d1 && u != d2 && u != w) u = fj.par[u];
            if (u == d1) la = y;
            if (u == d2) lc = y;
        }
        if (d2 != kNone)
            r.kind = Round::Pair, r.a = la, r.c = lc, r.u = fj.par[la], r.u2 = fj.par[lc];
        else
            r.kind = Round::Shallow, r.a = sh, r.c = la, r.u = fj.par[la], r.u2 = w;
    }
}

// Takes round r on g; returns the blocks it may lose (see greedyBound).
inline int SoftValueSolver::applyRound(State& g, const F& fi, F& fj, const Round& r) {
    auto cutAt = [&](int u, int down) {
        group_.clear();
        for (int x = fj.fc[u]; x != kNone; x = fj.ns[x])
            if (x != down) group_.push_back(x);
        fj.cutChildren(u, group_.data(), static_cast<int>(group_.size()));
    };
    int lost = 0;
    switch (r.kind) {
    case Round::OneB:
        cutAt(r.u, fj.par[r.a] == r.u ? r.a : r.c);
        return 0;
    case Round::Alone: {
        group_.clear();
        for (int a = fi.fc[r.v]; a != kNone; a = fi.ns[a]) group_.push_back(a);
        const std::vector<int> leaves = group_;
        for (int a : leaves) finish(g, a);
        return 1;
    }
    case Round::Apart:
        finish(g, r.a);
        finish(g, r.c);
        return 1;
    case Round::Cherry:
        cutAt(r.u, fj.par[r.a] == r.u ? r.a : r.c);
        lost = 2;
        break;
    case Round::Pair:
        cutAt(r.u, r.a);
        cutAt(r.u2, r.c);
        lost = 3;
        break;
    case Round::Shallow:
        // r.a a child of w (r.u2), r.c deep below it.
        cutAt(r.u, r.c);
        lost = 2;
        if (fj.par[r.u2] != kNone && fj.deg[r.u2] >= 2) {
            cutAt(r.u2, r.a);
            lost += 1;
        }
        break;
    case Round::None:
        return 0;
    }
    finish(g, r.a);
    finish(g, r.c);
    return lost;
}

} // namespace value
