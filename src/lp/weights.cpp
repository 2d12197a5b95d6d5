/*
 * Zeroes the weights, then turns them into running sums from the root; prepare() must run again
 * after any weight changes.
 */
#include "lp/weights.h"

namespace lp {

void TreeWeights::reset(int vertices) {
    vertex.assign(vertices, 0);
    edge.assign(vertices, 0);
    cut.assign(vertices, 0);
}

void TreeWeights::prepare(const LpTree& t) {
    const int m = t.vertices();
    pathVertex.assign(m, 0);
    pathEdge.assign(m, 0);
    pathCut.assign(m, 0);
    // Relies on byPre listing parents before children, since each sum extends the parent's.
    for (int k = 0; k < m; ++k) {
        const int v = t.byPre[k];
        const int p = t.parent[v];
        if (p < 0) {
            pathVertex[v] = vertex[v];
            continue;
        }
        pathVertex[v] = pathVertex[p] + vertex[v];
        pathEdge[v] = pathEdge[p] + edge[v];
        // Counted, not flagged, so equal counts at both ends of a path mean no cut between.
        pathCut[v] = pathCut[p] + (cut[v] ? 1 : 0);
    }
}

} // namespace lp
