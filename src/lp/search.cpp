#include "lp/search.h"

#include "lp/cycles.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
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
    : inst_(instance), options_(options), master_(instance, std::move(backend)), shape_(instance),
      cutPricer_(instance), trace_(getenv("LPTRACE") != nullptr) {
    if (instance.trees() == 2) {
        pair_ = std::make_unique<PairPricer>(instance, 0, 1);
        pairSwap_ = std::make_unique<PairPricer>(instance, 1, 0);
    } else {
        multi_ = std::make_unique<MultiPricer>(instance);
    }
    for (int a = 0; a < instance.taxa(); ++a) best_.push_back({a});
}

void ForestLpSearch::offer(const Forest& forest) {
    if (!forestError(inst_, forest).empty()) return; // not one: nothing to start from
    tryForest(forest);
    for (const auto& b : forest)
        if (b.size() >= 2) {
            std::vector<int> taxa = b;
            std::sort(taxa.begin(), taxa.end());
            if (master_.addBlock(taxa) >= 0) everPositive_.push_back(1);
        }
}

void ForestLpSearch::tryForest(const Forest& given) {
    if (given.empty() || given.size() >= best_.size()) return;
    if (!forestError(inst_, given).empty()) {
        assert(false && "an integer solution of the master that is no forest");
        return;
    }
    // Acyclic: a cyclic forest still gives an acyclic one, a few blocks more.
    const Forest forest = options_.acyclic ? breakCycles(inst_, given) : given;
    if (forest.size() < best_.size()) best_ = sortedForest(forest);
}

// Cycle cuts violated by the master's solution: tuples of roots that form a
// cycle and whose columns' values add up to more than its length less one,
// i.e. a cycle of weight below 1 with weight 1 - (value at the tuple). At an
// integral solution every cycle of its blocks weighs 0, so a cyclic forest is
// always cut off. Returns how many were added.
int ForestLpSearch::separateCycles(int limit) {
    const auto& y = master_.values();
    std::map<RootTuple, double> value;
    for (int j = 0; j < master_.columns(); ++j)
        if (y[j] > kTol && master_.allowed(j)) value[master_.column(j).roots] += y[j];
    std::vector<RootTuple> tuples;
    std::vector<double> weight;
    for (const auto& [t, v] : value) {
        tuples.push_back(t);
        weight.push_back(std::max(0.0, 1.0 - v));
    }
    int added = 0;
    while (added < limit) {
        const std::vector<int> cycle = lightestCycle(inst_, tuples, weight, 1.0 - 1e-6);
        if (cycle.empty()) break;
        RowCut cut;
        cut.kind = RowCut::Kind::Cycle;
        for (int c : cycle) cut.tuples.push_back(tuples[c]);
        std::sort(cut.tuples.begin(), cut.tuples.end());
        master_.addCut(cut);
        ++added;
        // The next cycle elsewhere: what this one used weighs its full share now.
        for (int c : cycle) weight[c] = 1.0;
    }
    return added;
}

