// Pricing for two trees: the best-scoring agreement block, a weighted maximum
// agreement subtree, by a dynamic program over pairs (u in tree A, w in tree B).
//
//   E[u][w]  best block whose root is u in A and w in B (u, w inner; a taxon
//            alone when u = w is that leaf);
//   H[u][w]  best block hanging from the edges above u and w: its root lies at
//            or below u and at or below w, and the path vertices and edges
//            down to that root are paid for.
//   E[u][w] = wA(u) + wB(w) + max(H'[u0][w0] + H'[u1][w1], H'[u0][w1] + H'[u1][w0])
//   H[u][w] = max(E[u][w], wA(u) + max_c H'[c][w], wB(w) + max_d H'[u][d])
// where H' adds the bonus of the edge into the child (or forbids a cut one).
//
// Rows of H are kept only until the parent's row is done, and A is walked with
// the larger child first, so O(log n) rows of 2n numbers are alive at once;
// what reconstruction needs is one choice byte per pair of inner vertices.
// Time O(n^2) per call, memory n^2 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "lp/instance.h"
#include "lp/master.h"
#include "lp/weights.h"

namespace lp {

class PairPricer {
public:
    PairPricer(const ForestInstance& instance, int treeA, int treeB);

    // Best blocks of at least two taxa with a score above threshold: the best
    // block of every root vertex of A and of every root vertex of B, at most
    // limit of them, best first, each once. Returns the best score of a block
    // of two or more taxa (kNeg if none is allowed).
    int64_t price(const TreeWeights& wa, const TreeWeights& wb, int64_t threshold, int limit,
                  std::vector<PricedBlock>& out);

    // A's vertex rows kept as hard constraints, everything else priced by
    // the weights (A's vertex weights count as 0): the most a family of
    // agreeing blocks vertex-disjoint in A can score, each block counting
    // its score less kScale, and that family. Vertex-disjointness in A alone
    // is a totally balanced packing (blocks occupy subtrees of A), so this
    // maximum equals that of its LP relaxation: a Lagrangian bound on the
    // master (see ForestMaster). Returns the sum, at least 0.
    int64_t packing(const TreeWeights& wa, const TreeWeights& wb, std::vector<PricedBlock>& out);

    // What blocks pay for their root pair (cycle cuts), charged when a block
    // is chosen, never inside a larger one; null for none. Kept by pointer.
    void setRootPenalties(const std::vector<RootPenalty>* penalties) { penalties_ = penalties; }

private:
    struct Best {
        int64_t score = kNeg;
        int partner = -1;
    };
    template <bool Hard>
    void pass(const TreeWeights& wa, const TreeWeights& wb);
    void leafRow(int a, std::vector<int64_t>& row, std::vector<int>& touched);
    template <bool Hard>
    void innerRow(int u, const std::vector<int64_t>& r0, const std::vector<int64_t>& r1,
                  std::vector<int64_t>& row);
    void collectH(int u, int w, std::vector<int>& taxa, std::vector<int>* hanging) const;
    void collectE(int u, int w, std::vector<int>& taxa, std::vector<int>* hanging) const;
    void takeRow(); // a free row on freeRows_.back()
    uint8_t& choice(int u, int w) { return choice_[size_t(u - n_) * size_t(n_ - 1) + size_t(w - n_)]; }
    uint8_t choice(int u, int w) const { return choice_[size_t(u - n_) * size_t(n_ - 1) + size_t(w - n_)]; }

    const LpTree& a_;
    const LpTree& b_;
    int n_;
    std::vector<int> orderA_; // postorder of A, larger child first
    const TreeWeights* wa_ = nullptr;
    const TreeWeights* wb_ = nullptr;

    std::vector<uint8_t> choice_;                 // per pair of inner vertices, see collectH
    std::vector<std::vector<int64_t>> rowPool_;   // rows of H
    std::vector<int> freeRows_;                   // indices into rowPool_
    std::vector<int> rowOf_;                      // per inner vertex of A, its live row
    std::vector<int64_t> edgeB_;                  // per vertex of B, the bonus into it (kNeg: cut)
    std::vector<int64_t> leafRow0_, leafRow1_;    // rows of leaves of A, kNeg outside ancestors
    std::vector<int> touched0_, touched1_;
    std::vector<Best> bestA_, bestB_;             // per inner vertex of A and of B
    std::vector<int64_t> cover_;                  // packing(): best packing below each vertex of A
    const std::vector<RootPenalty>* penalties_ = nullptr;
    std::vector<std::vector<std::pair<int, int64_t>>> rowPenalty_; // per inner vertex of A: (w, penalty)
    std::vector<int64_t> penRow_;                 // the current row's penalties by vertex of B, else 0
    int treeA_, treeB_;
    std::vector<int> coverBlock_;                 // per inner vertex of A: partner of its block, -1: split
};

} // namespace lp
