// The flat-forest view that the forest value search (forest_solver.h) and the soft
// search (soft_solver.h) share. Both keep one forest per input tree over the
// same leaves 0..n-1 as arrays indexed by vertex, forest j at [j * V,
// (j + 1) * V), leaves first and inner vertices above them, so that a
// search node copies its parent with one copy per array and every step
// relinks in place. They differ in how a vertex holds its children (two
// fields for binary forests, a sibling list for vertices of any degree), so
// each search adds its own child arrays and steps to FlatForests; what
// reads only parents and leaves is here, once: the component roots, the
// classes of leaves, the leaves alone, the cherry bounds, the lca walks.
//
// Also the vocabulary every value search uses: FlatVertex, the form in which
// a tree or forest is handed to a search, Blocks, the form of its answer,
// and kNone, kGone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace value {

// No vertex: no parent, no child, no counterpart.
inline constexpr int kNone = -1;
// The child field of a vertex that a cut suppressed (or a leaf finished).
inline constexpr int kGone = -2;

// A vertex of a tree or forest handed over as arrays: parent (kNone at a
// root), children (kNone at a leaf) and, at a leaf, its label (0 or more).
struct FlatVertex {
    int p, l, r, label;
};
using FlatTree = std::vector<FlatVertex>;

// A forest as its blocks (trees), each a list of leaves.
using Blocks = std::vector<std::vector<int>>;

// n random 64-bit keys (xorshift from seed), one per leaf: a vertex's key is
// the sum of its leaves' keys, so equal leaf sets have equal keys.
void randomKeys(std::vector<uint64_t>& keys, int n, uint64_t seed);

// What both searches keep per node beside their child arrays: the parents
// of every forest and the leaves' marks and blocks. A leaf stands for a
// super-leaf (the labels merged into it, a list from its first label).
struct FlatForests {
    std::vector<int> par;                    // t * V parents, kNone at a component root
    std::vector<unsigned char> alive;        // a leaf still in the forests (a super-leaf's first label)
    std::vector<unsigned char> prot;         // a leaf that may not end up alone
    std::vector<unsigned char> first;        // the first label of a super-leaf, alive or finished
    std::vector<int> nextMember, lastMember; // the labels of a super-leaf, as a list from its first
    std::vector<int> live;                   // per forest: components that still hold leaves
    int finished = 0;                        // blocks done (leaves cut off everywhere)
    int aliveCount = 0;

    // n leaves, each alive, unmarked and a super-leaf of its own; t forests
    // of one component each, parents left to the caller.
    void start(int n, int t, size_t vertices);
    // Live leaf c joins the block of live leaf a (a then heads a block of
    // two or more labels and may end alone no longer).
    void joinMembers(int a, int c) {
        alive[c] = 0;
        first[c] = 0;
        --aliveCount;
        prot[a] = 0;
        nextMember[lastMember[a]] = c;
        lastMember[a] = lastMember[c];
    }
    // Leaf x is a finished block (its forests already lost it).
    void leafDone(int x) {
        alive[x] = 0;
        --aliveCount;
        ++finished;
    }
    // b (leaves, first label first) becomes one block.
    void setBlock(const std::vector<int>& b) {
        first[b[0]] = 1;
        for (size_t i = 0; i + 1 < b.size(); ++i) nextMember[b[i]] = b[i + 1];
        nextMember[b.back()] = kNone;
        lastMember[b[0]] = b.back();
    }
    // Appends the blocks of every super-leaf, alive or finished, to out.
    void appendBlocks(Blocks& out) const;
};

// The scratch of the view, kept by each solver (as its base) so that a
// node allocates nothing: component roots, stamps, the classes, the split
// cherries of the bounds.
class FlatWork {
protected:
    int n_ = 0, t_ = 0, V_ = 0;
    std::vector<int> root_;  // t * V: component root of each live leaf (computeRoots)
    std::vector<int> stamp_; // marks by vertex: a new mark is a new number
    int stampNow_ = 0;
    std::vector<int> scratch_, order_, lone_;
    std::vector<int> classOf_; // class of each live leaf (classify)
    int classes_ = 0;
    std::vector<std::pair<int, int>> hitting_; // the split cherries (cherryBounds)
    std::vector<unsigned char> used_;
    int splitX_ = kNone, splitY_ = kNone; // a split cherry for the branching, kNone when none

    // Buffers for n leaves, t forests of V vertices each.
    void sizeWork(int n, int t, int V);
    const int* rootsOf(int j) const { return root_.data() + static_cast<size_t>(j) * V_; }
    const int* parentsOf(const FlatForests& s, int j) const {
        return s.par.data() + static_cast<size_t>(j) * V_;
    }

