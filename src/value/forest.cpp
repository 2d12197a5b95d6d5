// The forest value search's entries and problems: the input trees as flat
// arrays and the split at clusters common to all trees (forest_clusters.h),
// with the bottom-up search (forest_merges.h) tried first where it suits. The
// search itself, and why its rules hold, is in forest_search.cpp.
#include "value/forest.h"

#include <algorithm>
#include <vector>

#include "value/forest_clusters.h"
#include "value/forest_merges.h"
#include "value/forest_solver.h"

namespace value {

namespace {

// The bottom-up search's budget: about a second's steps.
constexpr long long kMergeBudget = 200'000'000;

// The fewest trees of an instance solved whole. When the optimum is nearly
// all single leaves, growing its few blocks bottom-up is cheap and the
// top-down search is not; the bottom-up search gives up at once on the other
// instances. Two trees are left to the top-down search, which their pairs
// suit.
int solveWhole(Context& c, ForestValueStats* stats, const ForestInstance& in, bool top, Blocks* out) {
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

// Blocks of sub, in the leaf numbers of the instance it was cut from; the
// added leaf (if any) is left out.
void liftBlocks(const ForestInstance& sub, const Blocks& from, Blocks& to) {
    for (const std::vector<int>& b : from) {
        std::vector<int>& nb = to.emplace_back();
        for (int x : b)
            if (sub.names[x] != kNone) nb.push_back(sub.names[x]);
        if (nb.empty()) to.pop_back();
    }
}

// One split's share of the forest: the blocks it adds and, when the cluster
// became a stand-in, the leaves that take the stand-in's place in its block
// (the block of the added leaf).
struct SplitPart {
    Blocks blocks;
    int standIn = kNone;
    std::vector<int> joined;
};

// The forest of an instance split at clusters: each split's blocks in turn,
// then those of what was left (`last`), where each split's stand-in, from
// the last split back to the first, gives its place to that split's joined
// leaves at the end of its block. A leaf stands in one block at a time (a
// stand-in is one of its cluster's leaves), so the blocks are lists linked
// by leaf.
void joinParts(int n, const std::vector<SplitPart>& parts, const Blocks& last, Blocks& out) {
    std::vector<int> next(n, kNone), prev(n, kNone), blockOf(n, kNone);
    std::vector<int> head, tail;
    for (const SplitPart& p : parts) head.resize(head.size() + p.blocks.size(), kNone);
    size_t firstOfLast = head.size();
    head.resize(head.size() + last.size(), kNone);
    tail = head;
    auto append = [&](int b, int x) {
        blockOf[x] = b;
        prev[x] = tail[b];
        next[x] = kNone;
        (tail[b] == kNone ? head[b] : next[tail[b]]) = x;
        tail[b] = x;
    };
    auto unlink = [&](int x) {
        const int b = blockOf[x];
        (prev[x] == kNone ? head[b] : next[prev[x]]) = next[x];
        (next[x] == kNone ? tail[b] : prev[next[x]]) = prev[x];
    };
    auto addBlocks = [&](size_t first, const Blocks& blocks) {
        for (size_t i = 0; i < blocks.size(); ++i)
            for (int x : blocks[i]) append(static_cast<int>(first + i), x);
    };
    addBlocks(firstOfLast, last);
    size_t first = firstOfLast;
    for (size_t i = parts.size(); i-- > 0;) {
        const SplitPart& p = parts[i];
        if (p.standIn != kNone) {
            const int b = blockOf[p.standIn];
            unlink(p.standIn);
            for (int x : p.joined) append(b, x);
        }
        first -= p.blocks.size();
        addBlocks(first, p.blocks);
    }
    out.clear();
    for (int h : head) {
        std::vector<int>& b = out.emplace_back();
        for (int x = h; x != kNone; x = next[x]) b.push_back(x);
    }
}

// A split whose block of d joins the stand-in's block: the blocks of the
// forest of C+d, in the instance's numbers, that block (without d) apart.
void joinAtStandIn(const ForestInstance& icd, const Blocks& bcd, SplitPart& part) {
    const int d = icd.n - 1;
    for (const std::vector<int>& b : bcd) {
        const bool hasD = std::find(b.begin(), b.end(), d) != b.end();
        std::vector<int>& nb = hasD ? part.joined : part.blocks.emplace_back();
        for (int x : b)
            if (x != d) nb.push_back(icd.names[x]);
    }
}

// What is left after the splits, solved by solve, and with out the forest
// of the whole: the splits' parts joined to the rest's blocks.
template <class Solve>
int solveRest(CommonClusters& clusters, const std::vector<SplitPart>& parts, int n, Blocks* out,
              Solve solve) {
    const ForestInstance ia = clusters.rest();
    Blocks ba;
    const int m = solve(ia, out != nullptr ? &ba : nullptr);
    if (out != nullptr) {
        Blocks lifted;
        liftBlocks(ia, ba, lifted);
        joinParts(n, parts, lifted, *out);
    }
    return m;
}

// The fewest trees of the instance and, when asked, a forest. A cluster C
// common to all trees is solved apart: at most one block of a forest has
// leaves on both sides of the edge above it. With C+d (C and one more leaf
// beside its root) and A (the rest): if some smallest forest of C+d leaves d
// alone, the answer is m(C) + m(A); otherwise the block of d and the block of
// C's stand-in in A+c (the rest with C as one leaf) join, and it is
// m(C+d) + m(A+c) - 1. The rest is split again, at its smallest common
// cluster each time (CommonClusters).
int solveInstance(Context& c, ForestValueStats* stats, const ForestInstance& in, bool top, Blocks* out) {
    CommonClusters clusters(in);
    if (!clusters.next()) return solveWhole(c, stats, in, top, out);
    std::vector<SplitPart> parts;
    int trees = 0;
    do {
        const ForestInstance ic = clusters.clusterInstance(false);
        const ForestInstance icd = clusters.clusterInstance(true);
        Blocks bc, bcd;
        const int mc = solveWhole(c, stats, ic, false, out != nullptr ? &bc : nullptr);
        const int mcd = solveWhole(c, stats, icd, false, out != nullptr ? &bcd : nullptr);
        SplitPart part;
        if (mcd == mc + 1) {
            trees += mc;
            if (out != nullptr) liftBlocks(ic, bc, part.blocks);
            clusters.remove();
        } else {
            trees += mcd - 1;
            part.standIn = clusters.cluster()[0];
            if (out != nullptr) joinAtStandIn(icd, bcd, part);
            clusters.standIn();
        }
        if (out != nullptr) parts.push_back(std::move(part));
    } while (clusters.next());
    return trees + solveRest(clusters, parts, in.n, out, [&](const ForestInstance& ia, Blocks* b) {
               return solveWhole(c, stats, ia, false, b);
           });
}

// The fewest trees of an acyclic agreement forest of an instance without a
// common cluster to split: deepened from its plain number, which no acyclic
// forest is below.
int solveAcyclicWhole(Context& c, ForestValueStats* stats, const ForestInstance& in, bool top, Blocks* out) {
    ForestValueSolver plain(c, stats, false);
    const int from = plain.run(in, nullptr);
    ForestValueSolver s(c, stats, top, true);
    return s.run(in, out, from);
}

// The fewest trees of an acyclic agreement forest of the instance. A cluster
// C common to all trees splits it for good: the hybridization number of the
// trees is that of C with its own root leaf (C+d) plus that of the rest with
// C as one leaf (A+c), so the number of trees is m(C+d) + m(A+c) - 1. C+d
// has no common cluster to split (one would be a smaller common cluster
// inside C, whose turn would have come first); the rest is split again. The
// forest, when asked, joins the block of d to that of C's stand-in, as the
// plain search does.
int solveAcyclic(Context& c, ForestValueStats* stats, const ForestInstance& in, bool top, Blocks* out) {
    CommonClusters clusters(in);
    if (!clusters.next()) return solveAcyclicWhole(c, stats, in, top, out);
    std::vector<SplitPart> parts;
    int trees = 0;
    do {
        const ForestInstance icd = clusters.clusterInstance(true);
        Blocks bcd;
        trees += solveAcyclicWhole(c, stats, icd, false, out != nullptr ? &bcd : nullptr) - 1;
        if (out != nullptr) {
            SplitPart& part = parts.emplace_back();
            part.standIn = clusters.cluster()[0];
            joinAtStandIn(icd, bcd, part);
        }
        clusters.standIn();
    } while (clusters.next());
    return trees + solveRest(clusters, parts, in.n, out, [&](const ForestInstance& ia, Blocks* b) {
               return solveAcyclicWhole(c, stats, ia, false, b);
           });
}

} // namespace

namespace {

// The blocks as groups of the caller's leaf numbers.
void namedGroups(const ForestInstance& in, const Blocks& blocks, LeafGroups& forest) {
    forest.clear();
    for (const std::vector<int>& b : blocks) {
        std::vector<int>& g = forest.emplace_back();
        for (int x : b) g.push_back(in.names[x]);
    }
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

int fewestAcyclicTrees(Context& c, LeafGroups* forest, ForestValueStats* stats) {
    const ForestInstance in = fromContext(c);
    Blocks blocks;
    const int m = fewestAcyclicOf(c, in, forest != nullptr ? &blocks : nullptr, stats);
    if (forest != nullptr) namedGroups(in, blocks, *forest);
    return m;
}

int fewestAcyclicOf(Context& c, const ForestInstance& in, Blocks* forest, ForestValueStats* stats) {
    ForestValueStats local;
    if (stats == nullptr) stats = &local;
    return solveAcyclic(c, stats, in, true, forest);
}

int fewestTrees(Context& c, LeafGroups* forest, ForestValueStats* stats) {
    ForestValueStats local;
    if (stats == nullptr) stats = &local;
    const ForestInstance in = fromContext(c);
    Blocks blocks;
    const int m = solveInstance(c, stats, in, true, forest != nullptr ? &blocks : nullptr);
    if (forest != nullptr) namedGroups(in, blocks, *forest);
    return m;
}

} // namespace value
