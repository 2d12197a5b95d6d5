// Pricing weights in fixed point. The duals of the master are rounded to
// multiples of 1/kScale before pricing (vertex duals up, edge bonuses down),
// and every score is then summed exactly in 64-bit integers. So the pricing
// maximum is exact for the rounded duals, and the bound computed from them
// (see colgen.h) is proven without any floating-point tolerance: rounding only
// costs a little strength, never soundness.
//
// A block's score is kScale per taxon, plus the weight of every inner vertex
// its spanning subtrees occupy, plus the bonus of every forced edge they use;
// a block that would use a cut edge has no score.
#pragma once

#include <cstdint>
#include <vector>

#include "lp/instance.h"

namespace lp {

constexpr int64_t kScale = int64_t(1) << 28;
// Below any real score, and far enough from the int64 limit that a few sums
// of it cannot wrap; clamp() brings such sums back.
constexpr int64_t kNeg = -(int64_t(1) << 60);
inline int64_t clamp(int64_t x) { return x < kNeg ? kNeg : x; }

struct TreeWeights {
    std::vector<int64_t> vertex; // per vertex: weight of occupying it (<= 0; leaves 0)
    std::vector<int64_t> edge;   // per vertex: bonus of using the edge above it (>= 0)
    std::vector<char> cut;       // per vertex: the edge above it may not be used

    // Filled by prepare(): sums along the path from the root, vertex included.
    std::vector<int64_t> pathVertex; // vertex weights
    std::vector<int64_t> pathEdge;   // edge bonuses (the root contributes none)
    std::vector<int> pathCut;        // cut edges

    void reset(int vertices);
    void prepare(const LpTree& t);

    // Vertex weights strictly between ancestor r and descendant x, plus the
    // bonuses of every edge from r down to x; kNeg if one of them is cut.
    int64_t strict(const LpTree& t, int r, int x) const {
        if (x == r) return 0;
        if (pathCut[x] != pathCut[r]) return kNeg;
        const int px = t.parent[x];
        return (pathVertex[px] - pathVertex[r]) + (pathEdge[x] - pathEdge[r]);
    }
    // The same from a vertex r down to x where r itself is occupied too.
    int64_t fromTop(const LpTree& t, int r, int x) const {
        if (x == r) return vertex[r];
        const int64_t s = strict(t, r, x);
        return s == kNeg ? kNeg : s + vertex[r];
    }
    // The edge above c: its bonus, or kNeg when cut.
    int64_t edgeInto(int c) const { return cut[c] ? kNeg : edge[c]; }
};

// A priced block: its taxa (sorted) and its exact score under the weights.
struct PricedBlock {
    int64_t score = 0;
    std::vector<int> taxa;
};

} // namespace lp
