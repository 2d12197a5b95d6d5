#include "lp/clusters.h"

#include <algorithm>

#include "lp/solver.h"

namespace lp {

ForestInstance restrictTo(const ForestInstance& instance, const std::vector<int>& taxa, bool outgroup) {
    const int n = instance.taxa();
    const int k = static_cast<int>(taxa.size());
    const int leaves = k + (outgroup ? 1 : 0);
    std::vector<int> newLeaf(n, -1);
    for (int j = 0; j < k; ++j) newLeaf[taxa[j]] = j;
    std::vector<std::vector<int>> parents;
    for (int i = 0; i < instance.trees(); ++i) {
        const LpTree& t = instance.tree(i);
        std::vector<int> count(t.vertices(), 0);
        for (int v : t.postorder)
            count[v] = v < n ? (newLeaf[v] >= 0 ? 1 : 0) : count[t.child0[v]] + count[t.child1[v]];
        // A vertex stays when both its sides keep a taxon; every kept vertex
        // hangs from the nearest kept vertex above it.
        std::vector<int> id(t.vertices(), -1), keptAbove(t.vertices(), -1);
        std::vector<int> par(2 * leaves - 1, -1);
        int next = leaves;
        int top = -1;
        for (int p = 0; p < t.vertices(); ++p) {
            const int v = t.byPre[p];
            const int up = t.parent[v] < 0 ? -1 : (id[t.parent[v]] >= 0 ? t.parent[v] : keptAbove[t.parent[v]]);
            keptAbove[v] = up;
            if (count[v] == 0) continue;
            const bool kept = v < n || (count[t.child0[v]] > 0 && count[t.child1[v]] > 0);
            if (!kept) continue;
            id[v] = v < n ? newLeaf[v] : next++;
            if (up >= 0) par[id[v]] = id[up];
            else top = id[v];
        }
        if (outgroup) {
            const int root = next++;
            par[top] = root;
            par[k] = root;
        }
        parents.push_back(std::move(par));
    }
    return ForestInstance(leaves, parents);
}

std::vector<int> commonClusters(const ForestInstance& instance) {
    const int n = instance.taxa();
    const LpTree& t0 = instance.tree(0);
    std::vector<std::vector<int>> image(instance.trees(), std::vector<int>(t0.vertices(), -1));
    std::vector<int> out;
    for (int v : t0.postorder) {
        bool common = true;
        for (int i = 0; i < instance.trees(); ++i) {
            image[i][v] = v < n || i == 0 ? v : instance.lca(i, image[i][t0.child0[v]], image[i][t0.child1[v]]);
            if (instance.tree(i).leafCount[image[i][v]] != t0.leafCount[v]) common = false;
        }
        if (v >= n && v != t0.root && common) out.push_back(v);
    }
    return out;
}

namespace {

// Blocks of a part, in the part's taxa, as blocks of the whole: map[j] is
// the taxon of the whole that part taxon j stands for (-1: drop it).
void addMapped(Forest& out, const Forest& part, const std::vector<int>& map) {
    for (const auto& b : part) {
        std::vector<int> block;
        for (int a : b)
            if (map[a] >= 0) block.push_back(map[a]);
        if (!block.empty()) out.push_back(std::move(block));
    }
}

} // namespace

LpResult solveByClusters(const ForestInstance& instance, const ForestLpConfig& config, const Deadline* deadline) {
    const std::vector<int> clusters = commonClusters(instance);
    ForestLpConfig plain = config;
    plain.clusters = false;
    if (clusters.empty()) return solveForestLp(instance, plain, {}, deadline);
    // The first in postorder holds no other.
    const LpTree& t0 = instance.tree(0);
    const int v = clusters.front();
    std::vector<int> inC, inA;
    std::vector<char> member(instance.taxa(), 0);
    for (int p = t0.pre[v]; p <= t0.last[v]; ++p)
        if (t0.byPre[p] < instance.taxa()) {
            inC.push_back(t0.byPre[p]);
            member[t0.byPre[p]] = 1;
        }
    for (int a = 0; a < instance.taxa(); ++a)
        if (!member[a]) inA.push_back(a);
    // Acyclic forests: the hybridization number adds over the cluster (with
    // a root leaf of its own) and the rest with the cluster as one taxon, so
    // m = m(C+d) + m(A+c) - 1 always, the blocks of d and c glued.
    const bool acyclic = config.search.acyclic;
    const LpResult c = acyclic ? LpResult{} : solveForestLp(restrictTo(instance, inC, false), plain, {}, deadline);
    const LpResult cd = solveForestLp(restrictTo(instance, inC, true), plain, {}, deadline);
    const int d = static_cast<int>(inC.size());
    LpResult out;
    out.rounds = c.rounds + cd.rounds;
    out.nodes = c.nodes + cd.nodes;
    const bool apart = !acyclic && (cd.upperBound() == c.upperBound() + 1 || cd.lowerBound > c.upperBound());
    if (apart) {
        // C stands apart: m(C) + m(A).
        const LpResult a = solveByClusters(restrictTo(instance, inA, false), config, deadline);
        addMapped(out.forest, c.forest, inC);
        addMapped(out.forest, a.forest, inA);
        // m >= min(m(C) + m(A), m(C+d) + m(A+c) - 1), m(A+c) >= m(A), m(C+d) >= m(C).
        const int cdLower = std::max(c.lowerBound, cd.lowerBound);
        out.lowerBound = std::min(c.lowerBound + a.lowerBound, cdLower + a.lowerBound - 1);
        out.rounds += a.rounds;
        out.nodes += a.nodes;
        out.failed = c.failed || cd.failed || a.failed;
    } else {
        // One block crosses: glue the block of d to that of c.
        std::vector<int> withC = inA;
        withC.push_back(inC.front());
        const LpResult ac = solveByClusters(restrictTo(instance, withC, false), config, deadline);
        const int cLeaf = static_cast<int>(inA.size());
        std::vector<int> mapC = inC, mapA = inA;
        mapC.push_back(-1);
        mapA.push_back(-1);
        std::vector<int> crossing;
        for (const auto& b : cd.forest) {
            if (std::find(b.begin(), b.end(), d) == b.end()) continue;
            for (int x : b)
                if (x != d) crossing.push_back(inC[x]);
        }
        for (const auto& b : ac.forest) {
            if (std::find(b.begin(), b.end(), cLeaf) == b.end()) continue;
            for (int x : b)
                if (x != cLeaf) crossing.push_back(inA[x]);
        }
        for (const auto& b : cd.forest)
            if (std::find(b.begin(), b.end(), d) == b.end()) addMapped(out.forest, {b}, mapC);
        for (const auto& b : ac.forest)
            if (std::find(b.begin(), b.end(), cLeaf) == b.end()) addMapped(out.forest, {b}, mapA);
        if (!crossing.empty()) out.forest.push_back(std::move(crossing));
        // m >= min(m(C) + m(A), m(C+d) + m(A+c) - 1) with m(A) >= m(A+c) - 1 and
        // m(C+d) >= m(C): m >= m(C) + m(A+c) - 1. Acyclic: m = m(C+d) + m(A+c) - 1.
        out.lowerBound = std::max(1, (acyclic ? cd.lowerBound : c.lowerBound) + ac.lowerBound - 1);
        out.rounds += ac.rounds;
        out.nodes += ac.nodes;
        out.failed = c.failed || cd.failed || ac.failed;
    }
    for (auto& b : out.forest) std::sort(b.begin(), b.end());
    std::sort(out.forest.begin(), out.forest.end());
    out.optimal = out.lowerBound == out.upperBound();
    return out;
}

} // namespace lp
