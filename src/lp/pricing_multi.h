// Pricing for three or more trees: the best-scoring agreement block by a
// dynamic program over pairs of taxa (the classical many-tree agreement
// subtree recursion, with vertex weights).
//
// A block of two or more taxa has one root split {L, R}; name it by the least
// taxon of each side, a = min L and b = min R. Then
//   Pair(a,b) = sum_i wi(lca_i(a,b)) + Side(a; b) + Side(b; a)
// where Side(a; b) is the best L that holds a as its least taxon and lies,
// in every tree i, below the child s_i of lca_i(a,b) on a's side, with the
// path from lca_i(a,b) down to L's root paid for: L = {a}, or L named by
// (a, c) with c > a below every s_i. Side depends on a and the tuple
// (s_1..s_t) only, not on b, so it is kept per (a, tuple): on similar trees
// few tuples occur per taxon and each is solved once. Pairs are taken in
// postorder of their lca in tree 0, which puts every (a, c) that Side needs
// before (a, b). Every weight term depends on two lca's of a parent and a
// child block, so the recursion is exact for any weights.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "lp/instance.h"
#include "lp/master.h"
#include "lp/weights.h"

namespace lp {

class MultiPricer {
public:
    explicit MultiPricer(const ForestInstance& instance);

    // As PairPricer::price, with one weight set per tree; the candidates are
    // the best block of every root vertex of tree 0 and of tree 1.
    int64_t price(const std::vector<TreeWeights>& weights, int64_t threshold, int limit,
                  std::vector<PricedBlock>& out);

    // As PairPricer::setRootPenalties, by the tuple of a block's roots.
    void setRootPenalties(const std::vector<RootPenalty>* penalties) { penalties_ = penalties; }

private:
    struct SideEntry {
        int anchor;
        int tuple;        // offset of its t vertices in tuples_
        int64_t value;    // best Side, path from the tuple's vertices down included
        int bestC;        // -1: the anchor alone
    };
    int sideOf(int a, int b); // computes or finds Side(a; b); index into entries_
    std::pair<int64_t, int> solveSide(int a, const int* s); // value and best c (-1: a alone)
    void collect(int a, int b, std::vector<int>& taxa);

    const ForestInstance& inst_;
    int n_, t_;
    const std::vector<TreeWeights>* w_ = nullptr;
    std::vector<int> leafOrder0_;   // taxa by preorder of tree 0
    std::vector<int> rangeLo0_;     // per vertex of tree 0: its taxa are leafOrder0_[lo, hi)
    std::vector<int> rangeHi0_;
    std::vector<int64_t> pair_;     // n x n, Pair(a,b) for a != b, kNeg before computed
    std::vector<int> sideIndex_;    // n x n: entry of Side(a; b)
    std::vector<SideEntry> entries_;
    std::vector<int> tuples_;
    std::vector<int> slots_;        // open addressing over entries_, -1 empty
    std::vector<int> scratch_;      // the tuple of a lookup, t vertices
    const std::vector<RootPenalty>* penalties_ = nullptr;
    std::map<std::vector<int>, int64_t> penaltyOf_; // root tuple -> what a block rooted there pays
};

} // namespace lp
