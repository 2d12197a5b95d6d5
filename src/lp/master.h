// The restricted master of the set-packing model, in packing form:
//
//   maximise   sum_S (|S| - 1) y_S        over blocks S of two or more taxa
//   subject to sum_{S occupies v} y_S <= 1 for every inner vertex v of every tree
//              y >= 0
//
// The fewest blocks of a forest is n minus the optimum (a taxon in no chosen
// block is a block of its own), and no taxon rows are needed: a block holding
// taxon a occupies a's parent in every tree. Branching fixes edges of a tree:
// "cut" (columns that use it are fixed at zero and pricing may not cross it)
// or "forced" (a row sum_{S uses e} y_S >= 1 with an artificial column of
// objective -penalty, so that the master always has a solution). An edge's
// row, once made, stays, free of bounds while the edge is not forced: moving
// between nodes changes bounds only, so the basis survives and the dual
// simplex takes it from there.
//
// The master also turns its duals into pricing weights and, with the best
// score the pricing finds, into a bound proven in exact arithmetic (see
// boundFromPricing).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "lp/block.h"
#include "lp/instance.h"
#include "lp/lp_backend.h"
#include "lp/weights.h"

namespace lp {

struct EdgeFix {
    int tree = 0;
    int vertex = 0;   // the edge above this vertex
    bool cut = false; // else forced
};

// Cuts, valid for every forest (clique) or every acyclic forest (cycle), so
// they hold in every node once made.
//
// A clique cut: columns that pairwise share a vertex (in some tree), so a
// forest holds at most one of them: sum over the members of y_S <= 1. A
// column added later joins it when it meets every member (the members stay
// pairwise in conflict, so the cut stays valid); pricing charges its dual to
// every block that meets every member (CutPricer), which is exactly the
// coefficient such a block gets when it becomes a column.
//
// A cycle cut: root tuples t_1..t_k that form a cycle of the inheritance
// graph (cycles.h): sum over the columns rooted at any of them of y_S <= k - 1.
// A block's coefficient is decided by its roots alone, so pricing charges
// the dual where a block's root is chosen, additively.
struct RowCut {
    enum class Kind { Clique, Cycle };
    Kind kind = Kind::Clique;
    std::vector<int> members;            // clique: columns, increasing
    std::vector<std::vector<int>> tuples; // cycle: root tuples, sorted
    int rhs() const { return kind == Kind::Clique ? 1 : static_cast<int>(tuples.size()) - 1; }
};

// What a block pays for its roots: the duals of the cycle cuts that hold
// its root tuple.
struct RootPenalty {
    std::vector<int> roots;
    int64_t penalty = 0;
};

struct LpColumn {
    std::vector<int> taxa;               // sorted, two or more
    std::vector<int> roots;              // per tree, the root of its spanning subtree
    std::vector<std::vector<int>> inner; // per tree, the inner vertices it occupies, sorted
};

class ForestMaster {
public:
    ForestMaster(const ForestInstance& instance, std::unique_ptr<LpBackend> backend);

    // Adds the block (sorted, two or more taxa, agreeing) unless the master
    // has it; returns its column, or -1 when it was there already.
    int addBlock(const std::vector<int>& taxa);
    int columns() const { return static_cast<int>(cols_.size()); }
    const LpColumn& column(int j) const { return cols_[j]; }
    bool usesEdge(int j, const EdgeFix& edge) const;

    // Adds the cut as a row of every node from now on.
    void addCut(const RowCut& cut);
    const std::vector<RowCut>& cuts() const { return cuts_; }
    bool hasCliqueCuts() const { return cliqueCuts_ > 0; }
    bool inCut(int j, const RowCut& cut) const {
        if (cut.kind == RowCut::Kind::Cycle) return inCycleCut(cols_[j], cut);
        return std::binary_search(cut.members.begin(), cut.members.end(), j);
    }
    // The block occupies a vertex of every member of the clique cut.
    bool meetsAllMembers(const LpColumn& c, const RowCut& cut) const;
    static bool inCycleCut(const LpColumn& c, const RowCut& cut) {
        return std::binary_search(cut.tuples.begin(), cut.tuples.end(), c.roots);
    }
    // What a block would occupy as a column.
    LpColumn describe(const std::vector<int>& taxa) const;

