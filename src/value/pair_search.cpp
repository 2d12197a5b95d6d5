// The search of the pair search: iterative deepening over the budget, and
// below it a branch-and-bound search whose node reads reduce, bound, choose
// a cherry of tree 1, branch. A node's children are copies of its state in
// pool_ (kMaxKids per depth, sized for the whole depth before a search), so
// a node allocates nothing and a child is one copy of the flat arrays.
//
// Branching on a cherry (a, c) of tree 1 with counterparts a', c':
// - different components: cut a', or cut c' with a protected;
// - exactly one subtree b between them: cut b, one way only;
// - several subtrees between them: cut a', cut c' with a protected, or cut
//   them all with a and c protected.
// (pair.cpp tells why these rules keep an optimal forest.)
#include <algorithm>
#include <cmath>

#include "value/pair_memo.h"
#include "value/pair_solver.h"

namespace value {

namespace {

// Levels the weight of a choice looks beyond its own branching (so three
// cuts ahead): each level doubles the branchings weighed per cherry.
constexpr int kAhead = 2;
// The weight of a branch that costs one cut: a search doubles per cut.
constexpr double kOneCut = 0.5;
// The weight, in the look ahead, of a cherry that will merge: what comes
// after it is not known, so it counts as a whole search's share.
constexpr double kUnknownNext = 1.0;
// The cut-all-b branch weighs 2^-|B|, with |B| capped here: the weight
// stays a small normal double above zero, which is how the branch is counted.
constexpr int kRestExponentMax = 60;
// The weight of no choice yet: above every weight a cherry can have.
constexpr double kNoChoice = 1e9;
// Tie-breaks added to a weight: per leaf of the cherry's sibling (kScan
// leaves stay below the 1/8 steps of the weights three cuts ahead), and
// less per level of depth, for the deeper of equal cherries.
constexpr double kPerSiblingLeaf = 1e-3;
constexpr double kPerDepth = 1e-6;
// How far a costly failing search moves the budget (see nextBudget).
constexpr int kSkipStep = 2;

} // namespace

// How a cherry of tree 1 would branch, its leaves' counterparts at xm and ym
// in forest 2, once the forest-2 leaves gone[0..ng) are cut away (each was a
// subtree on the path or lies off it).
struct PairValueSolver::Branching {
    Rule rule = Rule::SeparateComponents;
    bool merges = false; // nothing left between them
    int ways = 0;        // branches cutting the one leaf or the other
    double rest = 0;     // weight of the branch cutting all b
};

// The cherry a node branches on: its leaves (a the one cut first), its rule
// and its weight.
struct PairValueSolver::Choice {
    int a = kNone, c = kNone;
    Rule rule = Rule::SeparateComponents;
    double weight = kNoChoice;
};

// The children of one node as they are made: the parent's state, its depth
// and budget, and the children that are still open.
struct PairValueSolver::Brood {
    Brood(PairState& p, int d, int budget) : parent(p), depth(d), k(budget) {}
    PairState& parent;
    int depth, k;
    Kid kids[kMaxKids]; // [0, n) open, filled as they come
    int n = 0;
};

// Drops the marks of the leaves in the forest-2 component of w, or below w.
void PairValueSolver::unmarkComponent(PairState& s, int w) {
    while (s.t2[w].p != kNone) w = s.t2[w].p;
    unmarkBelow(s, w);
}

void PairValueSolver::unmarkBelow(PairState& s, int w) {
    scan_.assign(1, w);
    for (size_t i = 0; i < scan_.size(); ++i) {
        const PairVx& x = s.t2[scan_[i]];
        if (leaf(x)) {
            s.prot[x.m] = 0;
        } else {
            scan_.push_back(x.l);
            scan_.push_back(x.r);
        }
    }
}

PairValueSolver::Branching PairValueSolver::branching(const PairState& s, int xm, int ym, bool px, bool py,
                                                      const int* gone, int ng) {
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
    b.rest = std::ldexp(1.0, -std::min(nB, kRestExponentMax));
    return b;
}

// The weight of branching as b at the cherry below tree-1 vertex v: the sum
// of 2^-cost over its branches, the share it leaves of a search that doubles
// per cut. While the cherry's sibling is a leaf d, the next cherry of each
// child is known ((y, d) after cutting x; (x, d) with x protected after
// cutting y), so the weight looks up to levels cuts further, with the roles
// of x and y that weigh less (*swap tells when they are swapped).
double PairValueSolver::weigh(const PairState& s, int v, int xm, int ym, bool px, bool py, const Branching& b,
                              int levels, int* gone, int ng, bool* swap) {
    *swap = false;
    if (b.merges) return kUnknownNext;
    if (b.rule == Rule::CutOneB) return kOneCut;
    const int q = s.t1[v].p;
    const int d = q == kNone ? kNone : sibling(s.t1, v);
    if (levels == 0 || d == kNone || !leaf(s.t1[d]) || b.ways == 0) return kOneCut * b.ways + b.rest;
    const int dm = s.t1[d].m;
    const bool pd = s.prot[d];
    auto roles = [&](int x, int y, bool xp, bool yp) {
        double w = b.rest;
        bool unused;
        if (!xp) {
            gone[ng] = x;
            const Branching next = branching(s, y, dm, yp, pd, gone, ng + 1);
            w += kOneCut * weigh(s, q, y, dm, yp, pd, next, levels - 1, gone, ng + 1, &unused);
        }
        if (!yp) {
            gone[ng] = y;
            const Branching next = branching(s, x, dm, true, pd, gone, ng + 1);
            w += kOneCut * weigh(s, q, x, dm, true, pd, next, levels - 1, gone, ng + 1, &unused);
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

PairValueSolver::Eval PairValueSolver::evaluate(PairState& s, int k, int* lb, int* ub) {
    ++stats_->nodes;
    if (deadline_ != nullptr) deadline_->tick();
    if (!reduce(s)) return Eval::Dead;
    if (s.root1 == kNone) {
        found_ = searchK_ - k;
        keepFinal(s);
        return Eval::Done;
    }
    if (k <= 0) return Eval::Dead;
    *lb = bound(s, ub, k);
    if (*lb > k) return Eval::Dead;
    if (*ub <= k) {
        found_ = searchK_ - k + *ub;
        keepGreedy(s, *ub);
        return Eval::Done;
    }
    return Eval::Open;
}

// Chooses the cherry whose branching grows the search least, by weight (see
// weigh), three cuts ahead where the cherries to come are known, into *best;
// a cherry with one way only is taken at once. False when some cherry has
// no way out: the node is dead.
inline bool PairValueSolver::chooseCherry(const PairState& s, Choice* best) {
    std::vector<int>& walk = stack_;
    walk.clear();
    walk.push_back(s.root1);
    depth_.assign(1, 0);
    while (!walk.empty()) {
        const int v = walk.back();
        walk.pop_back();
        const int dv = depth_.back();
        depth_.pop_back();
        const PairVx& V = s.t1[v];
        if (leaf(V)) continue;
        if (!leaf(s.t1[V.l]) || !leaf(s.t1[V.r])) {
            walk.push_back(V.r);
            walk.push_back(V.l);
            depth_.push_back(dv + 1);
            depth_.push_back(dv + 1);
            continue;
        }
        const Branching b = branching(s, s.t1[V.l].m, s.t1[V.r].m, s.prot[V.l], s.prot[V.r], nullptr, 0);
        const int nb = b.rule == Rule::CutOneB ? 1 : b.ways + (b.rest > 0 ? 1 : 0);
        if (nb == 0) return false; // every way out is closed
        Choice ch;
        ch.a = V.l;
        ch.c = V.r;
        ch.rule = b.rule;
        if (nb == 1) { // no branching: take it
            *best = ch;
            return true;
        }
        weighChoice(s, v, dv, b, best->weight, ch);
        if (ch.weight < best->weight) *best = ch;
    }
    return true;
}

// The weight of choice ch at the cherry below v, at depth dv, with its
// leaves in the order that weighs less.
inline void PairValueSolver::weighChoice(const PairState& s, int v, int dv, const Branching& b,
                                         double bestWeight, Choice& ch) {
    int gone[kAhead + 1];
    bool swap = false;
    const int a = ch.a, c = ch.c;
    ch.weight = weigh(s, v, s.t1[a].m, s.t1[c].m, s.prot[a], s.prot[c], b, kAhead, gone, 0, &swap);
    if (swap) std::swap(ch.a, ch.c);
    ch.weight += tieBreak(s, v, dv, ch.weight, bestWeight);
}

// Ties go to the cherry with the smaller sibling, then the deeper one: both
// bring the next cherries closer. The sibling's leaves (up to kScan) are
// counted only while the cherry can still come first.
inline double PairValueSolver::tieBreak(const PairState& s, int v, int dv, double weight, double bestWeight) {
    int size = 0;
    auto behind = [&]() { return weight + (kPerSiblingLeaf * size - kPerDepth * dv) >= bestWeight; };
    if (s.t1[v].p != kNone) {
        scan_.assign(1, sibling(s.t1, v));
        for (size_t i = 0; i < scan_.size() && size < kScan && !behind(); ++i) {
            const PairVx& x = s.t1[scan_[i]];
            if (leaf(x)) {
                ++size;
            } else {
                scan_.push_back(x.l);
                scan_.push_back(x.r);
            }
        }
    }
    return kPerSiblingLeaf * size - kPerDepth * dv;
}

bool PairValueSolver::expand(PairState& s, int depth, int k) {
    Choice best;
    if (!chooseCherry(s, &best)) return false;
    // The children are made and evaluated first, then searched in order of
    // their greedy forests: at the budget that succeeds, the child closest to
    // a forest usually holds one. (deepen sized pool_ for the whole depth: no
    // reference below goes stale.)
    Brood br(s, depth, k);
    const bool done = best.rule == Rule::CutOneB ? branchCutOneB(br, best) : branchCutLeaves(br, best);
    return done || searchKids(br);
}

// A new child of the brood, a copy of the parent that costs cost cuts.
inline PairState& PairValueSolver::child(Brood& br, int cost) {
    PairState& n = pool_[kMaxKids * (br.depth + 1) + br.n];
    n = br.parent;
    br.kids[br.n].state = &n;
    br.kids[br.n].cost = cost;
    return n;
}

// Evaluates the child last made and keeps it when open: true when it is
// already a forest.
inline bool PairValueSolver::open(Brood& br) {
    Kid& kid = br.kids[br.n];
    Eval e = evaluate(*kid.state, br.k - kid.cost, &kid.lb, &kid.ub);
    if (e == Eval::Open) ++br.n;
    return e == Eval::Done;
}

// One subtree b between a' and c': the one child cuts b.
inline bool PairValueSolver::branchCutOneB(Brood& br, const Choice& best) {
    const PairState& s = br.parent;
    const int am = s.t1[best.a].m, cm = s.t1[best.c].m;
    const bool pa = s.prot[best.a], pc = s.prot[best.c];
    collectPendants(s, am, cm, lca2(s, am, cm));
    const int b = pendants_[0];
    // Some optimal forest cuts b. The exchange that shows it may leave
    // b's part alone, and (only when a and c are both alone, so neither
    // is protected) a single leaf of the block it took b's part from,
    // which lies in the component of a', b and c'. The marks that could
    // break go: none when a and c are both protected (no exchange is
    // needed), those below b when one is, else the component's.
    PairState& n = child(br, 1);
    if (pa != pc)
        unmarkBelow(n, b);
    else if (!pa)
        unmarkComponent(n, b);
    cut2(n, b);
    return open(br);
}

// a alone; else c alone, a not; else (cut all b only) neither.
inline bool PairValueSolver::branchCutLeaves(Brood& br, const Choice& best) {
    const PairState& s = br.parent;
    const int a = best.a, c = best.c;
    const int am = s.t1[a].m, cm = s.t1[c].m;
    const bool pa = s.prot[a], pc = s.prot[c];
    if (!pa) {
        cut2(child(br, 1), am);
        if (open(br)) return true;
    }
    if (!pc) {
        PairState& n = child(br, 1);
        cut2(n, cm);
        n.prot[a] = 1;
        if (open(br)) return true;
    }
    if (best.rule != Rule::CutAllB) return false;
    collectPendants(s, am, cm, lca2(s, am, cm));
    const int nB = static_cast<int>(pendants_.size());
    bool allowB = nB <= br.k;
    for (int b : pendants_)
        if (leaf(s.t2[b]) && s.prot[s.t2[b].m]) allowB = false;
    if (!allowB) return false;
    PairState& n = child(br, nB);
    for (int b : pendants_) cut2(n, b);
    n.prot[a] = 1;
    n.prot[c] = 1;
    return open(br);
}

// Searches the open children, the one with the smaller greedy forest (then
// the smaller bound) first; true at the first forest within budget.
inline bool PairValueSolver::searchKids(Brood& br) {
    Kid* kids = br.kids;
    auto before = [](const Kid& x, const Kid& y) {
        if (x.ub + x.cost != y.ub + y.cost) return x.ub + x.cost < y.ub + y.cost;
        return x.lb + x.cost < y.lb + y.cost;
    };
    for (int i = 1; i < br.n; ++i)
        for (int j = i; j > 0 && before(kids[j], kids[j - 1]); --j) std::swap(kids[j], kids[j - 1]);
    for (int i = 0; i < br.n; ++i)
        if (expand(*kids[i].state, br.depth + 1, br.k - kids[i].cost)) return true;
    return false;
}

// One search at budget k from the state in pool_[0].
bool PairValueSolver::searchAt(int k) {
    searchK_ = k;
    // Every child costs a cut, so the search goes at most k + 1 levels
    // below the root.
    if (static_cast<int>(pool_.size()) < kMaxKids * (k + 2)) pool_.resize(kMaxKids * (k + 2));
    int lb = 0, ub = 0;
    Eval e = evaluate(pool_[0], k, &lb, &ub);
    if (e != Eval::Open) return e == Eval::Done;
    return expand(pool_[0], 0, k);
}

// The exact number for s by searches at rising budgets (see nextBudget), or
// cap + 1 when above cap.
int PairValueSolver::deepen(const PairState& s, int cap) {
    int ub = 0;
    int lb = bound(s, &ub, -1);
    if (lb >= ub) {
        if (ub <= cap) keepGreedy(s, ub);
        return std::min(ub, cap + 1);
    }
    const int top = std::min(ub - 1, cap); // the highest budget worth a search
    int failed = lb - 1;                   // every budget up to here has failed
    int k = lb;
    while (failed < top) {
        prove(partBase_ + failed + 1);
        if (pool_.empty()) pool_.resize(1);
        pool_[0] = s;
        const long long before = stats_->nodes;
        if (searchAt(k)) return stepDown(s, failed);
        failed = k;
        k = nextBudget(k, top, stats_->nodes - before);
    }
    if (ub > cap) return cap + 1;
    keepGreedy(s, ub);
    return ub;
}

// A budget above the least one can succeed: step down through the forests
// found until a search fails; returns the cuts of the last forest found.
inline int PairValueSolver::stepDown(const PairState& s, int failed) {
    int best = found_;
    while (best - 1 > failed) {
        pool_[0] = s;
        if (!searchAt(best - 1)) break;
        best = found_;
    }
    return best;
}

// The budget after a failing search at k that cost cost nodes.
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
inline int PairValueSolver::nextBudget(int k, int top, long long cost) const {
    if (deadline_ != nullptr && deadline_->on()) return k + 1;
    if (cost >= deepening_.descendAfter) return top;
    return std::min(k + (cost >= deepening_.skipAfter ? kSkipStep : 1), top);
}

bool PairValueSolver::within(const PairState& s, int k, bool split) {
    if (k < 0) return false;
    pool_.resize(std::max<size_t>(pool_.size(), 1));
    parts_.clear();
    splits_ = 0;
    PairState& top = pool_[0];
    top = s;
    if (!split) {
        const bool yes = searchAt(k);
        if (yes && record_) composeForest();
        return yes;
    }
    if (!reduce(top)) return false;
    // The greedy bound first: when it decides, no cluster needs its exact
    // number. Else the clusters get theirs, and the rest only an answer.
    if (top.root1 != kNone) {
        int ub = 0;
        if (bound(top, &ub, k) > k) return false;
        if (ub <= k) {
            keepGreedy(top, ub);
            if (record_) composeForest();
            return true;
        }
    }
    const int total = splitOff(top, k);
    if (total > k) return false;
    if (top.root1 == kNone)
        keepFinal(top);
    else if (!(splits_ > 0 ? withinRest(k - total) : searchAt(k - total)))
        return false;
    if (record_) composeForest();
    return true;
}

// Whether the rest of pool_[0], once clusters went, needs at most b cuts.
// The answers are kept per thread (see PartAnswer), by the rest numbered
// afresh. With recording, the rest's forest becomes the last part and
// final2_ forest 2 of pool_[0] as it stands.
bool PairValueSolver::withinRest(int b) {
    std::vector<PairVx> top2 = pool_[0].t2;
    PairState rest = compactRest(pool_[0], map2_);
    std::vector<int> members, at; // the rest's leaves: their numbers in pool_[0] and in rest
    for (size_t u = 0; u < top2.size(); ++u)
        if (map2_[u] != kNone && leaf(top2[u])) {
            members.push_back(static_cast<int>(u));
            at.push_back(map2_[u]);
        }
    std::vector<uint16_t> key;
    const uint64_t hash = stateKey(rest, key);
    PartMemo& memo = partMemo_;
    std::vector<int> labels;
    bool known = false, yes = false;
    if (const PartAnswer* a = memo.find(key, hash)) {
        if (a->tooFew >= b) {
            known = true;
        } else if (a->enough >= 0 && a->enough <= b && (!record_ || !a->labels.empty())) {
            known = yes = true;
            labels = a->labels;
        }
    }
    if (!known) {
        std::vector<Part> outer;
        outer.swap(parts_);
        pool_[0] = std::move(rest);
        yes = searchAt(b);
        if (yes && record_) {
            composeForest();
            labels = forest_;
        }
        outer.swap(parts_);
        PartAnswer& e = memo.put(key, hash);
        if (!yes) {
            e.tooFew = std::max(e.tooFew, b);
        } else if (e.enough < 0 || b < e.enough || e.labels.empty()) {
            e.enough = b;
            e.labels = labels;
        }
    }
    if (yes && record_) {
        Part& p = parts_.emplace_back();
        p.members = std::move(members);
        for (int x : at) p.labels.push_back(labels[x]);
        final2_ = std::move(top2);
    }
    return yes;
}

int PairValueSolver::exact(PairState s, int cap) {
    parts_.clear();
    reduce(s);
    int total = splitOff(s, cap);
    if (total > cap) return cap + 1;
    if (s.root1 == kNone) {
        keepFinal(s);
    } else {
        partBase_ = base_ + total;
        total += deepen(s, cap - total);
        if (total > cap) return cap + 1;
    }
    if (record_) composeForest();
    return total;
}

} // namespace value