    // root_[j * V + x]: the root of the component of live leaf x in forest j.
    void computeRoots(const FlatForests& s) {
        for (int j = 0; j < t_; ++j) computeRootsOf(s, j);
    }
    // The same for forest j alone, after cuts in it.
    inline void computeRootsOf(const FlatForests& s, int j);

    // The lowest common ancestor of a and c in the forest with parents par,
    // kNone when they lie in different components.
    int meet(const int* par, int a, int c) {
        ++stampNow_;
        for (int v = a; v != kNone; v = par[v]) stamp_[v] = stampNow_;
        int m = c;
        while (m != kNone && stamp_[m] != stampNow_) m = par[m];
        return m;
    }

    // Finishes (finish(x)) every live leaf with no parent in some forest.
    // False when one of them is kept from being alone; *changed set when any
    // was finished.
    template <class Finish>
    bool finishRoots(FlatForests& s, bool* changed, Finish finish) {
        for (int x = 0; x < n_; ++x) {
            if (!s.alive[x]) continue;
            for (int j = 0; j < t_; ++j)
                if (s.par[static_cast<size_t>(j) * V_ + x] == kNone) {
                    if (s.prot[x]) return false;
                    finish(x);
                    *changed = true;
                    break;
                }
        }
        return true;
    }

    // Groups the live leaves into classes, those in one component of every
    // forest (roots fresh), into classes_ and classOf_. A leaf alone in its
    // class shares a tree with no other leaf: it is finished (finish(x)). Returns how
    // many were, or -1 when one of them was kept from being alone.
    template <class Finish>
    int classify(FlatForests& s, Finish finish) {
        sortByClass(s);
        for (int x : lone_) {
            if (s.prot[x]) return -1;
            finish(x);
        }
        return static_cast<int>(lone_.size());
    }

    // The bounds that cherries split across components give (roots fresh):
    // in each forest, every cherry whose leaves another forest keeps apart
    // leaves one of them alone, one tree more than the forest's components.
    // Over all forests at once: the classes each need a tree, and of two
    // leaves of a split cherry one is alone; over a matching of such pairs,
    // each alone leaf adds a tree to its class unless every leaf of the
    // class is alone, which needs two pairs: at least half of the matching
    // counts. False when they exceed k; records a split cherry (splitX_,
    // splitY_) for the branching. mateIn(f) gives for forest f the function
    // that maps leaf x to the other leaf of a cherry of f with x (a vertex
    // with exactly these two children), else to anything that is no leaf.
    template <class MateIn>
    bool cherryBounds(const FlatForests& s, int k, MateIn mateIn) {
        int bound = 0;
        hitting_.clear();
        splitX_ = splitY_ = kNone;
        for (int i = 0; i < t_; ++i) {
            const auto mate = mateIn(i);
            int split = 0;
            for (int x = 0; x < n_; ++x) {
                if (!s.alive[x]) continue;
                const int y = mate(x);
                if (y < 0 || y >= n_ || y < x) continue;
                for (int j = 0; j < t_; ++j) {
                    const int* root = rootsOf(j);
                    if (root[x] != root[y]) {
                        ++split;
                        hitting_.emplace_back(x, y);
                        if (splitX_ == kNone || (s.prot[x] && !s.prot[splitX_])) splitX_ = x, splitY_ = y;
                        break;
                    }
                }
            }
            bound = std::max(bound, s.live[i] + split);
        }
        if (s.finished + bound > k) return false;
        std::fill(used_.begin(), used_.end(), 0);
        int matched = 0;
        for (auto [x, y] : hitting_)
            if (!used_[x] && !used_[y]) {
                used_[x] = used_[y] = 1;
                ++matched;
            }
        return s.finished + classes_ + (matched + 1) / 2 <= k;
    }

private:
    // classes_, classOf_ and the leaves alone in theirs (lone_).
    void sortByClass(const FlatForests& s);
};

inline void FlatWork::computeRootsOf(const FlatForests& s, int j) {
    const int* par = parentsOf(s, j);
    int* root = root_.data() + static_cast<size_t>(j) * V_;
    ++stampNow_;
    for (int x = 0; x < n_; ++x) {
        if (!s.alive[x]) continue;
        scratch_.clear();
        int v = x;
        while (stamp_[v] != stampNow_ && par[v] != kNone) {
            scratch_.push_back(v);
            v = par[v];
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

} // namespace value
