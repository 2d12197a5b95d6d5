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
            const int up =
                t.parent[v] < 0 ? -1 : (id[t.parent[v]] >= 0 ? t.parent[v] : keptAbove[t.parent[v]]);
            keptAbove[v] = up;
            if (count[v] == 0) continue;
            const bool kept = v < n || (count[t.child0[v]] > 0 && count[t.child1[v]] > 0);
            if (!kept) continue;
            id[v] = v < n ? newLeaf[v] : next++;
            if (up >= 0)
                par[id[v]] = id[up];
            else
                top = id[v];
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
            image[i][v] =
                v < n || i == 0 ? v : instance.lca(i, image[i][t0.child0[v]], image[i][t0.child1[v]]);
            if (instance.tree(i).leafCount[image[i][v]] != t0.leafCount[v]) common = false;
        }
        if (v >= n && v != t0.root && common) out.push_back(v);
    }
    return out;
}

namespace {

// The taxa of the whole that each taxon of the part being solved stands for:
// the taxon itself (origin, -1 for a cluster shrunk to one taxon) and the
// taxa glued to its block (the block of d of each shrunk cluster below it).
struct Stand {
    std::vector<int> origin;
    std::vector<std::vector<int>> glue;
};

// A part's blocks as blocks of the whole: part taxon j is taxon map[j] of the
// current instance (-1: drop it), which stands for what `stand` says.
void addMapped(Forest& out, const Forest& part, const std::vector<int>& map, const Stand& stand) {
    for (const auto& b : part) {
        std::vector<int> block;
        for (int a : b) {
            if (map[a] < 0) continue;
            if (stand.origin[map[a]] >= 0) block.push_back(stand.origin[map[a]]);
            block.insert(block.end(), stand.glue[map[a]].begin(), stand.glue[map[a]].end());
        }
        if (!block.empty()) out.push_back(std::move(block));
    }
}

// What the taxa kept (in that order) stand for in the part restricted to them.
Stand keep(const Stand& stand, const std::vector<int>& taxa) {
    Stand next;
    for (int a : taxa) {
        next.origin.push_back(stand.origin[a]);
        next.glue.push_back(stand.glue[a]);
    }
    return next;
}

} // namespace

// Innermost cluster first, one at a time; the rest of the instance replaces
// the instance, so that a long chain of clusters holds one instance at a
// time, not one per cluster. The bounds add up: each split gives
// m(X) >= m(rest) + k for a k of its own (below).
LpResult solveByClusters(const ForestInstance& instance, const ForestLpConfig& config,
                         const Deadline* deadline) {
    ForestLpConfig plain = config;
    plain.clusters = false;
    const bool acyclic = config.search.acyclic;
    ForestInstance current = instance;
    Stand stand;
    for (int a = 0; a < instance.taxa(); ++a) stand.origin.push_back(a);
    stand.glue.assign(instance.taxa(), {});
    LpResult out;
    int offset = 0; // m(X) >= m(current) + offset
    int splits = 0;
    for (;; ++splits) {
        // Out of time: the rest in one piece (its solve stops at once).
        if (deadline != nullptr && deadline->expired()) break;
        const std::vector<int> clusters = commonClusters(current);
        if (clusters.empty()) break;
        // The first in postorder holds no other.
        const LpTree& t0 = current.tree(0);
        const int v = clusters.front();
        std::vector<int> inC, inA;
        std::vector<char> member(current.taxa(), 0);
        for (int p = t0.pre[v]; p <= t0.last[v]; ++p)
            if (t0.byPre[p] < current.taxa()) {
                inC.push_back(t0.byPre[p]);
                member[t0.byPre[p]] = 1;
            }
        for (int x = 0; x < current.taxa(); ++x)
            if (!member[x]) inA.push_back(x);
        // Acyclic forests: the hybridization number adds over the cluster (with
        // a root leaf of its own) and the rest with the cluster as one taxon, so
        // m = m(C+d) + m(A+c) - 1 always, the blocks of d and c glued.
        const LpResult c =
            acyclic ? LpResult{} : solveForestLp(restrictTo(current, inC, false), plain, {}, deadline);
        const LpResult cd = solveForestLp(restrictTo(current, inC, true), plain, {}, deadline);
        const int d = static_cast<int>(inC.size());
        out.rounds += c.rounds + cd.rounds;
        out.nodes += c.nodes + cd.nodes;
        out.failed = out.failed || c.failed || cd.failed;
        const bool apart =
            !acyclic && (cd.upperBound() == c.upperBound() + 1 || cd.lowerBound > c.upperBound());
        if (apart) {
            // C stands apart: m(C) + m(A), and
            // m >= min(m(C) + m(A), m(C+d) + m(A+c) - 1), m(A+c) >= m(A), m(C+d) >= m(C).
            addMapped(out.forest, c.forest, inC, stand);
            offset += std::min(c.lowerBound, std::max(c.lowerBound, cd.lowerBound) - 1);
            stand = keep(stand, inA);
            current = restrictTo(current, inA, false);
            continue;
        }
        // One block crosses: the block of d (its other taxa) glues to that of
        // c, the cluster's first taxon standing for the whole cluster in A+c.
        std::vector<int> withC = inA;
        withC.push_back(inC.front());
        std::vector<int> mapC = inC;
        mapC.push_back(-1);
        std::vector<int> crossing;
        for (const auto& b : cd.forest) {
            if (std::find(b.begin(), b.end(), d) == b.end()) {
                addMapped(out.forest, {b}, mapC, stand);
                continue;
            }
            Forest rest{{}};
            for (int x : b)
                if (x != d) rest.front().push_back(x);
            Forest mapped;
            addMapped(mapped, rest, mapC, stand);
            if (!mapped.empty()) crossing = std::move(mapped.front());
        }
        // m >= min(m(C) + m(A), m(C+d) + m(A+c) - 1) with m(A) >= m(A+c) - 1 and
        // m(C+d) >= m(C): m >= m(C) + m(A+c) - 1. Acyclic: m = m(C+d) + m(A+c) - 1.
        offset += (acyclic ? cd.lowerBound : c.lowerBound) - 1;
        stand = keep(stand, withC);
        stand.origin.back() = -1;
        stand.glue.back() = std::move(crossing);
        current = restrictTo(current, withC, false);
    }
    LpResult rest = solveForestLp(current, plain, {}, deadline);
    if (splits == 0) return rest;
    std::vector<int> identity(current.taxa());
    for (int x = 0; x < current.taxa(); ++x) identity[x] = x;
    addMapped(out.forest, rest.forest, identity, stand);
    out.rounds += rest.rounds;
    out.nodes += rest.nodes;
    out.failed = out.failed || rest.failed;
    out.lowerBound = std::max(1, rest.lowerBound + offset);
    for (auto& b : out.forest) std::sort(b.begin(), b.end());
    std::sort(out.forest.begin(), out.forest.end());
    out.optimal = out.lowerBound == out.upperBound();
    return out;
}

} // namespace lp
