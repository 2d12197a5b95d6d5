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
// These hold with or without the root leaf, for any number of trees.
#include "multitree/value.h"

#include <algorithm>
#include <vector>

#include "core/common.h"
#include "twotree/mafvalue.h"

namespace multi {

namespace {

constexpr int kNone = -1;
// The l field of a vertex that a cut suppressed or a finished leaf.
constexpr int kGone = -2;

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

class Solver {
public:
    Solver(Context& c, ValueStats* stats) : c_(c), stats_(stats) {}
    int run(LeafGroups* forest);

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

    void build();
    bool reduce(State& s);
    void finish(State& s, int x);
    void merge(State& s, int a, int c);
    bool search(int depth, int k);
    bool tryChild(int depth, int k);
    void computeRoots(State& s);
    void pendants(State& s, int j, int a, int c, std::vector<int>& out);
    int pairwiseBound();

    Context& c_;
    ValueStats* stats_;
    int n_ = 0, t_ = 0, V_ = 0;
    std::vector<State> stack_; // one state per depth
    std::vector<int> root_;    // t * V: component root of a leaf, from computeRoots
    std::vector<int> stamp_;   // scratch marks by vertex
    int stampNow_ = 0;
    std::vector<int> scratch_;
    std::vector<int> cuts_;
    int solved_ = -1; // the depth of the state that succeeded
};

void Solver::build() {
    n_ = c_.leaves;
    t_ = c_.numTrees;
    V_ = 2 * n_ - 1;
    State s;
    const size_t all = static_cast<size_t>(t_) * V_;
    s.p.assign(all, kNone);
    s.l.assign(all, kGone);
    s.r.assign(all, kGone);
    s.alive.assign(n_, 0);
    s.prot.assign(n_, 0);
    s.first.assign(n_, 0);
    s.nextMember.assign(n_, kNone);
    s.lastMember.resize(n_);
    for (int x = 0; x < n_; ++x) s.lastMember[x] = x;
    s.live.assign(t_, 1);
    auto index = [this](const nodeType* v) { return v->id <= n_ ? v->id - 1 : n_ + (v->id - n_ - 1); };
    std::vector<const nodeType*> todo;
    for (int j = 0; j < t_; ++j) {
        F f = forest(s, j);
        todo.assign(1, c_.hqq[j]);
        while (!todo.empty()) {
            const nodeType* v = todo.back();
            todo.pop_back();
            const int i = index(v);
            if (isLeaf(v)) {
                f.l[i] = f.r[i] = kNone;
                if (j == 0) s.alive[i] = s.first[i] = 1;
                continue;
            }
            f.l[i] = index(v->left);
            f.r[i] = index(v->right);
            f.p[f.l[i]] = f.p[f.r[i]] = i;
            todo.push_back(v->left);
            todo.push_back(v->right);
        }
    }
    for (int x = 0; x < n_; ++x) s.aliveCount += s.alive[x];
    // A level finishes a leaf or cuts in some forest, so no search is deeper
    // than n (t + 1); with that capacity a state never moves while a deeper
    // level is added.
    stack_.reserve(static_cast<size_t>(n_) * (t_ + 1) + 2);
    stack_.assign(1, std::move(s));
    root_.assign(all, kNone);
    stamp_.assign(V_, 0);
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

bool Solver::tryChild(int depth, int k) { return search(depth + 1, k); }

bool Solver::search(int depth, int k) {
    if (stats_ != nullptr) ++stats_->nodes;
    c_.deadline.tick();
    if (stack_.size() <= static_cast<size_t>(depth) + 1) stack_.resize(depth + 2);
    State& s = stack_[depth];
    if (!reduce(s)) return false;
    if (s.aliveCount == 0) {
        solved_ = depth;
        return s.finished <= k;
    }
    if (s.finished + 1 > k) return false;

    // Bound: in each forest, every cherry split in another forest costs one
    // more tree (one of its leaves ends alone), on top of the trees it has.
    computeRoots(s);
    int bound = 0;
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
                    if (acI < 0 || (s.prot[x] && !s.prot[acX])) acI = i, acX = x, acY = y;
                    break;
                }
            }
        }
        bound = std::max(bound, s.live[i] + split);
    }
    if (s.finished + bound > k) return false;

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
int Solver::pairwiseBound() {
    int best = 1;
    for (int i = 0; i < t_; ++i)
        for (int j = i + 1; j < t_; ++j) {
            pairLeaves(c_, i, j);
            headPairType hp = copyForestPairPlain(c_, c_.hqq[i], c_.hqq[j]);
            const int cuts = twotree::mafValue(&hp, 1 << 29);
            cleanUp(&hp);
            best = std::max(best, cuts + 1);
        }
    linkLeavesToNextTree(c_, t_);
    return best;
}

int Solver::run(LeafGroups* forest) {
    build();
    int k = pairwiseBound();
    while (!search(0, k)) ++k;
    if (forest != nullptr) {
        // The state that succeeded has every leaf finished: its super-leaves
        // are the trees of the forest.
        const State& s = stack_[solved_];
        forest->clear();
        for (int x = 0; x < n_; ++x) {
            if (!s.first[x]) continue;
            forest->emplace_back();
            for (int m = x; m != kNone; m = s.nextMember[m]) forest->back().push_back(m + 1);
        }
    }
    return k;
}

} // namespace

int fewestTrees(Context& c, LeafGroups* forest, ValueStats* stats) {
    Solver s(c, stats);
    return s.run(forest);
}

} // namespace multi
