/*
 * Finds the best-scoring agreement blocks of several trees by filling a table over pairs of taxa,
 * each entry built from two memoised sides. price walks tree 0 in postorder and asks sideOf for
 * both sides of a pair; on a miss that calls solveSide, which reads the pair_ entries of deeper
 * pairs. collect follows sideIndex_ and entries_ back to a block's taxa, so it has to run before
 * the next call resets them. At least two trees are needed, as the roots in tree 1 are used too.
 */
#include "lp/pricing_multi.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace lp {

namespace {

inline int64_t add(int64_t x, int64_t y) { return (x == kNeg || y == kNeg) ? kNeg : clamp(x + y); }

// Vertex weights from s down to x, s occupied unless it is x itself, plus the
// edges from s down to x.
inline int64_t below(const TreeWeights& w, const LpTree& t, int s, int x) {
    // For a block rooted at x, the weight of x is already in its Pair value, so charging it here
    // would count it twice.
    if (s == x) return 0;
    return add(w.vertex[s], w.strict(t, s, x));
}

inline uint64_t mix(uint64_t h, uint64_t x) {
    h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

} // namespace

MultiPricer::MultiPricer(const ForestInstance& instance)
    : inst_(instance), n_(instance.taxa()), t_(instance.trees()) {
    const LpTree& t0 = inst_.tree(0);
    rangeLo0_.assign(t0.vertices(), 0);
    rangeHi0_.assign(t0.vertices(), 0);
    for (int k = 0; k < t0.vertices(); ++k) {
        const int v = t0.byPre[k];
        if (v < n_) leafOrder0_.push_back(v);
    }
    // A subtree's taxa are consecutive in preorder.
    std::vector<int> rank(n_);
    for (int k = 0; k < n_; ++k) rank[leafOrder0_[k]] = k;
    for (int v : t0.postorder) {
        if (v < n_) {
            rangeLo0_[v] = rank[v];
            rangeHi0_[v] = rank[v] + 1;
        } else {
            // Postorder has both children done by now; ranges [2,4) and [4,5) join to [2,5).
            rangeLo0_[v] = std::min(rangeLo0_[t0.child0[v]], rangeLo0_[t0.child1[v]]);
            rangeHi0_[v] = std::max(rangeHi0_[t0.child0[v]], rangeHi0_[t0.child1[v]]);
        }
    }
    scratch_.resize(static_cast<size_t>(t_));
}

std::pair<int64_t, int> MultiPricer::solveSide(int a, const int* s) {
    const std::vector<TreeWeights>& w = *w_;
    int64_t top = 0;
    int narrow = 0;
    for (int i = 0; i < t_; ++i) {
        top = add(top, w[i].edgeInto(s[i]));
        // Every c must lie below all the s[i], so the smallest subtree gives the fewest candidates
        // to test.
        if (inst_.tree(i).leafCount[s[i]] < inst_.tree(narrow).leafCount[s[narrow]]) narrow = i;
    }
    if (top == kNeg) return {kNeg, -1};
    // The baseline is {a} alone, worth kScale plus the paths down to a. A candidate must beat it
    // strictly, so a tie leaves bestC at -1.
    int64_t best = kScale;
    for (int i = 0; i < t_ && best != kNeg; ++i) best = add(best, below(w[i], inst_.tree(i), s[i], a));
    if (best != kNeg) best = add(best, top);
    int bestC = -1;
    // Candidates c > a below every s_i: walk the narrowest subtree.
    const LpTree& tn = inst_.tree(narrow);
    const int from = tn.pre[s[narrow]], to = tn.last[s[narrow]];
    for (int k = from; k <= to; ++k) {
        const int c = tn.byPre[k];
        // a must stay the least taxon of its side; a side with a smaller taxon is found under that
        // taxon as anchor.
        if (c >= n_ || c <= a) continue;
        const int64_t pc = pair_[size_t(a) * n_ + c];
        if (pc == kNeg) continue;
        int64_t v = add(pc, top);
        for (int i = 0; i < t_ && v != kNeg; ++i) {
            const LpTree& ti = inst_.tree(i);
            if (i != narrow && !ti.below(c, s[i])) {
                v = kNeg;
                break;
            }
            v = add(v, below(w[i], ti, s[i], inst_.lca(i, a, c)));
        }
        if (v > best) {
            best = v;
            bestC = c;
        }
    }
    return {best, bestC};
}

// Linear probing compares the anchor and all t_ vertices, so equal hashes cannot mix up two
// entries. An index is returned, not a reference, because entries_ may move when it grows.
int MultiPricer::sideOf(int a, int b) {
    int* s = scratch_.data();
    uint64_t h = static_cast<uint64_t>(a) * 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < t_; ++i) {
        const LpTree& ti = inst_.tree(i);
        const int l = inst_.lca(i, a, b);
        s[i] = ti.below(a, ti.child0[l]) ? ti.child0[l] : ti.child1[l];
        h = mix(h, static_cast<uint64_t>(s[i]));
    }
    const size_t mask = slots_.size() - 1;
    size_t slot = h & mask;
    while (slots_[slot] >= 0) {
        const SideEntry& e = entries_[slots_[slot]];
        if (e.anchor == a && std::equal(s, s + t_, tuples_.begin() + e.tuple)) return slots_[slot];
        slot = (slot + 1) & mask;
    }
    SideEntry e;
    e.anchor = a;
    e.tuple = static_cast<int>(tuples_.size());
    tuples_.insert(tuples_.end(), s, s + t_);
    std::tie(e.value, e.bestC) = solveSide(a, s);
    entries_.push_back(e);
    const int index = static_cast<int>(entries_.size()) - 1;
    slots_[slot] = index;
    // Keeps the table at most half full, so a probe will meet an empty slot: the 513th entry turns
    // 1024 slots into 2048. The size must stay a power of two for the mask, and the hash
    // recomputed here has to match the lookup's step for step.
    if (2 * entries_.size() > slots_.size()) {
        std::vector<int> bigger(slots_.size() * 2, -1);
        const size_t m2 = bigger.size() - 1;
        for (int k = 0; k < static_cast<int>(entries_.size()); ++k) {
            const SideEntry& x = entries_[k];
            uint64_t g = static_cast<uint64_t>(x.anchor) * 0x9e3779b97f4a7c15ULL;
            for (int i = 0; i < t_; ++i) g = mix(g, static_cast<uint64_t>(tuples_[x.tuple + i]));
            size_t q = g & m2;
            while (bigger[q] >= 0) q = (q + 1) & m2;
            bigger[q] = k;
        }
        slots_.swap(bigger);
    }
    return index;
}

