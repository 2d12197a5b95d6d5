// Why the rules keep a smallest agreement forest (blocks: the trees of a final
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
// - Clusters common to all trees are solved apart, at the top (see
//   solveInstance) and wherever cuts make one in every forest (see
//   splitCluster); so are pieces, leaf sets that are whole components of
//   every forest (see solvePieces).
// These hold with or without the root leaf, for any number of trees, for the
// number of plain agreement forests; no job that prints every forest uses
// this search.
// In the acyclic mode (the hybridization number of several trees) the search
// finds agreement forests that an acyclic forest may refine: every acyclic
// forest below a node splits the blocks of some forest below it. Finished
// leaves, free cuts, leaves alone in their class and the branchings keep
// every agreement forest, and a merged common cherry is one block that a
// later split may part again (of two leaves that are apart one is alone, so
// joining them gives a forest the split one refines). A forest found with a
// cycle is split along the blocks of a cycle (repairCycles). The
// single-subtree exchange, pieces and clusters mid-search are left out: an
// exchange or a part solved apart may close a cycle through blocks
// elsewhere. Every bound of the plain number holds, as the forest refined
// has no more trees; cycles already closed add one tree each
// (forcedSplits).
#include "value/forest_solver.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "value/pair.h"

namespace value {

void ForestValueSolver::build(const ForestInstance& in) {
    const int n = in.n;
    sizeWork(n, static_cast<int>(in.trees.size()), std::max(1, 2 * n - 1));
    State s;
    const size_t all = static_cast<size_t>(t_) * V_;
    s.start(n_, t_, all);
    s.l.assign(all, kGone);
    s.r.assign(all, kGone);
    std::vector<int> index;
    for (int j = 0; j < t_; ++j) {
        const FlatTree& tree = in.trees[j];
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
            f.par[f.l[i]] = f.par[f.r[i]] = i;
        }
    }
    stack_.clear();
    stack_.push_back(std::move(s));
    count_.assign(V_, 0);
    countStamp_.assign(V_, 0);
    inC_.assign(n_, 0);
    unionOf_.assign(n_, 0);
    piece_.assign(n_, 0);
    subHash_.assign(all, 0);
    subSize_.assign(all, 0);
    size_t table = 16;
    while (table < 2 * all) table *= 2;
    tableKey_.assign(table, 0);
    tableMark_.assign(table, 0);
    tableCount_.assign(table, 0);
    tableStamp_ = 0;
    clusterAt_.assign(t_, kNone);
    least_.assign(V_, 0);
    clusterMemo_.clear();
    plainMemo_.clear();
    groupSum_.assign(all, 0);
    groupSize_.assign(all, 0);
    groupLast_.assign(all, kNone);
    weight_.assign(all, 0);
    randomKeys(key_, n_, 0x243f6a8885a308d3ULL);
}

void ForestValueSolver::finish(State& s, int x) {
    for (int j = 0; j < t_; ++j) {
        F f = forest(s, j);
        if (f.par[x] == kNone)
            --s.live[j];
        else
            f.suppress(f.par[x], f.sibling(x));
        f.l[x] = kGone;
    }
    s.leafDone(x);
}

// a and c are siblings in every forest: c joins a.
void ForestValueSolver::merge(State& s, int a, int c) {
    for (int j = 0; j < t_; ++j) {
        F f = forest(s, j);
        const int q = f.par[a];
        f.suppress(q, a);
        f.par[c] = kNone;
        f.l[c] = kGone;
    }
    s.joinMembers(a, c);
    if (acyclic_) {
        for (int j = 0; j < t_; ++j) {
            int& r = s.top[static_cast<size_t>(j) * n_ + a];
            r = lcaIn(j, r, s.top[static_cast<size_t>(j) * n_ + c]);
        }
        s.size[a] += s.size[c];
    }
}

// The lowest common ancestor of u and w in input tree j.
int ForestValueSolver::lcaIn(int j, int u, int w) const {
    const Tree& t = trees_[j];
    while (t.depth[u] > t.depth[w]) u = t.parent[u];
    while (t.depth[w] > t.depth[u]) w = t.parent[w];
    while (u != w) {
        u = t.parent[u];
        w = t.parent[w];
    }
    return u;
}

