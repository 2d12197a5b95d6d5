#include "value/soft_partitions.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace value {

namespace {

// Depths for lowest common ancestors by walking up.
struct Depths {
    const PolyTree& t;
    std::vector<int> depth;
    std::vector<int> order; // bottom-up
    explicit Depths(const PolyTree& tree) : t(tree), depth(tree.size(), 0), order(bottomUp(tree)) {
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            for (int c : t.kids[*it]) depth[c] = depth[*it] + 1;
    }
    int lca(int a, int b) const {
        while (depth[a] > depth[b]) a = t.parent[a];
        while (depth[b] > depth[a]) b = t.parent[b];
        while (a != b) a = t.parent[a], b = t.parent[b];
        return a;
    }
    int lcaOf(const std::vector<int>& leaves) const {
        int r = leaves[0];
        for (size_t i = 1; i < leaves.size(); ++i) r = lca(r, leaves[i]);
        return r;
    }
};

// Per vertex of t, the leaves of mark below it.
std::vector<int> countBelow(const PolyTree& t, const std::vector<char>& mark, const std::vector<int>& order) {
    std::vector<int> cnt(t.size(), 0);
    for (int v : order) {
        if (t.leaf(v)) {
            cnt[v] = mark[v] ? 1 : 0;
            continue;
        }
        for (int c : t.kids[v]) cnt[v] += cnt[c];
    }
    return cnt;
}

// Makes the leaves X (marked in mark, |X| = size) a cluster of t when the
// children of their lowest common ancestor that hold them are fewer than all
// its children: they get a vertex of their own. With strict, every such
// child must hold marked leaves only, else nothing changes and false comes
// back.
bool liftCluster(PolyTree& t, const std::vector<char>& mark, int size, bool strict) {
    const std::vector<int> order = bottomUp(t);
    const std::vector<int> cnt = countBelow(t, mark, order);
    std::vector<char> all(t.size(), 1);
    const std::vector<int> tot = countBelow(t, all, order);
    int u = -1;
    for (int v : order)
        if (cnt[v] == size) {
            u = v;
            break;
        }
    std::vector<int> S, rest;
    for (int w : t.kids[u]) {
        if (cnt[w] == 0) {
            rest.push_back(w);
            continue;
        }
        if (strict && cnt[w] != tot[w]) return false;
        S.push_back(w);
    }
    if (S.size() < 2 || rest.empty()) return true;
    const int g = t.addInner();
    // The new vertex takes the place of the first child it holds.
    std::vector<int> kept;
    for (int w : t.kids[u]) {
        if (cnt[w] == 0)
            kept.push_back(w);
        else if (w == S[0])
            kept.push_back(g);
    }
    for (int w : S) t.link(g, w);
    t.kids[u] = std::move(kept);
    t.parent[g] = u;
    return true;
}

// Vertices of more than two children become caterpillars.
void binarize(PolyTree& t) {
    for (int u = 0; u < t.size(); ++u)
        while (t.kids[u].size() > 2) {
            const int g = t.addInner();
            t.link(g, t.kids[u][0]);
            t.link(g, t.kids[u][1]);
            t.kids[u].erase(t.kids[u].begin(), t.kids[u].begin() + 2);
            t.kids[u].insert(t.kids[u].begin(), g);
            t.parent[g] = u;
        }
}

// The leaves below each inner vertex of t, in t's leaf numbers.
std::vector<std::vector<int>> clusters(const PolyTree& t) {
    std::vector<std::vector<int>> below(t.size());
    std::vector<std::vector<int>> out;
    for (int v : bottomUp(t)) {
        if (t.leaf(v)) {
            below[v] = {v};
            continue;
        }
        for (int c : t.kids[v]) below[v].insert(below[v].end(), below[c].begin(), below[c].end());
        out.push_back(below[v]);
    }
    return out;
}

bool partitionOf(const Blocks& blocks, int n) {
    std::vector<char> seen(n, 0);
    int count = 0;
    for (const std::vector<int>& b : blocks) {
        if (b.empty()) return false;
        for (int x : b) {
            if (x < 0 || x >= n || seen[x]) return false;
            seen[x] = 1;
            ++count;
        }
    }
    return count == n;
}

// The tests of a partition on fixed trees, with every buffer kept between
// calls: the closure tests many partitions of the same trees.
class Checker {
public:
    explicit Checker(const std::vector<PolyTree>& trees) : trees_(trees) {
        for (const PolyTree& t : trees) depths_.emplace_back(t);
        words_ = (trees[0].n + 63) / 64;
    }

    // No two blocks share an edge in any tree; owner_ and top_ then hold the
    // spans of the last tree.
    bool disjoint(const Blocks& blocks) {
        for (size_t j = 0; j < trees_.size(); ++j)
            if (!spansIn(j, blocks)) return false;
        return true;
    }

