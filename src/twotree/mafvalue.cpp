// The value search. A state is tree 1 and forest 2 as flat vertex arrays
// (parent, children, mate), so a search node copies its parent's state with
// one memcpy and cuts it in place; vertex numbers never change, a cut only
// relinks. Leaves of tree 1 are super-leaves: common cherries merge, and a
// leaf alone in forest 2 leaves tree 1 (a finished component).
//
// A node: reduce, bound, choose a cherry of tree 1, branch.
// - Bound: a greedy run that resolves cherries one round at a time; every
//   round cuts a set of edges of which some optimal forest cuts one and
//   leaves the rest one cut cheaper, so the number of rounds is a lower
//   bound and its cuts an upper bound.
// - Branching on a cherry (a, c) of tree 1 with counterparts a', c':
//   different components: cut a', or cut c' with a protected;
//   exactly one subtree b between them: cut b, one way only;
//   several subtrees between them: cut a', cut c' with a protected, or cut
//   them all with a and c protected.
//   A protected leaf may not end up alone; protection only prunes duplicates,
//   so dropping it is always safe.
// - Why one subtree b means cutting b: take any agreement forest F that does
//   not already separate b's part B' from the rest. Then a and c lie apart,
//   so one of them is alone. If a is alone and c shares a block C with B',
//   the forest with C - B' + a and B' in place of C and {a} agrees too (a
//   takes B''s place beside c in both trees) and is as large; the same with
//   a and c swapped. If both are alone, B' is a cluster of C in forest 2 and
//   so, C agreeing, in tree 1: {a, c}, B' and C - B' replace {a}, {c}, C.
//   Each case leaves an equally large forest that cuts b. This exchange may
//   leave a protected leaf alone, but only in the forest-2 component of a',
//   b and c' (the blocks it changes lie there), so the branch drops the
//   marks that could break there and keeps the others.
// - Common clusters of the pair are solved apart and the cluster's leaf is
//   deleted from the rest when some optimal forest of the cluster leaves its
//   root leaf alone (otherwise it stays), which keeps the sum exact.
//
// These rules keep one optimal forest, not every one: the search serves the
// number, never the enumeration.
#include "twotree/mafvalue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/node.h"

namespace {

struct Vx {
    int p; // parent, -1 at a component root
    int l; // children, -1 at a leaf; l == -2 marks a vertex gone by suppression
    int r;
    int m; // leaves: the counterpart on the other side
};

struct State {
    std::vector<Vx> t1, t2;
    std::vector<unsigned char> prot; // tree-1 leaves that may not end up alone
    int root1 = -1;                  // -1 once tree 1 is used up
};

constexpr int kNone = -1;
constexpr int kGone = -2;
constexpr int kCapMax = 1 << 29;
constexpr size_t kMaxLeaves = 2000;

inline bool leaf(const Vx& v) { return v.l < 0; }
inline int sibling(const std::vector<Vx>& t, int v) {
    const Vx& p = t[t[v].p];
    return p.l == v ? p.r : p.l;
}
inline void replaceChild(Vx& p, int from, int to) {
    if (p.l == from)
        p.l = to;
    else
        p.r = to;
}

// Cuts the edge above forest-2 vertex w; its old parent is suppressed.
void cut2(State& s, int w) {
    std::vector<Vx>& t = s.t2;
    int p = t[w].p;
    int sib = sibling(t, w);
    int g = t[p].p;
    t[sib].p = g;
    if (g != kNone) replaceChild(t[g], p, sib);
    t[w].p = kNone;
    t[p].l = kGone;
}

// Deletes tree-1 leaf x; returns the vertex now standing where its parent was
// (kNone when tree 1 is gone).
int del1(State& s, int x) {
    std::vector<Vx>& t = s.t1;
    int p = t[x].p;
    if (p == kNone) {
        s.root1 = kNone;
        return kNone;
    }
    int sib = sibling(t, x);
    int g = t[p].p;
    t[sib].p = g;
    if (g == kNone)
        s.root1 = sib;
    else
        replaceChild(t[g], p, sib);
    t[p].l = kGone;
    return sib;
}

// Tree-1 vertex v (with two leaf children whose counterparts are siblings)
// becomes one leaf on both sides.
void merge(State& s, int v, int q) {
    Vx& a = s.t1[v];
    a.l = a.r = kNone;
    a.m = q;
    s.prot[v] = 0;
    Vx& b = s.t2[q];
    b.l = b.r = kNone;
    b.m = v;
}

struct Reducer {
    State& s;
    bool protectedAlone = false;

    // Post-order: returns the vertex now at v's place, kNone when v's whole
    // subtree has left tree 1.
    int at(int v) {
        std::vector<Vx>& t = s.t1;
        if (leaf(t[v])) {
            if (s.t2[t[v].m].p != kNone) return v;
            if (s.prot[v]) protectedAlone = true;
            return kNone;
        }
        int a = at(t[v].l);
        int b = at(t[v].r);
        if (a == kNone || b == kNone) {
            t[v].l = kGone;
            return a == kNone ? b : a;
        }
        t[v].l = a;
        t[v].r = b;
        t[a].p = v;
        t[b].p = v;
        if (leaf(t[a]) && leaf(t[b])) {
            int q = s.t2[t[a].m].p;
            if (q != kNone && q == s.t2[t[b].m].p) {
                merge(s, v, q);
                if (s.t2[q].p == kNone) return kNone;
            }
        }
        return v;
    }
};

// Shrinks a state to a fixed point: merges common cherries and lets leaves
// that are alone in forest 2 go. False when a protected leaf went alone.
bool reduce(State& s) {
    if (s.root1 == kNone) return true;
    Reducer r{s};
    int top = r.at(s.root1);
    s.root1 = top;
    if (top != kNone) s.t1[top].p = kNone;
    return !r.protectedAlone;
}

class Solver {
public:
    Solver(MafValueStats* stats, Deadline* deadline) : stats_(stats), deadline_(deadline) {}
    // How deepen() steps its budget (see Deepening).
    void deepening(Deepening d) { deepening_ = d; }
    // Where exact() keeps the least number it has proven so far, plus base
    // (the cuts of parts solved before this solver's part); may be null.
    void reportProven(int* proven, int base) {
        proven_ = proven;
        base_ = base;
    }

