// The bottom-up search: an agreement forest is a set of blocks (leaf sets of
// two or more leaves that agree in every tree) whose spanning subtrees are
// vertex-disjoint in every tree, single leaves filling the rest. A forest with
// the most merges (sum of |B| - 1) has the fewest trees. Two facts make the
// blocks few and the search a packing:
// - a subset of an agreeing block agrees, and a set of three or more leaves
//   agrees exactly when each of its triples induces the same rooted triple
//   in every tree, so the blocks are tabulated level by level from pairs
//   (every pair agrees) and the triples that do;
// - disjointness is a pairwise condition, so a forest is a clique in the
//   graph that links two blocks when their spans are disjoint in every tree,
//   weighted by merges. The search is a weighted maximum-clique branch and
//   bound whose bound is a greedy colouring (blocks of one colour pairwise
//   clash, so a clique takes at most one of each).
// Spans are tested through their tops: two subtrees of a tree meet exactly
// when the top of one lies in the other, and a vertex lies in the span of a
// block when it is below the block's top and above one of its leaves. A
// shared leaf is such a meeting, so blocks that link are leaf-disjoint too.
// Exact for plain agreement forests of any number of trees, with or without
// a root leaf (it is just a leaf here); not for the acyclic jobs.
#include "value/forest_merges.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace value {

namespace {

// Thrown when the budget is spent or the deadline has passed; caught below.
struct GiveUp {};

class MergeSearch {
public:
    // Throws GiveUp when the tables would not fit the budget. The counters
    // go to stats as the search goes.
    MergeSearch(Context& c, const ForestInstance& in, int cap, long long budget, MergeStats& stats);
    // The most merges, up to cap; throws GiveUp.
    int run();
    // The blocks of a forest with them, single leaves included.
    void forest(Blocks& out) const;

private:
    void layTrees(const ForestInstance& in);
    bool tooManyTriples(int pairs);
    bool tabulateBlocks();
    void addBlock(int b, int x);
    void classesBeside(int a, int from);
    void linkBlocks();
    void orderBlocks();
    void expand(int depth, int weight);
    bool compatible(int a, int b) const;
    bool leafBelow(int b, int j, int v) const;
    bool tripleAgrees(int a, int b, int c);
    int pairIndex(int a, int b) const { return a * (2 * n_ - a - 1) / 2 + (b - a - 1); }
    // The top of leaves x and y in tree j (x == y: the leaf).
    int lca(int j, int x, int y) const { return lca_[(static_cast<size_t>(j) * n_ + x) * n_ + y]; }
    int size(int b) const { return start_[b + 1] - start_[b]; }
    int end(int j, int v) const { return end_[static_cast<size_t>(j) * V_ + v]; }
    void spend(long long units) {
        stats_.steps += units;
        if (stats_.steps > budget_) throw GiveUp{};
        if ((stats_.steps >> 16) != ((stats_.steps - units) >> 16) && c_.deadline.expired()) throw GiveUp{};
    }
    void improve(int weight, int depth);