    // The restrictions of the trees to block are pairwise compatible: every
    // two of their clusters are nested or disjoint.
    bool compatible(const std::vector<int>& block) {
        if (block.size() < 3) return true;
        mark_.assign(trees_[0].n, 0);
        for (int x : block) mark_[x] = 1;
        const size_t m = trees_.size();
        sets_.resize(m);
        for (size_t j = 0; j < m; ++j) clustersOn(j, block.size(), sets_[j]);
        for (size_t i = 0; i < m; ++i)
            for (size_t j = i + 1; j < m; ++j)
                for (size_t a = 0; a < sets_[i].size(); a += words_)
                    for (size_t b = 0; b < sets_[j].size(); b += words_)
                        if (!nestedOrDisjoint(&sets_[i][a], &sets_[j][b])) return false;
        return true;
    }

    // The arcs of soft_partitions.h over all trees have no cycle (blocks a forest).
    bool acyclic(const Blocks& blocks) {
        const int k = static_cast<int>(blocks.size());
        arc_.assign(static_cast<size_t>(k) * k, 0);
        seen_.assign(k, -1);
        for (size_t t = 0; t < trees_.size(); ++t) {
            spansIn(t, blocks);
            const PolyTree& tree = trees_[t];
            toppedAt_.assign(tree.size(), -1);
            nextTopped_.assign(k, -1);
            for (int b = 0; b < k; ++b) {
                nextTopped_[b] = toppedAt_[top_[b]];
                toppedAt_[top_[b]] = b;
            }
            for (int j = 0; j < k; ++j) {
                for (int x = top_[j]; x != -1; x = tree.parent[x]) {
                    const int o = owner_[x];
                    if (o != -1 && o != j && seen_[o] != j) {
                        arc_[static_cast<size_t>(o) * k + j] = 1;
                        seen_[o] = j;
                    }
                    for (int b = toppedAt_[x]; b != -1; b = nextTopped_[b]) seen_[b] = j;
                }
            }
            std::fill(seen_.begin(), seen_.end(), -1);
        }
        indeg_.assign(k, 0);
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) indeg_[j] += arc_[static_cast<size_t>(i) * k + j];
        ready_.clear();
        for (int j = 0; j < k; ++j)
            if (indeg_[j] == 0) ready_.push_back(j);
        int done = 0;
        while (!ready_.empty()) {
            const int i = ready_.back();
            ready_.pop_back();
            ++done;
            for (int j = 0; j < k; ++j)
                if (arc_[static_cast<size_t>(i) * k + j] && --indeg_[j] == 0) ready_.push_back(j);
        }
        return done == k;
    }

private:
    bool spansIn(size_t j, const Blocks& blocks) {
        const PolyTree& t = trees_[j];
        const Depths& d = depths_[j];
        owner_.assign(t.size(), -1);
        top_.assign(blocks.size(), -1);
        for (size_t b = 0; b < blocks.size(); ++b) {
            const int r = d.lcaOf(blocks[b]);
            top_[b] = r;
            for (int x : blocks[b])
                for (int v = x; v != r; v = t.parent[v]) {
                    if (owner_[v] == static_cast<int>(b)) break;
                    if (owner_[v] != -1) return false;
                    owner_[v] = static_cast<int>(b);
                }
        }
        return true;
    }

    // The clusters of tree j on the marked leaves with two leaves or more and
    // fewer than size, as bit sets of words_ words each, one after another.
    void clustersOn(size_t j, size_t size, std::vector<uint64_t>& out) {
        const PolyTree& t = trees_[j];
        const std::vector<int>& order = depths_[j].order;
        bits_.assign(static_cast<size_t>(t.size()) * words_, 0);
        count_.assign(t.size(), 0);
        out.clear();
        for (int v : order) {
            uint64_t* mine = &bits_[static_cast<size_t>(v) * words_];
            if (t.leaf(v)) {
                if (mark_[v]) {
                    mine[v / 64] |= uint64_t{1} << (v % 64);
                    count_[v] = 1;
                }
                continue;
            }
            for (int c : t.kids[v]) {
                if (count_[c] == 0) continue;
                count_[v] += count_[c];
                const uint64_t* theirs = &bits_[static_cast<size_t>(c) * words_];
                for (int w = 0; w < words_; ++w) mine[w] |= theirs[w];
            }
            if (count_[v] >= 2 && static_cast<size_t>(count_[v]) < size)
                out.insert(out.end(), mine, mine + words_);
        }
    }

    bool nestedOrDisjoint(const uint64_t* a, const uint64_t* b) const {
        bool aInB = true, bInA = true, meet = false;
        for (int w = 0; w < words_; ++w) {
            const uint64_t both = a[w] & b[w];
            meet = meet || both != 0;
            aInB = aInB && both == a[w];
            bInA = bInA && both == b[w];
        }
        return !meet || aInB || bInA;
    }

    const std::vector<PolyTree>& trees_;
    std::vector<Depths> depths_;
    int words_ = 1;
    std::vector<int> owner_, top_, seen_, indeg_, ready_, toppedAt_, nextTopped_, count_;
    std::vector<char> mark_, arc_;
    std::vector<uint64_t> bits_;
    std::vector<std::vector<uint64_t>> sets_;
};

} // namespace

void canonical(Blocks& blocks) {
    for (std::vector<int>& b : blocks) std::sort(b.begin(), b.end());
    std::sort(blocks.begin(), blocks.end());
}