    // The exact number of further cuts, or cap + 1 when above cap.
    int exact(State s, int cap);
    // Whether at most k further cuts suffice: one search at k, no clusters
    // split off (they need exact numbers), stopping at the first forest.
    bool within(const State& s, int k);
    // Points a kept solver at the counters and deadline of a new call.
    void reset(MafValueStats* stats, Deadline* deadline) {
        stats_ = stats;
        deadline_ = deadline;
        proven_ = nullptr;
        base_ = partBase_ = 0;
    }

private:
    MafValueStats* stats_;
    Deadline* deadline_; // may be null
    int* proven_ = nullptr;
    int base_ = 0;     // cuts of the parts solved before this solver's part
    int partBase_ = 0; // base_ plus the clusters this solver split off
    Deepening deepening_;
    void prove(int v) {
        if (proven_ != nullptr && v > *proven_) *proven_ = v;
    }
    std::vector<State> pool_; // three states per depth of the search
    State scratch_;
    std::vector<int> mark_; // forest-2 vertices, ancestor marks for lca
    int stamp_ = 0;         // the two sides of an lca walk mark with stamp_ and stamp_ + 1
    std::vector<int> stack_;
    std::vector<int> pendants_;
    std::vector<int> deferred_; // the bound's costlier rounds, for later
    std::vector<int> waiting_;  // rounds that would break the marks, for later
    std::vector<int> scan_;
    bool protectedBelow(const State& s, int w);
    struct Branching;
    Branching branching(const State& s, int xm, int ym, bool px, bool py, const int* gone, int ng);
    double weigh(const State& s, int v, int xm, int ym, bool px, bool py, const Branching& b, int levels,
                 int* gone, int ng, bool* swap);
    std::vector<int> depth_; // tree-1 depths beside the walk of expand
    void unmarkComponent(State& s, int w);
    void unmarkBelow(State& s, int w);
    bool forced_ = false;
    int searchK_ = 0; // the budget of the current search at its root
    int found_ = 0;   // the cuts of the forest the last successful search found

