/*
 * Keeps a linear program in step with a growing set of blocks, cuts and branching rows, and turns
 * its duals into pricing weights and integer bounds. A coefficient enters from either side: a new
 * column looks up its rows in rowsOf, and a new row looks up its columns in addCut or edgeRow. A
 * node goes through setFixes, solve and weightsFromDuals in that order; blocks found with the
 * weights come back through addBlock before the next solve.
 */
#include "lp/master.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>

namespace lp {

namespace {
// Vertex duals above this are rare and only weaken the bound when capped.
constexpr double kDualCap = 16.0;
} // namespace

// The backend must arrive without rows, because vertexRow computes row numbers from 0. The
// instance is held by reference and has to outlive the master.
ForestMaster::ForestMaster(const ForestInstance& instance, std::unique_ptr<LpBackend> backend)
    : inst_(instance), lp_(std::move(backend)), shape_(instance), n_(instance.taxa()),
      vertexRows_(instance.trees() * (instance.taxa() - 1)), penalty_(2.0 * instance.taxa()) {
    if (vertexRows_ > 0) lp_->addRows(vertexRows_, true);
}

uint64_t ForestMaster::key(const std::vector<int>& taxa) {
    uint64_t h = 1469598103934665603ULL;
    for (int a : taxa) {
        h ^= static_cast<uint64_t>(a) + 1;
        h *= 1099511628211ULL;
    }
    return h;
}

bool ForestMaster::usesEdge(int j, const EdgeFix& e) const {
    const LpColumn& c = cols_[j];
    return BlockShape::usesEdge(inst_.tree(e.tree), e.vertex, c.roots[e.tree], c.inner[e.tree], c.taxa);
}

void ForestMaster::rowsOf(const LpColumn& c, std::vector<int>& rows) const {
    rows.clear();
    for (int i = 0; i < inst_.trees(); ++i)
        for (int v : c.inner[i]) rows.push_back(vertexRow(i, v));
    for (size_t k = 0; k < cuts_.size(); ++k)
        if (cuts_[k].kind == RowCut::Kind::Cycle ? inCycleCut(c, cuts_[k]) : meetsAllMembers(c, cuts_[k]))
            rows.push_back(cutRow_[k]);
    for (const EdgeRow& e : edges_)
        if (BlockShape::usesEdge(inst_.tree(e.tree), e.vertex, c.roots[e.tree], c.inner[e.tree], c.taxa))
            rows.push_back(e.row);
}

bool ForestMaster::meetsAllMembers(const LpColumn& c, const RowCut& cut) const {
    if (mark_.empty()) {
        mark_.resize(inst_.trees());
        for (int i = 0; i < inst_.trees(); ++i) mark_[i].assign(inst_.tree(i).vertices(), 0);
    }
    // A new stamp outdates the earlier marks without clearing them. The marks start at 0, so the
    // clock has to move before the first use.
    ++markClock_;
    for (int i = 0; i < inst_.trees(); ++i)
        for (int v : c.inner[i]) mark_[i][v] = markClock_;
    for (int j : cut.members) {
        const LpColumn& m = cols_[j];
        bool meets = false;
        for (int i = 0; i < inst_.trees() && !meets; ++i)
            for (int v : m.inner[i])
                if (mark_[i][v] == markClock_) {
                    meets = true;
                    break;
                }
        if (!meets) return false;
    }
    return true;
}

LpColumn ForestMaster::describe(const std::vector<int>& taxa) const {
    LpColumn c;
    c.taxa = taxa;
    c.roots.resize(inst_.trees());
    c.inner.resize(inst_.trees());
    for (int i = 0; i < inst_.trees(); ++i) {
        c.roots[i] = shape_.span(i, taxa, c.inner[i]);
        std::sort(c.inner[i].begin(), c.inner[i].end());
    }
    return c;
}

void ForestMaster::addCut(const RowCut& cut) {
    const int row = lp_->addRow(static_cast<double>(cut.rhs()));
    cuts_.push_back(cut);
    cutRow_.push_back(row);
    if (cut.kind == RowCut::Kind::Clique) ++cliqueCuts_;
    std::vector<int> members;
    for (int j = 0; j < columns(); ++j)
        if (inCut(j, cut)) members.push_back(lpIndex_[j]);
    lp_->setRow(row, members);
}

int ForestMaster::edgeRow(int tree, int vertex) {
    // Vertices stay below 2n, so the key is unique: with n = 5, vertex 7 of tree 1 gives 1*10 + 7
    // = 17.
    const int64_t k = static_cast<int64_t>(tree) * (2 * n_) + vertex;
    auto it = edgeIndex_.find(k);
    if (it != edgeIndex_.end()) return static_cast<int>(it->second);
    EdgeRow e{tree, vertex, lp_->addRows(1, false), -1};
    lp_->setRowFree(e.row, true);
    std::vector<int> members;
    for (int j = 0; j < columns(); ++j)
        if (usesEdge(j, {tree, vertex, false})) members.push_back(lpIndex_[j]);
    lp_->setRow(e.row, members);
    // The artificial comes after setRow, which in the GLPK backend replaces the whole row and
    // would erase its entry. It stays fixed at zero until setFixes forces the edge.
    e.artificial = lp_->addColumn(-penalty_, {e.row});
    lp_->setColumnAllowed(e.artificial, false);
    edges_.push_back(e);
    edgeIndex_[k] = static_cast<int>(edges_.size()) - 1;
    return static_cast<int>(edges_.size()) - 1;
}

int ForestMaster::addBlock(const std::vector<int>& taxa) {
    const uint64_t k = key(taxa);
    auto& bucket = byKey_[k];
    for (int j : bucket)
        if (cols_[j].taxa == taxa) return -1;
    assert(taxa.size() >= 2 && std::is_sorted(taxa.begin(), taxa.end()));
    assert(shape_.agrees(taxa));
    LpColumn c = describe(taxa);
    rowsOf(c, rowsScratch_);
    const int j = static_cast<int>(cols_.size());
    bool ok = true;
    for (const EdgeFix& f : fixes_)
        if (f.cut && BlockShape::usesEdge(inst_.tree(f.tree), f.vertex, c.roots[f.tree], c.inner[f.tree], c.taxa))
            ok = false;
    cols_.push_back(std::move(c));
    bucket.push_back(j);
    // Backend rows are matched back to their clique cuts. Appending j keeps members increasing, as
    // the binary search in inCut needs, since j exceeds each earlier column.
    for (int r : rowsScratch_)
        for (size_t k = 0; k < cutRow_.size(); ++k)
            if (cutRow_[k] == r && cuts_[k].kind == RowCut::Kind::Clique)
                cuts_[k].members.push_back(j); // it meets them all: it joins
    // Artificials share the backend's numbering: after three blocks and one artificial, block 3
    // becomes backend column 4.
    const int lpCol = lp_->addColumn(static_cast<double>(taxa.size() - 1), rowsScratch_);
    lpIndex_.push_back(lpCol);
    allowed_.push_back(ok ? 1 : 0);
    if (!ok) lp_->setColumnAllowed(lpCol, false);
    return j;
}

void ForestMaster::setFixes(const std::vector<EdgeFix>& fixes) {
    fixes_ = fixes;
    for (EdgeRow& e : edges_) e.forced = false;
    // The flags are settled before bounds are set, because edgeRow may append to edges_ here.
    for (const EdgeFix& f : fixes_)
        if (!f.cut) edges_[edgeRow(f.tree, f.vertex)].forced = true;
    for (EdgeRow& e : edges_) {
        lp_->setRowFree(e.row, !e.forced);
        lp_->setColumnAllowed(e.artificial, e.forced);
    }
    for (int j = 0; j < columns(); ++j) {
        bool ok = true;
        for (const EdgeFix& f : fixes_)
            if (f.cut && usesEdge(j, f)) {
                ok = false;
                break;
            }
        if ((allowed_[j] != 0) != ok) lp_->setColumnAllowed(lpIndex_[j], ok);
        allowed_[j] = ok ? 1 : 0;
    }
    boundsChanged_ = true;
}

// After a failure the objective and values of the previous solve remain, so the status must be
// checked first.
LpStatus ForestMaster::solve() {
    const LpStatus st = lp_->solve(boundsChanged_);
    boundsChanged_ = false;
    if (st != LpStatus::Optimal) return st;
    objective_ = lp_->objective();
    lp_->primal(lpValues_);
    values_.assign(cols_.size(), 0.0);
    for (size_t j = 0; j < cols_.size(); ++j) values_[j] = lpValues_[lpIndex_[j]];
    artificial_ = 0;
    for (const EdgeRow& e : edges_)
        if (e.forced) artificial_ += lpValues_[e.artificial];
    return st;
}

__int128 ForestMaster::DualSums::total() const {
    __int128 s = cuts - forced;
    for (__int128 v : vertex) s += v;
    return s;
}

// Clamping and rounding the duals can weaken the bound but not break it. Vertex and cut duals,
// charged to a block, round up and forced duals, paid to it, round down: 3.2 units become 4 for a
// vertex and 3 for a forced edge. The sums are built from the same integers as the weights, which
// the exact bounds rely on.
ForestMaster::DualSums ForestMaster::weightsFromDuals(std::vector<TreeWeights>& weights) {
    lp_->duals(lpDuals_);
    weights.resize(inst_.trees());
    DualSums sums;
    sums.vertex.assign(inst_.trees(), 0);
    for (int i = 0; i < inst_.trees(); ++i) {
        const LpTree& t = inst_.tree(i);
        TreeWeights& w = weights[i];
        w.reset(t.vertices());
        for (int v = n_; v < t.vertices(); ++v) {
            const double beta = std::min(kDualCap, std::max(0.0, lpDuals_[vertexRow(i, v)]));
            const int64_t b = static_cast<int64_t>(std::ceil(beta * static_cast<double>(kScale)));
            w.vertex[v] = -b;
            sums.vertex[i] += b;
        }
    }
    cutPenalty_.assign(cuts_.size(), 0);
    rootPenalty_.clear();
    // A root tuple held by two cycle cuts with penalties 3 and 5 is stored once with 8.
    std::map<std::vector<int>, int64_t> byRoots;
    for (size_t k = 0; k < cuts_.size(); ++k) {
        const double sigma = std::min(kDualCap, std::max(0.0, lpDuals_[cutRow_[k]]));
        cutPenalty_[k] = static_cast<int64_t>(std::ceil(sigma * static_cast<double>(kScale)));
        sums.cuts += static_cast<__int128>(cutPenalty_[k]) * cuts_[k].rhs();
        if (cuts_[k].kind == RowCut::Kind::Cycle && cutPenalty_[k] > 0)
            for (const auto& t : cuts_[k].tuples) byRoots[t] += cutPenalty_[k];
    }
    for (auto& [roots, pen] : byRoots) rootPenalty_.push_back({roots, pen});
    for (const EdgeFix& e : fixes_) {
        TreeWeights& w = weights[e.tree];
        if (e.cut) {
            w.cut[e.vertex] = 1;
            continue;
        }
        const int row = edges_[edgeIndex_.at(static_cast<int64_t>(e.tree) * (2 * n_) + e.vertex)].row;
        // The dual of a >= row is non-positive here, hence the sign. Above penalty_ the artificial
        // column would violate its own dual constraint, and the bound would no longer hold.
        const double gamma = std::min(penalty_, std::max(0.0, -lpDuals_[row]));
        const int64_t g = static_cast<int64_t>(std::floor(gamma * static_cast<double>(kScale)));
        w.edge[e.vertex] += g;
        sums.forced += g;
    }
    for (int i = 0; i < inst_.trees(); ++i) weights[i].prepare(inst_.tree(i));
    return sums;
}

namespace {
// Division truncates toward zero, so a negative inexact quotient is lowered by one: -7 over 2
// gives -3, then -4. den must be positive.
int64_t floorDiv(__int128 num, __int128 den) {
    __int128 q = num / den;
    if (num % den != 0 && num < 0) --q;
    return static_cast<int64_t>(q);
}
} // namespace

// A score up to one unit (kScale) adds nothing, and doubling keeps n/2 whole. With n = 5, a dual
// total of 3.2 units and a best score of 1.2, this is (6.4 + 0.2 * 5) / 2 = 3.7, floored to 3; a
// forest's objective is an integer, so flooring excludes none.
int64_t ForestMaster::boundFromPricing(const DualSums& duals, int64_t bestScore) const {
    __int128 num = 2 * duals.total();
    if (bestScore > kScale) num += static_cast<__int128>(bestScore - kScale) * n_;
    return floorDiv(num, 2 * static_cast<__int128>(kScale));
}

// The hard tree's duals are swapped for the packing value: 5.5 - 2.0 + 1.75 = 5.25 units gives 5.
int64_t ForestMaster::boundFromPacking(const DualSums& duals, int hardTree, int64_t packing) const {
    return floorDiv(duals.total() - duals.vertex[hardTree] + packing, static_cast<__int128>(kScale));
}

} // namespace lp
