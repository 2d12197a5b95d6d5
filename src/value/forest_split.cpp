// Splitting a node of the forest value search into parts solved apart:
// independent pieces and clusters common to all forests. Both keep the
// number exact and one smallest forest, for plain agreement forests of any
// number of trees; neither serves the acyclic or the enumerating jobs.
#include <algorithm>

#include "value/forest_solver.h"

namespace value {

// Leaves that share a component in some forest lie in one piece: no block
// and no cut reaches from one piece into another, so the pieces are solved
// apart and their numbers add up. Fills piece_ for the live leaves (roots
// fresh) and returns how many pieces there are.
int ForestValueSolver::findPieces(State& s) {
    for (int x = 0; x < n_; ++x) unionOf_[x] = x;
    auto find = [this](int x) {
        while (unionOf_[x] != x) x = unionOf_[x] = unionOf_[unionOf_[x]];
        return x;
    };
    for (int j = 0; j < t_; ++j) {
        const int* root = root_.data() + static_cast<size_t>(j) * V_;
        const int g = ++stampNow_;
        for (int x = 0; x < n_; ++x) {
            if (!s.alive[x]) continue;
            const int r = root[x];
            if (stamp_[r] != g) {
                stamp_[r] = g;
                groupLast_[r] = x;
            } else {
                unionOf_[find(x)] = find(groupLast_[r]);
            }
        }
    }
    int pieces = 0;
    for (int x = 0; x < n_; ++x)
        if (s.alive[x] && find(x) == x) piece_[x] = pieces++;
    for (int x = 0; x < n_; ++x)
        if (s.alive[x]) piece_[x] = piece_[find(x)];
    return pieces;
}

// The state of piece q (of the leaves' pieces in piece) alone at
// stack_[depth + 1]: the other pieces' leaves and components gone, the
// blocks finished so far not counted.
void ForestValueSolver::isolatePiece(int depth, const std::vector<int>& piece, int q) {
    const State& s = stack_[depth];
    State& sub = stack_[depth + 1];
    sub = s;
    sub.finished = 0;
    sub.aliveCount = 0;
    for (int x = 0; x < n_; ++x) {
        if (s.alive[x] && piece[x] == q) {
            ++sub.aliveCount;
        } else {
            sub.alive[x] = 0;
            sub.first[x] = 0;
        }
    }
    for (int j = 0; j < t_; ++j) {
        const F f = forest(sub, j);
        sub.live[j] = 0;
        for (int x = 0; x < n_; ++x) {
            if (!s.alive[x]) continue;
            if (piece[x] == q) {
                if (f.par[x] == kNone) ++sub.live[j];
                continue;
            }
            for (int v = x; v != kNone && f.l[v] != kGone;) {
                const int up = f.par[v];
                f.l[v] = kGone;
                f.par[v] = kNone;
                v = up;
            }
        }
        // The piece's inner roots.
        for (int v = n_; v < V_; ++v)
            if (f.par[v] == kNone && f.l[v] != kGone) ++sub.live[j];
    }
}

// Solves the pieces of stack_[depth] one by one, smallest first, each but
// the last exactly by deepening from the most components it has in one
// forest, within what the budget k leaves after the others' least numbers. On success the state at depth
// becomes a solved one holding every piece's blocks. The pieces are copied
// out first: the searches of the pieces find pieces of their own.
bool ForestValueSolver::solvePieces(int depth, int k, int pieces) {
    State& s = stack_[depth];
    const std::vector<int> piece = piece_;
    std::vector<int> size(pieces, 0), least(pieces, 1), count(pieces);
    for (int x = 0; x < n_; ++x)
        if (s.alive[x]) ++size[piece[x]];
    for (int j = 0; j < t_; ++j) {
        const int* root = root_.data() + static_cast<size_t>(j) * V_;
        const int g = ++stampNow_;
        std::fill(count.begin(), count.end(), 0);
        for (int x = 0; x < n_; ++x)
            if (s.alive[x] && stamp_[root[x]] != g) {
                stamp_[root[x]] = g;
                ++count[piece[x]];
            }
        for (int q = 0; q < pieces; ++q) least[q] = std::max(least[q], count[q]);
    }
    std::vector<int> order(pieces);
    for (int q = 0; q < pieces; ++q) order[q] = q;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return size[a] < size[b]; });
    int rest = 0;
    for (int q = 0; q < pieces; ++q) rest += least[q];
    int used = 0;
    const int budget = k - s.finished;
    std::vector<std::vector<int>> blocks;
    for (int q : order) {
        rest -= least[q];
        const int cap = budget - used - rest;
        // The last piece only has to fit: one search at what is left.
        int m = q == order.back() ? cap : least[q];
        for (; m <= cap; ++m) {
            isolatePiece(depth, piece, q);
            if (search(depth + 1, m)) break;
        }
        if (m > cap) return false;
        used += m;
        stack_[solved_].appendBlocks(blocks);
    }
    // The solved state: every leaf finished, the pieces' blocks as super-leaves.
    for (int x = 0; x < n_; ++x) {
        if (!s.alive[x]) continue;
        s.alive[x] = 0;
        s.first[x] = 0;
    }
    for (const std::vector<int>& b : blocks) s.setBlock(b);
    s.finished += used;
    s.aliveCount = 0;
    solved_ = depth;
    return true;
}