int64_t ForestLpSearch::price(const std::vector<TreeWeights>& w, std::vector<PricedBlock>& out) {
    const int limit = options_.columnsPerRound > 0 ? options_.columnsPerRound : std::max(8, inst_.taxa());
    const std::vector<RootPenalty>* roots = master_.rootPenalties().empty() ? nullptr : &master_.rootPenalties();
    auto program = [this, roots](const std::vector<TreeWeights>& ww, int64_t threshold, int lim,
                                 std::vector<PricedBlock>& o) {
        if (pair_) {
            pair_->setRootPenalties(roots);
            return pair_->price(ww[0], ww[1], threshold, lim, o);
        }
        multi_->setRootPenalties(roots);
        return multi_->price(ww, threshold, lim, o);
    };
    if (!master_.hasCliqueCuts()) return program(w, kScale, limit, out);
    // Under cuts, the program alone first (it ignores what blocks pay the
    // cuts, so its best is an upper bound); only when none of its blocks
    // improves once charged does the exact search run.
    const int64_t relaxed = program(w, kScale, limit, out);
    std::vector<PricedBlock> kept;
    for (PricedBlock& b : out) {
        const int64_t s = b.score - cutPricer_.charge(master_, b.taxa);
        if (s > kScale) kept.push_back({s, std::move(b.taxa)});
    }
    out = std::move(kept);
    if (!out.empty()) return relaxed;
    // Three or more trees: the program of the first two trees bounds every
    // block's score (the others only cost, apart from forced-edge bonuses,
    // added in full), at a fraction of the many-tree program's cost.
    CutPricer::Bound cheap;
    if (multi_) {
        if (!firstTwo_) firstTwo_ = std::make_unique<PairPricer>(inst_, 0, 1);
        cheap = [this](const std::vector<TreeWeights>& ww) {
            int64_t slack = 0;
            for (int i = 2; i < inst_.trees(); ++i)
                for (int v = 0; v < inst_.tree(i).vertices(); ++v)
                    if (!ww[i].cut[v]) slack += ww[i].edge[v];
            firstTwo_->setRootPenalties(nullptr);
            std::vector<PricedBlock> ignored;
            const int64_t best = firstTwo_->price(ww[0], ww[1], kNeg + 1, 0, ignored);
            return best == kNeg ? kNeg : best + slack;
        };
    }
    return cutPricer_.price(master_, w, kScale, limit, options_.cutPricingBudget, program, out, cheap);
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
        pricer.setRootPenalties(master_.rootPenalties().empty() ? nullptr : &master_.rootPenalties());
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
        if (trace_)
            fprintf(stderr, "  round %ld: master %.4f blocks, best %.4f, bound %ld blocks, %zu candidates\n",
                    stats_.rounds, n - z, static_cast<double>(best) / kScale, static_cast<long>(n - bestBound),
                    priced_.size());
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
    // Fractional edges of every tree not fixed yet (a forced edge that an
    // artificial still covers in part looks fractional), the most
    // fractional first.
    std::vector<std::pair<double, EdgeFix>> candidates;
    std::vector<std::vector<char>> isFixed(inst_.trees());
    for (int i = 0; i < inst_.trees(); ++i) isFixed[i].assign(inst_.tree(i).vertices(), 0);
    for (const EdgeFix& f : node.fixes) isFixed[f.tree][f.vertex] = 1;
    for (int i = 0; i < inst_.trees(); ++i) {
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
            if (v == t.root || isFixed[i][v]) continue;
            const double f = std::min(usage[v], 1.0 - usage[v]);
            if (f > kTol) candidates.push_back({f, EdgeFix{i, v, false}});
        }
    }
    double bestScore = -1;
    if (!candidates.empty()) {
        std::sort(candidates.begin(), candidates.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        // Two trees: the bound is nearly always the optimum already, branching
        // looks for a forest, and trying children costs more than it saves.
        // Acyclic forests: the children's masters without their cycle cuts
        // say little, and the estimate led the search astray.
        const int strong = inst_.trees() == 2 || options_.acyclic ? 1 : options_.strongCandidates;
        if (candidates.size() > static_cast<size_t>(strong)) candidates.resize(std::max(1, strong));
        edge = candidates.front().second;
        bestScore = 0;
        if (candidates.size() > 1) {
            // Strong branching on the masters of the two children (no new
            // columns: an estimate of how far each child's bound moves).
            const double z = master_.objective();
            std::vector<EdgeFix> fixes = node.fixes;
            fixes.push_back({});
            bestScore = -1;
            for (const auto& [f, e] : candidates) {
                double gain[2];
                for (int side = 0; side < 2; ++side) {
                    fixes.back() = e;
                    fixes.back().cut = side == 0;
                    master_.setFixes(fixes);
                    gain[side] = master_.solve() == LpStatus::Optimal ? z - master_.objective() : 1.0;
                }
                const double score = std::max(gain[0], 1e-6) * std::max(gain[1], 1e-6);
                if (trace_) fprintf(stderr, "    edge %d/%d gains %.4f %.4f\n", e.tree, e.vertex, gain[0], gain[1]);
                if (score > bestScore) {
                    bestScore = score;
                    edge = e;
                }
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
    if (forest.size() < best_.size() && forestError(inst_, forest).empty() &&
        (!options_.acyclic || acyclicForest(inst_, forest)))
        best_ = sortedForest(forest);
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
    tryForest(packColumns(inst_, master_, pool, seconds, options_.mipNodes, optimal));
    stats_.packingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Clique cuts violated by the master's solution: columns that pairwise share
// a vertex (in some tree) and whose values add up to more than one, though no
// single vertex row holds them all. Greedy: from each positive column by
// value, every column that meets all taken so far. Returns how many were
// added, the most violated first.
int ForestLpSearch::separateCuts(int limit) {
    const auto& y = master_.values();
    std::vector<int> pos;
    for (int j = 0; j < master_.columns(); ++j)
        if (y[j] > kTol && master_.allowed(j)) pos.push_back(j);
    const int m = static_cast<int>(pos.size());
    if (m < 3) return 0;
    std::vector<char> meet(size_t(m) * m, 0);
    for (int i = 0; i < inst_.trees(); ++i) {
        std::vector<std::vector<int>> at(inst_.tree(i).vertices());
        for (int p = 0; p < m; ++p)
            for (int v : master_.column(pos[p]).inner[i]) at[v].push_back(p);
        for (const auto& list : at)
            for (size_t a = 0; a < list.size(); ++a)
                for (size_t b = a + 1; b < list.size(); ++b)
                    meet[size_t(list[a]) * m + list[b]] = meet[size_t(list[b]) * m + list[a]] = 1;
    }
    std::vector<int> order(m);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return y[pos[a]] > y[pos[b]]; });
    std::vector<std::pair<double, std::vector<int>>> found;
    for (int start : order) {
        std::vector<int> clique{start};
        double sum = y[pos[start]];
        for (int q : order) {
            if (q == start) continue;
            if (static_cast<int>(clique.size()) >= options_.cliqueSize) break;
            bool all = true;
            for (int c : clique) all = all && meet[size_t(c) * m + q];
            if (all) {
                clique.push_back(q);
                sum += y[pos[q]];
            }
        }
        if (sum <= 1.0 + 1e-3) continue;
        std::vector<int> members;
        for (int c : clique) members.push_back(pos[c]);
        std::sort(members.begin(), members.end());
        found.push_back({sum - 1.0, std::move(members)});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    int added = 0;
    std::vector<std::vector<int>> seen;
    for (auto& [violation, members] : found) {
        if (added >= limit) break;
        if (std::find(seen.begin(), seen.end(), members) != seen.end()) continue;
        seen.push_back(members);
        RowCut cut;
        cut.members = members;
        master_.addCut(cut);
        ++added;
    }
    return added;
}

ForestLpSearch::End ForestLpSearch::processNode(Node& node, EdgeFix& branchOn, bool root) {
    End e = generateColumns(node);
    if (e != End::Closed) return e;
    if (options_.acyclic) {
        // Cycles are cut at every node: an integral solution must be acyclic
        // before it may count.
        while (separateCycles(options_.cutsPerRound) > 0) {
            e = generateColumns(node);
            if (e != End::Closed) return e;
        }
    }
    if (root) stats_.rootLp = inst_.taxa() - master_.objective();
    if (root && options_.cuts) {
        for (int round = 0; round < options_.cutRounds; ++round) {
            if (separateCuts(options_.cutsPerRound) == 0) break;
            e = generateColumns(node);
            if (getenv("LPTRACE")) fprintf(stderr, "cut round %d: %zu cuts, master %.3f blocks, bound %d\n", round, master_.cuts().size(), inst_.taxa() - master_.objective(), node.bound);
            if (e != End::Closed) return e;
        }
    }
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
        if (options_.maxNodes >= 0 && stats_.nodes >= options_.maxNodes) {
            stats_.gaveUp = true;
            break;
        }
        Node node = open.top();
        open.pop();
        EdgeFix edge;
        const End e = processNode(node, edge, root);
        ++stats_.nodes;
        if (root) {
            stats_.rootBound = node.bound;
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
