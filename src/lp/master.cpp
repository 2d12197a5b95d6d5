#include "lp/master.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace lp {

namespace {
// Vertex duals above this are rare and only weaken the bound when capped.
constexpr double kDualCap = 16.0;
} // namespace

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
        if (newColumnInCut(c, cuts_[k])) rows.push_back(vertexRows_ + static_cast<int>(k));
}

bool ForestMaster::inCut(int j, const RowCut& cut) const {
    if (cut.kind == RowCut::Kind::Clique) return std::binary_search(cut.members.begin(), cut.members.end(), j);
    return newColumnInCut(cols_[j], cut);
}

bool ForestMaster::newColumnInCut(const LpColumn& c, const RowCut& cut) const {
    if (cut.kind == RowCut::Kind::Clique) return false;
    int hits = 0;
    for (const auto& [tree, v] : cut.at)
        if (std::binary_search(c.inner[tree].begin(), c.inner[tree].end(), v)) ++hits;
    return hits >= 2;
}

void ForestMaster::addCut(const RowCut& cut) {
    lp_->truncateRows(firstForcedRow());
    const int row = lp_->addRows(1, true);
    cuts_.push_back(cut);
    std::vector<int> members;
    for (int j = 0; j < columns(); ++j)
        if (inCut(j, cut)) members.push_back(lpIndex_[j]);
    lp_->setRow(row, members);
    const std::vector<EdgeFix> fixes = fixes_;
    setFixes(fixes);
}

int ForestMaster::addBlock(const std::vector<int>& taxa) {
    const uint64_t k = key(taxa);
    auto& bucket = byKey_[k];
    for (int j : bucket)
        if (cols_[j].taxa == taxa) return -1;
    assert(taxa.size() >= 2 && std::is_sorted(taxa.begin(), taxa.end()));
    assert(shape_.agrees(taxa));
    LpColumn c;
    c.taxa = taxa;
    c.roots.resize(inst_.trees());
    c.inner.resize(inst_.trees());
    for (int i = 0; i < inst_.trees(); ++i) {
        c.roots[i] = shape_.span(i, taxa, c.inner[i]);
        std::sort(c.inner[i].begin(), c.inner[i].end());
    }
    rowsOf(c, rowsScratch_);
    const int j = static_cast<int>(cols_.size());
    cols_.push_back(std::move(c));
    bucket.push_back(j);
    bool ok = true;
    for (size_t f = 0; f < fixes_.size(); ++f) {
        if (!usesEdge(j, fixes_[f])) continue;
        if (fixes_[f].cut) ok = false;
        else rowsScratch_.push_back(forcedRow_[f]);
    }
    const int lpCol = lp_->addColumn(static_cast<double>(taxa.size() - 1), rowsScratch_);
    lpIndex_.push_back(lpCol);
    if (static_cast<int>(lpIsArtificial_.size()) <= lpCol) lpIsArtificial_.resize(lpCol + 1, 0);
    allowed_.push_back(ok ? 1 : 0);
    if (!ok) lp_->setColumnAllowed(lpCol, false);
    return j;
}