// A common cluster: the leaves below a non-root vertex of every forest, at
// least three of them (two would be a common cherry, merged already) and at
// least two fewer than the node has (else its parts would be no smaller).
// Subtrees are matched by the sums of their leaves' random keys, then
// confirmed leaf by leaf. Fills clusterAt_ with the cluster's vertex in each
// forest and clusterLeaves_ with its leaves; the first one met bottom-up in
// forest 0 has no such cluster inside it.
bool ForestValueSolver::findCluster(State& s) {
    if (s.aliveCount < 5) return false;
    for (int j = 0; j < t_; ++j) {
        const F f = forest(s, j);
        uint64_t* hash = subHash_.data() + static_cast<size_t>(j) * V_;
        int* size = subSize_.data() + static_cast<size_t>(j) * V_;
        std::vector<int>& order = order_;
        order.clear();
        for (int v = 0; v < V_; ++v)
            if (f.par[v] == kNone && f.l[v] != kGone && (v >= n_ || s.alive[v])) order.push_back(v);
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] >= n_) order.insert(order.end(), {f.l[order[i]], f.r[order[i]]});
        for (size_t i = order.size(); i-- > 0;) {
            const int v = order[i];
            if (v < n_) {
                hash[v] = key_[v];
                size[v] = 1;
            } else {
                hash[v] = hash[f.l[v]] + hash[f.r[v]];
                size[v] = size[f.l[v]] + size[f.r[v]];
            }
        }
        if (j == 0) post0_.assign(order.rbegin(), order.rend());
    }
    // How many forests other than 0 hold each key below a non-root vertex.
    const int g = ++tableStamp_;
    const size_t mask = tableKey_.size() - 1;
    auto slotOf = [&](uint64_t h) {
        size_t i = static_cast<size_t>(h ^ (h >> 31)) & mask;
        while (tableMark_[i] == g && tableKey_[i] != h) i = (i + 1) & mask;
        return i;
    };
    const int most = s.aliveCount - 2;
    for (int j = 1; j < t_; ++j) {
        const F f = forest(s, j);
        const uint64_t* hash = subHash_.data() + static_cast<size_t>(j) * V_;
        const int* size = subSize_.data() + static_cast<size_t>(j) * V_;
        for (int v = n_; v < V_; ++v) {
            if (f.l[v] == kGone || f.par[v] == kNone || size[v] < 3 || size[v] > most) continue;
            const size_t i = slotOf(hash[v]);
            if (tableMark_[i] != g) {
                tableMark_[i] = g;
                tableKey_[i] = hash[v];
                tableCount_[i] = 0;
            }
            ++tableCount_[i];
        }
    }
    const F f0 = forest(s, 0);
    for (int v : post0_) {
        if (v < n_ || f0.par[v] == kNone || subSize_[v] < 3 || subSize_[v] > most) continue;
        const size_t i = slotOf(subHash_[v]);
        if (tableMark_[i] != g || tableCount_[i] != t_ - 1) continue;
        if (confirmCluster(s, v)) return true;
    }
    return false;
}

// Whether the leaves below v in forest 0 lie below a non-root vertex of the
// same key in every other forest, with no other leaf there.
bool ForestValueSolver::confirmCluster(State& s, int v) {
    leavesBelow(forest(s, 0), v, clusterLeaves_);
    const int size = static_cast<int>(clusterLeaves_.size());
    const int mark = cMark_ = ++stampNow_;
    for (int x : clusterLeaves_) inC_[x] = mark;
    clusterAt_[0] = v;
    for (int j = 1; j < t_; ++j) {
        const F f = forest(s, j);
        const int* sizes = subSize_.data() + static_cast<size_t>(j) * V_;
        int u = clusterLeaves_[0];
        while (f.par[u] != kNone && sizes[u] < size) u = f.par[u];
        if (sizes[u] != size || f.par[u] == kNone) return false;
        scratch_.assign(1, u);
        while (!scratch_.empty()) {
            const int w = scratch_.back();
            scratch_.pop_back();
            if (w >= n_)
                scratch_.insert(scratch_.end(), {f.l[w], f.r[w]});
            else if (inC_[w] != mark)
                return false;
        }
        clusterAt_[j] = u;
    }
    return true;
}

