// The free cuts of the forest value search: the edges that every agreement forest
// below a node cuts, found from one walk of each forest with random leaf
// weights and confirmed by counting. Cutting them costs nothing and keeps
// every agreement forest, so both modes make them at every node (up to
// kFreeCutTrees trees, past which the pairs of forests cost more than the
// cuts save).
#include "value/forest_solver.h"

#include <cstdint>

namespace value {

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

} // namespace value