    Context& c_;
    MergeStats& stats_;
    int n_, t_, V_ = 1, cap_;
    long long budget_;
    // Per tree, vertices renumbered in preorder, so that of two related
    // vertices the earlier is the higher: the end of each vertex's preorder
    // interval, and per leaf and tree the leaf's number. lca_: per tree an
    // n x n table of the tops of leaf pairs (16 bits: tables of more than
    // 65,536 vertices would not fit anyway).
    std::vector<int> end_, leafPre_;
    std::vector<uint16_t> lca_;
    // Blocks: leaves (sorted) at members_[start_[b], start_[b+1]), and per
    // tree the top of the span (top_[b * t + j]). The pairs come first, at
    // pairIndex.
    std::vector<int> members_, start_{0}, top_;
    std::vector<std::vector<int>> adj_; // blocks that may stand beside each block
    // classesBeside's: leaves by class and where each class starts, scratch.
    std::vector<int> live_, nextLive_, classStart_, nextStart_, key_, distinct_;
    std::vector<int> seenAt_, count_, offset_; // by vertex
    int groupStamp_ = 0;
    std::vector<int> pos_; // search order of each block
    // Per depth: candidates, colour order, colour bounds.
    std::vector<std::vector<int>> cands_, order_, bound_;
    std::vector<int> chosen_, bestChosen_;
    int best_ = 0;
    bool done_ = false;
};

// The largest tables: n * n * t pair tops of two bytes, and per pair block
// t tops and its leaves of four; beyond 2^24 entries (some 32 and 64 MB)
// the search gives up before it builds them.
constexpr double kMaxTable = 1 << 24;
// Many blocks of three or more leaves mean large agreeing sets, hence many
// merges, where linking and searching them costs more than cutting top-down
// does; beyond this many per pair the search gives up at once. (On the PACE
// instances the search wins up to about 15 per pair and loses from 26.)
constexpr int kBlocksPerPair = 16;
// Blocks that may stand beside many others mean a dense packing problem,
// whose search is hopeless while the top-down one is quick: beyond this many
// links per block the search gives up while linking. (On the PACE instances
// it wins with up to about 14 per block; on the real sets of 3 to 8 trees it
// lost with 100 and more.)
constexpr long long kLinksPerBlock = 40;

MergeSearch::MergeSearch(Context& c, const ForestInstance& in, int cap, long long budget, MergeStats& stats)
    : c_(c), stats_(stats), n_(in.n), t_(static_cast<int>(in.trees.size())), cap_(cap), budget_(budget) {
    const double table = static_cast<double>(n_) * n_ * t_;
    const double pairBlocks = static_cast<double>(n_) * (n_ - 1) / 2 * (t_ + 3);
    if (table > kMaxTable || pairBlocks > kMaxTable || 2 * n_ - 1 > 65535) throw GiveUp{};
    spend(static_cast<long long>(table) / 8);
    layTrees(in);
}

void MergeSearch::layTrees(const ForestInstance& in) {
    V_ = std::max(1, 2 * n_ - 1);
    end_.assign(static_cast<size_t>(t_) * V_, 0);
    leafPre_.assign(static_cast<size_t>(n_) * t_, 0);
    lca_.assign(static_cast<size_t>(t_) * n_ * n_, 0);
    std::vector<int> pre, lo, hi, seq;
    std::vector<std::pair<int, bool>> todo;
    for (int j = 0; j < t_; ++j) {
        const FlatTree& tree = in.trees[j];
        const int size = static_cast<int>(tree.size());
        pre.assign(size, 0);
        lo.assign(size, 0);
        hi.assign(size, 0);
        seq.clear();
        int clock = 0;
        todo.assign(1, {0, false});
        while (!todo.empty()) {
            auto [v, done] = todo.back();
            todo.pop_back();
            if (done) {
                end_[static_cast<size_t>(j) * V_ + pre[v]] = clock;
                hi[v] = static_cast<int>(seq.size());
                continue;
            }
            pre[v] = clock++;
            lo[v] = static_cast<int>(seq.size());
            todo.push_back({v, true});
            if (tree[v].l < 0) {
                const int x = tree[v].label;
                seq.push_back(x);
                leafPre_[static_cast<size_t>(x) * t_ + j] = pre[v];
                lca_[(static_cast<size_t>(j) * n_ + x) * n_ + x] = static_cast<uint16_t>(pre[v]);
                continue;
            }
            todo.push_back({tree[v].r, false});
            todo.push_back({tree[v].l, false});
        }
        // Every pair of leaves on the two sides of a vertex has it as top.
        for (int v = 0; v < size; ++v) {
            if (tree[v].l < 0) continue;
            const int L = tree[v].l, R = tree[v].r;
            for (int i = lo[L]; i < hi[L]; ++i)
                for (int k = lo[R]; k < hi[R]; ++k) {
                    const size_t row = static_cast<size_t>(j) * n_;
                    lca_[(row + seq[i]) * n_ + seq[k]] = lca_[(row + seq[k]) * n_ + seq[i]] =
                        static_cast<uint16_t>(pre[v]);
                }
        }
    }
}

// In tree j the rooted triple of a, b, c is told by the tops of ab and ac:
// equal tops make bc the cherry, else the deeper top (the later in
// preorder, as both are above a) names it.
bool MergeSearch::tripleAgrees(int a, int b, int c) {
    auto shape = [&](int j) {
        const int u = lca(j, a, b), w = lca(j, a, c);
        return u == w ? 2 : u > w ? 0 : 1;
    };
    const int first = shape(0);
    for (int j = 1; j < t_; ++j)
        if (shape(j) != first) {
            spend(j);
            return false;
        }
    spend(t_);
    return true;
}

// Block b with leaf x (above its leaves) added: its tops are b's raised to
// the top of x and b's least leaf where that is higher.
void MergeSearch::addBlock(int b, int x) {
    spend(t_ + size(b) + 1);
    for (int i = start_[b]; i < start_[b + 1]; ++i) members_.push_back(members_[i]);
    members_.push_back(x);
    start_.push_back(static_cast<int>(members_.size()));
    const int first = members_[start_[b]];
    for (int j = 0; j < t_; ++j)
        top_.push_back(std::min(top_[static_cast<size_t>(b) * t_ + j], lca(j, first, x)));
    ++stats_.blocks;
}

// Whether a sample of triples says that the agreeing ones alone exceed the
// blocks allowed with this many pairs by far (twice: the sample is small),
// so that large instances whose trees share much give up at once, before
// the table of blocks is built.
bool MergeSearch::tooManyTriples(int pairs) {
    constexpr int kSample = 2048;
    const double triples = static_cast<double>(n_) * (n_ - 1) * (n_ - 2) / 6;
    if (triples < 8 * kSample) return false;
    uint64_t x = 0x9e3779b97f4a7c15ULL;
    auto below = [&](int m) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return static_cast<int>(x % static_cast<uint64_t>(m));
    };
    int agree = 0;
    for (int i = 0; i < kSample; ++i) {
        int a = below(n_), b = below(n_), c = below(n_);
        if (a == b || b == c || a == c) continue;
        agree += tripleAgrees(a, b, c);
    }
    return agree * triples / kSample > 2.0 * kBlocksPerPair * pairs;
}