// How many more trees than an agreement forest below s an acyclic one needs
// at least, by cycles already fixed. The leaves of a super-leaf share a
// block of the agreement forest, whose root in input tree j is at or above
// their lowest common ancestor there. When that of super-leaf a lies
// strictly above that of super-leaf b in tree j, and the two cannot share a
// block (they are in different classes, or finished), a's block is above
// b's: b's block cannot have its root above a's, as the path down to b's
// leaves would meet a's root. A cycle of such arcs is a cycle of blocks, and
// some block on it splits in any acyclic forest below (one split per cycle
// when the cycles share no class).
int ForestValueSolver::forcedSplits(const State& s) {
    heads_.clear();
    for (int x = 0; x < n_; ++x)
        if (s.first[x] && s.size[x] >= 2) heads_.push_back(x);
    const int m = static_cast<int>(heads_.size());
    if (m < 2) return 0;
    auto group = [&](int x) { return s.alive[x] ? classOf_[x] : n_ + x; };
    arcs_.assign(m, {});
    for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b) {
            const int x = heads_[a], y = heads_[b];
            if (a == b || group(x) == group(y)) continue;
            for (int j = 0; j < t_; ++j) {
                const Tree& t = trees_[j];
                const int u = s.top[static_cast<size_t>(j) * n_ + x],
                          w = s.top[static_cast<size_t>(j) * n_ + y];
                if (t.pre[u] < t.pre[w] && t.post[w] < t.post[u]) {
                    arcs_[a].push_back(b);
                    break;
                }
            }
        }
    std::vector<unsigned char>& active = onCycle_;
    active.assign(m, 1);
    std::vector<int>& deadGroup = blockRoot_;
    deadGroup.assign(2 * n_, 0);
    int splits = 0;
    for (;;) {
        // Kahn over the active super-leaves; what is left holds a cycle.
        inArcs_.assign(m, 0);
        for (int a = 0; a < m; ++a)
            if (active[a])
                for (int b : arcs_[a]) inArcs_[b] += active[b];
        ready_.clear();
        for (int b = 0; b < m; ++b)
            if (active[b] && inArcs_[b] == 0) ready_.push_back(b);
        std::vector<unsigned char>& gone = repairMark_;
        gone.assign(m, 0);
        while (!ready_.empty()) {
            const int b = ready_.back();
            ready_.pop_back();
            gone[b] = 1;
            for (int c : arcs_[b])
                if (active[c] && --inArcs_[c] == 0) ready_.push_back(c);
        }
        int b = 0;
        while (b < m && (!active[b] || gone[b])) ++b;
        if (b == m) return splits;
        // Walk back along arcs from within the rest until a super-leaf
        // repeats: that closes a cycle; its classes are used up.
        std::vector<int>& seenAt = low_;
        seenAt.assign(m, -1);
        std::vector<int>& walk = high_;
        walk.clear();
        while (seenAt[b] < 0) {
            seenAt[b] = static_cast<int>(walk.size());
            walk.push_back(b);
            for (int c : arcs_[b])
                if (active[c] && !gone[c]) {
                    b = c;
                    break;
                }
        }
        ++splits;
        for (size_t i = static_cast<size_t>(seenAt[b]); i < walk.size(); ++i)
            deadGroup[group(heads_[walk[i]])] = 1;
        for (int a = 0; a < m; ++a)
            if (deadGroup[group(heads_[a])]) active[a] = 0;
    }
}

// Finishes every leaf alone in some forest and merges every common cherry,
// until nothing changes. False when a leaf kept from being alone is alone.
bool ForestValueSolver::reduce(State& s) {
    for (bool changed = true; changed;) {
        changed = false;
        if (!finishRoots(s, &changed, [&](int x) { finish(s, x); })) return false;
        const F f0 = forest(s, 0);
        for (int x = 0; x < n_; ++x) {
            if (!s.alive[x] || f0.par[x] == kNone) continue;
            const int y = f0.sibling(x);
            if (y >= n_ || y < x) continue;
            bool everywhere = true;
            for (int j = 1; j < t_ && everywhere; ++j) {
                const F f = forest(s, j);
                everywhere = f.par[x] != kNone && f.par[x] == f.par[y];
            }
            if (everywhere) {
                merge(s, x, y);
                changed = true;
            }
        }
    }
    return true;
}

// Cuts that every agreement forest makes: in forest i, the edge above v when
// no component of some forest j holds both a leaf below v and a leaf of v's
// component outside it (no block can use that edge). Grouping the leaves of
// each component of i by their component in j, v is such a vertex exactly
// when the leaves below it are a union of whole groups. Every cut leaves
// that true of the others, so the caller repeats until none is left.
// Returns whether it cut.
bool ForestValueSolver::freeCuts(State& s) {
    computeRoots(s);
    bool cut = false;
    for (int i = 0; i < t_; ++i)
        if (freeCutsOf(s, i)) {
            cut = true;
            computeRootsOf(s, i);
        }
    return cut;
}

