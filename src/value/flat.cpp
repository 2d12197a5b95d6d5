/*
 * Sets up and reads the array form of a set of forests, and groups its elements by where they lie.
 * Blocks are chains of members, starting as singletons. The work tables must be sized, and root_
 * filled for the current state, before elements are sorted into classes.
 */
#include "value/flat.h"

namespace value {

// A xorshift generator: the same seed repeats the same keys. The seed must not be 0, which would
// make every key 0.
void randomKeys(std::vector<uint64_t>& keys, int n, uint64_t seed) {
    keys.resize(n);
    uint64_t x = seed;
    for (uint64_t& k : keys) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        k = x;
    }
}

void FlatForests::start(int n, int t, size_t vertices) {
    par.assign(vertices, kNone);
    alive.assign(n, 1);
    prot.assign(n, 0);
    first.assign(n, 1);
    nextMember.assign(n, kNone);
    lastMember.resize(n);
    for (int x = 0; x < n; ++x) lastMember[x] = x;
    live.assign(t, 1);
    finished = 0;
    aliveCount = n;
}

// Adds to out without clearing it. With first 1 1 0 and nextMember[0] = 2, it appends the blocks 0
// 2 and 1.
void FlatForests::appendBlocks(Blocks& out) const {
    const int n = static_cast<int>(first.size());
    for (int x = 0; x < n; ++x) {
        if (!first[x]) continue;
        std::vector<int>& b = out.emplace_back();
        for (int m = x; m != kNone; m = nextMember[m]) b.push_back(m);
    }
}

void FlatWork::sizeWork(int n, int t, int V) {
    n_ = n;
    t_ = t;
    V_ = V;
    root_.assign(static_cast<size_t>(t) * V, kNone);
    stamp_.assign(V, 0);
    stampNow_ = 0;
    classOf_.assign(n, kNone);
    used_.assign(n, 0);
}

// Elements share a class when their roots agree in all trees: roots (4,7), (4,9), (4,7) for 0, 1,
// 2 give the order 0, 2, 1, classes 0, 0, 1, and lone element 1. Dead elements keep their old
// classOf_.
void FlatWork::sortByClass(const FlatForests& s) {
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
        for (size_t q = i; q < e; ++q) classOf_[order_[q]] = classes_;
        ++classes_;
        if (e == i + 1) lone_.push_back(order_[i]);
        i = e;
    }
}

} // namespace value