// The cluster alone in sub (copied from s): below its vertex in every
// forest, and with d beside it under its old parent when d is a leaf.
void ForestValueSolver::clusterProblem(const State& s, State& sub, int d) {
    sub = s;
    const int mark = cMark_;
    for (int x = 0; x < n_; ++x) {
        if (s.alive[x] && inC_[x] == mark) {
            sub.prot[x] = 0;
            continue;
        }
        sub.alive[x] = 0;
        sub.first[x] = 0;
    }
    sub.finished = 0;
    sub.aliveCount = static_cast<int>(clusterLeaves_.size());
    if (d != kNone) {
        sub.alive[d] = 1;
        sub.first[d] = 1;
        sub.prot[d] = 0;
        sub.nextMember[d] = kNone;
        sub.lastMember[d] = d;
        ++sub.aliveCount;
    }
    for (int j = 0; j < t_; ++j) {
        const F f = forest(sub, j);
        const int top = clusterAt_[j];
        const int q = f.par[top];
        const int mark2 = ++stampNow_;
        scratch_.assign(1, top);
        while (!scratch_.empty()) {
            const int w = scratch_.back();
            scratch_.pop_back();
            stamp_[w] = mark2;
            if (w >= n_) scratch_.insert(scratch_.end(), {f.l[w], f.r[w]});
        }
        for (int w = 0; w < V_; ++w)
            if (stamp_[w] != mark2) {
                f.l[w] = kGone;
                f.par[w] = kNone;
            }
        f.par[top] = kNone;
        if (d != kNone) {
            f.l[q] = top;
            f.r[q] = d;
            f.par[top] = f.par[d] = q;
            f.l[d] = f.r[d] = kNone;
        }
        sub.live[j] = 1;
    }
}

// The fewest trees of the problem sub, tried from `from` up to cap on
// stack_[depth + 1]; cap + 1 when above. The blocks of the forest found go
// to out.
int ForestValueSolver::fewestOf(int depth, const State& sub, int from, int cap, Blocks& out) {
    for (int m = from; m <= cap; ++m) {
        stack_[depth + 1] = sub;
        if (!search(depth + 1, m)) continue;
        out.clear();
        stack_[solved_].appendBlocks(out);
        return m;
    }
    return cap + 1;
}

// Leaves the blocks finished in s, their leaves gone from every forest.
void ForestValueSolver::finishBlocks(State& s, const Blocks& blocks) {
    for (const std::vector<int>& b : blocks) {
        for (int x : b) {
            s.alive[x] = 0;
            s.first[x] = 0;
            for (int j = 0; j < t_; ++j) {
                const F f = forest(s, j);
                f.l[x] = kGone;
                f.par[x] = kNone;
            }
        }
        s.setBlock(b);
        ++s.finished;
    }
}

// The cluster's problem as a key: each forest's subtree in preorder, the
// children of a vertex by their least leaf, a leaf as its label and an inner
// vertex as -1. Two clusters with one key are one problem (marks against
// ending alone are dropped in a cluster).
void ForestValueSolver::clusterKey(const State& s, std::vector<int>& key) {
    key.clear();
    for (int j = 0; j < t_; ++j) {
        const F f = forest(const_cast<State&>(s), j);
        order_.assign(1, clusterAt_[j]);
        for (size_t i = 0; i < order_.size(); ++i)
            if (order_[i] >= n_) order_.insert(order_.end(), {f.l[order_[i]], f.r[order_[i]]});
        for (size_t i = order_.size(); i-- > 0;) {
            const int v = order_[i];
            least_[v] = v < n_ ? v : std::min(least_[f.l[v]], least_[f.r[v]]);
        }
        scratch_.assign(1, clusterAt_[j]);
        while (!scratch_.empty()) {
            const int v = scratch_.back();
            scratch_.pop_back();
            if (v < n_) {
                key.push_back(v);
                continue;
            }
            key.push_back(-1);
            const bool leftFirst = least_[f.l[v]] < least_[f.r[v]];
            scratch_.push_back(leftFirst ? f.r[v] : f.l[v]);
            scratch_.push_back(leftFirst ? f.l[v] : f.r[v]);
        }
        key.push_back(-2);
    }
}

// A forest's blocks as the super-leaves of s they are made of (the first
// label of each), and back; d, the leaf added beside a cluster, is kDLeaf.
void ForestValueSolver::blocksToHeads(const State& s, const Blocks& blocks, int d, Blocks& out) {
    out.clear();
    for (const std::vector<int>& b : blocks) {
        std::vector<int>& h = out.emplace_back();
        for (int x : b)
            if (x == d)
                h.push_back(kDLeaf);
            else if (s.first[x])
                h.push_back(x);
    }
}

