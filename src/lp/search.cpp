#include "lp/search.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>
#include <queue>
#include <cstdio>
#include <cstdlib>

namespace lp {

namespace {

constexpr double kTol = 1e-6;

Forest sortedForest(Forest f) {
    for (auto& b : f) std::sort(b.begin(), b.end());
    std::sort(f.begin(), f.end());
    return f;
}

} // namespace

ForestLpSearch::ForestLpSearch(const ForestInstance& instance, const LpOptions& options,
                               std::unique_ptr<LpBackend> backend)
    : inst_(instance), options_(options), master_(instance, std::move(backend)), shape_(instance) {
    if (instance.trees() == 2) {
        pair_ = std::make_unique<PairPricer>(instance, 0, 1);
        pairSwap_ = std::make_unique<PairPricer>(instance, 1, 0);
    } else {
        multi_ = std::make_unique<MultiPricer>(instance);
    }
    for (int a = 0; a < instance.taxa(); ++a) best_.push_back({a});
}

void ForestLpSearch::offer(const Forest& forest) {
    tryForest(forest);
    for (const auto& b : forest)
        if (b.size() >= 2) {
            std::vector<int> taxa = b;
            std::sort(taxa.begin(), taxa.end());
            if (master_.addBlock(taxa) >= 0) everPositive_.push_back(1);
        }
}

void ForestLpSearch::tryForest(const Forest& forest) {
    if (forest.empty() || forest.size() >= best_.size()) return;
    if (!forestError(inst_, forest).empty()) {
        assert(false && "an integer solution of the master that is no forest");
        return;
    }
    best_ = sortedForest(forest);
}

int64_t ForestLpSearch::price(const std::vector<TreeWeights>& w, std::vector<PricedBlock>& out) {
    const int limit = options_.columnsPerRound > 0 ? options_.columnsPerRound : std::max(8, inst_.taxa());
    if (pair_) return pair_->price(w[0], w[1], kScale, limit, out);
    return multi_->price(w, kScale, limit, out);
}

// Two trees: the Lagrangian bounds with either tree's rows hard. Their
// families are vertex-disjoint in one tree and often nearly a forest; their
// improving blocks join the candidates.
int64_t ForestLpSearch::packingBounds(const ForestMaster::DualSums& duals) {
    int64_t bound = std::numeric_limits<int64_t>::max();
    for (int h = 0; h < 2; ++h) {
        hard_ = weights_;
        std::fill(hard_[h].vertex.begin(), hard_[h].vertex.end(), 0);
        hard_[h].prepare(inst_.tree(h));
        PairPricer& pricer = h == 0 ? *pair_ : *pairSwap_;
        const int64_t cover = pricer.packing(hard_[h], hard_[1 - h], family_);
        bound = std::min(bound, master_.boundFromPacking(duals, h, cover));
        for (PricedBlock& b : family_) {
            if (b.taxa.size() < 2) continue;
            const int64_t s = shape_.score(weights_, b.taxa);
            if (s > kScale) priced_.push_back({s, std::move(b.taxa)});
        }
    }
    return bound;
}

ForestLpSearch::End ForestLpSearch::generateColumns(Node& node) {
    master_.setFixes(node.fixes);
    const int n = inst_.taxa();
    int64_t bestBound = std::numeric_limits<int64_t>::max();
    while (true) {
        if (expired()) return End::Stopped;
        auto t0 = std::chrono::steady_clock::now();
        if (master_.solve() != LpStatus::Optimal) return End::Failed;
        auto t1 = std::chrono::steady_clock::now();
        stats_.lpSeconds += std::chrono::duration<double>(t1 - t0).count();
        ++stats_.rounds;
        const double z = master_.objective();
        const ForestMaster::DualSums duals = master_.weightsFromDuals(weights_);
        const int64_t best = price(weights_, priced_);
        bestBound = std::min(bestBound, master_.boundFromPricing(duals, best));
        if (pair_) bestBound = std::min(bestBound, packingBounds(duals));
        stats_.pricingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();

        const int64_t lb = bestBound >= n ? 1 : n - bestBound;
        node.bound = std::max<int64_t>(node.bound, lb);
        if (node.bound >= static_cast<int>(best_.size())) return End::Pruned;
        if (static_cast<double>(bestBound) <= std::floor(z + kTol)) break; // no integer progress is left
        int added = 0;
        for (const PricedBlock& b : priced_)
            if (master_.addBlock(b.taxa) >= 0) {
                everPositive_.push_back(0);
                ++added;
            }
        if (added == 0) break;
    }
    const auto& y = master_.values();
    for (int j = 0; j < master_.columns(); ++j)
        if (y[j] > kTol) everPositive_[j] = 1;
    return End::Closed;
}

bool ForestLpSearch::chooseEdge(const Node& node, EdgeFix& edge) {
    const auto& y = master_.values();
    double bestScore = -1;
    for (int i = 0; i < inst_.trees() && bestScore < 0; ++i) {
        const LpTree& t = inst_.tree(i);
        std::vector<double> usage(t.vertices(), 0.0);
        for (int j = 0; j < master_.columns(); ++j) {
            if (y[j] <= 1e-9) continue;
            const LpColumn& c = master_.column(j);
            for (int a : c.taxa) usage[a] += y[j];
            for (int v : c.inner[i])
                if (v != c.roots[i]) usage[v] += y[j];
        }
        for (int v = 0; v < t.vertices(); ++v) {
            if (v == t.root) continue;
            const double f = std::min(usage[v], 1.0 - usage[v]);
            if (f > kTol && f > bestScore) {
                bestScore = f;
                edge = {i, v, false};
            }
        }
    }
    if (bestScore >= 0) return true;
    // Integral uses with a penalty still paid: any edge of tree 0 not fixed yet.
    const LpTree& t0 = inst_.tree(0);
    std::vector<char> fixed(t0.vertices(), 0);
    for (const EdgeFix& f : node.fixes)
        if (f.tree == 0) fixed[f.vertex] = 1;
    for (int v = 0; v < t0.vertices(); ++v)
        if (v != t0.root && !fixed[v]) {
            edge = {0, v, false};
            return true;
        }
    return false;
}

// Every edge of tree 0 fixed: the forced edges of tree 0 give the partition.
void ForestLpSearch::closeLeaf(const Node& node) {
    const LpTree& t0 = inst_.tree(0);
    std::vector<int> up(t0.vertices());
    std::iota(up.begin(), up.end(), 0);
    auto find = [&](int x) {
        while (up[x] != x) x = up[x] = up[up[x]];
        return x;
    };
    for (const EdgeFix& f : node.fixes)
        if (f.tree == 0 && !f.cut) up[find(f.vertex)] = find(t0.parent[f.vertex]);
    std::vector<std::vector<int>> groups(t0.vertices());
    for (int a = 0; a < inst_.taxa(); ++a) groups[find(a)].push_back(a);
    Forest forest;
    for (auto& g : groups)
        if (!g.empty()) forest.push_back(std::move(g));
    if (forest.size() < best_.size() && forestError(inst_, forest).empty()) best_ = sortedForest(forest);
}

void ForestLpSearch::rootPacking() {
    std::vector<int> pool;
    for (int j = 0; j < master_.columns(); ++j)
        if (everPositive_[j]) pool.push_back(j);
    double seconds = options_.mipSeconds;
    bool optimal = false;
    if (deadline_ && deadline_->on()) {
        const double left = std::chrono::duration<double>(deadline_->at() - Deadline::Clock::now()).count();
        seconds = std::min(seconds, std::max(0.05, left));
    }
    const auto t0 = std::chrono::steady_clock::now();
    tryForest(packColumns(inst_, master_, pool, seconds, optimal));
    stats_.packingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

ForestLpSearch::End ForestLpSearch::processNode(Node& node, EdgeFix& branchOn, bool root) {
    const End e = generateColumns(node);
    if (e != End::Closed) return e;
    const auto& y = master_.values();
    bool integral = master_.artificialTotal() < kTol;
    std::vector<int> chosen;
    for (int j = 0; j < master_.columns() && integral; ++j) {
        if (y[j] <= kTol) continue;
        if (y[j] < 1.0 - kTol) integral = false;
        else chosen.push_back(j);
    }
    if (integral) tryForest(forestOf(inst_, master_, chosen));
    if (options_.rounding) tryForest(roundForest(inst_, master_, y));
    if (root && options_.mip && node.bound < static_cast<int>(best_.size())) rootPacking();
    if (node.bound >= static_cast<int>(best_.size())) return End::Pruned;
    if (!chooseEdge(node, branchOn)) {
        closeLeaf(node);
        return End::Closed;
    }
    return End::Branch;
}

LpResult ForestLpSearch::run(const Deadline* deadline) {
    deadline_ = deadline;
    stats_ = LpResult{};
    auto worse = [](const Node& x, const Node& y) {
        if (x.bound != y.bound) return x.bound > y.bound;
        return x.fixes.size() < y.fixes.size(); // deeper first among equals
    };
    std::priority_queue<Node, std::vector<Node>, decltype(worse)> open(worse);
    open.push(Node{});
    bool root = true;
    int stoppedAt = std::numeric_limits<int>::max();
    while (!open.empty()) {
        if (open.top().bound >= static_cast<int>(best_.size())) break; // best first: nothing below beats it
        Node node = open.top();
        open.pop();
        EdgeFix edge;
        const End e = processNode(node, edge, root);
        ++stats_.nodes;
        if (root) {
            stats_.rootBound = node.bound;
            stats_.rootLp = inst_.taxa() - master_.objective();
            root = false;
        }
        if (e == End::Stopped || e == End::Failed) {
            stoppedAt = node.bound;
            stats_.failed = e == End::Failed;
            break;
        }
        if (e != End::Branch) continue;
        Node cut = node, forced = node;
        edge.cut = true;
        cut.fixes.push_back(edge);
        edge.cut = false;
        forced.fixes.push_back(edge);
        open.push(std::move(cut));
        open.push(std::move(forced));
    }
    int lower = static_cast<int>(best_.size());
    lower = std::min(lower, stoppedAt);
    if (!open.empty()) lower = std::min(lower, open.top().bound);
    stats_.lowerBound = std::max(1, lower);
    stats_.forest = best_;
    stats_.optimal = stats_.lowerBound == static_cast<int>(best_.size());
    stats_.columns = master_.columns();
    return stats_;
}

} // namespace lp
