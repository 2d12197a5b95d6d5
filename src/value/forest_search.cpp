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
// this search. The acyclic mode, and what it keeps of these, is in
// forest_acyclic.cpp.
#include "value/forest_solver.h"

#include <algorithm>
#include <cstdint>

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

// The subtrees hanging off the path between leaves a and c in forest j (one
// component).
void ForestValueSolver::pendants(State& s, int j, int a, int c, std::vector<int>& out) {
    const F f = forest(s, j);
    const int m = meet(f.par, a, c);
    for (int u : {a, c})
        for (; f.par[u] != m; u = f.par[u]) out.push_back(f.sibling(u));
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
