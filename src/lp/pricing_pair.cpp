/*
 * Prices agreement blocks of two trees with a table over vertex pairs, one row per inner vertex of
 * A and one column per vertex of B. pass goes up A, innerRow builds a vertex's row from those of
 * its children, and the best root pairs land in bestA_ and bestB_. price and packing then trace
 * choice_ to list the taxa. Scores live in pooled rows that are recycled once the parent is done,
 * whereas choice_ stays whole until the next pass overwrites it.
 */
#include "lp/pricing_pair.h"

#include <algorithm>

namespace lp {

namespace {

// Choice byte: bits 0-2 how H[u][w] was reached, bit 3 the matching of E.
constexpr uint8_t kFromE = 0, kStepA0 = 1, kStepA1 = 2, kStepB0 = 3, kStepB1 = 4;
// Kept apart from the low bits because H may come from a step while E of the same cell still has
// to be traced: 9 means a step to child 0 of A, with E crossed.
constexpr uint8_t kCrossed = 8;

inline int64_t add(int64_t x, int64_t y) { return (x == kNeg || y == kNeg) ? kNeg : clamp(x + y); }

} // namespace

PairPricer::PairPricer(const ForestInstance& instance, int treeA, int treeB)
    : a_(instance.tree(treeA)), b_(instance.tree(treeB)), n_(instance.taxa()), treeA_(treeA), treeB_(treeB) {
    // Postorder of A with the larger child first.
    std::vector<std::pair<int, int>> stack{{a_.root, 0}};
    while (!stack.empty()) {
        auto& [v, state] = stack.back();
        if (v < n_ || state == 2) {
            orderA_.push_back(v);
            stack.pop_back();
            continue;
        }
        int big = a_.child0[v], small = a_.child1[v];
        // While the smaller child is worked on, the larger one's row waits, and the taxa at least
        // halve with each such descent: for 1024 taxa about ten rows wait at once.
        if (a_.leafCount[small] > a_.leafCount[big]) std::swap(big, small);
        const int next = state == 0 ? big : small;
        // push_back may move the stack and leave v and state dangling, so next is read and state
        // raised before it.
        ++state;
        stack.push_back({next, 0});
    }
    // A binary tree over n_ taxa has n_ - 1 inner vertices. No reset is needed between passes, as
    // innerRow writes every cell.
    if (n_ >= 2) choice_.assign(size_t(n_ - 1) * size_t(n_ - 1), 0);
    rowOf_.assign(n_ > 1 ? n_ - 1 : 0, -1);
    const int mb = b_.vertices();
    leafRow0_.assign(mb, kNeg);
    penRow_.assign(mb, 0);
    rowPenalty_.resize(n_ > 1 ? n_ - 1 : 0);
    leafRow1_.assign(mb, kNeg);
    edgeB_.assign(mb, 0);
}

// Only makes sure that a free index exists; the caller pops it. A reused row still holds old
// scores, which innerRow overwrites for every w.
void PairPricer::takeRow() {
    if (freeRows_.empty()) {
        rowPool_.emplace_back(b_.vertices(), kNeg);
        freeRows_.push_back(static_cast<int>(rowPool_.size()) - 1);
    }
}

// H[a][w] for a taxon a of A: the block {a}, hanging below w in B.
void PairPricer::leafRow(int a, std::vector<int64_t>& row, std::vector<int>& touched) {
    // Only the last taxon's path to the root of B was set, so clearing costs its depth, not the
    // width of the row.
    for (int w : touched) row[w] = kNeg;
    touched.clear();
    for (int w = a; w >= 0; w = b_.parent[w]) {
        row[w] = add(kScale, wb_->fromTop(b_, w, a));
        touched.push_back(w);
    }
}

template <bool Hard>
void PairPricer::innerRow(int u, const std::vector<int64_t>& r0, const std::vector<int64_t>& r1,
                          std::vector<int64_t>& row) {
    // With Hard, the use of A's vertices is settled by keeping blocks disjoint and not by price,
    // so their weight is left out.
    const int64_t wu = Hard ? 0 : wa_->vertex[u];
    const int64_t ga0 = wa_->edgeInto(a_.child0[u]);
    const int64_t ga1 = wa_->edgeInto(a_.child1[u]);
    // Stepping down to one child leaves the other hanging: with A's rows hard,
    // the best packing below it comes along.
    const int64_t hang0 = Hard ? add(ga0, cover_[a_.child1[u]]) : ga0;
    const int64_t hang1 = Hard ? add(ga1, cover_[a_.child0[u]]) : ga1;
    Best& bu = bestA_[u - n_];
    const auto& pens = rowPenalty_[u - n_];
    for (const auto& [w, pen] : pens) penRow_[w] = pen;
    for (int w : b_.postorder) {
        // Step down A to a child, keeping w.
        int64_t s0 = add(hang0, r0[w]), s1 = add(hang1, r1[w]);
        int64_t h = add(wu, std::max(s0, s1));
        uint8_t how = s0 >= s1 ? kStepA0 : kStepA1;
        // A taxon of B has no children to step to or match. No choice is stored either: collectH
        // finds its own way down A.
        if (w < n_) {
            row[w] = h;
            continue;
        }
        const int d0 = b_.child0[w], d1 = b_.child1[w];
        const int64_t gb0 = edgeB_[d0], gb1 = edgeB_[d1];
        const int64_t ww = wb_->vertex[w];
        // Step down B.
        const int64_t t0 = add(gb0, row[d0]), t1 = add(gb1, row[d1]);
        // Postorder of B has already filled row[d0] and row[d1] in this same row.
        const int64_t stepB = add(ww, std::max(t0, t1));
        if (stepB > h) {
            h = stepB;
            how = t0 >= t1 ? kStepB0 : kStepB1;
        }
        // Root here: match the children of u with those of w.
        const int64_t par = add(add(add(ga0, gb0), r0[d0]), add(add(ga1, gb1), r1[d1]));
        const int64_t crs = add(add(add(ga0, gb1), r0[d1]), add(add(ga1, gb0), r1[d0]));
        uint8_t matching = 0;
        int64_t e = kNeg;
        if (par != kNeg || crs != kNeg) {
            e = add(wu + ww, std::max(par, crs));
            if (crs > par) matching = kCrossed;
            // Chosen as a block of its own, it pays for its root pair.
            const int64_t chosen = e == kNeg ? kNeg : e - penRow_[w];
            if (chosen > bu.score) bu = {chosen, w};
            Best& bw = bestB_[w - n_];
            if (chosen > bw.score) bw = {chosen, u};
            // H takes e without the root penalty, since inside a larger block this root pair is
            // not chosen on its own.
            if (e >= h) {
                h = e;
                how = kFromE;
            }
        }
        row[w] = h;
        choice(u, w) = static_cast<uint8_t>(how | matching);
    }
    for (const auto& [w, pen] : pens) penRow_[w] = 0;
}

void PairPricer::collectE(int u, int w, std::vector<int>& taxa, std::vector<int>* hanging) const {
    const bool crossed = (choice(u, w) & kCrossed) != 0;
    const int c0 = a_.child0[u], c1 = a_.child1[u];
    const int d0 = b_.child0[w], d1 = b_.child1[w];
    collectH(c0, crossed ? d1 : d0, taxa, hanging);
    collectH(c1, crossed ? d0 : d1, taxa, hanging);
}

// hanging, when given, receives the vertices of A that the block's paths in A
// leave hanging (the sibling of every step down).
void PairPricer::collectH(int u, int w, std::vector<int>& taxa, std::vector<int>* hanging) const {
    // Steps are followed in a loop, and recursion happens just where the block splits in two.
    // Steps down B add nothing to hanging, as only A's vertices are kept disjoint.
    while (true) {
        if (u < n_) {
            taxa.push_back(u);
            return;
        }
        if (w < n_) {
            // The taxon w alone, reached down A.
            if (hanging)
                while (u != w) {
                    const int c = a_.below(w, a_.child0[u]) ? a_.child0[u] : a_.child1[u];
                    hanging->push_back(c == a_.child0[u] ? a_.child1[u] : a_.child0[u]);
                    u = c;
                }
            taxa.push_back(w);
            return;
        }
        // The mask drops the matching bit: 9 & 7 is 1, a step to child 0 of A.
        switch (choice(u, w) & 7) {
        case kFromE:
            collectE(u, w, taxa, hanging);
            return;
        case kStepA0:
            if (hanging) hanging->push_back(a_.child1[u]);
            u = a_.child0[u];
            break;
        case kStepA1:
            if (hanging) hanging->push_back(a_.child0[u]);
            u = a_.child1[u];
            break;
        case kStepB0:
            w = b_.child0[w];
            break;
        default:
            w = b_.child1[w];
            break;
        }
    }
}

// Needs n_ of at least 2, which both callers check, because the root of A must be an inner vertex
// with a row.
template <bool Hard>
void PairPricer::pass(const TreeWeights& wa, const TreeWeights& wb) {
    wa_ = &wa;
    wb_ = &wb;
    for (int d = 0; d < b_.vertices(); ++d) edgeB_[d] = wb.edgeInto(d);
    bestA_.assign(n_ - 1, Best{});
    bestB_.assign(n_ - 1, Best{});
    if (Hard) cover_.assign(a_.vertices(), 0);
    for (auto& r : rowPenalty_) r.clear();
    if (penalties_)
        for (const RootPenalty& p : *penalties_) {
            const int u = p.roots[treeA_], w = p.roots[treeB_];
            if (u >= n_ && w >= n_) rowPenalty_[u - n_].push_back({w, p.penalty});
        }
    for (int u : orderA_) {
        if (u < n_) continue;
        const int c0 = a_.child0[u], c1 = a_.child1[u];
        // The new row first: taking it may grow the pool and move the others.
        takeRow();
        const int rowIndex = freeRows_.back();
        freeRows_.pop_back();
        std::vector<int64_t>& row = rowPool_[rowIndex];
        const std::vector<int64_t>* r0;
        const std::vector<int64_t>* r1;
        // Taxa have no pooled row; there are two buffers because both children can be taxa.
        if (c0 < n_) {
            leafRow(c0, leafRow0_, touched0_);
            r0 = &leafRow0_;
        } else {
            r0 = &rowPool_[rowOf_[c0 - n_]];
        }
        if (c1 < n_) {
            leafRow(c1, leafRow1_, touched1_);
            r1 = &leafRow1_;
        } else {
            r1 = &rowPool_[rowOf_[c1 - n_]];
        }
        innerRow<Hard>(u, *r0, *r1, row);
        rowOf_[u - n_] = rowIndex;
        // The child rows have been read for the last time, so they go back to the pool.
        for (int c : {c0, c1})
            if (c >= n_) {
                freeRows_.push_back(rowOf_[c - n_]);
                rowOf_[c - n_] = -1;
            }
        if (Hard) {
            // The best packing below u: the children's, or a block rooted at u.
            const int64_t split = cover_[c0] + cover_[c1];
            const Best& b = bestA_[u - n_];
            // A block counts its score less one kScale: three taxa with zero weights and nothing
            // hanging score 3 kScale and count 2. The score already includes the packings that
            // hang off the block. On a tie with split, no block is recorded.
            const int64_t block = b.score == kNeg ? kNeg : b.score - kScale;
            cover_[u] = std::max(split, block);
            coverBlock_[u - n_] = block > split ? b.partner : -1;
        }
    }
    // The root has no parent to release its row; after this every row is free for the next pass.
    freeRows_.push_back(rowOf_[a_.root - n_]);
    rowOf_[a_.root - n_] = -1;
}

int64_t PairPricer::price(const TreeWeights& wa, const TreeWeights& wb, int64_t threshold, int limit,
                          std::vector<PricedBlock>& out) {
    out.clear();
    if (n_ < 2) return kNeg;
    pass<false>(wa, wb);
    int64_t best = kNeg;
    std::vector<std::pair<int64_t, std::pair<int, int>>> cells;
    for (int k = 0; k < n_ - 1; ++k) {
        const Best& x = bestA_[k];
        // bestA_ alone is enough for the maximum, because innerRow offers every scored cell to
        // both tables; bestB_ only adds candidates.
        if (x.score > best) best = x.score;
        if (x.score > threshold) cells.push_back({x.score, {k + n_, x.partner}});
        const Best& y = bestB_[k];
        if (y.score > threshold) cells.push_back({y.score, {y.partner, k + n_}});
    }
    std::sort(cells.begin(), cells.end(), [](const auto& p, const auto& q) { return p.first > q.first; });
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    for (const auto& [score, cell] : cells) {
        if (static_cast<int>(out.size()) >= limit) break;
        PricedBlock block;
        block.score = score;
        collectE(cell.first, cell.second, block.taxa, nullptr);
        std::sort(block.taxa.begin(), block.taxa.end());
        out.push_back(std::move(block)); // a block has one root pair: no two cells give it
    }
    return best;
}

int64_t PairPricer::packing(const TreeWeights& wa, const TreeWeights& wb, std::vector<PricedBlock>& out) {
    out.clear();
    if (n_ < 2) return 0;
    coverBlock_.assign(n_ - 1, -1);
    pass<true>(wa, wb);
    std::vector<int> todo{a_.root}, hanging;
    while (!todo.empty()) {
        const int x = todo.back();
        todo.pop_back();
        // A taxon left on its own gets no entry in out.
        if (x < n_) continue;
        const int w = coverBlock_[x - n_];
        if (w < 0) {
            todo.push_back(a_.child0[x]);
            todo.push_back(a_.child1[x]);
            continue;
        }
        PricedBlock block;
        hanging.clear();
        collectE(x, w, block.taxa, &hanging);
        // innerRow added cover_ of the hanging subtrees on the way: with a score of 5 kScale and
        // one hanging cover of kScale, the block itself has 4 kScale.
        block.score = bestA_[x - n_].score; // less what hangs off it: the block's own score
        for (int h : hanging) block.score -= cover_[h];
        std::sort(block.taxa.begin(), block.taxa.end());
        out.push_back(std::move(block));
        // The hanging subtrees hold packings of their own, still to be listed.
        todo.insert(todo.end(), hanging.begin(), hanging.end());
    }
    return cover_[a_.root];
}

} // namespace lp
