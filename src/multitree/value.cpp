// Why the rules keep every agreement forest (blocks: the trees of a final
// forest; a cherry: two leaves that are siblings in some forest F_i):
// - A leaf alone in one forest is alone in the answer, so it is cut off in
//   every forest (finished).
// - Two leaves that are siblings in every forest end in one block: were they
//   apart, one of them would be alone, and joining it to the other gives a
//   forest with one tree fewer. They merge into one super-leaf. (This keeps
//   every smallest forest, not every forest; the search only wants those.)
// - A cherry (a, c) of F_i whose leaves lie in different components of some
//   forest: a and c are in different blocks, and both blocks would pass
//   through the parent of a and c in F_i, so one of them is alone. Branches:
//   a alone; c alone with a kept from being alone (every forest with a alone
//   lies in the first branch).
// - A cherry (a, c) of F_i in one component of every forest: a alone; c alone
//   with a kept; or a and c in one block. In the last case every subtree that
//   hangs off the path between them in a forest is cut off: a leaf of that
//   block in it would make a and c no siblings in the block's tree, and a
//   block through the edge above it would meet the path.
// - A cherry (a, c) of forest 0 in one component of every forest, with at
//   most one subtree between a and c in each and the same leaves in each
//   such subtree: that subtree is cut in every forest, one way only (an
//   exchange keeps the size; see singlePendant). This keeps a smallest
//   forest, not every one. With different leaves in different forests it is
//   wrong, and a test holds the smallest case.
// - Clusters common to all trees are solved apart (see solveInstance).
// These hold with or without the root leaf, for any number of trees, for the
// number of plain agreement forests only: the acyclic jobs use the number as
// the bound their own deepening starts from (an acyclic forest agrees, so it
// is never smaller), and no job that prints every forest uses this search.
#include "multitree/value.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "core/common.h"
#include "twotree/mafvalue.h"

namespace multi {

namespace {

constexpr int kNone = -1;
// A cap above any number of cuts.
constexpr int kNoCap = 1 << 29;
// The l field of a vertex that a cut suppressed or a finished leaf.
constexpr int kGone = -2;
// The free cuts compare every ordered pair of forests at every node: up to
// this many trees they save more nodes than they cost.
constexpr int kFreeCutTrees = 8;

// One search node: every forest as flat arrays, forest j at [j * V, (j+1) * V).
// Vertices 0..n-1 are the leaves (by label), n.. the inner vertices.
struct State {
    std::vector<int> p, l, r;
    std::vector<unsigned char> alive; // a leaf still in the forests (a super-leaf's first label)
    std::vector<unsigned char> prot;  // a leaf that may not end up alone
    std::vector<unsigned char> first; // the first label of a super-leaf, alive or finished
    std::vector<int> nextMember;      // the labels of a super-leaf, as a list from its first
    std::vector<int> lastMember;
    std::vector<int> live; // per forest: components that still hold leaves
    int finished = 0;      // blocks done (leaves cut off everywhere)
    int aliveCount = 0;
};

// A problem for the solver: trees on leaves 0..n-1, each as flat arrays with
// its root at index 0 (a leaf's label field is its number), and what each
// leaf stands for in the caller's problem (kNone: a leaf added for a split).
struct Instance {
    int n = 0;
    std::vector<std::vector<twotree::FlatVertex>> trees;
    std::vector<int> names;
};

// Blocks of a forest, as lists of leaf numbers.
using Blocks = std::vector<std::vector<int>>;

class Solver {
public:
    Solver(Context& c, ValueStats* stats, bool reportProven)
        : c_(c), stats_(stats), reportProven_(reportProven) {}
    int run(const Instance& in, Blocks* forest);

private:
    // Views on forest j of a state.
    struct F {
        int* p;
        int* l;
        int* r;
        int sibling(int v) const {
            const int q = p[v];
            return l[q] == v ? r[q] : l[q];
        }
        void replaceChild(int q, int from, int to) const {
            if (l[q] == from)
                l[q] = to;
            else
                r[q] = to;
        }
        // q loses its other child; keep takes its place.
        void suppress(int q, int keep) const {
            const int g = p[q];
            p[keep] = g;
            if (g != kNone) replaceChild(g, q, keep);
            p[q] = kNone;
            l[q] = kGone;
        }
    };
    F forest(State& s, int j) const {
        const size_t o = static_cast<size_t>(j) * V_;
        return {s.p.data() + o, s.l.data() + o, s.r.data() + o};
    }