// Every agreeing block of up to cap + 1 leaves, level by level: a block
// grows only by leaves above its own, and only when every new triple
// agrees. True when a block of cap + 1 leaves was found (left in
// bestChosen_): nothing beats it.
bool MergeSearch::tabulateBlocks() {
    spend(static_cast<long long>(n_) * (n_ - 1) / 2 * (t_ + 2));
    for (int a = 0; a < n_; ++a)
        for (int b = a + 1; b < n_; ++b) {
            members_.push_back(a);
            members_.push_back(b);
            start_.push_back(static_cast<int>(members_.size()));
            for (int j = 0; j < t_; ++j) top_.push_back(lca(j, a, b));
        }
    stats_.blocks = static_cast<long long>(start_.size()) - 1;
    if (cap_ == 1) {
        bestChosen_.assign(1, 0);
        return true;
    }
    const int pairs = static_cast<int>(start_.size()) - 1;
    if (tooManyTriples(pairs)) throw GiveUp{};
    int levelBegin = 0, levelEnd = pairs;
    for (int size = 3; size <= cap_ + 1 && levelBegin < levelEnd; ++size) {
        for (int b = levelBegin; b < levelEnd; ++b)
            for (int x = members_[start_[b + 1] - 1] + 1; x < n_; ++x) {
                bool ok = true;
                for (int i = start_[b]; i < start_[b + 1] && ok; ++i)
                    for (int k = i + 1; k < start_[b + 1] && ok; ++k)
                        ok = tripleAgrees(members_[i], members_[k], x);
                if (!ok) continue;
                addBlock(b, x);
                if (start_.size() - 1 - pairs > static_cast<size_t>(kBlocksPerPair * pairs)) throw GiveUp{};
                if (size == cap_ + 1) {
                    bestChosen_.assign(1, static_cast<int>(start_.size()) - 2);
                    return true;
                }
            }
        levelBegin = levelEnd;
        levelEnd = static_cast<int>(start_.size()) - 1;
    }
    return false;
}

