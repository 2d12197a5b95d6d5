// The forest value search's entries and problems: the input trees as flat arrays,
// their restrictions, and the split at clusters common to all trees, with
// the bottom-up search (forest_merges.h) tried first where it suits. The
// search itself, and why its rules hold, is in forest_search.cpp.
#include "value/forest.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "value/forest_merges.h"
#include "value/forest_solver.h"

namespace value {

namespace {

// The bottom-up search's budget: about a second's steps.
constexpr long long kMergeBudget = 200'000'000;

// The instance restricted to the leaves with keep[x] set (unary vertices
// suppressed), renumbered in order; with addLeaf, one more leaf beside each
// root. names of the result: leaf numbers of in, kNone for the added leaf.
ForestInstance restrict(const ForestInstance& in, const std::vector<char>& keep, bool addLeaf) {
    ForestInstance out;
    std::vector<int> renum(in.n, kNone);
    for (int x = 0; x < in.n; ++x)
        if (keep[x]) {
            renum[x] = out.n++;
            out.names.push_back(x);
        }
    const int added = out.n;
    if (addLeaf) {
        ++out.n;
        out.names.push_back(kNone);
    }
    std::vector<int> below;
    std::vector<std::pair<int, int>> todo;
    for (const std::vector<FlatVertex>& tree : in.trees) {
        // Kept leaves below each vertex: children come after their parent.
        below.assign(tree.size(), 0);
        for (size_t v = tree.size(); v-- > 0;) {
            if (tree[v].l < 0)
                below[v] = keep[tree[v].label] ? 1 : 0;
            else
                below[v] = below[tree[v].l] + below[tree[v].r];
        }
        std::vector<FlatVertex>& t = out.trees.emplace_back();
        if (addLeaf) t.push_back({kNone, kNone, kNone, kNone});
        todo.assign(1, {0, addLeaf ? 0 : kNone});
        while (!todo.empty()) {
            auto [v, parent] = todo.back();
            todo.pop_back();
            // Down to the first vertex with kept leaves on both sides.
            while (tree[v].l >= 0 && (below[tree[v].l] == 0 || below[tree[v].r] == 0))
                v = below[tree[v].l] == 0 ? tree[v].r : tree[v].l;
            const int id = static_cast<int>(t.size());
            t.push_back({parent, kNone, kNone, kNone});
            if (parent != kNone) (t[parent].l == kNone ? t[parent].l : t[parent].r) = id;
            if (tree[v].l < 0) {
                t[id].label = renum[tree[v].label];
                continue;
            }
            todo.push_back({tree[v].r, id});
            todo.push_back({tree[v].l, id});
        }
        if (addLeaf) {
            t.push_back({0, kNone, kNone, added});
            t[0].r = static_cast<int>(t.size()) - 1;
        }
    }
    return out;
}

// The leaves of a cluster that every tree has, of 3 to n - 2 leaves (smaller
// ones the search merges itself, larger ones leave nothing to split off),
// the smallest one; empty when there is none.
std::vector<int> smallestCommonCluster(const ForestInstance& in) {
    const int t = static_cast<int>(in.trees.size());
    // A random key per leaf; a vertex's key is the sum below it. Equal keys
    // are confirmed leaf by leaf, so a collision costs a split, never a
    // wrong one.
    std::vector<uint64_t> key;
    randomKeys(key, in.n, 0x9e3779b97f4a7c15ULL);
    std::vector<std::vector<uint64_t>> sums(t);
    std::vector<std::vector<int>> sizes(t);
    std::vector<std::unordered_map<uint64_t, int>> at(t);
    for (int j = 0; j < t; ++j) {
        const std::vector<FlatVertex>& tree = in.trees[j];
        sums[j].assign(tree.size(), 0);
        sizes[j].assign(tree.size(), 0);
        for (size_t v = tree.size(); v-- > 0;) {
            if (tree[v].l < 0) {
                sums[j][v] = key[tree[v].label];
                sizes[j][v] = 1;
            } else {
                sums[j][v] = sums[j][tree[v].l] + sums[j][tree[v].r];
                sizes[j][v] = sizes[j][tree[v].l] + sizes[j][tree[v].r];
            }
            if (j > 0) at[j][sums[j][v]] = static_cast<int>(v);
        }
    }
    auto leavesBelow = [&](int j, int v) {
        std::vector<int> out, todo{v};
        while (!todo.empty()) {
            const int u = todo.back();
            todo.pop_back();
            const FlatVertex& w = in.trees[j][u];
            if (w.l < 0)
                out.push_back(w.label);
            else
                todo.insert(todo.end(), {w.l, w.r});
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<int> best;
    const std::vector<FlatVertex>& t0 = in.trees[0];
    for (size_t v = 0; v < t0.size(); ++v) {
        const int size = sizes[0][v];
        if (size < 3 || size > in.n - 2 || (!best.empty() && size >= static_cast<int>(best.size()))) continue;
        bool common = true;
        for (int j = 1; j < t && common; ++j) {
            auto it = at[j].find(sums[0][v]);
            common = it != at[j].end() && sizes[j][it->second] == size;
        }
        if (!common) continue;
        std::vector<int> leaves = leavesBelow(0, static_cast<int>(v));
        for (int j = 1; j < t && common; ++j) common = leavesBelow(j, at[j][sums[0][v]]) == leaves;
        if (common) best = std::move(leaves);
    }
    return best;
}

// Blocks of sub, in the leaf numbers of the problem it was made from; the
// added leaf (if any) is left out.
void liftBlocks(const ForestInstance& sub, const Blocks& from, Blocks& to) {
    for (const std::vector<int>& b : from) {
        std::vector<int>& nb = to.emplace_back();
        for (int x : b)
            if (sub.names[x] != kNone) nb.push_back(sub.names[x]);
        if (nb.empty()) to.pop_back();
    }
}

// The fewest trees of the instance and, when asked, a forest. A cluster C
// common to all trees is solved apart: at most one block of a forest has
// leaves on both sides of the edge above it. With C+d (C and one more leaf
// beside its root) and A (the rest): if some smallest forest of C+d leaves d
// alone, the answer is m(C) + m(A); otherwise the block of d and the block of
// C's stand-in in A+c (the rest with C as one leaf) join, and it is
// m(C+d) + m(A+c) - 1.
int solveInstance(Context& c, ForestValueStats* stats, const ForestInstance& in, bool split, bool top,
                  Blocks* out) {
    const std::vector<int> cluster = split ? smallestCommonCluster(in) : std::vector<int>{};
    if (cluster.empty()) {
        // When the optimum is nearly all single leaves, growing its few
        // blocks bottom-up is cheap and the top-down search is not; the
        // bottom-up search gives up at once on the other instances. Two
        // trees are left to the top-down search, which their pairs suit.
        if (in.trees.size() > 2) {
            const int merged = fewestByMerging(c, in, 1, kMergeBudget, out);
            if (merged > 0) {
                if (top) c.provenCurrent = merged - 1;
                return merged;
            }
        }
        ForestValueSolver s(c, stats, top);
        return s.run(in, out);
    }
    std::vector<char> inC(in.n, 0);
    for (int x : cluster) inC[x] = 1;
    const ForestInstance ic = restrict(in, inC, false);
    const ForestInstance icd = restrict(in, inC, true);
    Blocks bc, bcd;
    const int mc = solveInstance(c, stats, ic, false, false, out != nullptr ? &bc : nullptr);
    const int mcd = solveInstance(c, stats, icd, false, false, out != nullptr ? &bcd : nullptr);
    std::vector<char> rest(in.n, 0);
    for (int x = 0; x < in.n; ++x) rest[x] = !inC[x];
    if (mcd == mc + 1) {
        const ForestInstance ia = restrict(in, rest, false);
        Blocks ba;
        const int ma = solveInstance(c, stats, ia, true, false, out != nullptr ? &ba : nullptr);
        if (out != nullptr) {
            out->clear();
            liftBlocks(ic, bc, *out);
            liftBlocks(ia, ba, *out);
        }
        return mc + ma;
    }
    const int standIn = cluster[0];
    rest[standIn] = 1;
    const ForestInstance iac = restrict(in, rest, false);
    Blocks bac;
    const int mac = solveInstance(c, stats, iac, true, false, out != nullptr ? &bac : nullptr);
    if (out != nullptr) {
        // The block of d loses d; the block of the stand-in loses it and
        // takes the leaves of d's block instead.
        Blocks lifted;
        liftBlocks(iac, bac, lifted);
        const int d = icd.n - 1;
        std::vector<int> joined;
        out->clear();
        for (const std::vector<int>& b : bcd) {
            const bool hasD = std::find(b.begin(), b.end(), d) != b.end();
            std::vector<int>& nb = hasD ? joined : out->emplace_back();
            for (int x : b)
                if (x != d) nb.push_back(icd.names[x]);
        }
        for (std::vector<int>& b : lifted) {
            auto it = std::find(b.begin(), b.end(), standIn);
            if (it == b.end()) {
                out->push_back(std::move(b));
                continue;
            }
            b.erase(it);
            b.insert(b.end(), joined.begin(), joined.end());
            out->push_back(std::move(b));
        }
    }
    return mcd + mac - 1;
}

// The fewest trees of an acyclic agreement forest of the instance. A cluster
// C common to all trees splits it for good: the hybridization number of the
// trees is that of C with its own root leaf (C+d) plus that of the rest with
// C as one leaf (A+c), so the number of trees is m(C+d) + m(A+c) - 1. Each
// part deepens from its plain number, which no acyclic forest is below.
int solveAcyclic(Context& c, ForestValueStats* stats, const ForestInstance& in, bool top) {
    const std::vector<int> cluster = smallestCommonCluster(in);
    if (cluster.empty()) {
        ForestValueSolver plain(c, stats, false);
        const int from = plain.run(in, nullptr);
        ForestValueSolver s(c, stats, top, true);
        return s.run(in, nullptr, from);
    }
    std::vector<char> inC(in.n, 0);
    for (int x : cluster) inC[x] = 1;
    std::vector<char> rest(in.n, 0);
    for (int x = 0; x < in.n; ++x) rest[x] = !inC[x];
    rest[cluster[0]] = 1;
    return solveAcyclic(c, stats, restrict(in, inC, true), false) +
           solveAcyclic(c, stats, restrict(in, rest, false), false) - 1;
}

} // namespace

ForestInstance fromContext(const Context& c) {
    ForestInstance in;
    std::vector<int> local(c.leaves + 1, kNone);
    std::vector<std::pair<const nodeType*, int>> todo;
    for (int j = 0; j < c.numTrees; ++j) {
        std::vector<FlatVertex>& tree = in.trees.emplace_back();
        todo.assign(1, {c.hqq[j], kNone});
        while (!todo.empty()) {
            auto [v, parent] = todo.back();
            todo.pop_back();
            const int id = static_cast<int>(tree.size());
            tree.push_back({parent, kNone, kNone, kNone});
            if (parent != kNone) (tree[parent].l == kNone ? tree[parent].l : tree[parent].r) = id;
            if (isLeaf(v)) {
                if (local[v->id] == kNone) {
                    local[v->id] = in.n++;
                    in.names.push_back(v->id);
                }
                tree[id].label = local[v->id];
                continue;
            }
            todo.push_back({v->right, id});
            todo.push_back({v->left, id});
        }
    }
    return in;
}

int fewestAcyclicTrees(Context& c, ForestValueStats* stats) {
    ForestValueStats local;
    if (stats == nullptr) stats = &local;
    return solveAcyclic(c, stats, fromContext(c), true);
}

int fewestTrees(Context& c, LeafGroups* forest, ForestValueStats* stats) {
    ForestValueStats local;
    if (stats == nullptr) stats = &local;
    const ForestInstance in = fromContext(c);
    Blocks blocks;
    const int m = solveInstance(c, stats, in, true, true, forest != nullptr ? &blocks : nullptr);
    if (forest != nullptr) {
        forest->clear();
        for (const std::vector<int>& b : blocks) {
            std::vector<int>& g = forest->emplace_back();
            for (int x : b) g.push_back(in.names[x]);
        }
    }
    return m;
}

} // namespace value