// The free cuts of forest i against every other forest (whose roots are
// fresh), from one walk of forest i. For each other forest j, each leaf gets
// a random weight, and the last leaf of each group the negated sum of the
// others, so that a whole group weighs 0: a vertex below which the leaves
// weigh 0 for some j is a candidate, confirmed by counting before it is cut.
// For each j only the topmost candidates (below the root) count; all are cut
// at the end, ancestors first, so that no cut moves another.
bool ForestValueSolver::freeCutsOf(State& s, int i) {
    const F f = forest(s, i);
    const int others = t_ - 1;
    cuts_.clear();
    for (int top = n_; top < V_; ++top) {
        if (f.par[top] != kNone || f.l[top] == kGone) continue; // roots of two or more leaves
        // The component in preorder.
        order_.clear();
        scratch_.assign(1, top);
        while (!scratch_.empty()) {
            const int v = scratch_.back();
            scratch_.pop_back();
            order_.push_back(v);
            if (v >= n_) scratch_.insert(scratch_.end(), {f.r[v], f.l[v]});
        }
        for (int j = 0, o = 0; j < t_; ++j) {
            if (j == i) continue;
            const int* rootJ = root_.data() + static_cast<size_t>(j) * V_;
            const int g = ++stampNow_;
            uint64_t* sum = groupSum_.data() + static_cast<size_t>(o) * V_;
            int* size = groupSize_.data() + static_cast<size_t>(o) * V_;
            int* last = groupLast_.data() + static_cast<size_t>(o) * V_;
            for (int v : order_) {
                if (v >= n_) continue;
                const int slot = rootJ[v];
                if (stamp_[slot] != g) {
                    stamp_[slot] = g;
                    sum[slot] = 0;
                    size[slot] = 0;
                }
                sum[slot] += key_[v];
                ++size[slot];
                last[slot] = v;
            }
            for (int v : order_) {
                if (v >= n_) continue;
                const int slot = rootJ[v];
                weight_[static_cast<size_t>(v) * others + o] =
                    last[slot] == v ? key_[v] - sum[slot] : key_[v];
            }
            ++o;
        }
        for (size_t q = order_.size(); q-- > 0;) {
            const int v = order_[q];
            if (v < n_) continue;
            uint64_t* w = weight_.data() + static_cast<size_t>(v) * others;
            const uint64_t* a = weight_.data() + static_cast<size_t>(f.l[v]) * others;
            const uint64_t* b = weight_.data() + static_cast<size_t>(f.r[v]) * others;
            for (int o = 0; o < others; ++o) w[o] = a[o] + b[o];
        }
        for (size_t q = 1; q < order_.size(); ++q) {
            const int v = order_[q];
            const int par = f.par[v];
            const uint64_t* w = weight_.data() + static_cast<size_t>(v) * others;
            const uint64_t* wp = weight_.data() + static_cast<size_t>(par) * others;
            for (int j = 0, o = 0; j < t_; ++j) {
                if (j == i) continue;
                if (w[o] == 0 && (par == top || wp[o] != 0) &&
                    wholeGroupsBelow(f, v, root_.data() + static_cast<size_t>(j) * V_,
                                     groupSize_.data() + static_cast<size_t>(o) * V_)) {
                    cuts_.push_back(v);
                    break;
                }
                ++o;
            }
        }
    }
    // cuts_ is in preorder within each component: ancestors come first.
    for (int v : cuts_) {
        if (f.par[v] == kNone || f.l[v] == kGone) continue;
        f.suppress(f.par[v], f.sibling(v));
        f.par[v] = kNone;
        ++s.live[i];
    }
    return !cuts_.empty();
}

// Whether the leaves below v are whole groups (group sizes by slot in size):
// the exact test behind a zero weight.
bool ForestValueSolver::wholeGroupsBelow(const F& f, int v, const int* rootJ, const int* size) {
    const int mark = ++stampNow_;
    leavesHere_.clear();
    visit_.assign(1, v);
    while (!visit_.empty()) {
        const int u = visit_.back();
        visit_.pop_back();
        if (u >= n_) {
            visit_.insert(visit_.end(), {f.l[u], f.r[u]});
            continue;
        }
        const int slot = rootJ[u];
        if (countStamp_[slot] != mark) {
            countStamp_[slot] = mark;
            count_[slot] = 0;
            leavesHere_.push_back(slot);
        }
        ++count_[slot];
    }
    for (int slot : leavesHere_)
        if (count_[slot] != size[slot]) return false;
    return true;
}