    int deepen(const State& s, int cap);
    enum class Eval { Dead, Done, Open };
    // One search node: reduce s, then bound it at budget k (*lb, *ub).
    Eval evaluate(State& s, int k, int* lb, int* ub);
    // Branches on the open (evaluated) state s at depth; its children go to
    // pool_[3 * (depth + 1) + i].
    bool expand(State& s, int depth, int k);
    bool searchAt(int k);
    struct Kid {
        State* state;
        int cost, lb, ub;
    };
    int approx(State& s, int* cuts, bool defer);
    int bound(const State& s, int* ub, int k);
    int lca2(const State& s, int a, int b);
    void collectPendants(const State& s, int a, int c, int m);
    std::vector<int> count1_, count2_, lca_, order_;
    std::vector<unsigned char> below_;
    std::vector<std::pair<int, int>> clusters_;
    void findClusters(const State& s, std::vector<std::pair<int, int>>& out);
    int splitOff(State& s, int cap);
    State extract(const State& s, int v, int q, bool rhoAlone);
};

// Lowest common ancestor in forest 2, kNone when a and b lie in different
// components. Both sides climb in turn, so a pair close together in a deep
// tree costs its distance, not the depth.
int Solver::lca2(const State& s, int a, int b) {
    if (a == b) return a;
    if (mark_.size() < s.t2.size()) mark_.assign(s.t2.size(), 0);
    if (stamp_ >= (1 << 30)) {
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
void Solver::collectPendants(const State& s, int a, int c, int m) {
    pendants_.clear();
    for (int v : {a, c})
        for (int u = v; s.t2[u].p != m; u = s.t2[u].p) pendants_.push_back(sibling(s.t2, u));
}

// Whether forest-2 vertex w has a protected leaf below it; subtrees of more
// than kScan vertices count as having one (the answer must never be a false no).
constexpr int kScan = 64;
bool Solver::protectedBelow(const State& s, int w) {
    scan_.clear();
    scan_.push_back(w);
    for (size_t i = 0; i < scan_.size(); ++i) {
        if (scan_.size() > kScan) return true;
        const Vx& x = s.t2[scan_[i]];
        if (leaf(x)) {
            if (s.prot[x.m]) return true;
        } else {
            scan_.push_back(x.l);
            scan_.push_back(x.r);
        }
    }
    return false;
}

// Drops the marks of the leaves in the forest-2 component of w, or below w.
void Solver::unmarkComponent(State& s, int w) {
    while (s.t2[w].p != kNone) w = s.t2[w].p;
    unmarkBelow(s, w);
}

void Solver::unmarkBelow(State& s, int w) {
    scan_.assign(1, w);
    for (size_t i = 0; i < scan_.size(); ++i) {
        const Vx& x = s.t2[scan_[i]];
        if (leaf(x)) {
            s.prot[x.m] = 0;
        } else {
            scan_.push_back(x.l);
            scan_.push_back(x.r);
        }
    }
}

enum class Rule { SeparateComponents, CutOneB, CutAllB };

// How a cherry of tree 1 would branch, its leaves' counterparts at xm and ym
// in forest 2, once the forest-2 leaves gone[0..ng) are cut away (each was a
// subtree on the path or lies off it).
struct Solver::Branching {
    Rule rule = Rule::SeparateComponents;
    bool merges = false; // nothing left between them
    int ways = 0;        // branches cutting the one leaf or the other
    double rest = 0;     // weight of the branch cutting all b
};

Solver::Branching Solver::branching(const State& s, int xm, int ym, bool px, bool py, const int* gone,
                                    int ng) {
    Branching b;
    b.ways = (px ? 0 : 1) + (py ? 0 : 1);
    const int m = lca2(s, xm, ym);
    if (m == kNone) return b;
    collectPendants(s, xm, ym, m);
    for (int i = 0; i < ng; ++i) std::erase(pendants_, gone[i]);
    const int nB = static_cast<int>(pendants_.size());
    if (nB <= 1) {
        b.rule = Rule::CutOneB;
        b.merges = nB == 0;
        return b;
    }
    b.rule = Rule::CutAllB;
    for (int w : pendants_)
        if (leaf(s.t2[w]) && s.prot[s.t2[w].m]) return b;
    b.rest = std::ldexp(1.0, -std::min(nB, 60));
    return b;
}

// The weight of branching as b at the cherry below tree-1 vertex v: the sum
// of 2^-cost over its branches, the share it leaves of a search that doubles
// per cut. While the cherry's sibling is a leaf d, the next cherry of each
// child is known ((y, d) after cutting x; (x, d) with x protected after
// cutting y), so the weight looks up to levels cuts further, with the roles
// of x and y that weigh less (*swap tells when they are swapped).
double Solver::weigh(const State& s, int v, int xm, int ym, bool px, bool py, const Branching& b, int levels,
                     int* gone, int ng, bool* swap) {
    *swap = false;
    if (b.merges) return 1.0; // the next choice is not known
    if (b.rule == Rule::CutOneB) return 0.5;
    const int q = s.t1[v].p;
    const int d = q == kNone ? kNone : sibling(s.t1, v);
    if (levels == 0 || d == kNone || !leaf(s.t1[d]) || b.ways == 0) return 0.5 * b.ways + b.rest;
    const int dm = s.t1[d].m;
    const bool pd = s.prot[d];
    auto roles = [&](int x, int y, bool xp, bool yp) {
        double w = b.rest;
        bool unused;
        if (!xp) {
            gone[ng] = x;
            const Branching next = branching(s, y, dm, yp, pd, gone, ng + 1);
            w += 0.5 * weigh(s, q, y, dm, yp, pd, next, levels - 1, gone, ng + 1, &unused);
        }
        if (!yp) {
            gone[ng] = y;
            const Branching next = branching(s, x, dm, true, pd, gone, ng + 1);
            w += 0.5 * weigh(s, q, x, dm, true, pd, next, levels - 1, gone, ng + 1, &unused);
        }
        return w;
    };
    double w = roles(xm, ym, px, py);
    if (!px && !py) {
        const double other = roles(ym, xm, py, px);
        if (other < w) {
            w = other;
            *swap = true;
        }
    }
    return w;
}

// Greedy rounds on s (consumed). Returns the number of rounds, a lower bound
// on the cuts still needed that keep every protected leaf in company (kCapMax
// when none can); *cuts receives the cuts it made, an upper bound.
//
// While the marks hold, only rounds that every such forest makes in full are
// taken (one of a and c protected in different components: the other goes
// alone; both protected: everything between them goes, |B| rounds at once;
// one subtree b, a or c protected, none below b: cut b, by the exchange that
// then keeps every mark). The forest the count follows is then unchanged and
// keeps its marks. When no such round is left the marks go and the rounds
// of the plain bound follow.
int Solver::approx(State& s, int* cuts, bool defer) {
    int rounds = 0;
    *cuts = 0;
    std::vector<Vx>& t1 = s.t1;
    std::vector<Vx>& t2 = s.t2;
    stack_.clear();
    if (s.root1 == kNone) return 0;
    // Every cherry of tree 1, through an explicit walk.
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
    auto parentIfCherry = [&](int v) {
        // v is a leaf now standing somewhere in tree 1: its parent may be a cherry.
        if (v == kNone) return;
        int p = t1[v].p;
        if (p != kNone && leaf(t1[t1[p].l]) && leaf(t1[t1[p].r])) stack_.push_back(p);
    };
    bool marks = anyMark;
    waiting_.clear();
    // Rounds that cut two or three edges wait until nothing cheaper is left:
    // the fewer edges a round cuts, the more rounds remain for the bound.
    deferred_.clear();
    for (;;) {
        if (stack_.empty()) {
            if (marks) {
                marks = false;
                stack_.swap(waiting_);
                continue;
            }
            if (deferred_.empty()) break;
            stack_.push_back(deferred_.back());
            deferred_.pop_back();
            forced_ = true;
        }
        int v = stack_.back();
        stack_.pop_back();
        const bool force = forced_;
        forced_ = false;
        const Vx& V = t1[v];
        if (V.l < 0 || !leaf(t1[V.l]) || !leaf(t1[V.r])) continue;
        const int a = V.l, c = V.r;
        int am = t1[a].m, cm = t1[c].m;
        int pa = t2[am].p, pc = t2[cm].p;
        if (pa == kNone || pc == kNone) {
            int x = pa == kNone ? a : c;
            int y = x == a ? c : a;
            if (marks && s.prot[x]) return *cuts = kCapMax;
            int at = del1(s, x); // y stands where v was
            if (t2[t1[y].m].p == kNone) {
                if (marks && s.prot[y]) return *cuts = kCapMax;
                at = del1(s, y);
            }
            if (at != kNone && leaf(t1[at])) parentIfCherry(at);
            continue;
        }
        if (pa == pc) {
            merge(s, v, pa);
            if (t2[pa].p == kNone) {
                int at = del1(s, v);
                if (at != kNone && leaf(t1[at])) parentIfCherry(at);
            } else {
                parentIfCherry(v);
            }
            continue;
        }
        int m = lca2(s, am, cm);
        const bool oneB = m != kNone && ((pa == m && t2[pc].p == m) || (pc == m && t2[pa].p == m));
        if (marks) {
            const bool ka = s.prot[a], kc = s.prot[c];
            if (m == kNone) {
                if (ka && kc) return *cuts = kCapMax;
                if (!ka && !kc) {
                    waiting_.push_back(v);
                    continue;
                }
                // the unprotected one goes alone; the other stands where v was
                const int x = ka ? c : a;
                cut2(s, t1[x].m);
                ++*cuts;
                ++rounds;
                int at = del1(s, x);
                if (t2[t1[at].m].p == kNone) {
                    if (s.prot[at]) return *cuts = kCapMax;
                    at = del1(s, at);
                }
                if (at != kNone && leaf(t1[at])) parentIfCherry(at);
                continue;
            }
            if (oneB) {
                const int b = pa == m ? sibling(t2, cm) : sibling(t2, am);
                if ((!ka && !kc) || protectedBelow(s, b)) {
                    waiting_.push_back(v);
                    continue;
                }
                cut2(s, b);
                ++*cuts;
                ++rounds;
                stack_.push_back(v);
                continue;
            }
            if (!ka || !kc) {
                waiting_.push_back(v);
                continue;
            }
            collectPendants(s, am, cm, m);
            for (int b : pendants_)
                if (leaf(t2[b]) && s.prot[t2[b].m]) return *cuts = kCapMax;
            for (int b : pendants_) cut2(s, b);
            const int nb = static_cast<int>(pendants_.size());
            *cuts += nb;
            rounds += nb;
            stack_.push_back(v);
            continue;
        }
        if (defer && m != kNone && !oneB && !force) {
            deferred_.push_back(v);
            continue;
        }
        ++rounds;
        if (oneB) {
            // One subtree between a' and c': some optimal forest cuts it,
            // so the round costs one cut and the pair merges next.
            cut2(s, pa == m ? sibling(t2, cm) : sibling(t2, am));
            ++*cuts;
            stack_.push_back(v);
            continue;
        }
        if (m != kNone) {
            int b = pa != m ? sibling(t2, am) : sibling(t2, cm);
            cut2(s, b);
            ++*cuts;
        }
        // (after b went, c' may be alone with a' and go alone with it)
        for (int x : {am, cm})
            if (t2[x].p != kNone) {
                cut2(s, x);
                ++*cuts;
            }
        // a' and c' are alone now; everything that went alone on the way is
        // found when its cherry comes up.
        int at = del1(s, a);
        at = del1(s, at);
        if (at != kNone && leaf(t1[at])) parentIfCherry(at);
    }
    // What is left is at most one leaf, alone or not; a leaf whose counterpart
    // still has company needs no cut (its company left tree 1 already).
    return rounds;
}

// The better of two greedy runs: one leaves the three-cut rounds for last,
// the other takes the pairs as they come. Neither order wins on every pair;
// the second runs only when the first decides nothing at budget k (k < 0:
// always both).
int Solver::bound(const State& s, int* ub, int k) {
    scratch_ = s;
    int lb = approx(scratch_, ub, true);
    if (k >= 0 && (lb > k || *ub <= k)) return lb;
    scratch_ = s;
    int ub2 = 0;
    int lb2 = approx(scratch_, &ub2, false);
    *ub = std::min(*ub, ub2);
    return std::max(lb, lb2);
}

struct Choice {
    int a = kNone, c = kNone;
    Rule rule = Rule::SeparateComponents;
    double weight = 1e9;
};

Solver::Eval Solver::evaluate(State& s, int k, int* lb, int* ub) {
    ++stats_->nodes;
    if (deadline_ != nullptr) deadline_->tick();
    if (!reduce(s)) return Eval::Dead;
    if (s.root1 == kNone) {
        found_ = searchK_ - k;
        return Eval::Done;
    }
    if (k <= 0) return Eval::Dead;
    *lb = bound(s, ub, k);
    if (*lb > k) return Eval::Dead;
    if (*ub <= k) {
        found_ = searchK_ - k + *ub;
        return Eval::Done;
    }
    return Eval::Open;
}

bool Solver::expand(State& s, int depth, int k) {
    // Choose the cherry whose branching grows the search least, by weight
    // (see weigh), three cuts ahead where the cherries to come are known.
    // Ties go to the cherry with the smaller sibling, then the deeper one:
    // both bring the next cherries closer.
    constexpr int kAhead = 2;
    Choice best;
    std::vector<int>& walk = stack_;
    walk.clear();
    walk.push_back(s.root1);
    depth_.assign(1, 0);
    int gone[kAhead + 1];
    while (!walk.empty()) {
        const int v = walk.back();
        walk.pop_back();
        const int dv = depth_.back();
        depth_.pop_back();
        const Vx& V = s.t1[v];
        if (leaf(V)) continue;
        if (!leaf(s.t1[V.l]) || !leaf(s.t1[V.r])) {
            walk.push_back(V.r);
            walk.push_back(V.l);
            depth_.push_back(dv + 1);
            depth_.push_back(dv + 1);
            continue;
        }
        const int a = V.l, c = V.r;
        const int am = s.t1[a].m, cm = s.t1[c].m;
        const bool pa = s.prot[a], pc = s.prot[c];
        const Branching b = branching(s, am, cm, pa, pc, nullptr, 0);
        const int nb = b.rule == Rule::CutOneB ? 1 : b.ways + (b.rest > 0 ? 1 : 0);
        if (nb == 0) return false; // every way out is closed
        Choice ch;
        ch.a = a;
        ch.c = c;
        ch.rule = b.rule;
        if (nb == 1) { // no branching: take it
            best = ch;
            break;
        }
        bool swap = false;
        ch.weight = weigh(s, v, am, cm, pa, pc, b, kAhead, gone, 0, &swap);
        if (swap) std::swap(ch.a, ch.c);
        // The sibling's leaves (up to kScan) are counted only while the
        // cherry can still come first.
        int size = 0;
        auto behind = [&]() { return ch.weight + (1e-3 * size - 1e-6 * dv) >= best.weight; };
        if (s.t1[v].p != kNone) {
            scan_.assign(1, sibling(s.t1, v));
            for (size_t i = 0; i < scan_.size() && size < kScan && !behind(); ++i) {
                const Vx& x = s.t1[scan_[i]];
                if (leaf(x)) {
                    ++size;
                } else {
                    scan_.push_back(x.l);
                    scan_.push_back(x.r);
                }
            }
        }
        ch.weight += 1e-3 * size - 1e-6 * dv;
        if (ch.weight < best.weight) best = ch;
    }

    // The children are made and evaluated first, then searched in order of
    // their greedy forests: at the budget that succeeds, the child closest to
    // a forest usually holds one. (deepen sized pool_ for the whole depth: no
    // reference below goes stale.)
    const int a = best.a, c = best.c;
    const int am = s.t1[a].m, cm = s.t1[c].m;
    const bool pa = s.prot[a], pc = s.prot[c];
    Kid kids[3];
    int nk = 0;
    auto child = [&](int cost) -> State& {
        State& n = pool_[3 * (depth + 1) + nk];
        n = s;
        kids[nk].state = &n;
        kids[nk].cost = cost;
        return n;
    };
    // Evaluates the child last made: true when it is already a forest.
    auto open = [&]() {
        Kid& kid = kids[nk];
        Eval e = evaluate(*kid.state, k - kid.cost, &kid.lb, &kid.ub);
        if (e == Eval::Open) ++nk;
        return e == Eval::Done;
    };

    if (best.rule == Rule::CutOneB) {
        collectPendants(s, am, cm, lca2(s, am, cm));
        const int b = pendants_[0];
        // Some optimal forest cuts b. The exchange that shows it may leave
        // b's part alone, and (only when a and c are both alone, so neither
        // is protected) a single leaf of the block it took b's part from,
        // which lies in the component of a', b and c'. The marks that could
        // break go: none when a and c are both protected (no exchange is
        // needed), those below b when one is, else the component's.
        State& n = child(1);
        if (pa != pc)
            unmarkBelow(n, b);
        else if (!pa)
            unmarkComponent(n, b);
        cut2(n, b);
        if (open()) return true;
    } else {
        // a alone; else c alone, a not; else (cut all b only) neither.
        if (!pa) {
            cut2(child(1), am);
            if (open()) return true;
        }
        if (!pc) {
            State& n = child(1);
            cut2(n, cm);
            n.prot[a] = 1;
            if (open()) return true;
        }
        if (best.rule == Rule::CutAllB) {
            collectPendants(s, am, cm, lca2(s, am, cm));
            const int nB = static_cast<int>(pendants_.size());
            bool allowB = nB <= k;
            for (int b : pendants_)
                if (leaf(s.t2[b]) && s.prot[s.t2[b].m]) allowB = false;
            if (allowB) {
                State& n = child(nB);
                for (int b : pendants_) cut2(n, b);
                n.prot[a] = 1;
                n.prot[c] = 1;
                if (open()) return true;
            }
        }
    }
    auto before = [](const Kid& x, const Kid& y) {
        if (x.ub + x.cost != y.ub + y.cost) return x.ub + x.cost < y.ub + y.cost;
        return x.lb + x.cost < y.lb + y.cost;
    };
    for (int i = 1; i < nk; ++i)
        for (int j = i; j > 0 && before(kids[j], kids[j - 1]); --j) std::swap(kids[j], kids[j - 1]);
    for (int i = 0; i < nk; ++i)
        if (expand(*kids[i].state, depth + 1, k - kids[i].cost)) return true;
    return false;
}

// One search at budget k from the state in pool_[0].
bool Solver::searchAt(int k) {
    searchK_ = k;
    if (static_cast<int>(pool_.size()) < 3 * (k + 2)) pool_.resize(3 * (k + 2));
    int lb = 0, ub = 0;
    Eval e = evaluate(pool_[0], k, &lb, &ub);
    if (e != Eval::Open) return e == Eval::Done;
    return expand(pool_[0], 0, k);
}

int Solver::deepen(const State& s, int cap) {
    int ub = 0;
    int lb = bound(s, &ub, -1);
    if (lb >= ub) return std::min(ub, cap + 1);
    const int top = std::min(ub - 1, cap); // the highest budget worth a search
    int failed = lb - 1;                   // every budget up to here has failed
    int k = lb;
    while (failed < top) {
        prove(partBase_ + failed + 1);
        if (pool_.empty()) pool_.resize(1);
        pool_[0] = s;
        const long long before = stats_->nodes;
        if (searchAt(k)) {
            // A budget above the least one can succeed: step down through
            // the forests found until a search fails.
            int best = found_;
            while (best - 1 > failed) {
                pool_[0] = s;
                if (!searchAt(best - 1)) break;
                best = found_;
            }
            return best;
        }
        failed = k;
        // A failing search costs about 2.3 times the one before it, while a
        // search that succeeds ends at its first forest and costs a fraction
        // of the failing one below it. So once failing is costly the next
        // budget skips one: its failure spares the search of the budget
        // skipped, and its success (with at most the one search below it)
        // ends the deepening. Once failing is very costly, all that is left
        // to prove is the failure one below the number: the search steps
        // down from the greedy forest instead, through searches that succeed.
        // A run with a time limit steps by one throughout: stopped, it
        // reports the bound proven so far, which a skip leaves short while
        // the search above it runs.
        const long long cost = stats_->nodes - before;
        if (deadline_ != nullptr && deadline_->on())
            k = k + 1;
        else if (cost >= deepening_.descendAfter)
            k = top;
        else
            k = std::min(k + (cost >= deepening_.skipAfter ? 2 : 1), top);
    }
    return ub <= cap ? ub : cap + 1;
}

// The lowest common clusters of a reduced state: tree-1 vertices whose leaves
// are exactly those below one forest-2 vertex, leaving at least two leaves out.
void Solver::findClusters(const State& s, std::vector<std::pair<int, int>>& out) {
    out.clear();
    if (s.root1 == kNone) return;
    const int n1 = static_cast<int>(s.t1.size());
    const int n2 = static_cast<int>(s.t2.size());
    count2_.resize(n2);
    count1_.resize(n1);
    lca_.resize(n1);
    below_.resize(n1);
    // Leaf counts in forest 2: a parent's count is final once both children
    // have passed, so walk up from every leaf of tree 1 (each leaf's
    // counterpart) adding one per leaf would cost depth per leaf; instead
    // count over a pre-order of every component, children last.
    order_.clear();
    for (int w = 0; w < n2; ++w)
        if (s.t2[w].p == kNone && s.t2[w].l != kGone) order_.push_back(w);
    for (size_t i = 0; i < order_.size(); ++i) {
        const Vx& x = s.t2[order_[i]];
        if (!leaf(x)) {
            order_.push_back(x.l);
            order_.push_back(x.r);
        }
    }
    for (size_t i = order_.size(); i-- > 0;) {
        const Vx& x = s.t2[order_[i]];
        count2_[order_[i]] = leaf(x) ? 1 : count2_[x.l] + count2_[x.r];
    }
    order_.clear();
    order_.push_back(s.root1);
    for (size_t i = 0; i < order_.size(); ++i) {
        const Vx& x = s.t1[order_[i]];
        if (!leaf(x)) {
            order_.push_back(x.l);
            order_.push_back(x.r);
        }
    }
    for (size_t i = order_.size(); i-- > 0;) {
        const int v = order_[i];
        const Vx& x = s.t1[v];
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
int Solver::splitOff(State& s, int cap) {
    int total = 0;
    for (;;) {
        findClusters(s, clusters_);
        if (clusters_.empty()) return total;
        std::fill(s.prot.begin(), s.prot.end(), 0);
        std::vector<std::pair<int, int>> found = clusters_;
        for (auto [v, q] : found) {
            ++stats_->clusters;
            Solver inner(stats_, deadline_);
            inner.deepening(deepening_);
            inner.reportProven(proven_, base_ + total);
            int d = inner.exact(extract(s, v, q, false), cap - total);
            inner.reportProven(nullptr, 0); // the next question is not the number
            if (d > cap - total) return cap + 1;
            total += d;
            bool alone = s.t2[q].p == kNone;
            // (one search at d - 1: the cluster is a lowest one, so there is
            // nothing in it to split off)
            if (!alone && d > 0) alone = inner.within(extract(s, v, q, true), d - 1);
            merge(s, v, q);
            if (alone && s.t2[q].p != kNone) cut2(s, q);
        }
        reduce(s);
    }
}

// The cluster below tree-1 vertex v and forest-2 vertex q as a pair of its
// own, with a new root leaf above it on both sides (alone in forest 2 when q
// is a component root or rhoAlone asks for it).
State Solver::extract(const State& s, int v, int q, bool rhoAlone) {
    State n;
    std::vector<int> map2(s.t2.size(), kNone);
    auto copyTree = [](const std::vector<Vx>& src, int root, std::vector<Vx>& dst, std::vector<int>* map) {
        // returns the new id of root
        std::vector<std::pair<int, int>> st{{root, kNone}};
        int top = kNone;
        while (!st.empty()) {
            auto [x, parent] = st.back();
            st.pop_back();
            int id = static_cast<int>(dst.size());
            dst.push_back({parent, kNone, kNone, kNone});
            if (map != nullptr) (*map)[x] = id;
            if (parent == kNone)
                top = id;
            else if (dst[parent].l == kNone)
                dst[parent].l = id;
            else
                dst[parent].r = id;
            if (!leaf(src[x])) {
                st.push_back({src[x].r, id});
                st.push_back({src[x].l, id});
            } else {
                dst[id].m = src[x].m; // the counterpart's old id for now
            }
        }
        return top;
    };
    int top2 = copyTree(s.t2, q, n.t2, &map2);
    int top1 = copyTree(s.t1, v, n.t1, nullptr);
    for (Vx& x : n.t1)
        if (leaf(x)) {
            x.m = map2[x.m];
            n.t2[x.m].m = static_cast<int>(&x - n.t1.data());
        }
    // The root leaf on both sides.
    int rho1 = static_cast<int>(n.t1.size());
    n.t1.push_back({kNone, kNone, kNone, kNone});
    int root1 = static_cast<int>(n.t1.size());
    n.t1.push_back({kNone, top1, rho1, kNone});
    n.t1[top1].p = root1;
    n.t1[rho1].p = root1;
    int rho2 = static_cast<int>(n.t2.size());
    n.t2.push_back({kNone, kNone, kNone, rho1});
    n.t1[rho1].m = rho2;
    if (!rhoAlone && s.t2[q].p != kNone) {
        int root2 = static_cast<int>(n.t2.size());
        n.t2.push_back({kNone, top2, rho2, kNone});
        n.t2[top2].p = root2;
        n.t2[rho2].p = root2;
    }
    n.root1 = root1;
    n.prot.assign(n.t1.size(), 0);
    return n;
}

bool Solver::within(const State& s, int k) {
    if (k < 0) return false;
    pool_.resize(std::max<size_t>(pool_.size(), 1));
    pool_[0] = s;
    return searchAt(k);
}

int Solver::exact(State s, int cap) {
    reduce(s);
    int total = splitOff(s, cap);
    if (total > cap) return cap + 1;
    if (s.root1 == kNone) return total;
    partBase_ = base_ + total;
    return std::min(total + deepen(s, cap - total), cap + 1);
}

// Appends the subtree below root to dst in pre-order; leaves go to leaves.
void flatten(nodeType* root, std::vector<Vx>& dst, std::vector<nodeType*>& leaves,
             std::vector<std::pair<nodeType*, int>>& st) {
    st.assign(1, {root, kNone});
    while (!st.empty()) {
        auto [x, parent] = st.back();
        st.pop_back();
        int id = static_cast<int>(dst.size());
        dst.push_back({parent, kNone, kNone, kNone});
        if (parent != kNone) {
            if (dst[parent].l == kNone)
                dst[parent].l = id;
            else
                dst[parent].r = id;
        }
        if (isLeaf(x)) {
            leaves.push_back(x);
            dst[id].m = id; // the own id until the counterparts are known
        } else {
            st.push_back({x->right, id});
            st.push_back({x->left, id});
        }
    }
}

// Buffers of buildState, kept between calls (the pruning test builds a
// state for every branch it is asked about).
struct BuildScratch {
    std::vector<nodeType*> leaves1, leaves2;
    std::vector<int> saved;
    std::vector<std::pair<nodeType*, int>> stack;
};

// Flat state of a pair into s (its old contents go); false when forest 1 is
// not one tree or a leaf has no counterpart on the other side.
bool buildState(const headPairType* hpp, State& s, BuildScratch& b) {
    s.t1.clear();
    s.t2.clear();
    nodeType* r1 = hpp->head[0];
    nodeType* h = hpp->head[1];
    if (r1 == nullptr || h == nullptr) return r1 == nullptr && h == nullptr;
    if (r1->next != nullptr && r1->next != r1) return false;
    std::vector<nodeType*>& leaves1 = b.leaves1;
    std::vector<nodeType*>& leaves2 = b.leaves2;
    leaves1.clear();
    leaves2.clear();
    nodeType* v = h;
    do {
        flatten(v, s.t2, leaves2, b.stack);
        v = v->next;
    } while (v != nullptr && v != h);
    flatten(r1, s.t1, leaves1, b.stack);
    // The lca walks of the bound and the cluster search climb forest 2 and
    // cost its depth: on pairs of thousands of leaves (deep caterpillars)
    // the general search, linear per node, is the better one.
    if (leaves1.size() > kMaxLeaves) return false;
    // The leaves' num field carries their new ids for a moment (scratch,
    // restored below).
    std::vector<int>& saved = b.saved;
    saved.resize(leaves2.size());
    for (size_t i = 0; i < leaves2.size(); ++i) {
        saved[i] = leaves2[i]->num;
        leaves2[i]->num = -1;
    }
    int pos = 0;
    for (Vx& x : s.t2)
        if (leaf(x)) leaves2[pos++]->num = x.m;
    bool ok = leaves1.size() == leaves2.size();
    pos = 0;
    for (Vx& x : s.t1) {
        if (!leaf(x)) continue;
        nodeType* mate = leaves1[pos++]->mate;
        int m = mate != nullptr ? mate->num : -1;
        if (m < 0 || s.t2[m].m != m) {
            ok = false;
            break;
        }
        x.m = m;
        s.t2[m].m = static_cast<int>(&x - s.t1.data());
    }
    for (size_t i = 0; i < leaves2.size(); ++i) leaves2[i]->num = saved[i];
    s.root1 = 0;
    s.prot.assign(s.t1.size(), 0);
    return ok;
}

} // namespace

int mafValue(const headPairType* hpp, int cap, MafValueStats* stats, Deadline* deadline, int* proven,
             Deepening deepening) {
    State s;
    BuildScratch b;
    if (!buildState(hpp, s, b)) return -1;
    MafValueStats local;
    Solver solver(stats != nullptr ? stats : &local, deadline);
    solver.deepening(deepening);
    solver.reportProven(proven, 0);
    return solver.exact(std::move(s), std::min(cap, kCapMax));
}

namespace {

// Answers of the pruning test, kept per thread. The acyclic search asks about
// the same pair again and again (from other branches and at every bound of
// its deepening), so most questions are answered here. The key is the whole
// flat state (parents in both trees and the leaves' counterparts), compared
// in full: the answer depends on nothing else. A slot is overwritten by a
// later pair that hashes to it; the table is cleared when its keys pass
// kMemoBytes. The acyclic search on a hard pair asks about some hundred
// thousand pairs in turn, and a miss costs a search: a table that keeps them
// (2^18 slots, 10 MB) misses one question in 300 where 2^14 slots missed one
// in 60. It grows to that size only when asked that much.
class WithinMemo {
public:
    // Sets the key of s; returns 1 or 0 when the answer for bound is known,
    // -1 otherwise.
    int find(const State& s, int bound) {
        key_.clear();
        key_.push_back(static_cast<uint16_t>(s.t1.size()));
        for (const Vx& x : s.t1) key_.push_back(static_cast<uint16_t>(x.p));
        for (const Vx& x : s.t1)
            if (leaf(x)) key_.push_back(static_cast<uint16_t>(x.m));
        for (const Vx& x : s.t2) key_.push_back(static_cast<uint16_t>(x.p));
        uint64_t h = 0x9e3779b97f4a7c15ULL;
        for (uint16_t w : key_) h = (h ^ w) * 0x100000001b3ULL;
        hash_ = h ^ (h >> 29);
        if (slots_.empty()) slots_.resize(kSlotsFirst);
        const Slot& slot = slots_[hash_ & (slots_.size() - 1)];
        if (slot.hash != hash_ || slot.key != key_) return -1;
        if (bound >= slot.yes) return 1;
        if (bound <= slot.no) return 0;
        return -1;
    }
    // Records the answer for the key set by the last find.
    void store(int bound, bool yes) {
        Slot& slot = slots_[hash_ & (slots_.size() - 1)];
        if (slot.hash != hash_ || slot.key != key_) {
            if (bytes_ + key_.size() * sizeof(uint16_t) > kMemoBytes) {
                slots_.assign(slots_.size(), Slot{});
                bytes_ = 0;
                filled_ = 0;
            } else if (slot.key.empty() && ++filled_ * 2 > slots_.size() && slots_.size() < kSlotsMax) {
                grow();
            }
            Slot& fresh = slots_[hash_ & (slots_.size() - 1)];
            bytes_ -= fresh.key.size() * sizeof(uint16_t);
            fresh.hash = hash_;
            fresh.key = key_;
            fresh.yes = kCapMax;
            fresh.no = -1;
            bytes_ += key_.size() * sizeof(uint16_t);
        }
        Slot& cur = slots_[hash_ & (slots_.size() - 1)];
        if (yes)
            cur.yes = std::min(cur.yes, bound);
        else
            cur.no = std::max(cur.no, bound);
    }

private:
    // A small table first (a small pair asks little), four times larger
    // whenever half is filled, up to kSlotsMax.
    static constexpr size_t kSlotsFirst = 1 << 14;
    static constexpr size_t kSlotsMax = 1 << 18;
    static constexpr size_t kMemoBytes = size_t{128} << 20;
    struct Slot {
        uint64_t hash = 0;
        std::vector<uint16_t> key;
        int yes = kCapMax; // at most this many cuts suffice
        int no = -1;       // this many do not
    };
    std::vector<Slot> slots_;
    std::vector<uint16_t> key_;
    uint64_t hash_ = 0;
    size_t bytes_ = 0;
    size_t filled_ = 0; // slots holding a key
    // Every entry keeps its place: its new index extends the old one by two bits.
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 4, Slot{});
        for (Slot& x : old)
            if (!x.key.empty()) slots_[x.hash & (slots_.size() - 1)] = std::move(x);
    }
};

} // namespace

int mafValueWithin(const headPairType* hpp, int bound, MafValueStats* stats, Deadline* deadline) {
    // The pruning test is asked once per branch of the other searches: its
    // buffers stay with the thread between calls.
    struct Work {
        State state;
        BuildScratch build;
        Solver solver{nullptr, nullptr};
        WithinMemo memo;
    };
    thread_local Work w;
    if (!buildState(hpp, w.state, w.build)) return -1;
    if (bound < 0) return 0;
    const int known = w.memo.find(w.state, bound);
    if (known >= 0) return known;
    MafValueStats local;
    w.solver.reset(stats != nullptr ? stats : &local, deadline);
    const bool yes = w.solver.within(w.state, bound);
    w.memo.store(bound, yes);
    return yes ? 1 : 0;
}