void ForestMaster::setFixes(const std::vector<EdgeFix>& fixes) {
    fixes_ = fixes;
    lp_->truncateRows(firstForcedRow());
    forcedRow_.assign(fixes_.size(), -1);
    std::vector<std::vector<int>> members(fixes_.size());
    int forced = 0;
    for (size_t f = 0; f < fixes_.size(); ++f)
        if (!fixes_[f].cut) forcedRow_[f] = firstForcedRow() + forced++;
    if (forced > 0) lp_->addRows(forced, false);
    for (int j = 0; j < columns(); ++j) {
        bool ok = true;
        for (size_t f = 0; f < fixes_.size(); ++f) {
            if (!usesEdge(j, fixes_[f])) continue;
            if (fixes_[f].cut) ok = false;
            else members[f].push_back(lpIndex_[j]);
        }
        if ((allowed_[j] != 0) != ok) lp_->setColumnAllowed(lpIndex_[j], ok);
        allowed_[j] = ok ? 1 : 0;
    }
    for (size_t f = 0; f < fixes_.size(); ++f)
        if (!fixes_[f].cut) lp_->setRow(forcedRow_[f], members[f]);
    while (static_cast<int>(artificialLp_.size()) < forced) {
        const int col = lp_->addColumn(-penalty_, {});
        artificialLp_.push_back(col);
        if (static_cast<int>(lpIsArtificial_.size()) <= col) lpIsArtificial_.resize(col + 1, 0);
        lpIsArtificial_[col] = 1;
    }
    int k = 0;
    for (size_t f = 0; f < fixes_.size(); ++f) {
        if (fixes_[f].cut) continue;
        lp_->setColumn(artificialLp_[k], {forcedRow_[f]});
        lp_->setColumnAllowed(artificialLp_[k], true);
        ++k;
    }
    for (; k < static_cast<int>(artificialLp_.size()); ++k) {
        lp_->setColumn(artificialLp_[k], {});
        lp_->setColumnAllowed(artificialLp_[k], false);
    }
}

LpStatus ForestMaster::solve() {
    const LpStatus st = lp_->solve();
    if (st != LpStatus::Optimal) return st;
    objective_ = lp_->objective();
    lp_->primal(lpValues_);
    values_.assign(cols_.size(), 0.0);
    for (size_t j = 0; j < cols_.size(); ++j) values_[j] = lpValues_[lpIndex_[j]];
    artificial_ = 0;
    for (int col : artificialLp_) artificial_ += lpValues_[col];
    return st;
}

__int128 ForestMaster::DualSums::total() const {
    __int128 s = cuts - forced;
    for (__int128 v : vertex) s += v;
    return s;
}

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
    for (size_t k = 0; k < cuts_.size(); ++k) {
        if (cuts_[k].kind == RowCut::Kind::Clique) {
            // Only its members pay it, and they are columns already: the
            // bound counts its dual, pricing does not.
            const double sigma = std::max(0.0, lpDuals_[vertexRows_ + k]);
            const int64_t sc = static_cast<int64_t>(std::ceil(std::min(kDualCap, sigma) * static_cast<double>(kScale)));
            sums.cuts += sc;
            continue;
        }
        const double sigma = std::min(kDualCap, std::max(0.0, lpDuals_[vertexRows_ + k]));
        cutPenalty_[k] = static_cast<int64_t>(std::ceil(sigma * static_cast<double>(kScale)));
        sums.cuts += cutPenalty_[k];
    }
    for (size_t f = 0; f < fixes_.size(); ++f) {
        const EdgeFix& e = fixes_[f];
        TreeWeights& w = weights[e.tree];
        if (e.cut) {
            w.cut[e.vertex] = 1;
            continue;
        }
        const double gamma = std::min(penalty_, std::max(0.0, -lpDuals_[forcedRow_[f]]));
        const int64_t g = static_cast<int64_t>(std::floor(gamma * static_cast<double>(kScale)));
        w.edge[e.vertex] += g;
        sums.forced += g;
    }
    for (int i = 0; i < inst_.trees(); ++i) weights[i].prepare(inst_.tree(i));
    return sums;
}

namespace {
int64_t floorDiv(__int128 num, __int128 den) {
    __int128 q = num / den;
    if (num % den != 0 && num < 0) --q;
    return static_cast<int64_t>(q);
}
} // namespace

int64_t ForestMaster::boundFromPricing(const DualSums& duals, int64_t bestScore) const {
    __int128 num = 2 * duals.total();
    if (bestScore > kScale) num += static_cast<__int128>(bestScore - kScale) * n_;
    return floorDiv(num, 2 * static_cast<__int128>(kScale));
}

int64_t ForestMaster::boundFromPacking(const DualSums& duals, int hardTree, int64_t packing) const {
    return floorDiv(duals.total() - duals.vertex[hardTree] + packing, static_cast<__int128>(kScale));
}

} // namespace lp