std::optional<PolyTree> commonRefinement(const std::vector<PolyTree>& trees, const std::vector<int>& block) {
    std::vector<char> keep(trees[0].n, 0);
    for (int x : block) keep[x] = 1;
    PolyTree r = restrictTree(trees[0], keep);
    for (size_t j = 1; j < trees.size(); ++j) {
        const PolyTree t = restrictTree(trees[j], keep);
        for (const std::vector<int>& c : clusters(t)) {
            std::vector<char> mark(r.n, 0);
            for (int x : c) mark[x] = 1;
            if (!liftCluster(r, mark, static_cast<int>(c.size()), true)) return std::nullopt;
        }
    }
    binarize(r);
    return r;
}

bool isForest(const std::vector<PolyTree>& trees, const Blocks& blocks) {
    if (!partitionOf(blocks, trees[0].n)) return false;
    Checker check(trees);
    if (!check.disjoint(blocks)) return false;
    for (const std::vector<int>& b : blocks)
        if (!check.compatible(b)) return false;
    return true;
}

bool isAcyclic(const std::vector<PolyTree>& trees, const Blocks& blocks) {
    Checker check(trees);
    return check.acyclic(blocks);
}

std::vector<Blocks> closure(const std::vector<PolyTree>& trees, const Reached& r, int maxBlocks, bool splits,
                            bool acyclicOnly) {
    std::vector<Blocks> out{r.blocks};
    canonical(out[0]);
    std::set<Blocks> seen{out[0]};
    Checker check(trees);
    // grown: the one block that may have lost its compatibility (a part
    // moved into it); the parts a split leaves are subsets of a block.
    auto offer = [&](Blocks b, const std::vector<int>* grown) {
        if (grown != nullptr && !check.compatible(*grown)) return;
        if (!check.disjoint(b)) return;
        canonical(b);
        if (!seen.insert(b).second) return;
        out.push_back(std::move(b));
    };
    for (auto it = r.joins.rbegin(); it != r.joins.rend(); ++it) {
        const Join& jn = *it;
        const size_t known = out.size();
        for (size_t q = 0; q < known; ++q) {
            // Nothing to try: no move for this join, no room for a split.
            if (!jn.polytomy && (!splits || static_cast<int>(out[q].size()) >= maxBlocks)) continue;
            const Blocks base = out[q];
            size_t bi = 0;
            while (std::find(base[bi].begin(), base[bi].end(), jn.a[0]) == base[bi].end()) ++bi;
            for (const std::vector<int>* part : {&jn.a, &jn.c}) {
                std::vector<int> p = *part, rest;
                std::sort(p.begin(), p.end());
                std::set_difference(base[bi].begin(), base[bi].end(), p.begin(), p.end(),
                                    std::back_inserter(rest));
                if (rest.empty()) continue;
                if (splits && static_cast<int>(base.size()) < maxBlocks) {
                    Blocks b = base;
                    b[bi] = rest;
                    b.push_back(p);
                    offer(std::move(b), nullptr);
                }
                if (!jn.polytomy) continue;
                for (size_t y = 0; y < base.size(); ++y) {
                    if (y == bi) continue;
                    Blocks b = base;
                    b[bi] = rest;
                    b[y].insert(b[y].end(), p.begin(), p.end());
                    const std::vector<int> grown = b[y];
                    offer(std::move(b), &grown);
                }
            }
        }
    }
    if (acyclicOnly)
        out.erase(std::remove_if(out.begin(), out.end(), [&](const Blocks& b) { return !check.acyclic(b); }),
                  out.end());
    return out;
}

std::vector<PolyTree> resolutions(const std::vector<PolyTree>& trees, const Blocks& blocks) {
    std::vector<PolyTree> out;
    std::vector<std::optional<PolyTree>> refinement;
    for (const std::vector<int>& b : blocks)
        refinement.push_back(b.size() >= 2 ? commonRefinement(trees, b) : std::nullopt);
    for (const PolyTree& tree : trees) {
        PolyTree t = tree;
        for (size_t bi = 0; bi < blocks.size(); ++bi) {
            if (!refinement[bi]) continue;
            std::vector<int> sorted = blocks[bi];
            std::sort(sorted.begin(), sorted.end());
            const PolyTree& r = *refinement[bi];
            std::vector<int> order = bottomUp(r);
            std::vector<std::vector<int>> below(r.size());
            for (int v : order) {
                if (r.leaf(v)) {
                    below[v] = {sorted[v]};
                    continue;
                }
                for (int c : r.kids[v]) below[v].insert(below[v].end(), below[c].begin(), below[c].end());
            }
            // Largest first, so that a smaller cluster is lifted inside the
            // vertex a larger one got.
            for (auto it = order.rbegin(); it != order.rend(); ++it) {
                if (r.leaf(*it)) continue;
                std::vector<char> mark(t.n, 0);
                for (int x : below[*it]) mark[x] = 1;
                liftCluster(t, mark, static_cast<int>(below[*it].size()), false);
            }
        }
        binarize(t);
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace value
