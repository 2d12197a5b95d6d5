/*
 * Finds cycles among blocks that stand above one another in different trees, and breaks them up.
 * rootsOf reduces a block to one vertex per tree, precedes compares two such tuples, and
 * lightestCycle builds its arcs from those comparisons and searches for a path that returns to its
 * start. breakCycles and acyclicForest pass zero weights with a bound of 0.5, so for them a cycle
 * counts whatever its length.
 */
#include "lp/cycles.h"

#include <algorithm>
#include <limits>

namespace lp {

bool precedes(const ForestInstance& instance, const RootTuple& a, const RootTuple& b) {
    for (int i = 0; i < instance.trees(); ++i) {
        const LpTree& t = instance.tree(i);
        // below() also holds for a vertex and itself, hence the inequality. One tree is enough, so
        // two tuples can precede each other through different trees: a cycle of two.
        if (a[i] != b[i] && t.below(b[i], a[i])) return true;
    }
    return false;
}

RootTuple rootsOf(const ForestInstance& instance, const std::vector<int>& taxa) {
    RootTuple r(instance.trees());
    for (int i = 0; i < instance.trees(); ++i) {
        const LpTree& t = instance.tree(i);
        // A subtree is a preorder interval, so the LCA of the first and last taxon in preorder
        // covers those between. taxa must not be empty.
        int lo = taxa[0], hi = taxa[0];
        for (int a : taxa) {
            if (t.pre[a] < t.pre[lo]) lo = a;
            if (t.pre[a] > t.pre[hi]) hi = a;
        }
        r[i] = instance.lca(i, lo, hi);
    }
    return r;
}

std::vector<int> lightestCycle(const ForestInstance& instance, const std::vector<RootTuple>& tuples,
                               const std::vector<double>& weight, double below) {
    const int m = static_cast<int>(tuples.size());
    std::vector<char> arc(size_t(m) * m, 0);
    for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b)
            if (a != b && precedes(instance, tuples[a], tuples[b])) arc[size_t(a) * m + b] = 1;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double best = below;
    std::vector<int> cycle;
    std::vector<double> dist(m);
    std::vector<int> from(m);
    std::vector<char> done(m);
    // From each start, the lightest path by vertex weights (Dijkstra on a
    // dense graph), closed by an arc back to the start.
    for (int s = 0; s < m; ++s) {
        // With weights >= 0, a cycle through s weighs at least weight[s].
        if (weight[s] >= best) continue;
        std::fill(dist.begin(), dist.end(), kInf);
        std::fill(done.begin(), done.end(), 0);
        dist[s] = weight[s];
        from[s] = -1;
        for (int round = 0; round < m; ++round) {
            int u = -1;
            for (int v = 0; v < m; ++v)
                if (!done[v] && (u < 0 || dist[v] < dist[u])) u = v;
            if (u < 0 || dist[u] >= best) break;
            done[u] = 1;
            // Vertices settle by increasing distance, so the first with an arc back to s closes
            // the lightest cycle through s. dist[u] already includes weight[s].
            if (u != s && arc[size_t(u) * m + s]) {
                best = dist[u];
                cycle.clear();
                for (int x = u; x >= 0; x = from[x]) cycle.push_back(x);
                std::reverse(cycle.begin(), cycle.end());
                break;
            }
            for (int v = 0; v < m; ++v)
                if (!done[v] && arc[size_t(u) * m + v] && dist[u] + weight[v] < dist[v]) {
                    dist[v] = dist[u] + weight[v];
                    from[v] = u;
                }
        }
        // A two-cycle s -> s is impossible; a cycle through s alone is not one.
    }
    return cycle;
}

std::vector<std::vector<int>> breakCycles(const ForestInstance& instance, std::vector<std::vector<int>> forest) {
    while (true) {
        std::vector<RootTuple> tuples;
        std::vector<int> which;
        for (size_t b = 0; b < forest.size(); ++b)
            if (forest[b].size() >= 2) {
                tuples.push_back(rootsOf(instance, forest[b]));
                which.push_back(static_cast<int>(b));
            }
        const std::vector<int> cycle = lightestCycle(instance, tuples, std::vector<double>(tuples.size(), 0.0), 0.5);
        if (cycle.empty()) return forest;
        // cycle indexes tuples, which leaves single taxa out; which leads back to forest.
        int smallest = which[cycle[0]];
        for (int c : cycle)
            if (forest[which[c]].size() < forest[smallest].size()) smallest = which[c];
        std::vector<int> taxa = std::move(forest[smallest]);
        forest.erase(forest.begin() + smallest);
        // Each round leaves one block fewer of two or more taxa, so the loop ends. The erase
        // shifts positions, so tuples and which are rebuilt.
        for (int a : taxa) forest.push_back({a});
    }
}

bool acyclicForest(const ForestInstance& instance, const std::vector<std::vector<int>>& forest) {
    std::vector<RootTuple> tuples;
    for (const auto& b : forest)
        if (b.size() >= 2) tuples.push_back(rootsOf(instance, b));
    return lightestCycle(instance, tuples, std::vector<double>(tuples.size(), 0.0), 0.5).empty();
}

} // namespace lp
