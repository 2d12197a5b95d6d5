// The lower bounds of the forest value search: the split cherries and classes of
// the flat view (flat.h), and the pairwise bounds, which ask the pair search
// (pair.h) how many cuts a component of forest 0 needs against another
// forest. The pair search costs far more than a node, so its answers are
// kept by pair and only two forests are asked per node.
#include "value/forest_solver.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "value/pair.h"

namespace value {

// Whether the bounds allow a forest of at most k trees below s; records a
// split cherry (splitX_, splitY_; kNone when none) for the branching.
bool ForestValueSolver::withinBounds(State& s, int k) {
    const auto mateIn = [&](int i) {
        return [f = forest(s, i)](int x) { return f.par[x] == kNone ? kNone : f.sibling(x); };
    };
    return cherryBounds(s, k, mateIn) && !pairsExceed(s, k);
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

} // namespace value