// A cherry (x, y) of forest 0 that lies in one component of every forest,
// with at most one subtree between x and y in each, and the same leaves in
// every such subtree: then some smallest forest cuts that subtree in every
// forest (of two leaves that are apart one is alone, and swapping it with
// the subtree's block keeps the forest's size). Fills pendantCut_ (forest,
// subtree top) and pendantX_; needs fresh roots.
bool ForestValueSolver::singlePendant(State& s) {
    const F f0 = forest(s, 0);
    for (int x = 0; x < n_; ++x) {
        if (!s.alive[x] || f0.par[x] == kNone) continue;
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
            leavesBelow(forest(s, j), cuts_[0], leavesHere_);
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
void ForestValueSolver::pendants(State& s, int j, int a, int c, std::vector<int>& out) {
    const F f = forest(s, j);
    const int m = meet(f.par, a, c);
    for (int u : {a, c})
        for (; f.par[u] != m; u = f.par[u]) out.push_back(f.sibling(u));
}

// Forest j below v restricted to the leaves marked in inC_, appended to f2_;
// returns its index there, or kNone when no marked leaf is below v.
int ForestValueSolver::emitRestricted(const F& f, int v, int j) {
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
bool ForestValueSolver::pairsExceed(State& s, int k) {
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
    // a pair search costs far more than a node, so not every pair is asked.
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
            std::vector<int>& parentOf = parentOf_;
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
            used += 1 + knownPairValue(left - 1, last);
            if (used > budget - static_cast<int>(tops_.size() - ci - 1)) {
                lastPruner_ = j;
                return true;
            }
        }
    }
    return false;
}

// Reduces until nothing changes: finished leaves, merges, free cuts and
// leaves alone in their class. False when a kept leaf had to be alone.
// Leaves the roots and classes of the state fresh when leaves remain.
bool ForestValueSolver::settle(State& s) {
    for (;;) {
        if (!reduce(s)) return false;
        if (s.aliveCount == 0) return true;
        // The free cuts read the roots first; when they cut nothing, the
        // roots are still those of the state.
        if (t_ <= kFreeCutTrees) {
            if (freeCuts(s)) continue;
        } else {
            computeRoots(s);
        }
        const int lone = classify(s, [&](int x) { finish(s, x); });
        if (lone < 0) return false;
        if (lone == 0) return true;
    }
}

// Whether the bounds allow a forest of at most k trees below s; records a
// split cherry (splitX_, splitY_; kNone when none) for the branching.
bool ForestValueSolver::withinBounds(State& s, int k) {
    const auto mate = [&](int i, int x) {
        const F f = forest(s, i);
        return f.par[x] == kNone ? kNone : f.sibling(x);
    };
    return cherryBounds(s, k, mate) && !pairsExceed(s, k);
}

// Cuts the subtrees that singlePendant found, one way only. The exchange
// that shows it may leave alone a leaf of the cherry's component in any
// forest (the subtree's leaves, and those of a block through the subtree,
// lie there), so the marks in those components are dropped.
bool ForestValueSolver::cutSinglePendant(int depth, int k) {
    State& kid = stack_[depth + 1];
    kid = stack_[depth];
    for (int j = 0; j < t_; ++j) {
        const int* root = root_.data() + static_cast<size_t>(j) * V_;
        const int top = root[pendantX_];
        for (int z = 0; z < n_; ++z)
            if (kid.alive[z] && root[z] == top) kid.prot[z] = 0;
    }
    for (auto [j, w] : pendantCut_) {
        const F f = forest(kid, j);
        f.suppress(f.par[w], f.sibling(w));
        f.par[w] = kNone;
        ++kid.live[j];
    }
    return search(depth + 1, k);
}

// The branches that leave a or b alone: a first, then b with a kept from
// being alone (every forest with a alone lies in the first branch). A
// protected leaf takes the second role.
bool ForestValueSolver::branchAlone(int depth, int k, int& a, int& b) {
    const State& s = stack_[depth];
    if (s.prot[a] && !s.prot[b]) std::swap(a, b);
    if (!s.prot[a]) {
        stack_[depth + 1] = stack_[depth];
        finish(stack_[depth + 1], a);
        if (search(depth + 1, k)) return true;
    }
    if (stack_[depth].prot[b]) return false;
    State& kid = stack_[depth + 1];
    kid = stack_[depth];
    kid.prot[a] = 1;
    finish(kid, b);
    return search(depth + 1, k);
}

// The cherry of forest 0 with the fewest subtrees between its leaves over
// all forests (no cherry is split); false when there is none.
bool ForestValueSolver::closestCherry(State& s, int& a, int& b) {
    const F f0 = forest(s, 0);
    size_t fewest = SIZE_MAX;
    for (int x = 0; x < n_; ++x) {
        if (!s.alive[x] || f0.par[x] == kNone) continue;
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
    return fewest != SIZE_MAX;
}

// The branch that keeps a and b in one tree: every subtree between them is
// cut in every forest.
bool ForestValueSolver::branchTogether(int depth, int k, int a, int b) {
    State& kid = stack_[depth + 1];
    kid = stack_[depth];
    for (int j = 1; j < t_; ++j) {
        cuts_.clear();
        pendants(kid, j, a, b, cuts_);
        const F f = forest(kid, j);
        for (int w : cuts_) {
            f.suppress(f.par[w], f.sibling(w));
            f.par[w] = kNone;
            ++kid.live[j];
        }
    }
    return search(depth + 1, k);
}

// When the solved state done (of a solver on the same instance) holds an
// acyclic forest, s becomes that solved state.
bool ForestValueSolver::takeAcyclic(State& s, const State& done) {
    if (!acyclicForest(done)) return false;
    for (int x = 0; x < n_; ++x) {
        s.alive[x] = 0;
        s.first[x] = done.first[x];
        s.nextMember[x] = done.nextMember[x];
        s.lastMember[x] = done.lastMember[x];
    }
    s.finished = done.finished;
    s.aliveCount = 0;
    return true;
}

// Whether the plain search finds an agreement forest of at most k trees
// below s (this solver built on the same instance).
bool ForestValueSolver::agreesWithin(const State& s, int k) {
    stack_[0] = s;
    return search(0, k);
}

// Whether the plain search finds an agreement forest of at most k trees
// below s: 0 no, 2 yes and plain_ holds it, 1 yes as an earlier call found
// one of at most k. The plain number below a node does not depend on k, so
// what one level of the deepening learnt holds at the next; a 1 only skips
// the try of the forest found (takeAcyclic), never a branch, so the acyclic
// number stays exact. A search that succeeded cheaply is run again: with a
// larger k it may find another forest, an acyclic one, which ends the level
// at once; the dear ones are what the record saves. The key is a 128-bit
// hash of every field the plain search reads (forests, live and kept
// leaves, finished blocks). Only successes are kept, so a false match could
// only search more, never prune; failures would seldom serve, as the levels
// only rise (on real sets no level met a node twice).
int ForestValueSolver::plainWithin(const State& s, int k) {
    uint64_t h1 = 0x9e3779b97f4a7c15ULL ^ static_cast<uint64_t>(s.finished), h2 = 0xc2b2ae3d27d4eb4fULL;
    auto mix = [&](uint64_t v) {
        h1 = (h1 ^ v) * 0x100000001b3ULL;
        h1 ^= h1 >> 29;
        h2 = (h2 + v + 0x632be59bd9b4e019ULL) * 0xff51afd7ed558ccdULL;
        h2 ^= h2 >> 31;
    };
    for (size_t i = 0; i < s.par.size(); ++i)
        mix(static_cast<uint32_t>(s.par[i]) | static_cast<uint64_t>(static_cast<uint32_t>(s.l[i])) << 32);
    for (int x = 0; x < n_; ++x)
        mix(static_cast<uint64_t>(s.alive[x]) | static_cast<uint64_t>(s.prot[x]) << 1);
    auto it = plainMemo_.find({h1, h2});
    if (it != plainMemo_.end()) {
        if (k >= it->second.hi && it->second.cost > kPlainRerun) return 1;
    } else {
        if (plainMemo_.size() >= kPlainMemoEntries) plainMemo_.clear();
        it = plainMemo_.emplace(std::make_pair(h1, h2), PlainRange{}).first;
    }
    PlainRange& r = it->second;
    const long long before = stats_ != nullptr ? stats_->nodes : 0;
    if (plain_->agreesWithin(s, k)) {
        r.hi = std::min(r.hi, k);
        r.cost = stats_ != nullptr ? stats_->nodes - before : 0;
        return 2;
    }
    return 0;
}

// The blocks of the plain search's solved state done, as w.
void ForestValueSolver::keepWitness(const State& done, Witness& w) {
    w.blockOf.resize(n_);
    w.blockSize.assign(n_, 0);
    for (int x = 0; x < n_; ++x) {
        if (!done.first[x]) continue;
        for (int m = x; m != kNone; m = done.nextMember[m]) {
            w.blockOf[m] = x;
            ++w.blockSize[x];
        }
    }
    w.trees = done.finished;
}

// Whether the agreement forest w lies below s with at most k trees: each
// super-leaf inside one block, a finished one a block of its own, a kept
// one not, and each block inside one component of every forest (roots
// fresh). Then the plain search below s would find at most k trees. A wrong
// yes would only search more, as the plain search is a bound here; the
// forests the acyclic search returns are checked for cycles either way.
bool ForestValueSolver::witnessFits(const State& s, const Witness& w, int k) {
    if (w.trees > k) return false;
    for (int x = 0; x < n_; ++x) {
        if (!s.first[x]) continue;
        const int b = w.blockOf[x];
        int members = 0;
        for (int m = x; m != kNone; m = s.nextMember[m]) {
            if (w.blockOf[m] != b) return false;
            ++members;
        }
        if (!s.alive[x] ? w.blockSize[b] != members : s.prot[x] && w.blockSize[b] == members) return false;
    }
    for (int j = 0; j < t_; ++j) {
        const int* root = root_.data() + static_cast<size_t>(j) * V_;
        const int mark = ++stampNow_;
        for (int x = 0; x < n_; ++x) {
            if (!s.alive[x]) continue;
            const int b = w.blockOf[x];
            if (stamp_[b] != mark) {
                stamp_[b] = mark;
                count_[b] = root[x];
            } else if (count_[b] != root[x]) {
                return false;
            }
        }
    }
    return true;
}

bool ForestValueSolver::search(int depth, int k) {
    if (stats_ != nullptr) ++stats_->nodes;
    c_.deadline.tick();
    if (stack_.size() <= static_cast<size_t>(depth) + 1) stack_.resize(depth + 2);
    State& s = stack_[depth];
    if (!settle(s)) return false;
    // Common clusters first, each solved apart (or known from before), so
    // that the bounds weigh what is left.
    while (!acyclic_ && s.aliveCount > 0 && s.finished < k && findCluster(s))
        if (!splitCluster(depth, k) || !settle(s)) return false;
    if (s.aliveCount == 0) {
        solved_ = depth;
        return s.finished <= k && (!acyclic_ || acyclicForest(s) || repairCycles(s, k - s.finished));
    }
    // Cycles through super-leaves cost more trees: some block on each splits.
    const int extra = acyclic_ ? forcedSplits(s) : 0;
    if (s.finished + 1 + extra > k || !withinBounds(s, k - extra)) return false;
    if (acyclic_)
        if (const int plain = plainCheck(s, depth, k - extra); plain != 0) {
            if (plain < 0) return false;
            solved_ = depth;
            return true;
        }
    if (!acyclic_)
        if (const int pieces = findPieces(s); pieces > 1) return solvePieces(depth, k, pieces);
    if (!acyclic_ && singlePendant(s)) return cutSinglePendant(depth, k);
    int a = splitX_, b = splitY_;
    if (a != kNone) return branchAlone(depth, k, a, b);
    if (!closestCherry(s, a, b)) return false; // unreachable: leaves make a cherry
    if (branchAlone(depth, k, a, b)) return true;
    return branchTogether(depth, k, a, b);
}

// The acyclic mode's test of a node against the plain search below it,
// within budget trees: -1 when no agreement forest fits (the node fails),
// 1 when the one the plain search found is acyclic (s is then solved), 0
// otherwise. The forest that passed the parent often fits the child: no
// search then, and none of the forest's own tries either (it has a cycle).
int ForestValueSolver::plainCheck(State& s, int depth, int budget) {
    if (witness_.size() <= static_cast<size_t>(depth)) witness_.resize(depth + 1);
    Witness& w = witness_[depth];
    if (depth > 0 && witness_[depth - 1].trees > 0 && witnessFits(s, witness_[depth - 1], budget)) {
        w = witness_[depth - 1];
        return 0;
    }
    const int plain = plainWithin(s, budget);
    if (plain == 0) return -1;
    w.trees = 0;
    if (plain == 1) return 0;
    keepWitness(plain_->solvedState(), w);
    // The agreement forest the plain search found may be acyclic.
    return takeAcyclic(s, plain_->solvedState()) ? 1 : 0;
}

// The fewest trees of a forest of any two of the trees: a lower bound, from
// the pair search.
int ForestValueSolver::pairwiseBound(const ForestInstance& in) {
    int best = 1;
    for (int i = 0; i < t_; ++i)
        for (int j = i + 1; j < t_; ++j) {
            // A pair of large trees may take long before its first node.
            c_.deadline.checkNow();
            best = std::max(best, 1 + flatPairValue(in.trees[i], in.trees[j], kNoCap, false, deadline()));
            if (reportProven_) c_.provenCurrent = std::max(c_.provenCurrent, best - 1);
        }
    return best;
}

// The instance's trees as parents, depths and preorder intervals.
void ForestValueSolver::buildTrees(const ForestInstance& in) {
    trees_.assign(t_, {});
    for (int j = 0; j < t_; ++j) {
        const FlatTree& tree = in.trees[j];
        Tree& t = trees_[j];
        const int size = static_cast<int>(tree.size());
        t.parent.assign(size, kNone);
        t.depth.assign(size, 0);
        t.pre.assign(size, 0);
        t.post.assign(size, 0);
        t.leafAt.assign(n_, kNone);
        t.leaves.assign(size, 0);
        int clock = 0;
        std::vector<std::pair<int, bool>> todo{{0, false}};
        while (!todo.empty()) {
            auto [v, done] = todo.back();
            todo.pop_back();
            if (done) {
                t.post[v] = clock++;
                t.leaves[v] = tree[v].l < 0 ? 1 : t.leaves[tree[v].l] + t.leaves[tree[v].r];
                continue;
            }
            t.pre[v] = clock++;
            todo.push_back({v, true});
            if (tree[v].l < 0) {
                t.leafAt[tree[v].label] = v;
                continue;
            }
            for (int u : {tree[v].r, tree[v].l}) {
                t.parent[u] = v;
                t.depth[u] = t.depth[v] + 1;
                todo.push_back({u, false});
            }
        }
    }
    blockOf_.assign(n_, kNone);
}

// Whether the forest of a solved state is acyclic: no cycle of blocks in
// which each block's root is a proper ancestor of the next one's root in
// some tree. A block's root in a tree is the lowest common ancestor of its
// leaves: that of the first and the last of them in preorder.
bool ForestValueSolver::acyclicForest(const State& s) {
    int blocks = 0;
    for (int x = 0; x < n_; ++x) {
        if (!s.first[x]) continue;
        for (int y = x; y != kNone; y = s.nextMember[y]) blockOf_[y] = blocks;
        ++blocks;
    }
    return acyclicBlocks(blocks);
}

// Whether the blocks of blockOf_ (every leaf in one, numbered from 0) have
// no cycle; onCycle_ marks the blocks left on cycles.
bool ForestValueSolver::acyclicBlocks(int blocks) {
    onCycle_.assign(blocks, 0);
    if (blocks < 2) return true;
    blockRoot_.assign(static_cast<size_t>(t_) * blocks, kNone);
    for (int j = 0; j < t_; ++j) {
        const Tree& t = trees_[j];
        low_.assign(blocks, kNone);
        high_.assign(blocks, kNone);
        for (int y = 0; y < n_; ++y) {
            const int b = blockOf_[y], v = t.leafAt[y];
            if (low_[b] == kNone || t.pre[v] < t.pre[low_[b]]) low_[b] = v;
            if (high_[b] == kNone || t.pre[v] > t.pre[high_[b]]) high_[b] = v;
        }
        for (int b = 0; b < blocks; ++b)
            blockRoot_[static_cast<size_t>(j) * blocks + b] = lcaIn(j, low_[b], high_[b]);
    }
    arcs_.assign(blocks, {});
    inArcs_.assign(blocks, 0);
    for (int j = 0; j < t_; ++j) {
        const Tree& t = trees_[j];
        const int* root = blockRoot_.data() + static_cast<size_t>(j) * blocks;
        for (int a = 0; a < blocks; ++a)
            for (int b = 0; b < blocks; ++b) {
                const int u = root[a], w = root[b];
                if (a != b && t.pre[u] < t.pre[w] && t.post[w] < t.post[u]) {
                    arcs_[a].push_back(b);
                    ++inArcs_[b];
                }
            }
    }
    // Kahn: every block leaves once nothing points at it; what stays lies
    // on a cycle or below one.
    ready_.clear();
    for (int b = 0; b < blocks; ++b)
        if (inArcs_[b] == 0) ready_.push_back(b);
    int left = blocks;
    while (!ready_.empty()) {
        const int b = ready_.back();
        ready_.pop_back();
        --left;
        for (int c : arcs_[b])
            if (--inArcs_[c] == 0) ready_.push_back(c);
    }
    if (left == 0) return true;
    // Of what is left, those that reach a cycle and are reached from one:
    // drop the blocks with no arc out to the rest, in turn.
    std::vector<int>& out = low_;
    out.assign(blocks, 0);
    for (int b = 0; b < blocks; ++b) onCycle_[b] = inArcs_[b] > 0;
    for (int b = 0; b < blocks; ++b)
        if (onCycle_[b])
            for (int c : arcs_[b]) out[b] += onCycle_[c];
    ready_.clear();
    for (int b = 0; b < blocks; ++b)
        if (onCycle_[b] && out[b] == 0) ready_.push_back(b);
    std::vector<std::vector<int>>& into = arcsIn_;
    into.assign(blocks, {});
    for (int b = 0; b < blocks; ++b)
        for (int c : arcs_[b]) into[c].push_back(b);
    while (!ready_.empty()) {
        const int b = ready_.back();
        ready_.pop_back();
        onCycle_[b] = 0;
        for (int c : into[b])
            if (onCycle_[c] && --out[c] == 0) ready_.push_back(c);
    }
    return false;
}

// A directed cycle of the blocks that acyclicBlocks left on cycles, as block
// numbers: walk arcs inside them until a block repeats.
void ForestValueSolver::cycleOf(std::vector<int>& out) {
    out.clear();
    int b = 0;
    while (!onCycle_[b]) ++b;
    std::vector<int>& seenAt = low_;
    seenAt.assign(onCycle_.size(), -1);
    std::vector<int> walk;
    while (seenAt[b] < 0) {
        seenAt[b] = static_cast<int>(walk.size());
        walk.push_back(b);
        for (int c : arcs_[b])
            if (onCycle_[c]) {
                b = c;
                break;
            }
    }
    out.assign(walk.begin() + seenAt[b], walk.end());
}

// A cyclic forest of the state (every leaf finished) made acyclic with at
// most budget more trees, by splitting blocks: some block on each cycle
// splits in any acyclic forest that refines this one, along an edge of the
// block's tree, so the search tries every edge of every block on one cycle.
// The merges and the rest of the search only joined what an acyclic forest
// below the node may split again, so together they miss none.
bool ForestValueSolver::repairCycles(State& s, int budget) {
    if (budget <= 0) return false;
    std::vector<std::vector<int>> blocks;
    for (int x = 0; x < n_; ++x) {
        if (!s.first[x]) continue;
        std::vector<int>& b = blocks.emplace_back();
        for (int y = x; y != kNone; y = s.nextMember[y]) b.push_back(y);
        std::sort(b.begin(), b.end());
    }
    repairSeen_.clear();
    if (!repairBlocks(blocks, budget)) return false;
    // The state takes the acyclic forest found.
    for (int x = 0; x < n_; ++x) s.first[x] = 0;
    for (const std::vector<int>& b : blocks) s.setBlock(b);
    s.finished = static_cast<int>(blocks.size());
    return true;
}

bool ForestValueSolver::repairBlocks(std::vector<std::vector<int>>& blocks, int budget) {
    const int count = static_cast<int>(blocks.size());
    for (int b = 0; b < count; ++b)
        for (int y : blocks[b]) blockOf_[y] = b;
    if (acyclicBlocks(count)) return true;
    if (budget == 0) return false;
    // The forest as a key: its blocks, sorted, each sorted.
    std::vector<std::vector<int>> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    std::string key;
    for (const std::vector<int>& b : sorted) {
        for (int y : b) key.append(reinterpret_cast<const char*>(&y), sizeof y);
        key.push_back('|');
    }
    if (!repairSeen_.insert(std::move(key)).second) return false;
    std::vector<int> cycle;
    cycleOf(cycle);
    const Tree& t = trees_[0];
    std::vector<int> inBlock;
    for (int b : cycle) {
        if (blocks[b].size() < 2) continue;
        // The block's tree in tree 0: the vertices below which some but not
        // all of its leaves lie, and its leaves, each as the leaves below.
        const std::vector<int> block = blocks[b];
        std::vector<int> count0(t.parent.size(), 0);
        for (int y : block)
            for (int v = t.leafAt[y]; v != kNone; v = t.parent[v]) ++count0[v];
        std::vector<int> tops;
        for (int y : block)
            for (int v = t.leafAt[y]; v != kNone && count0[v] < static_cast<int>(block.size());
                 v = t.parent[v]) {
                const int up = t.parent[v];
                // the top of a part: its parent holds more of the block
                if (up != kNone && count0[up] > count0[v] && (tops.empty() || tops.back() != v))
                    tops.push_back(v);
            }
        std::sort(tops.begin(), tops.end());
        tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
        for (int v : tops) {
            std::vector<int> below, rest;
            for (int y : block) {
                const int u = t.leafAt[y];
                (t.pre[v] <= t.pre[u] && t.post[u] <= t.post[v] ? below : rest).push_back(y);
            }
            blocks[b] = rest;
            blocks.push_back(below);
            if (repairBlocks(blocks, budget - 1)) return true;
            blocks.pop_back();
            blocks[b] = block;
        }
    }
    return false;
}

// The leaves below v in forest f, into out (in no particular order).
void ForestValueSolver::leavesBelow(const F& f, int v, std::vector<int>& out) {
    out.clear();
    scratch_.assign(1, v);
    while (!scratch_.empty()) {
        const int u = scratch_.back();
        scratch_.pop_back();
        if (u < n_)
            out.push_back(u);
        else
            scratch_.insert(scratch_.end(), {f.l[u], f.r[u]});
    }
}

// The two-tree value of t1_ and f2_ as flatPairValue gives it (above cap:
// cap + 1), through what earlier calls proved of the same pair: the same
// components come back in many search nodes. A pair is kept as its leaves
// and inner vertices in array order (t1_ in preorder, f2_ children first),
// which fixes its shape; what is known is a least and a most number.
int ForestValueSolver::knownPairValue(int cap, bool onlyWithin) {
    std::string& key = pairKey_;
    key.clear();
    // Two bytes a number while the labels fit, four beyond.
    const bool narrow = n_ < 65535;
    auto put = [&key, narrow](int v) {
        if (narrow) {
            const auto x = static_cast<uint16_t>(v + 1);
            key.append(reinterpret_cast<const char*>(&x), sizeof x);
        } else {
            key.append(reinterpret_cast<const char*>(&v), sizeof v);
        }
    };
    for (const FlatVertex& v : t1_) put(v.l < 0 ? v.label : -1);
    put(-1);
    put(-1);
    for (const FlatVertex& v : f2_) put(v.l < 0 ? v.label : -1);
    constexpr int kUnknown = 1 << 29;
    auto [it, fresh] = pairMemo_.try_emplace(key, 0, kUnknown);
    if (fresh) pairMemoBytes_ += key.size() + 64;
    auto& [least, most] = it->second;
    if (least > cap) return cap + 1;
    if (most <= cap && (least == most || onlyWithin)) return most;
    const int r = flatPairValue(t1_, f2_, cap, onlyWithin, deadline());
    if (r > cap)
        least = std::max(least, cap + 1);
    else if (onlyWithin)
        most = std::min(most, r);
    else
        least = most = r;
    // A kept pair costs its key; past the cap the memo starts afresh.
    if (pairMemoBytes_ > kPairMemoBytes) {
        pairMemo_.clear();
        pairMemoBytes_ = 0;
    }
    return r;
}

// The acyclic mode's set-up: a plain search of the same trees weighs the
// nodes (an acyclic forest below a node is an agreement forest below it),
// the instance's trees serve the cycle tests, and each super-leaf starts
// with its leaf as its top in every tree.
void ForestValueSolver::startAcyclic(const ForestInstance& in) {
    plain_ = std::make_unique<ForestValueSolver>(c_, stats_, false);
    plain_->build(in);
    buildTrees(in);
    State& s = stack_[0];
    s.top.resize(static_cast<size_t>(t_) * n_);
    s.size.assign(n_, 1);
    for (int j = 0; j < t_; ++j)
        for (int x = 0; x < n_; ++x) s.top[static_cast<size_t>(j) * n_ + x] = trees_[j].leafAt[x];
}

int ForestValueSolver::run(const ForestInstance& in, Blocks* forest, int from) {
    build(in);
    if (acyclic_) startAcyclic(in);
    int k = from > 0 ? from : pairwiseBound(in);
    // provenCurrent: the least number of trees, less one, not ruled out yet.
    if (reportProven_) c_.provenCurrent = k - 1;
    while (!search(0, k)) {
        ++k;
        if (reportProven_) c_.provenCurrent = k - 1;
    }
    if (forest != nullptr) {
        // The state that succeeded has every leaf finished: its super-leaves
        // are the trees of the forest.
        forest->clear();
        stack_[solved_].appendBlocks(*forest);
    }
    return k;
}

} // namespace value