    // Makes the master that of a branch-and-price node.
    void setFixes(const std::vector<EdgeFix>& fixes);
    const std::vector<EdgeFix>& fixes() const { return fixes_; }
    bool allowed(int j) const { return allowed_[j] != 0; }

    LpStatus solve();
    double objective() const { return objective_; }
    const std::vector<double>& values() const { return values_; } // per column
    double artificialTotal() const { return artificial_; }

    // The rounded duals, in units of 1/kScale: per tree the sum over its
    // vertex rows, and the sum over the forced rows.
    struct DualSums {
        std::vector<__int128> vertex;
        __int128 cuts = 0;
        __int128 forced = 0;
        __int128 total() const;
    };

    // Pricing weights from the duals of the last solve: vertex duals rounded
    // up, forced-edge duals rounded down (and capped at the penalty), cut
    // edges marked.
    DualSums weightsFromDuals(std::vector<TreeWeights>& weights);
    // The rounded duals of the cuts (>= 0), after weightsFromDuals; and those
    // of the cycle cuts gathered by root tuple.
    const std::vector<int64_t>& cutPenalties() const { return cutPenalty_; }
    const std::vector<RootPenalty>& rootPenalties() const { return rootPenalty_; }

    // Upper bounds on the master's optimum at this node, exact, for any
    // non-negative duals (rounding only weakens them):
    // From the best pricing score over every allowed block:
    // floor(dual objective + max(0, best - 1) * n / 2). Any y has
    // sum y_S <= n/2 (a block has two taxa, a taxon's blocks share its parent).
    int64_t boundFromPricing(const DualSums& duals, int64_t bestScore) const;
    // From a packing with tree h's rows kept hard (PairPricer::packing; the
    // packing's value in the same units): the other rows' duals plus it.
    int64_t boundFromPacking(const DualSums& duals, int hardTree, int64_t packing) const;

private:
    int vertexRow(int tree, int v) const { return tree * (n_ - 1) + (v - n_); }
    void rowsOf(const LpColumn& c, std::vector<int>& rows) const;
    int edgeRow(int tree, int vertex); // the edge's row, made on first use
    static uint64_t key(const std::vector<int>& taxa);

    const ForestInstance& inst_;
    std::unique_ptr<LpBackend> lp_;
    mutable BlockShape shape_;
    int n_;
    int vertexRows_;
    std::vector<LpColumn> cols_;
    std::vector<int> lpIndex_;  // per column, its index in the backend
    std::vector<char> allowed_; // per column, under the current fixes
    std::unordered_map<uint64_t, std::vector<int>> byKey_;
    std::vector<RowCut> cuts_;
    int cliqueCuts_ = 0;
    std::vector<int64_t> cutPenalty_;
    std::vector<RootPenalty> rootPenalty_;
    std::vector<EdgeFix> fixes_;
    std::vector<int> cutRow_;                     // per cut, its backend row
    std::unordered_map<int64_t, int> edgeIndex_;  // (tree, vertex) -> index into edges_
    struct EdgeRow {
        int tree, vertex, row, artificial;
        bool forced = false;
    };
    std::vector<EdgeRow> edges_;
    bool boundsChanged_ = false; // since the last solve: the dual simplex goes first
    double penalty_;
    double objective_ = 0;
    double artificial_ = 0;
    std::vector<double> values_;
    std::vector<double> lpValues_, lpDuals_;
    std::vector<int> rowsScratch_;
    mutable std::vector<std::vector<int>> mark_; // per tree, per vertex: stamp of meetsAllMembers
    mutable int markClock_ = 0;
};

} // namespace lp
