// The bound of the pair search: a greedy run that resolves cherries of
// tree 1 one round at a time. Every round cuts a set of edges of which some
// optimal forest cuts one and leaves the rest one cut cheaper, so the number
// of rounds is a lower bound and its cuts an upper bound. It runs on a copy
// of the node's state (scratch_) and keeps its cherries on stacks of the
// solver, so a bound allocates nothing once the buffers have grown.
#include <algorithm>

#include "value/pair_solver.h"

namespace value {

// The stamps of the lca walks start again from zero before they pass this,
// far below the int's end (each walk takes two).
constexpr int kStampLimit = 1 << 30;

// One greedy run: its count of rounds and cuts, and whether the protection
// marks still hold.
struct PairValueSolver::GreedyRun {
    int rounds = 0;
    int cuts = 0;
    bool marks = false;
};

// A cherry (a, c) below tree-1 vertex v being resolved: the counterparts am
// and cm, their parents pa and pc in forest 2, their lca m (kNone: apart) and
// whether exactly one subtree lies between them.
struct PairValueSolver::Cherry {
    int v, a, c, am, cm, pa, pc;
    int m = kNone;
    bool oneB = false;
};

// Lowest common ancestor in forest 2, kNone when a and b lie in different
// components. Both sides climb in turn, so a pair close together in a deep
// tree costs its distance, not the depth.
int PairValueSolver::lca2(const PairState& s, int a, int b) {
    if (a == b) return a;
    if (mark_.size() < s.t2.size()) mark_.assign(s.t2.size(), 0);
    if (stamp_ >= kStampLimit) {
        std::fill(mark_.begin(), mark_.end(), 0);
        stamp_ = 0;
    }
    stamp_ += 2;
    const int sa = stamp_, sb = stamp_ + 1;
    mark_[a] = sa;
    mark_[b] = sb;
    for (;;) {
        const int pa = a == kNone ? kNone : s.t2[a].p;
        const int pb = b == kNone ? kNone : s.t2[b].p;
        if (pa == kNone && pb == kNone) return kNone;
        if (pa != kNone) {
            if (mark_[pa] == sb) return pa;
            mark_[pa] = sa;
        }
        if (pb != kNone) {
            if (mark_[pb] == sa) return pb;
            mark_[pb] = sb;
        }
        a = pa;
        b = pb;
    }
}

// The subtrees hanging off the path between a and c below their lca m.
void PairValueSolver::collectPendants(const PairState& s, int a, int c, int m) {
    pendants_.clear();
    for (int v : {a, c})
        for (int u = v; s.t2[u].p != m; u = s.t2[u].p) pendants_.push_back(sibling(s.t2, u));
}

// Whether forest-2 vertex w has a protected leaf below it; subtrees of more
// than kScan vertices count as having one (the answer must never be a false no).
bool PairValueSolver::protectedBelow(const PairState& s, int w) {
    scan_.clear();
    scan_.push_back(w);
    for (size_t i = 0; i < scan_.size(); ++i) {
        if (scan_.size() > kScan) return true;
        const PairVx& x = s.t2[scan_[i]];
        if (leaf(x)) {
            if (s.prot[x.m]) return true;
        } else {
            scan_.push_back(x.l);
            scan_.push_back(x.r);
        }
    }
    return false;
}

// Puts every cherry of tree 1 on stack_ (through an explicit walk); returns
// whether any leaf is protected.
inline bool PairValueSolver::pushCherries(const PairState& s) {
    const std::vector<PairVx>& t1 = s.t1;
    pendants_.clear();
    pendants_.push_back(s.root1);
    bool anyMark = false;
    while (!pendants_.empty()) {
        int v = pendants_.back();
        pendants_.pop_back();
        if (leaf(t1[v])) {
            anyMark = anyMark || s.prot[v];
            continue;
        }
        if (leaf(t1[t1[v].l]) && leaf(t1[t1[v].r])) {
            stack_.push_back(v);
            anyMark = anyMark || s.prot[t1[v].l] || s.prot[t1[v].r];
        } else {
            pendants_.push_back(t1[v].l);
            pendants_.push_back(t1[v].r);
        }
    }
    return anyMark;
}

// The next cherry to resolve into *v; false when none is left. When the
// stack runs dry the marks go and the cherries that waited for them come
// back; the deferred rounds come last, one at a time, and are then taken
// as they are (*force).
inline bool PairValueSolver::nextCherry(GreedyRun& g, int* v, bool* force) {
    *force = false;
    while (stack_.empty()) {
        if (g.marks) {
            g.marks = false;
            stack_.swap(waiting_);
            continue;
        }
        if (deferred_.empty()) return false;
        stack_.push_back(deferred_.back());
        deferred_.pop_back();
        *force = true;
    }
    *v = stack_.back();
    stack_.pop_back();
    return true;
}

// v is a leaf now standing somewhere in tree 1: its parent may be a cherry.
inline void PairValueSolver::pushParentIfCherry(const PairState& s, int v) {
    const std::vector<PairVx>& t1 = s.t1;
    int p = t1[v].p;
    if (p != kNone && leaf(t1[t1[p].l]) && leaf(t1[t1[p].r])) stack_.push_back(p);
}

// After a deletion left vertex at (kNone: tree 1 is gone) where a cherry was.
inline void PairValueSolver::afterDeletion(const PairState& s, int at) {
    if (at != kNone && leaf(s.t1[at])) pushParentIfCherry(s, at);
}

// Greedy rounds on s (consumed). Returns the number of rounds, a lower bound
// on the cuts still needed that keep every protected leaf in company (kCapMax
// when none can); *cuts receives the cuts it made, an upper bound. With
// defer, rounds that cut two or three edges wait until nothing cheaper is
// left: the fewer edges a round cuts, the more rounds remain for the bound.
//
// While the marks hold, only rounds that every such forest makes in full are
// taken (one of a and c protected in different components: the other goes
// alone; both protected: everything between them goes, |B| rounds at once;
// one subtree b, a or c protected, none below b: cut b, by the exchange that
// then keeps every mark). The forest the count follows is then unchanged and
// keeps its marks. When no such round is left the marks go and the rounds
// of the plain bound follow.
int PairValueSolver::approx(PairState& s, int* cuts, bool defer) {
    *cuts = 0;
    stack_.clear();
    if (s.root1 == kNone) return 0;
    GreedyRun g;
    g.marks = pushCherries(s);
    waiting_.clear();
    deferred_.clear();
    int v = kNone;
    bool force = false;
    while (nextCherry(g, &v, &force)) {
        const PairVx& V = s.t1[v];
        if (V.l < 0 || !leaf(s.t1[V.l]) || !leaf(s.t1[V.r])) continue;
        if (!resolve(s, g, v, defer && !force)) return *cuts = kCapMax;
    }
    // What is left is at most one leaf, alone or not; a leaf whose counterpart
    // still has company needs no cut (its company left tree 1 already).
    *cuts = g.cuts;
    return g.rounds;
}

// One round at the cherry below v; false when it would leave a protected
// leaf alone while the marks hold.
inline bool PairValueSolver::resolve(PairState& s, GreedyRun& g, int v, bool mayDefer) {
    const PairVx& V = s.t1[v];
    Cherry ch{v, V.l, V.r, s.t1[V.l].m, s.t1[V.r].m, kNone, kNone};
    ch.pa = s.t2[ch.am].p;
    ch.pc = s.t2[ch.cm].p;
    if (ch.pa == kNone || ch.pc == kNone) return dropAlone(s, g, ch);
    if (ch.pa == ch.pc) {
        mergeCherry(s, ch);
        return true;
    }
    ch.m = lca2(s, ch.am, ch.cm);
    ch.oneB = ch.m != kNone &&
              ((ch.pa == ch.m && s.t2[ch.pc].p == ch.m) || (ch.pc == ch.m && s.t2[ch.pa].p == ch.m));
    if (g.marks) return markedRound(s, g, ch);
    if (mayDefer && ch.m != kNone && !ch.oneB) {
        deferred_.push_back(v);
        return true;
    }
    plainRound(s, g, ch);
    return true;
}

// A counterpart is alone already: its leaf leaves tree 1, and so does the
// other when that left it alone too.
inline bool PairValueSolver::dropAlone(PairState& s, GreedyRun& g, const Cherry& ch) {
    const int x = ch.pa == kNone ? ch.a : ch.c;
    const int y = x == ch.a ? ch.c : ch.a;
    if (g.marks && s.prot[x]) return false;
    int at = del1(s, x); // y stands where v was
    if (s.t2[s.t1[y].m].p == kNone) {
        if (g.marks && s.prot[y]) return false;
        at = del1(s, y);
    }
    afterDeletion(s, at);
    return true;
}

// A common cherry: one leaf, which leaves tree 1 when it is alone.
inline void PairValueSolver::mergeCherry(PairState& s, const Cherry& ch) {
    merge(s, ch.v, ch.pa);
    if (s.t2[ch.pa].p == kNone)
        afterDeletion(s, del1(s, ch.v));
    else
        pushParentIfCherry(s, ch.v);
}

// A round while the marks hold: taken only when every forest that keeps
// them makes it; otherwise the cherry waits for the marks to go.
inline bool PairValueSolver::markedRound(PairState& s, GreedyRun& g, const Cherry& ch) {
    if (ch.m == kNone) return markedApart(s, g, ch);
    const bool ka = s.prot[ch.a], kc = s.prot[ch.c];
    if (ch.oneB) {
        const int b = ch.pa == ch.m ? sibling(s.t2, ch.cm) : sibling(s.t2, ch.am);
        if ((!ka && !kc) || protectedBelow(s, b)) {
            waiting_.push_back(ch.v);
            return true;
        }
        cut2(s, b);
        ++g.cuts;
        ++g.rounds;
        stack_.push_back(ch.v);
        return true;
    }
    if (!ka || !kc) {
        waiting_.push_back(ch.v);
        return true;
    }
    collectPendants(s, ch.am, ch.cm, ch.m);
    for (int b : pendants_)
        if (leaf(s.t2[b]) && s.prot[s.t2[b].m]) return false;
    for (int b : pendants_) cut2(s, b);
    const int nb = static_cast<int>(pendants_.size());
    g.cuts += nb;
    g.rounds += nb;
    stack_.push_back(ch.v);
    return true;
}

// A marked round with a' and c' in different components.
inline bool PairValueSolver::markedApart(PairState& s, GreedyRun& g, const Cherry& ch) {
    const bool ka = s.prot[ch.a], kc = s.prot[ch.c];
    if (ka && kc) return false;
    if (!ka && !kc) {
        waiting_.push_back(ch.v);
        return true;
    }
    // the unprotected one goes alone; the other stands where v was
    const int x = ka ? ch.c : ch.a;
    cut2(s, s.t1[x].m);
    ++g.cuts;
    ++g.rounds;
    int at = del1(s, x);
    if (s.t2[s.t1[at].m].p == kNone) {
        if (s.prot[at]) return false;
        at = del1(s, at);
    }
    afterDeletion(s, at);
    return true;
}

// A round of the plain bound: one cut when one subtree lies between a' and
// c', else a', c' and a subtree between them go.
inline void PairValueSolver::plainRound(PairState& s, GreedyRun& g, const Cherry& ch) {
    ++g.rounds;
    if (ch.oneB) {
        // One subtree between a' and c': some optimal forest cuts it,
        // so the round costs one cut and the pair merges next.
        cut2(s, ch.pa == ch.m ? sibling(s.t2, ch.cm) : sibling(s.t2, ch.am));
        ++g.cuts;
        stack_.push_back(ch.v);
        return;
    }
    if (ch.m != kNone) {
        int b = ch.pa != ch.m ? sibling(s.t2, ch.am) : sibling(s.t2, ch.cm);
        cut2(s, b);
        ++g.cuts;
    }
    // (after b went, c' may be alone with a' and go alone with it)
    for (int x : {ch.am, ch.cm})
        if (s.t2[x].p != kNone) {
            cut2(s, x);
            ++g.cuts;
        }
    // a' and c' are alone now; everything that went alone on the way is
    // found when its cherry comes up.
    int at = del1(s, ch.a);
    at = del1(s, at);
    afterDeletion(s, at);
}

// The better of two greedy runs: one leaves the three-cut rounds for last,
// the other takes the pairs as they come. Neither order wins on every pair;
// the second runs only when the first decides nothing at budget k (k < 0:
// always both).
int PairValueSolver::bound(const PairState& s, int* ub, int k) {
    scratch_ = s;
    int lb = approx(scratch_, ub, true);
    if (k >= 0 && (lb > k || *ub <= k)) return lb;
    scratch_ = s;
    int ub2 = 0;
    int lb2 = approx(scratch_, &ub2, false);
    *ub = std::min(*ub, ub2);
    return std::max(lb, lb2);
}

} // namespace value