// Whether blocks a and b may both be blocks of one forest: in every tree
// neither top lies in the other's span. Tops are preorder numbers, so of two
// related tops the earlier is the higher.
bool MergeSearch::compatible(int a, int b) const {
    const int* ta = top_.data() + static_cast<size_t>(a) * t_;
    const int* tb = top_.data() + static_cast<size_t>(b) * t_;
    for (int j = 0; j < t_; ++j) {
        const int u = ta[j], w = tb[j];
        if (u == w) return false;
        if (u < w ? w < end(j, u) && leafBelow(a, j, w) : u < end(j, w) && leafBelow(b, j, u)) return false;
    }
    return true;
}

// Whether a leaf of block b is below vertex v of tree j.
bool MergeSearch::leafBelow(int b, int j, int v) const {
    const int e = end(j, v);
    for (int i = start_[b]; i < start_[b + 1]; ++i) {
        const int p = leafPre_[static_cast<size_t>(members_[i]) * t_ + j];
        if (v <= p && p < e) return true;
    }
    return false;
}

// The leaves that may share a block beside block a, in classes: two leaves
// are in one class when no span of a separates them in any tree. A block
// of two or more leaves stands beside a exactly when its leaves are in one
// class, since a span avoids a subtree just when its leaves lie in one
// component of the tree without that subtree. In tree j a leaf below a's
// top u hangs off a's span at its lowest ancestor on the span, the deepest
// of its tops with a's leaves, and each span vertex holds one component at
// most (u holds none); the leaves outside u's subtree make one more
// (labelled 0, as every vertex named is below u). Leaves of classes of one
// are dropped as they appear. Only leaves from `from` on are classed.
// Fills live_ (leaves, class by class) and classStart_ (where each class
// begins, one more at the end).
void MergeSearch::classesBeside(int a, int from) {
    live_.clear();
    for (int x = from, i = start_[a]; x < n_; ++x) {
        while (i < start_[a + 1] && members_[i] < x) ++i;
        if (i < start_[a + 1] && members_[i] == x) continue;
        live_.push_back(x);
    }
    classStart_.assign({0, static_cast<int>(live_.size())});
    for (int j = 0; j < t_ && !live_.empty(); ++j) {
        const int u = top_[static_cast<size_t>(a) * t_ + j];
        spend(static_cast<long long>(live_.size()) * size(a));
        nextLive_.resize(live_.size());
        nextStart_.assign(1, 0);
        int placed = 0;
        // Each class split by component, by counting; classes of one dropped.
        for (size_t k = 0; k + 1 < classStart_.size(); ++k) {
            const int gk = ++groupStamp_;
            distinct_.clear();
            for (int i = classStart_[k]; i < classStart_[k + 1]; ++i) {
                int c = 0;
                for (int m = start_[a]; m < start_[a + 1]; ++m)
                    c = std::max(c, lca(j, members_[m], live_[i]));
                if (c < u) c = 0;
                key_[i] = c;
                if (seenAt_[c] != gk) {
                    seenAt_[c] = gk;
                    count_[c] = 0;
                    distinct_.push_back(c);
                }
                ++count_[c];
            }
            for (int c : distinct_) {
                if (count_[c] < 2) {
                    offset_[c] = -1;
                    continue;
                }
                offset_[c] = placed;
                placed += count_[c];
                nextStart_.push_back(placed);
            }
            for (int i = classStart_[k]; i < classStart_[k + 1]; ++i)
                if (offset_[key_[i]] >= 0) nextLive_[offset_[key_[i]]++] = live_[i];
        }
        nextLive_.resize(placed);
        live_.swap(nextLive_);
        classStart_.swap(nextStart_);
    }
}