    void build(const Instance& in);
    bool reduce(State& s);
    bool freeCuts(State& s);
    int classify(State& s);
    bool singlePendant(State& s);
    void finish(State& s, int x);
    void merge(State& s, int a, int c);
    bool search(int depth, int k);
    bool tryChild(int depth, int k);
    void computeRoots(State& s);
    void pendants(State& s, int j, int a, int c, std::vector<int>& out);
    int pairwiseBound(const Instance& in);
    // The run's deadline for the two-tree searches, when one is set (a set
    // one makes them deepen one step at a time).
    Deadline* deadline() const { return c_.deadline.on() ? &c_.deadline : nullptr; }
    bool pairsExceed(State& s, int k);
    int emitRestricted(const F& f, int v, int j);

    Context& c_;
    ValueStats* stats_;
    bool reportProven_;
    int n_ = 0, t_ = 0, V_ = 0;
    std::deque<State> stack_; // one state per depth; a deque, so no state moves as it grows
    std::vector<int> root_;   // t * V: component root of a leaf, from computeRoots
    std::vector<int> stamp_;  // scratch marks by vertex
    int stampNow_ = 0;
    std::vector<int> scratch_;
    std::vector<int> cuts_;
    std::vector<std::pair<long long, int>> groups_; // (component pair, leaf)
    std::vector<int> count_;                        // scratch counts by vertex
    std::vector<unsigned char> open_;               // vertices inside some group's span
    std::vector<int> visited_;
    std::vector<twotree::FlatVertex> t1_, f2_; // a pair for the two-tree value search
    std::vector<int> inC_;                     // leaves of the component at hand, by stamp
    std::vector<int> tops_;
    int cMark_ = 0; // the stamp of the leaves in inC_
    std::vector<int> order_, lone_;
    int classes_ = 0;                          // from classify
    std::vector<std::pair<int, int>> hitting_; // split cherries of the node
    std::vector<unsigned char> used_;
    std::vector<std::pair<int, int>> pendantCut_; // from singlePendant
    std::vector<int> refLeaves_, leavesHere_;
    int pendantX_ = kNone;
    int lastPruner_ = 1;
    unsigned nextPair_ = 0;
    int solved_ = -1; // the depth of the state that succeeded
};

void Solver::build(const Instance& in) {
    n_ = in.n;
    t_ = static_cast<int>(in.trees.size());
    V_ = std::max(1, 2 * n_ - 1);
    State s;
    const size_t all = static_cast<size_t>(t_) * V_;
    s.p.assign(all, kNone);
    s.l.assign(all, kGone);
    s.r.assign(all, kGone);
    s.alive.assign(n_, 1);
    s.prot.assign(n_, 0);
    s.first.assign(n_, 1);
    s.nextMember.assign(n_, kNone);
    s.lastMember.resize(n_);
    for (int x = 0; x < n_; ++x) s.lastMember[x] = x;
    s.live.assign(t_, 1);
    std::vector<int> index;
    for (int j = 0; j < t_; ++j) {
        const std::vector<twotree::FlatVertex>& tree = in.trees[j];
        F f = forest(s, j);
        // Leaves keep their numbers; inner vertices follow in array order.
        index.assign(tree.size(), kNone);
        int next = n_;
        for (size_t v = 0; v < tree.size(); ++v) index[v] = tree[v].l < 0 ? tree[v].label : next++;
        for (size_t v = 0; v < tree.size(); ++v) {
            const int i = index[v];
            if (tree[v].l < 0) {
                f.l[i] = f.r[i] = kNone;
                continue;
            }
            f.l[i] = index[tree[v].l];
            f.r[i] = index[tree[v].r];
            f.p[f.l[i]] = f.p[f.r[i]] = i;
        }
    }
    s.aliveCount = n_;
    stack_.clear();
    stack_.push_back(std::move(s));
    root_.assign(all, kNone);
    stamp_.assign(V_, 0);
    count_.assign(V_, 0);
    inC_.assign(n_, 0);
    open_.assign(V_, 0);
}

void Solver::finish(State& s, int x) {
    for (int j = 0; j < t_; ++j) {
        F f = forest(s, j);
        if (f.p[x] == kNone)
            --s.live[j];
        else
            f.suppress(f.p[x], f.sibling(x));
        f.l[x] = kGone;
    }
    s.alive[x] = 0;
    --s.aliveCount;
    ++s.finished;
}

// a and c are siblings in every forest: c joins a.
void Solver::merge(State& s, int a, int c) {
    for (int j = 0; j < t_; ++j) {
        F f = forest(s, j);
        const int q = f.p[a];
        f.suppress(q, a);
        f.p[c] = kNone;
        f.l[c] = kGone;
    }
    s.alive[c] = 0;
    s.first[c] = 0;
    --s.aliveCount;
    s.prot[a] = 0; // a block of two or more leaves
    s.nextMember[s.lastMember[a]] = c;
    s.lastMember[a] = s.lastMember[c];
}

// Finishes every leaf alone in some forest and merges every common cherry,
// until nothing changes. False when a leaf kept from being alone is alone.
bool Solver::reduce(State& s) {
    for (bool changed = true; changed;) {
        changed = false;
        for (int x = 0; x < n_; ++x) {
            if (!s.alive[x]) continue;
            for (int j = 0; j < t_; ++j)
                if (s.p[static_cast<size_t>(j) * V_ + x] == kNone) {
                    if (s.prot[x]) return false;
                    finish(s, x);
                    changed = true;
                    break;
                }
        }
        const F f0 = forest(s, 0);
        for (int x = 0; x < n_; ++x) {
            if (!s.alive[x] || f0.p[x] == kNone) continue;
            const int y = f0.sibling(x);
            if (y >= n_ || y < x) continue;
            bool everywhere = true;
            for (int j = 1; j < t_ && everywhere; ++j) {
                const F f = forest(s, j);
                everywhere = f.p[x] != kNone && f.p[x] == f.p[y];
            }
            if (everywhere) {
                merge(s, x, y);
                changed = true;
            }
        }
    }
    return true;
}

// root_[j * V + x]: the root of the component of live leaf x in forest j.
void Solver::computeRoots(State& s) {
    for (int j = 0; j < t_; ++j) {
        const F f = forest(s, j);
        int* root = root_.data() + static_cast<size_t>(j) * V_;
        ++stampNow_;
        for (int x = 0; x < n_; ++x) {
            if (!s.alive[x]) continue;
            // Walk up to a vertex whose root is known, then fill the path.
            scratch_.clear();
            int v = x;
            while (stamp_[v] != stampNow_ && f.p[v] != kNone) {
                scratch_.push_back(v);
                v = f.p[v];
            }
            const int r = stamp_[v] == stampNow_ ? root[v] : v;
            stamp_[v] = stampNow_;
            root[v] = r;
            for (int u : scratch_) {
                stamp_[u] = stampNow_;
                root[u] = r;
            }
        }
    }
}

// Cuts that every agreement forest makes: in forest i, the edge above v when
// no component of some forest j holds both a leaf below v and a leaf of v's
// component outside it (no block can use that edge). With the leaves grouped
// by their components in i and j, v is such a vertex unless it lies strictly
// inside the span of a group, below the group's lowest common ancestor. Cuts
// above a vertex whose parent is not such a vertex (or a root), so that no
// cut moves another; the caller repeats until none is left. Returns whether
// it cut.
bool Solver::freeCuts(State& s) {
    computeRoots(s);
    bool cut = false;
    for (int i = 0; i < t_; ++i) {
        const F f = forest(s, i);
        const int* rootI = root_.data() + static_cast<size_t>(i) * V_;
        for (int j = 0; j < t_; ++j) {
            if (j == i) continue;
            const int* rootJ = root_.data() + static_cast<size_t>(j) * V_;
            groups_.clear();
            for (int x = 0; x < n_; ++x)
                if (s.alive[x]) groups_.emplace_back(static_cast<long long>(rootI[x]) * V_ + rootJ[x], x);
            std::sort(groups_.begin(), groups_.end());
            std::fill(open_.begin(), open_.end(), 0);
            for (size_t g = 0; g < groups_.size();) {
                size_t e = g;
                while (e < groups_.size() && groups_[e].first == groups_[g].first) ++e;
                const int m = static_cast<int>(e - g);
                if (m > 1) {
                    visited_.clear();
                    for (size_t q = g; q < e; ++q)
                        for (int v = groups_[q].second; v != kNone; v = f.p[v]) {
                            if (count_[v]++ == 0) visited_.push_back(v);
                        }
                    for (int v : visited_) {
                        if (count_[v] < m) open_[v] = 1;
                        count_[v] = 0;
                    }
                }
                g = e;
            }
            // Candidates: leaves and the vertices above them, walked once.
            cuts_.clear();
            ++stampNow_;
            for (int x = 0; x < n_; ++x) {
                if (!s.alive[x]) continue;
                for (int v = x; f.p[v] != kNone && stamp_[v] != stampNow_; v = f.p[v]) {
                    stamp_[v] = stampNow_;
                    const int q = f.p[v];
                    if (!open_[v] && (open_[q] || f.p[q] == kNone)) cuts_.push_back(v);
                }
            }
            for (int v : cuts_) {
                if (f.p[v] == kNone || f.l[v] == kGone) continue;
                f.suppress(f.p[v], f.sibling(v));
                f.p[v] = kNone;
                ++s.live[i];
                cut = true;
            }
            if (cut) return true; // the roots are stale now
        }
    }
    return false;
}

// Groups the live leaves into classes, those in one component of every
// forest (roots from computeRoots), into classes_. A leaf alone in its class
// shares a tree with no other leaf: it is finished. Returns how many were,
// or -1 when one of them was kept from being alone.
int Solver::classify(State& s) {
    order_.clear();
    for (int x = 0; x < n_; ++x)
        if (s.alive[x]) order_.push_back(x);
    auto key = [this](int x, int j) { return root_[static_cast<size_t>(j) * V_ + x]; };
    std::sort(order_.begin(), order_.end(), [&](int a, int b) {
        for (int j = 0; j < t_; ++j)
            if (key(a, j) != key(b, j)) return key(a, j) < key(b, j);
        return a < b;
    });
    auto same = [&](int a, int b) {
        for (int j = 0; j < t_; ++j)
            if (key(a, j) != key(b, j)) return false;
        return true;
    };
    classes_ = 0;
    lone_.clear();
    for (size_t i = 0; i < order_.size();) {
        size_t e = i + 1;
        while (e < order_.size() && same(order_[i], order_[e])) ++e;
        ++classes_;
        if (e == i + 1) lone_.push_back(order_[i]);
        i = e;
    }
    for (int x : lone_) {
        if (s.prot[x]) return -1;
        finish(s, x);
    }
    return static_cast<int>(lone_.size());
}

// A cherry (x, y) of forest 0 that lies in one component of every forest,
// with at most one subtree between x and y in each, and the same leaves in
// every such subtree: then some smallest forest cuts that subtree in every
// forest (of two leaves that are apart one is alone, and swapping it with
// the subtree's block keeps the forest's size). Fills pendantCut_ (forest,
// subtree top) and pendantX_; needs fresh roots.
bool Solver::singlePendant(State& s) {
    const F f0 = forest(s, 0);
    for (int x = 0; x < n_; ++x) {
        if (!s.alive[x] || f0.p[x] == kNone) continue;
        const int y = f0.sibling(x);
        if (y >= n_ || y < x) continue;
        pendantCut_.clear();
        refLeaves_.clear();
        bool ok = true;
        for (int j = 1; j < t_ && ok; ++j) {
            const int* root = root_.data() + static_cast<size_t>(j) * V_;
            if (root[x] != root[y]) {
                ok = false;
                break;
            }
            cuts_.clear();
            pendants(s, j, x, y, cuts_);
            if (cuts_.size() > 1) ok = false;
            if (cuts_.size() != 1 || !ok) continue;
            // The leaves of the subtree, sorted.
            const F f = forest(s, j);
            leavesHere_.clear();
            scratch_.assign(1, cuts_[0]);
            while (!scratch_.empty()) {
                const int v = scratch_.back();
                scratch_.pop_back();
                if (v < n_)
                    leavesHere_.push_back(v);
                else
                    scratch_.insert(scratch_.end(), {f.l[v], f.r[v]});
            }
            std::sort(leavesHere_.begin(), leavesHere_.end());
            if (pendantCut_.empty())
                refLeaves_ = leavesHere_;
            else if (leavesHere_ != refLeaves_)
                ok = false;
            pendantCut_.emplace_back(j, cuts_[0]);
        }
        if (ok && !pendantCut_.empty()) {
            pendantX_ = x;
            return true;
        }
    }
    return false;
}

// The subtrees hanging off the path between leaves a and c in forest j (one
// component).
void Solver::pendants(State& s, int j, int a, int c, std::vector<int>& out) {
    const F f = forest(s, j);
    ++stampNow_;
    for (int v = a; v != kNone; v = f.p[v]) stamp_[v] = stampNow_;
    int m = c;
    while (stamp_[m] != stampNow_) m = f.p[m];
    for (int u : {a, c})
        for (; f.p[u] != m; u = f.p[u]) out.push_back(f.sibling(u));
}

// Forest j below v restricted to the leaves marked in inC_, appended to f2_;
// returns its index there, or kNone when no marked leaf is below v.
int Solver::emitRestricted(const F& f, int v, int j) {
    if (v < n_) {
        if (inC_[v] != cMark_) return kNone;
        f2_.push_back({kNone, kNone, kNone, v});
        return static_cast<int>(f2_.size()) - 1;
    }
    const int a = emitRestricted(f, f.l[v], j);
    const int b = emitRestricted(f, f.r[v], j);
    if (a == kNone) return b;
    if (b == kNone) return a;
    f2_.push_back({kNone, a, b, -1});
    const int id = static_cast<int>(f2_.size()) - 1;
    f2_[a].p = f2_[b].p = id;
    return id;
}

// Whether some other forest proves more than k trees: against forest 0,
// each component of forest 0 needs as many trees as the two-tree value
// search finds for it and the other forest restricted to its leaves.
bool Solver::pairsExceed(State& s, int k) {
    const F f0 = forest(s, 0);
    const int* root0 = root_.data();
    tops_.clear();
    ++stampNow_;
    for (int x = 0; x < n_; ++x)
        if (s.alive[x] && stamp_[root0[x]] != stampNow_) {
            stamp_[root0[x]] = stampNow_;
            tops_.push_back(root0[x]);
        }
    const int budget = k - s.finished;
    // The forest that pruned last is tried first, and one more in turn:
    // a value search costs far more than a node, so not every pair is asked.
    const int tries[2] = {lastPruner_, 1 + static_cast<int>(nextPair_++ % static_cast<unsigned>(t_ - 1))};
    for (int tr = 0; tr < 2; ++tr) {
        const int j = tries[tr];
        if (tr == 1 && j == tries[0]) break;
        const F fj = forest(s, j);
        const int* rootJ = root_.data() + static_cast<size_t>(j) * V_;
        int used = 0;
        for (size_t ci = 0; ci < tops_.size(); ++ci) {
            const int left = budget - used - static_cast<int>(tops_.size() - ci - 1);
            // Tree 1: the component, root first.
            t1_.clear();
            ++stampNow_;
            scratch_.assign(1, tops_[ci]);
            std::vector<int>& parentOf = visited_;
            parentOf.assign(1, kNone);
            while (!scratch_.empty()) {
                const int v = scratch_.back();
                const int par = parentOf.back();
                scratch_.pop_back();
                parentOf.pop_back();
                const int id = static_cast<int>(t1_.size());
                t1_.push_back({par, kNone, kNone, v < n_ ? v : -1});
                if (par != kNone) (t1_[par].l == kNone ? t1_[par].l : t1_[par].r) = id;
                if (v < n_) {
                    inC_[v] = stampNow_;
                } else {
                    scratch_.push_back(f0.r[v]);
                    parentOf.push_back(id);
                    scratch_.push_back(f0.l[v]);
                    parentOf.push_back(id);
                }
            }
            // Forest 2: every component of forest j that holds its leaves.
            f2_.clear();
            cMark_ = stampNow_;
            ++stampNow_;
            for (size_t v = 0; v < t1_.size(); ++v) {
                if (t1_[v].l != kNone) continue;
                const int r = rootJ[t1_[v].label];
                if (stamp_[r] == stampNow_) continue;
                stamp_[r] = stampNow_;
                emitRestricted(fj, r, j);
            }
            const bool last = ci + 1 == tops_.size();
            c_.deadline.checkNow();
            used += 1 + twotree::flatPairValue(t1_, f2_, left - 1, last, deadline());
            if (used > budget - static_cast<int>(tops_.size() - ci - 1)) {
                lastPruner_ = j;
                return true;
            }
        }
    }
    return false;
}

bool Solver::tryChild(int depth, int k) { return search(depth + 1, k); }

bool Solver::search(int depth, int k) {
    if (stats_ != nullptr) ++stats_->nodes;
    c_.deadline.tick();
    if (stack_.size() <= static_cast<size_t>(depth) + 1) stack_.resize(depth + 2);
    State& s = stack_[depth];
    for (;;) {
        do {
            if (!reduce(s)) return false;
        } while (s.aliveCount > 0 && t_ <= kFreeCutTrees && freeCuts(s));
        if (s.aliveCount == 0) break;
        computeRoots(s);
        const int lone = classify(s);
        if (lone < 0) return false;
        if (lone == 0) break;
    }
    if (s.aliveCount == 0) {
        solved_ = depth;
        return s.finished <= k;
    }
    if (s.finished + 1 > k) return false;

    // Bound: in each forest, every cherry split in another forest costs one
    // more tree (one of its leaves ends alone), on top of the trees it has.
    // Roots and classes are those of the reduction above.
    int bound = 0;
    hitting_.clear();
    int acI = -1, acX = kNone, acY = kNone;
    for (int i = 0; i < t_; ++i) {
        const F f = forest(s, i);
        int split = 0;
        for (int x = 0; x < n_; ++x) {
            if (!s.alive[x] || f.p[x] == kNone) continue;
            const int y = f.sibling(x);
            if (y >= n_ || y < x) continue;
            for (int j = 0; j < t_; ++j) {
                const int* root = root_.data() + static_cast<size_t>(j) * V_;
                if (root[x] != root[y]) {
                    ++split;
                    hitting_.emplace_back(x, y);
                    if (acI < 0 || (s.prot[x] && !s.prot[acX])) acI = i, acX = x, acY = y;
                    break;
                }
            }
        }
        bound = std::max(bound, s.live[i] + split);
    }
    if (s.finished + bound > k) return false;
    // A second bound over all forests at once: the classes (leaves in one
    // component of every forest) each need a tree, and of two leaves of a
    // split cherry one is alone. Over a matching of such pairs, each alone
    // leaf adds a tree to its class unless every leaf of the class is alone,
    // which needs two pairs: at least half of the matching counts.
    used_.assign(n_, 0);
    int matched = 0;
    for (auto [x, y] : hitting_)
        if (!used_[x] && !used_[y]) {
            used_[x] = used_[y] = 1;
            ++matched;
        }
    if (s.finished + classes_ + (matched + 1) / 2 > k) return false;
    if (pairsExceed(s, k)) return false;

    if (singlePendant(s)) {
        // One subtree between a cherry's leaves wherever they are apart,
        // with the same leaves everywhere: it is cut in every forest, one
        // way only. The exchange that shows this may leave alone a leaf of
        // the cherry's component, so the marks there are dropped.
        State& kid = stack_[depth + 1];
        kid = stack_[depth];
        const int top = root_[pendantX_]; // in forest 0
        for (int z = 0; z < n_; ++z)
            if (kid.alive[z] && root_[z] == top) kid.prot[z] = 0;
        for (auto [j, w] : pendantCut_) {
            const F f = forest(kid, j);
            f.suppress(f.p[w], f.sibling(w));
            f.p[w] = kNone;
            ++kid.live[j];
        }
        return tryChild(depth, k);
    }

    if (acI >= 0) {
        // Keep a protected leaf in the role that is not cut first.
        int a = acX, b = acY;
        if (s.prot[a] && !s.prot[b]) std::swap(a, b);
        if (!s.prot[a]) {
            stack_[depth + 1] = stack_[depth];
            finish(stack_[depth + 1], a);
            if (tryChild(depth, k)) return true;
        }
        if (s.prot[b]) return false;
        State& kid = stack_[depth + 1];
        kid = stack_[depth];
        kid.prot[a] = 1;
        finish(kid, b);
        return tryChild(depth, k);
    }

    // No split cherry: take the cherry of forest 0 with the fewest subtrees
    // between its leaves over all forests.
    const F f0 = forest(s, 0);
    int a = kNone, b = kNone;
    size_t fewest = SIZE_MAX;
    for (int x = 0; x < n_; ++x) {
        if (!s.alive[x] || f0.p[x] == kNone) continue;
        const int y = f0.sibling(x);
        if (y >= n_ || y < x) continue;
        cuts_.clear();
        for (int j = 1; j < t_; ++j) pendants(s, j, x, y, cuts_);
        if (cuts_.size() < fewest) {
            fewest = cuts_.size();
            a = x;
            b = y;
        }
    }
    if (a == kNone) return false; // unreachable: a forest with leaves has a cherry
    if (s.prot[a] && !s.prot[b]) std::swap(a, b);
    if (!s.prot[a]) {
        stack_[depth + 1] = stack_[depth];
        finish(stack_[depth + 1], a);
        if (tryChild(depth, k)) return true;
    }
    if (!s.prot[b]) {
        State& kid = stack_[depth + 1];
        kid = stack_[depth];
        kid.prot[a] = 1;
        finish(kid, b);
        if (tryChild(depth, k)) return true;
    }
    State& kid = stack_[depth + 1];
    kid = stack_[depth];
    for (int j = 1; j < t_; ++j) {
        cuts_.clear();
        pendants(kid, j, a, b, cuts_);
        const F f = forest(kid, j);
        for (int w : cuts_) {
            f.suppress(f.p[w], f.sibling(w));
            f.p[w] = kNone;
            ++kid.live[j];
        }
    }
    return tryChild(depth, k);
}

// The fewest trees of a forest of any two of the trees: a lower bound, from
// the two-tree value search.
int Solver::pairwiseBound(const Instance& in) {
    int best = 1;
    for (int i = 0; i < t_; ++i)
        for (int j = i + 1; j < t_; ++j) {
            // A pair of large trees may take long before its first node.
            c_.deadline.checkNow();
            best = std::max(best,
                            1 + twotree::flatPairValue(in.trees[i], in.trees[j], kNoCap, false, deadline()));
            if (reportProven_) c_.provenCurrent = std::max(c_.provenCurrent, best - 1);
        }
    return best;
}

int Solver::run(const Instance& in, Blocks* forest) {
    build(in);
    int k = pairwiseBound(in);
    // provenCurrent: the least number of trees, less one, not ruled out yet.
    if (reportProven_) c_.provenCurrent = k - 1;
    while (!search(0, k)) {
        ++k;
        if (reportProven_) c_.provenCurrent = k - 1;
    }
    if (forest != nullptr) {
        // The state that succeeded has every leaf finished: its super-leaves
        // are the trees of the forest.
        const State& s = stack_[solved_];
        forest->clear();
        for (int x = 0; x < n_; ++x) {
            if (!s.first[x]) continue;
            forest->emplace_back();
            for (int m = x; m != kNone; m = s.nextMember[m]) forest->back().push_back(m);
        }
    }
    return k;
}

// The input trees as laid out in c (with or without their root leaf); the
// names are the leaves' vertex numbers.
Instance fromContext(const Context& c) {
    Instance in;
    std::vector<int> local(c.leaves + 1, kNone);
    std::vector<std::pair<const nodeType*, int>> todo;
    for (int j = 0; j < c.numTrees; ++j) {
        std::vector<twotree::FlatVertex>& tree = in.trees.emplace_back();
        todo.assign(1, {c.hqq[j], kNone});
        while (!todo.empty()) {
            auto [v, parent] = todo.back();
            todo.pop_back();
            const int id = static_cast<int>(tree.size());
            tree.push_back({parent, kNone, kNone, kNone});
            if (parent != kNone) (tree[parent].l == kNone ? tree[parent].l : tree[parent].r) = id;
            if (isLeaf(v)) {
                if (local[v->id] == kNone) {
                    local[v->id] = in.n++;
                    in.names.push_back(v->id);
                }
                tree[id].label = local[v->id];
                continue;
            }
            todo.push_back({v->right, id});
            todo.push_back({v->left, id});
        }
    }
    return in;
}

// The instance restricted to the leaves with keep[x] set (unary vertices
// suppressed), renumbered in order; with addLeaf, one more leaf beside each
// root. names of the result: leaf numbers of in, kNone for the added leaf.
Instance restrict(const Instance& in, const std::vector<char>& keep, bool addLeaf) {
    Instance out;
    std::vector<int> renum(in.n, kNone);
    for (int x = 0; x < in.n; ++x)
        if (keep[x]) {
            renum[x] = out.n++;
            out.names.push_back(x);
        }
    const int added = out.n;
    if (addLeaf) {
        ++out.n;
        out.names.push_back(kNone);
    }
    std::vector<int> below;
    std::vector<std::pair<int, int>> todo;
    for (const std::vector<twotree::FlatVertex>& tree : in.trees) {
        // Kept leaves below each vertex: children come after their parent.
        below.assign(tree.size(), 0);
        for (size_t v = tree.size(); v-- > 0;) {
            if (tree[v].l < 0)
                below[v] = keep[tree[v].label] ? 1 : 0;
            else
                below[v] = below[tree[v].l] + below[tree[v].r];
        }
        std::vector<twotree::FlatVertex>& t = out.trees.emplace_back();
        if (addLeaf) t.push_back({kNone, kNone, kNone, kNone});
        todo.assign(1, {0, addLeaf ? 0 : kNone});
        while (!todo.empty()) {
            auto [v, parent] = todo.back();
            todo.pop_back();
            // Down to the first vertex with kept leaves on both sides.
            while (tree[v].l >= 0 && (below[tree[v].l] == 0 || below[tree[v].r] == 0))
                v = below[tree[v].l] == 0 ? tree[v].r : tree[v].l;
            const int id = static_cast<int>(t.size());
            t.push_back({parent, kNone, kNone, kNone});
            if (parent != kNone) (t[parent].l == kNone ? t[parent].l : t[parent].r) = id;
            if (tree[v].l < 0) {
                t[id].label = renum[tree[v].label];
                continue;
            }
            todo.push_back({tree[v].r, id});
            todo.push_back({tree[v].l, id});
        }
        if (addLeaf) {
            t.push_back({0, kNone, kNone, added});
            t[0].r = static_cast<int>(t.size()) - 1;
        }
    }
    return out;
}

// The leaves of a cluster that every tree has, of 3 to n - 2 leaves (smaller
// ones the search merges itself, larger ones leave nothing to split off),
// the smallest one; empty when there is none.
std::vector<int> smallestCommonCluster(const Instance& in) {
    const int t = static_cast<int>(in.trees.size());
    // A random key per leaf; a vertex's key is the sum below it. Equal keys
    // are confirmed leaf by leaf, so a collision costs a split, never a
    // wrong one.
    std::vector<uint64_t> key(in.n);
    uint64_t x = 0x9e3779b97f4a7c15ULL;
    for (uint64_t& k : key) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        k = x;
    }
    std::vector<std::vector<uint64_t>> sums(t);
    std::vector<std::vector<int>> sizes(t);
    std::vector<std::unordered_map<uint64_t, int>> at(t);
    for (int j = 0; j < t; ++j) {
        const std::vector<twotree::FlatVertex>& tree = in.trees[j];
        sums[j].assign(tree.size(), 0);
        sizes[j].assign(tree.size(), 0);
        for (size_t v = tree.size(); v-- > 0;) {
            if (tree[v].l < 0) {
                sums[j][v] = key[tree[v].label];
                sizes[j][v] = 1;
            } else {
                sums[j][v] = sums[j][tree[v].l] + sums[j][tree[v].r];
                sizes[j][v] = sizes[j][tree[v].l] + sizes[j][tree[v].r];
            }
            if (j > 0) at[j][sums[j][v]] = static_cast<int>(v);
        }
    }
    auto leavesBelow = [&](int j, int v) {
        std::vector<int> out, todo{v};
        while (!todo.empty()) {
            const int u = todo.back();
            todo.pop_back();
            const twotree::FlatVertex& w = in.trees[j][u];
            if (w.l < 0)
                out.push_back(w.label);
            else
                todo.insert(todo.end(), {w.l, w.r});
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<int> best;
    const std::vector<twotree::FlatVertex>& t0 = in.trees[0];
    for (size_t v = 0; v < t0.size(); ++v) {
        const int size = sizes[0][v];
        if (size < 3 || size > in.n - 2 || (!best.empty() && size >= static_cast<int>(best.size()))) continue;
        bool common = true;
        for (int j = 1; j < t && common; ++j) {
            auto it = at[j].find(sums[0][v]);
            common = it != at[j].end() && sizes[j][it->second] == size;
        }
        if (!common) continue;
        std::vector<int> leaves = leavesBelow(0, static_cast<int>(v));
        for (int j = 1; j < t && common; ++j) common = leavesBelow(j, at[j][sums[0][v]]) == leaves;
        if (common) best = std::move(leaves);
    }
    return best;
}

// Blocks of sub, in the leaf numbers of the problem it was made from; the
// added leaf (if any) is left out.
void liftBlocks(const Instance& sub, const Blocks& from, Blocks& to) {
    for (const std::vector<int>& b : from) {
        std::vector<int>& nb = to.emplace_back();
        for (int x : b)
            if (sub.names[x] != kNone) nb.push_back(sub.names[x]);
        if (nb.empty()) to.pop_back();
    }
}

// The fewest trees of the instance and, when asked, a forest. A cluster C
// common to all trees is solved apart: at most one block of a forest has
// leaves on both sides of the edge above it. With C+d (C and one more leaf
// beside its root) and A (the rest): if some smallest forest of C+d leaves d
// alone, the answer is m(C) + m(A); otherwise the block of d and the block of
// C's stand-in in A+c (the rest with C as one leaf) join, and it is
// m(C+d) + m(A+c) - 1.
int solveInstance(Context& c, ValueStats* stats, const Instance& in, bool split, bool top, Blocks* out) {
    const std::vector<int> cluster = split ? smallestCommonCluster(in) : std::vector<int>{};
    if (cluster.empty()) {
        Solver s(c, stats, top);
        return s.run(in, out);
    }
    std::vector<char> inC(in.n, 0);
    for (int x : cluster) inC[x] = 1;
    const Instance ic = restrict(in, inC, false);
    const Instance icd = restrict(in, inC, true);
    Blocks bc, bcd;
    const int mc = solveInstance(c, stats, ic, false, false, out != nullptr ? &bc : nullptr);
    const int mcd = solveInstance(c, stats, icd, false, false, out != nullptr ? &bcd : nullptr);
    std::vector<char> rest(in.n, 0);
    for (int x = 0; x < in.n; ++x) rest[x] = !inC[x];
    if (mcd == mc + 1) {
        const Instance ia = restrict(in, rest, false);
        Blocks ba;
        const int ma = solveInstance(c, stats, ia, true, false, out != nullptr ? &ba : nullptr);
        if (out != nullptr) {
            out->clear();
            liftBlocks(ic, bc, *out);
            liftBlocks(ia, ba, *out);
        }
        return mc + ma;
    }
    const int standIn = cluster[0];
    rest[standIn] = 1;
    const Instance iac = restrict(in, rest, false);
    Blocks bac;
    const int mac = solveInstance(c, stats, iac, true, false, out != nullptr ? &bac : nullptr);
    if (out != nullptr) {
        // The block of d loses d; the block of the stand-in loses it and
        // takes the leaves of d's block instead.
        Blocks lifted;
        liftBlocks(iac, bac, lifted);
        const int d = icd.n - 1;
        std::vector<int> joined;
        out->clear();
        for (const std::vector<int>& b : bcd) {
            const bool hasD = std::find(b.begin(), b.end(), d) != b.end();
            std::vector<int>& nb = hasD ? joined : out->emplace_back();
            for (int x : b)
                if (x != d) nb.push_back(icd.names[x]);
        }
        for (std::vector<int>& b : lifted) {
            auto it = std::find(b.begin(), b.end(), standIn);
            if (it == b.end()) {
                out->push_back(std::move(b));
                continue;
            }
            b.erase(it);
            b.insert(b.end(), joined.begin(), joined.end());
            out->push_back(std::move(b));
        }
    }
    return mcd + mac - 1;
}

} // namespace

int fewestTrees(Context& c, LeafGroups* forest, ValueStats* stats) {
    ValueStats local;
    if (stats == nullptr) stats = &local;
    const Instance in = fromContext(c);
    Blocks blocks;
    const int m = solveInstance(c, stats, in, true, true, forest != nullptr ? &blocks : nullptr);
    if (forest != nullptr) {
        forest->clear();
        for (const std::vector<int>& b : blocks) {
            std::vector<int>& g = forest->emplace_back();
            for (int x : b) g.push_back(in.names[x]);
        }
    }
    return m;
}

} // namespace multi