void ForestValueSolver::headsToBlocks(const State& s, const Blocks& heads, int d, Blocks& out) {
    out.clear();
    for (const std::vector<int>& h : heads) {
        std::vector<int>& b = out.emplace_back();
        for (int x : h) {
            if (x == kDLeaf) {
                b.push_back(d);
                continue;
            }
            for (int y = x; y != kNone; y = s.nextMember[y]) b.push_back(y);
        }
    }
}

// Every vertex of the subtree below top leaves forest f (top already cut
// off or about to be replaced).
void ForestValueSolver::dropSubtree(const F& f, int top) {
    scratch_.assign(1, top);
    while (!scratch_.empty()) {
        const int w = scratch_.back();
        scratch_.pop_back();
        if (w >= n_) scratch_.insert(scratch_.end(), {f.l[w], f.r[w]});
        f.l[w] = kGone;
        f.par[w] = kNone;
    }
}

// Solves the common cluster C that findCluster found apart and leaves the
// rest in the node's state; false when the budget k cannot hold it. At most one block has leaves on both
// sides of the edge above C in any forest. With C+d (d a leaf beside C's root) and A (the rest): when no
// smallest forest of C+d keeps d with others, C's smallest forest and the rest without C give the number;
// otherwise the block of d goes on as one leaf standing in for C, and C+d's other blocks are finished. The
// marks against ending alone are dropped in C (the split solves C without them); those of the rest stay. What
// a cluster needs is kept for the whole search, as the same clusters come back in many nodes.
bool ForestValueSolver::splitCluster(int depth, int k) {
    State& s = stack_[depth];
    const int budget = k - s.finished;
    const std::vector<int> at = clusterAt_;
    const std::vector<int> leaves = clusterLeaves_;
    int d = kNone; // a leaf of the rest, free to serve as d in C+d
    for (int x = 0; x < n_ && d == kNone; ++x)
        if (s.alive[x] && inC_[x] != cMark_) d = x;
    std::vector<int> key;
    clusterKey(s, key);
    ClusterAnswer& known = clusterMemo_[key];
    Blocks blocks;
    if (!known.solved) {
        // Both problems are built before either is searched: the searches
        // find clusters of their own.
        State part, partWithD;
        Blocks found;
        clusterProblem(s, part, kNone);
        clusterProblem(s, partWithD, d);
        // The rest may add no tree: when d's block joins the stand-in's, the
        // number is m(C+d) + m(A+c) - 1.
        const int from = known.least;
        const int mc = fewestOf(depth, part, from, budget, found);
        if (mc > budget) {
            clusterMemo_[key].least = budget + 1;
            return false;
        }
        Blocks withD;
        const bool joined = fewestOf(depth, partWithD, mc, mc, withD) == mc;
        ClusterAnswer& entry = clusterMemo_[key]; // the searches may have added entries
        entry.solved = true;
        entry.least = entry.trees = mc;
        entry.joined = joined;
        blocksToHeads(s, joined ? withD : found, d, entry.heads);
    }
    const ClusterAnswer& answer = clusterMemo_[key];
    if (answer.trees > budget) return false;
    headsToBlocks(s, answer.heads, d, blocks);
    const int size = static_cast<int>(leaves.size());
    if (!answer.joined) {
        // C goes: each forest loses the edge above it and its subtree.
        for (int j = 0; j < t_; ++j) {
            const F f = forest(s, j);
            const int top = at[j];
            f.suppress(f.par[top], f.sibling(top));
            dropSubtree(f, top);
        }
        s.aliveCount -= size;
        finishBlocks(s, blocks);
        return s.finished <= k;
    }
    // The block of d stands in for C: its leaves but d become one leaf.
    std::vector<int> stand;
    Blocks rest;
    for (std::vector<int>& b : blocks) {
        if (std::find(b.begin(), b.end(), d) == b.end()) {
            rest.push_back(std::move(b));
            continue;
        }
        for (int x : b)
            if (x != d) stand.push_back(x);
    }
    const int y = stand[0];
    for (int j = 0; j < t_; ++j) {
        const F f = forest(s, j);
        const int top = at[j];
        const int q = f.par[top];
        dropSubtree(f, top);
        f.replaceChild(q, top, y);
        f.par[y] = q;
        f.l[y] = f.r[y] = kNone;
    }
    for (int x : leaves) {
        s.alive[x] = 0;
        s.first[x] = 0;
    }
    s.aliveCount -= size - 1;
    finishBlocks(s, rest);
    s.alive[y] = 1;
    s.first[y] = 1;
    s.prot[y] = 0;
    for (size_t i = 0; i + 1 < stand.size(); ++i) s.nextMember[stand[i]] = stand[i + 1];
    s.nextMember[stand.back()] = kNone;
    s.lastMember[y] = stand.back();
    return s.finished <= k;
}

} // namespace value