void MergeSearch::linkBlocks() {
    const int blocks = static_cast<int>(start_.size()) - 1;
    const int pairs = n_ * (n_ - 1) / 2;
    // Blocks of three or more leaves by their least leaf.
    std::vector<std::vector<int>> byFirst(n_);
    for (int b = pairs; b < blocks; ++b) byFirst[members_[start_[b]]].push_back(b);
    adj_.assign(blocks, {});
    seenAt_.assign(V_, 0);
    count_.assign(V_, 0);
    offset_.assign(V_, 0);
    key_.assign(n_, 0);
    std::vector<int> classOf(n_, -1);
    const long long mostLinks = kLinksPerBlock * blocks;
    auto link = [&](int a, int b) {
        adj_[a].push_back(b);
        adj_[b].push_back(a);
        if (++stats_.edges > mostLinks) throw GiveUp{};
    };
    // Each link is found once: between pairs from the earlier one, whose
    // least leaf is below every leaf of the later one (they share none);
    // between a pair and a larger block from the larger block, which comes
    // after every pair; between larger blocks from the earlier one.
    for (int a = 0; a < blocks; ++a) {
        const bool pair = a < pairs;
        classesBeside(a, pair ? members_[start_[a]] + 1 : 0);
        for (size_t k = 0; k + 1 < classStart_.size(); ++k) {
            const int* cls = live_.data() + classStart_[k];
            const int size = classStart_[k + 1] - classStart_[k];
            spend(static_cast<long long>(size) * (size - 1) / 2);
            for (int i = 0; i < size; ++i) {
                classOf[cls[i]] = static_cast<int>(k);
                for (int m = i + 1; m < size; ++m) {
                    const int b = pairIndex(std::min(cls[i], cls[m]), std::max(cls[i], cls[m]));
                    if (!pair || b > a) link(a, b);
                }
            }
        }
        if (!pair)
            for (int x : live_)
                for (int b : byFirst[x]) {
                    if (b <= a) continue;
                    spend(1);
                    bool together = true;
                    for (int i = start_[b] + 1; i < start_[b + 1] && together; ++i)
                        together = classOf[members_[i]] == classOf[x];
                    if (together) link(a, b);
                }
        for (int x : live_) classOf[x] = -1;
    }
}

// A degeneracy order: the block of least degree among those left goes last,
// so each block has few linked blocks before it.
void MergeSearch::orderBlocks() {
    const int blocks = static_cast<int>(adj_.size());
    std::vector<int> degree(blocks), next(blocks, -1), prev(blocks, -1);
    int maxDeg = 0;
    for (int b = 0; b < blocks; ++b) maxDeg = std::max(maxDeg, degree[b] = static_cast<int>(adj_[b].size()));
    std::vector<int> head(maxDeg + 1, -1);
    auto link = [&](int b) {
        prev[b] = -1;
        next[b] = head[degree[b]];
        if (next[b] >= 0) prev[next[b]] = b;
        head[degree[b]] = b;
    };
    auto unlink = [&](int b) {
        if (prev[b] >= 0)
            next[prev[b]] = next[b];
        else
            head[degree[b]] = next[b];
        if (next[b] >= 0) prev[next[b]] = prev[b];
    };
    for (int b = blocks - 1; b >= 0; --b) link(b);
    pos_.assign(blocks, -1);
    int low = 0;
    for (int place = blocks - 1; place >= 0; --place) {
        low = std::max(0, low - 1);
        while (head[low] < 0) ++low;
        const int b = head[low];
        unlink(b);
        pos_[b] = place;
        for (int u : adj_[b])
            if (pos_[u] < 0) {
                unlink(u);
                --degree[u];
                link(u);
            }
    }
}

void MergeSearch::improve(int weight, int depth) {
    best_ = weight;
    bestChosen_.assign(chosen_.begin(), chosen_.begin() + depth);
    if (best_ >= cap_) done_ = true;
}

