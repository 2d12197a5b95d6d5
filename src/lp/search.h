// Branch and price for the fewest blocks of an agreement forest.
//
// At every node, column generation: solve the master, price every allowed
// block exactly with the rounded duals, add the improving ones, until no
// column improves or the bound cannot rise past the next integer. The node's
// bound is proven from the rounded duals alone (master.h), at every round, so
// a stopped search still reports a sound lower bound. Integer forests come
// from rounding every LP solution and, at the root, from a 0-1 program over
// the columns that ever had value; a forest with as many blocks as the bound
// is optimal. Otherwise the search branches on an edge of tree 0 whose use is
// fractional: cut it, or force a block across it. Pricing respects both
// (a cut edge cannot be crossed; a forced edge carries its row's dual as a
// bonus). Fixing every edge of tree 0 fixes the partition, and an LP solution
// whose tree-0 edge uses are all 0 or 1 is integral, so the rule is complete.
#pragma once

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/deadline.h"
#include "lp/integer.h"
#include "lp/master.h"
#include "lp/pricing_cuts.h"
#include "lp/pricing_multi.h"
#include "lp/pricing_pair.h"

namespace lp {

// LPTRACE set in the environment: the engine's rounds and parts on standard
// error, for its developers (read once).
inline bool traceOn() {
    static const bool on = std::getenv("LPTRACE") != nullptr;
    return on;
}

struct LpOptions {
    bool mip = true;         // the 0-1 program over the columns at the root
    bool rounding = true;    // round every LP solution
    double mipSeconds = 10;  // per call of the 0-1 program, at most (the run's deadline may cut it)
    long mipNodes = 2000;    // branch-and-bound nodes of the 0-1 program: the limit that decides
    long maxNodes = -1;      // branch-and-price nodes before the search gives up (-1: none)
    int columnsPerRound = 0; // 0: as many as there are taxa
    bool acyclic = false;    // acyclic forests only (cycle cuts at every node)
    bool cuts = false;       // clique cuts at the root
    int cutRounds = 20, cutsPerRound = 10;
    int cliqueSize = 1000;       // members at most when a cut is made
    int cutPricingBudget = 2000; // runs of the pricing program for the exact search under cuts
    int strongCandidates = 8;    // edges whose children are tried before branching
};

struct LpResult {
    bool optimal = false; // forest has lowerBound blocks
    bool failed = false;  // the LP library gave up; the bounds are what was proven before
    bool gaveUp = false;  // maxNodes reached
    int lowerBound = 1;   // blocks, proven
    Forest forest;        // the best forest found (upperBound = its size)
    long rounds = 0;      // master solves
    long nodes = 0;       // branch-and-price nodes processed
    int columns = 0;      // columns generated
    double rootBound = 0; // the root's proven lower bound on blocks
    double rootLp = 0;    // the root master's value in blocks when its column generation ended
    double lpSeconds = 0, pricingSeconds = 0, packingSeconds = 0;
    int upperBound() const { return static_cast<int>(forest.size()); }
};

class ForestLpSearch {
public:
    ForestLpSearch(const ForestInstance& instance, const LpOptions& options,
                   std::unique_ptr<LpBackend> backend);

    // A forest to start from (checked; ignored unless it is one and smaller
    // than the best so far). Its blocks become columns.
    void offer(const Forest& forest);

    // Stops early, with the bounds proven so far, when deadline expires
    // (nullptr: no limit).
    LpResult run(const Deadline* deadline);

private:
    struct Node {
        std::vector<EdgeFix> fixes;
        int bound = 1; // proven lower bound on blocks below this node
    };
    enum class End { Pruned, Closed, Branch, Stopped, Failed };

    End generateColumns(Node& node);
    End processNode(Node& node, EdgeFix& branchOn, bool root);
    bool chooseEdge(const Node& node, EdgeFix& edge);
    void closeLeaf(const Node& node);
    void tryForest(const Forest& forest);
    void rootPacking();
    int separateCuts(int limit);
    int separateCycles(int limit);
    int64_t price(const std::vector<TreeWeights>& w, std::vector<PricedBlock>& out);
    int64_t packingBounds(const ForestMaster::DualSums& duals);
    bool expired() const { return deadline_ && deadline_->expired(); }

    const ForestInstance& inst_;
    LpOptions options_;
    ForestMaster master_;
    BlockShape shape_;
    CutPricer cutPricer_;
    std::unique_ptr<PairPricer> pair_, pairSwap_;
    std::unique_ptr<PairPricer> firstTwo_; // three or more trees, under cuts: a cheap bound
    std::unique_ptr<MultiPricer> multi_;
    const Deadline* deadline_ = nullptr;
    Forest best_;
    std::vector<char> everPositive_; // per column
    std::vector<TreeWeights> weights_;
    std::vector<PricedBlock> priced_, family_;
    std::vector<TreeWeights> hard_;
    LpResult stats_;
    bool trace_ = false; // LPTRACE set: a line per round on standard error
};

} // namespace lp