// A side is either its anchor alone or a smaller pair, so the recursion ends. If Side(1;4) has
// bestC 2 and the other sides reached have -1, collect(1,4) goes into collect(1,2), which adds 1
// and 2, and then adds 4.
void MultiPricer::collect(int a, int b, std::vector<int>& taxa) {
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        const SideEntry& e = entries_[sideIndex_[size_t(x) * n_ + y]];
        if (e.bestC < 0) taxa.push_back(x);
        else collect(x, e.bestC, taxa);
    }
}

int64_t MultiPricer::price(const std::vector<TreeWeights>& weights, int64_t threshold, int limit,
                           std::vector<PricedBlock>& out) {
    out.clear();
    if (n_ < 2) return kNeg;
    w_ = &weights;
    pair_.assign(size_t(n_) * n_, kNeg);
    sideIndex_.assign(size_t(n_) * n_, -1);
    entries_.clear();
    tuples_.clear();
    // The mask in sideOf needs a power of two: 300 taxa ask for 1200 slots and get 2048.
    size_t cap = 1024;
    while (cap < size_t(4) * n_) cap *= 2;
    slots_.assign(cap, -1);

    const LpTree& t0 = inst_.tree(0);
    const LpTree& t1 = inst_.tree(1);
    struct Best {
        int64_t score = kNeg;
        int a = -1, b = -1;
    };
    std::vector<Best> best0(t0.vertices()), best1(t1.vertices());
    int64_t best = kNeg;
    penaltyOf_.clear();
    if (penalties_)
        for (const RootPenalty& p : *penalties_) penaltyOf_[p.roots] += p.penalty;
    std::vector<int> roots(t_);
    for (int u : t0.postorder) {
        if (u < n_) continue;
        const int c0 = t0.child0[u], c1 = t0.child1[u];
        // x comes from one child of u and y from the other, so an unordered pair is handled once,
        // at its lca in tree 0.
        for (int p = rangeLo0_[c0]; p < rangeHi0_[c0]; ++p) {
            const int x = leafOrder0_[p];
            for (int q = rangeLo0_[c1]; q < rangeHi0_[c1]; ++q) {
                const int y = leafOrder0_[q];
                int64_t v = 0;
                for (int i = 0; i < t_; ++i) {
                    roots[i] = inst_.lca(i, x, y);
                    v = add(v, weights[i].vertex[roots[i]]);
                }
                const int sx = sideOf(x, y);
                const int sy = sideOf(y, x);
                sideIndex_[size_t(x) * n_ + y] = sx;
                sideIndex_[size_t(y) * n_ + x] = sy;
                v = add(v, add(entries_[sx].value, entries_[sy].value));
                // Stored before the root penalty is taken off: as part of a larger block this pair
                // does not pay for its own roots, so solveSide needs the plain value.
                pair_[size_t(x) * n_ + y] = v;
                pair_[size_t(y) * n_ + x] = v;
                if (v == kNeg) continue;
                // Chosen as a block of its own, it pays for its roots.
                if (!penaltyOf_.empty()) {
                    auto it = penaltyOf_.find(roots);
                    if (it != penaltyOf_.end()) v -= it->second;
                }
                if (v > best) best = v;
                if (v > best0[u].score) best0[u] = {v, x, y};
                const int r1 = roots[1];
                if (v > best1[r1].score) best1[r1] = {v, x, y};
            }
        }
    }
    std::vector<Best> cells;
    for (const Best& c : best0)
        if (c.score > threshold) cells.push_back(c);
    for (const Best& c : best1)
        if (c.score > threshold) cells.push_back(c);
    std::sort(cells.begin(), cells.end(), [](const Best& p, const Best& q) {
        // A pair kept in both best0 and best1 has the same score in each, so ordering ties by the
        // pair puts the copies side by side, where the check against lastA and lastB drops the
        // second.
        if (p.score != q.score) return p.score > q.score;
        return std::min(p.a, p.b) != std::min(q.a, q.b) ? std::min(p.a, p.b) < std::min(q.a, q.b)
                                                        : std::max(p.a, p.b) < std::max(q.a, q.b);
    });
    int lastA = -1, lastB = -1;
    for (const Best& c : cells) {
        if (static_cast<int>(out.size()) >= limit) break;
        const int lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        if (lo == lastA && hi == lastB) continue; // the same pair from both trees
        lastA = lo;
        lastB = hi;
        PricedBlock block;
        block.score = c.score;
        collect(c.a, c.b, block.taxa);
        std::sort(block.taxa.begin(), block.taxa.end());
        out.push_back(std::move(block));
    }
    // The maximum runs over all pairs, so it can be at or below threshold while out is empty.
    return best;
}

} // namespace lp