// Extends the blocks chosen_[0, depth) (weight merges) by blocks of
// cands_[depth], each linked to all of them.
void MergeSearch::expand(int depth, int weight) {
    ++stats_.nodes;
    if (weight > best_) improve(weight, depth);
    std::vector<int>& cands = cands_[depth];
    if (done_ || cands.empty()) return;
    // Greedy colouring, heavy blocks first; a block joins the first class
    // whose blocks all clash with it.
    std::sort(cands.begin(), cands.end(), [&](int a, int b) { return size(a) > size(b); });
    std::vector<int>& order = order_[depth];
    std::vector<int>& bound = bound_[depth];
    order.clear();
    bound.clear();
    {
        std::vector<std::vector<int>> classes;
        for (int b : cands) {
            size_t k = 0;
            for (; k < classes.size(); ++k) {
                bool clashes = true;
                spend(static_cast<long long>(classes[k].size()));
                for (int m : classes[k])
                    if (compatible(b, m)) {
                        clashes = false;
                        break;
                    }
                if (clashes) break;
            }
            if (k == classes.size()) classes.emplace_back();
            classes[k].push_back(b);
        }
        int sum = 0;
        for (const std::vector<int>& cls : classes) {
            sum += size(cls.front()) - 1; // the heaviest comes first
            for (int b : cls) {
                order.push_back(b);
                bound.push_back(sum);
            }
        }
    }
    for (int i = static_cast<int>(order.size()) - 1; i >= 0; --i) {
        if (weight + bound[i] <= best_) return;
        const int v = order[i];
        std::vector<int>& next = cands_[depth + 1];
        next.clear();
        spend(i);
        for (int k = 0; k < i; ++k)
            if (compatible(order[k], v)) next.push_back(order[k]);
        chosen_[depth] = v;
        expand(depth + 1, weight + size(v) - 1);
        if (done_) return;
    }
}

int MergeSearch::run() {
    if (cap_ <= 0 || n_ < 2) return 0;
    if (c_.deadline.expired()) throw GiveUp{};
    if (tabulateBlocks()) return best_ = cap_;
    const int blocks = static_cast<int>(start_.size()) - 1;
    linkBlocks();
    orderBlocks();
    std::vector<int> byPos(blocks);
    for (int b = 0; b < blocks; ++b) byPos[pos_[b]] = b;
    // Every block adds a merge and the search stops at cap: depth <= cap.
    cands_.assign(cap_ + 2, {});
    order_.assign(cap_ + 2, {});
    bound_.assign(cap_ + 2, {});
    chosen_.assign(cap_ + 1, 0);
    for (int v : byPos) {
        // The blocks linked to v and before it: every clique is met once, at
        // its last block.
        std::vector<int>& cands = cands_[1];
        cands.clear();
        for (int u : adj_[v])
            if (pos_[u] < pos_[v]) cands.push_back(u);
        chosen_[0] = v;
        expand(1, size(v) - 1);
        if (done_) break;
    }
    return best_;
}

void MergeSearch::forest(Blocks& out) const {
    out.clear();
    std::vector<char> used(n_, 0);
    if (best_ > 0)
        for (int b : bestChosen_) {
            out.emplace_back(members_.begin() + start_[b], members_.begin() + start_[b + 1]);
            for (int x : out.back()) used[x] = 1;
        }
    for (int x = 0; x < n_; ++x)
        if (!used[x]) out.push_back({x});
}

} // namespace

int fewestByMerging(Context& c, const ForestInstance& in, int atLeast, long long nodeBudget, Blocks* forest,
                    MergeStats* stats) {
    const int n = in.n;
    const int cap = std::max(0, n - std::max(1, atLeast));
    MergeStats local;
    if (stats == nullptr) stats = &local;
    *stats = MergeStats{};
    try {
        MergeSearch s(c, in, cap, nodeBudget, *stats);
        const int merges = s.run();
        if (forest != nullptr) s.forest(*forest);
        return n - merges;
    } catch (const GiveUp&) {
        return -1;
    }
}

} // namespace value
