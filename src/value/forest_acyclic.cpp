// The acyclic mode of the forest value search (the hybridization number of
// several trees, see fewestAcyclicTrees). The search
// finds agreement forests that an acyclic forest may refine: every acyclic
// forest below a node splits the blocks of some forest below it. Finished
// leaves, free cuts, leaves alone in their class and the branchings keep
// every agreement forest, and a merged common cherry is one block that a
// later split may part again (of two leaves that are apart one is alone, so
// joining them gives a forest the split one refines). A forest found with a
// cycle is split along the blocks of a cycle (repairCycles). The
// single-subtree exchange, pieces and clusters mid-search are left out: an
// exchange or a part solved apart may close a cycle through blocks
// elsewhere. Every bound of the plain number holds, as the forest refined
// has no more trees; cycles already closed add one tree each
// (forcedSplits).
#include "value/forest_solver.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace value {

// The acyclic mode's set-up: a plain search of the same trees weighs the
// nodes (an acyclic forest below a node is an agreement forest below it),
// the instance's trees serve the cycle tests, and each super-leaf starts
// with its leaf as its top in every tree.
void ForestValueSolver::startAcyclic(const ForestInstance& in) {
    plain_ = std::make_unique<ForestValueSolver>(c_, stats_, false);
    plain_->build(in);
    buildTrees(in);
    State& s = stack_[0];
    s.top.resize(static_cast<size_t>(t_) * n_);
    s.size.assign(n_, 1);
    for (int j = 0; j < t_; ++j)
        for (int x = 0; x < n_; ++x) s.top[static_cast<size_t>(j) * n_ + x] = trees_[j].leafAt[x];
}

// The acyclic mode's test of a node against the plain search below it,
// within budget trees: -1 when no agreement forest fits (the node fails),
// 1 when the one the plain search found is acyclic (s is then solved), 0
// otherwise. The forest that passed the parent often fits the child: no
// search then, and none of the forest's own tries either (it has a cycle).
int ForestValueSolver::plainCheck(State& s, int depth, int budget) {
    if (witness_.size() <= static_cast<size_t>(depth)) witness_.resize(depth + 1);
    Witness& w = witness_[depth];
    if (depth > 0 && witness_[depth - 1].trees > 0 && witnessFits(s, witness_[depth - 1], budget)) {
        w = witness_[depth - 1];
        return 0;
    }
    const int plain = plainWithin(s, budget);
    if (plain == 0) return -1;
    w.trees = 0;
    if (plain == 1) return 0;
    keepWitness(plain_->solvedState(), w);
    // The agreement forest the plain search found may be acyclic.
    return takeAcyclic(s, plain_->solvedState()) ? 1 : 0;
}

// The lowest common ancestor of u and w in input tree j.
int ForestValueSolver::lcaIn(int j, int u, int w) const {
    const Tree& t = trees_[j];
    while (t.depth[u] > t.depth[w]) u = t.parent[u];
    while (t.depth[w] > t.depth[u]) w = t.parent[w];
    while (u != w) {
        u = t.parent[u];
        w = t.parent[w];
    }
    return u;
}

// How many more trees than an agreement forest below s an acyclic one needs
// at least, by cycles already fixed. The leaves of a super-leaf share a
// block of the agreement forest, whose root in input tree j is at or above
// their lowest common ancestor there. When that of super-leaf a lies
// strictly above that of super-leaf b in tree j, and the two cannot share a
// block (they are in different classes, or finished), a's block is above
// b's: b's block cannot have its root above a's, as the path down to b's
// leaves would meet a's root. A cycle of such arcs is a cycle of blocks, and
// some block on it splits in any acyclic forest below (one split per cycle
// when the cycles share no class).
int ForestValueSolver::forcedSplits(const State& s) {
    heads_.clear();
    for (int x = 0; x < n_; ++x)
        if (s.first[x] && s.size[x] >= 2) heads_.push_back(x);
    const int m = static_cast<int>(heads_.size());
    if (m < 2) return 0;
    auto group = [&](int x) { return s.alive[x] ? classOf_[x] : n_ + x; };
    arcs_.assign(m, {});
    for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b) {
            const int x = heads_[a], y = heads_[b];
            if (a == b || group(x) == group(y)) continue;
            for (int j = 0; j < t_; ++j) {
                const Tree& t = trees_[j];
                const int u = s.top[static_cast<size_t>(j) * n_ + x],
                          w = s.top[static_cast<size_t>(j) * n_ + y];
                if (t.pre[u] < t.pre[w] && t.post[w] < t.post[u]) {
                    arcs_[a].push_back(b);
                    break;
                }
            }
        }
    std::vector<unsigned char>& active = onCycle_;
    active.assign(m, 1);
    std::vector<int>& deadGroup = blockRoot_;
    deadGroup.assign(2 * n_, 0);
    int splits = 0;
    for (;;) {
        // Kahn over the active super-leaves; what is left holds a cycle.
        inArcs_.assign(m, 0);
        for (int a = 0; a < m; ++a)
            if (active[a])
                for (int b : arcs_[a]) inArcs_[b] += active[b];
        ready_.clear();
        for (int b = 0; b < m; ++b)
            if (active[b] && inArcs_[b] == 0) ready_.push_back(b);
        std::vector<unsigned char>& gone = repairMark_;
        gone.assign(m, 0);
        while (!ready_.empty()) {
            const int b = ready_.back();
            ready_.pop_back();
            gone[b] = 1;
            for (int c : arcs_[b])
                if (active[c] && --inArcs_[c] == 0) ready_.push_back(c);
        }
        int b = 0;
        while (b < m && (!active[b] || gone[b])) ++b;
        if (b == m) return splits;
        // Walk back along arcs from within the rest until a super-leaf
        // repeats: that closes a cycle; its classes are used up.
        std::vector<int>& seenAt = low_;
        seenAt.assign(m, -1);
        std::vector<int>& walk = high_;
        walk.clear();
        while (seenAt[b] < 0) {
            seenAt[b] = static_cast<int>(walk.size());
            walk.push_back(b);
            for (int c : arcs_[b])
                if (active[c] && !gone[c]) {
                    b = c;
                    break;
                }
        }
        ++splits;
        for (size_t i = static_cast<size_t>(seenAt[b]); i < walk.size(); ++i)
            deadGroup[group(heads_[walk[i]])] = 1;
        for (int a = 0; a < m; ++a)
            if (deadGroup[group(heads_[a])]) active[a] = 0;
    }
}

// The instance's trees as parents, depths and preorder intervals.
void ForestValueSolver::buildTrees(const ForestInstance& in) {
    trees_.assign(t_, {});
    for (int j = 0; j < t_; ++j) {
        const FlatTree& tree = in.trees[j];
        Tree& t = trees_[j];
        const int size = static_cast<int>(tree.size());
        t.parent.assign(size, kNone);
        t.depth.assign(size, 0);
        t.pre.assign(size, 0);
        t.post.assign(size, 0);
        t.leafAt.assign(n_, kNone);
        t.leaves.assign(size, 0);
        int clock = 0;
        std::vector<std::pair<int, bool>> todo{{0, false}};
        while (!todo.empty()) {
            auto [v, done] = todo.back();
            todo.pop_back();
            if (done) {
                t.post[v] = clock++;
                t.leaves[v] = tree[v].l < 0 ? 1 : t.leaves[tree[v].l] + t.leaves[tree[v].r];
                continue;
            }
            t.pre[v] = clock++;
            todo.push_back({v, true});
            if (tree[v].l < 0) {
                t.leafAt[tree[v].label] = v;
                continue;
            }
            for (int u : {tree[v].r, tree[v].l}) {
                t.parent[u] = v;
                t.depth[u] = t.depth[v] + 1;
                todo.push_back({u, false});
            }
        }
    }
    blockOf_.assign(n_, kNone);
}

// Whether the forest of a solved state is acyclic: no cycle of blocks in
// which each block's root is a proper ancestor of the next one's root in
// some tree. A block's root in a tree is the lowest common ancestor of its
// leaves: that of the first and the last of them in preorder.
bool ForestValueSolver::acyclicForest(const State& s) {
    int blocks = 0;
    for (int x = 0; x < n_; ++x) {
        if (!s.first[x]) continue;
        for (int y = x; y != kNone; y = s.nextMember[y]) blockOf_[y] = blocks;
        ++blocks;
    }
    return acyclicBlocks(blocks);
}

// Whether the blocks of blockOf_ (every leaf in one, numbered from 0) have
// no cycle; onCycle_ marks the blocks left on cycles.
bool ForestValueSolver::acyclicBlocks(int blocks) {
    onCycle_.assign(blocks, 0);
    if (blocks < 2) return true;
    blockRoot_.assign(static_cast<size_t>(t_) * blocks, kNone);
    for (int j = 0; j < t_; ++j) {
        const Tree& t = trees_[j];
        low_.assign(blocks, kNone);
        high_.assign(blocks, kNone);
        for (int y = 0; y < n_; ++y) {
            const int b = blockOf_[y], v = t.leafAt[y];
            if (low_[b] == kNone || t.pre[v] < t.pre[low_[b]]) low_[b] = v;
            if (high_[b] == kNone || t.pre[v] > t.pre[high_[b]]) high_[b] = v;
        }
        for (int b = 0; b < blocks; ++b)
            blockRoot_[static_cast<size_t>(j) * blocks + b] = lcaIn(j, low_[b], high_[b]);
    }
    arcs_.assign(blocks, {});
    inArcs_.assign(blocks, 0);
    for (int j = 0; j < t_; ++j) {
        const Tree& t = trees_[j];
        const int* root = blockRoot_.data() + static_cast<size_t>(j) * blocks;
        for (int a = 0; a < blocks; ++a)
            for (int b = 0; b < blocks; ++b) {
                const int u = root[a], w = root[b];
                if (a != b && t.pre[u] < t.pre[w] && t.post[w] < t.post[u]) {
                    arcs_[a].push_back(b);
                    ++inArcs_[b];
                }
            }
    }
    // Kahn: every block leaves once nothing points at it; what stays lies
    // on a cycle or below one.
    ready_.clear();
    for (int b = 0; b < blocks; ++b)
        if (inArcs_[b] == 0) ready_.push_back(b);
    int left = blocks;
    while (!ready_.empty()) {
        const int b = ready_.back();
        ready_.pop_back();
        --left;
        for (int c : arcs_[b])
            if (--inArcs_[c] == 0) ready_.push_back(c);
    }
    if (left == 0) return true;
    // Of what is left, those that reach a cycle and are reached from one:
    // drop the blocks with no arc out to the rest, in turn.
    std::vector<int>& out = low_;
    out.assign(blocks, 0);
    for (int b = 0; b < blocks; ++b) onCycle_[b] = inArcs_[b] > 0;
    for (int b = 0; b < blocks; ++b)
        if (onCycle_[b])
            for (int c : arcs_[b]) out[b] += onCycle_[c];
    ready_.clear();
    for (int b = 0; b < blocks; ++b)
        if (onCycle_[b] && out[b] == 0) ready_.push_back(b);
    std::vector<std::vector<int>>& into = arcsIn_;
    into.assign(blocks, {});
    for (int b = 0; b < blocks; ++b)
        for (int c : arcs_[b]) into[c].push_back(b);
    while (!ready_.empty()) {
        const int b = ready_.back();
        ready_.pop_back();
        onCycle_[b] = 0;
        for (int c : into[b])
            if (onCycle_[c] && --out[c] == 0) ready_.push_back(c);
    }
    return false;
}

// A directed cycle of the blocks that acyclicBlocks left on cycles, as block
// numbers: walk arcs inside them until a block repeats.
void ForestValueSolver::cycleOf(std::vector<int>& out) {
    out.clear();
    int b = 0;
    while (!onCycle_[b]) ++b;
    std::vector<int>& seenAt = low_;
    seenAt.assign(onCycle_.size(), -1);
    std::vector<int> walk;
    while (seenAt[b] < 0) {
        seenAt[b] = static_cast<int>(walk.size());
        walk.push_back(b);
        for (int c : arcs_[b])
            if (onCycle_[c]) {
                b = c;
                break;
            }
    }
    out.assign(walk.begin() + seenAt[b], walk.end());
}

// A cyclic forest of the state (every leaf finished) made acyclic with at
// most budget more trees, by splitting blocks: some block on each cycle
// splits in any acyclic forest that refines this one, along an edge of the
// block's tree, so the search tries every edge of every block on one cycle.
// The merges and the rest of the search only joined what an acyclic forest
// below the node may split again, so together they miss none.
bool ForestValueSolver::repairCycles(State& s, int budget) {
    if (budget <= 0) return false;
    std::vector<std::vector<int>> blocks;
    for (int x = 0; x < n_; ++x) {
        if (!s.first[x]) continue;
        std::vector<int>& b = blocks.emplace_back();
        for (int y = x; y != kNone; y = s.nextMember[y]) b.push_back(y);
        std::sort(b.begin(), b.end());
    }
    repairSeen_.clear();
    if (!repairBlocks(blocks, budget)) return false;
    // The state takes the acyclic forest found.
    for (int x = 0; x < n_; ++x) s.first[x] = 0;
    for (const std::vector<int>& b : blocks) s.setBlock(b);
    s.finished = static_cast<int>(blocks.size());
    return true;
}

bool ForestValueSolver::repairBlocks(std::vector<std::vector<int>>& blocks, int budget) {
    const int count = static_cast<int>(blocks.size());
    for (int b = 0; b < count; ++b)
        for (int y : blocks[b]) blockOf_[y] = b;
    if (acyclicBlocks(count)) return true;
    if (budget == 0) return false;
    // The forest as a key: its blocks, sorted, each sorted.
    std::vector<std::vector<int>> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    std::string key;
    for (const std::vector<int>& b : sorted) {
        for (int y : b) key.append(reinterpret_cast<const char*>(&y), sizeof y);
        key.push_back('|');
    }
    if (!repairSeen_.insert(std::move(key)).second) return false;
    std::vector<int> cycle;
    cycleOf(cycle);
    const Tree& t = trees_[0];
    std::vector<int> inBlock;
    for (int b : cycle) {
        if (blocks[b].size() < 2) continue;
        // The block's tree in tree 0: the vertices below which some but not
        // all of its leaves lie, and its leaves, each as the leaves below.
        const std::vector<int> block = blocks[b];
        std::vector<int> count0(t.parent.size(), 0);
        for (int y : block)
            for (int v = t.leafAt[y]; v != kNone; v = t.parent[v]) ++count0[v];
        std::vector<int> tops;
        for (int y : block)
            for (int v = t.leafAt[y]; v != kNone && count0[v] < static_cast<int>(block.size());
                 v = t.parent[v]) {
                const int up = t.parent[v];
                // the top of a part: its parent holds more of the block
                if (up != kNone && count0[up] > count0[v] && (tops.empty() || tops.back() != v))
                    tops.push_back(v);
            }
        std::sort(tops.begin(), tops.end());
        tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
        for (int v : tops) {
            std::vector<int> below, rest;
            for (int y : block) {
                const int u = t.leafAt[y];
                (t.pre[v] <= t.pre[u] && t.post[u] <= t.post[v] ? below : rest).push_back(y);
            }
            blocks[b] = rest;
            blocks.push_back(below);
            if (repairBlocks(blocks, budget - 1)) return true;
            blocks.pop_back();
            blocks[b] = block;
        }
    }
    return false;
}

// When the solved state done (of a solver on the same instance) holds an
// acyclic forest, s becomes that solved state.
bool ForestValueSolver::takeAcyclic(State& s, const State& done) {
    if (!acyclicForest(done)) return false;
    for (int x = 0; x < n_; ++x) {
        s.alive[x] = 0;
        s.first[x] = done.first[x];
        s.nextMember[x] = done.nextMember[x];
        s.lastMember[x] = done.lastMember[x];
    }
    s.finished = done.finished;
    s.aliveCount = 0;
    return true;
}

// Whether the plain search finds an agreement forest of at most k trees
// below s (this solver built on the same instance).
bool ForestValueSolver::agreesWithin(const State& s, int k) {
    stack_[0] = s;
    return search(0, k);
}

// Whether the plain search finds an agreement forest of at most k trees
// below s: 0 no, 2 yes and plain_ holds it, 1 yes as an earlier call found
// one of at most k. The plain number below a node does not depend on k, so
// what one level of the deepening learnt holds at the next; a 1 only skips
// the try of the forest found (takeAcyclic), never a branch, so the acyclic
// number stays exact. A search that succeeded cheaply is run again: with a
// larger k it may find another forest, an acyclic one, which ends the level
// at once; the dear ones are what the record saves. The key is a 128-bit
// hash of every field the plain search reads (forests, live and kept
// leaves, finished blocks). Only successes are kept, so a false match could
// only search more, never prune; failures would seldom serve, as the levels
// only rise (on real sets no level met a node twice).
int ForestValueSolver::plainWithin(const State& s, int k) {
    uint64_t h1 = 0x9e3779b97f4a7c15ULL ^ static_cast<uint64_t>(s.finished), h2 = 0xc2b2ae3d27d4eb4fULL;
    auto mix = [&](uint64_t v) {
        h1 = (h1 ^ v) * 0x100000001b3ULL;
        h1 ^= h1 >> 29;
        h2 = (h2 + v + 0x632be59bd9b4e019ULL) * 0xff51afd7ed558ccdULL;
        h2 ^= h2 >> 31;
    };
    for (size_t i = 0; i < s.par.size(); ++i)
        mix(static_cast<uint32_t>(s.par[i]) | static_cast<uint64_t>(static_cast<uint32_t>(s.l[i])) << 32);
    for (int x = 0; x < n_; ++x)
        mix(static_cast<uint64_t>(s.alive[x]) | static_cast<uint64_t>(s.prot[x]) << 1);
    auto it = plainMemo_.find({h1, h2});
    if (it != plainMemo_.end()) {
        if (k >= it->second.hi && it->second.cost > kPlainRerun) return 1;
    } else {
        if (plainMemo_.size() >= kPlainMemoEntries) plainMemo_.clear();
        it = plainMemo_.emplace(std::make_pair(h1, h2), PlainRange{}).first;
    }
    PlainRange& r = it->second;
    const long long before = stats_ != nullptr ? stats_->nodes : 0;
    if (plain_->agreesWithin(s, k)) {
        r.hi = std::min(r.hi, k);
        r.cost = stats_ != nullptr ? stats_->nodes - before : 0;
        return 2;
    }
    return 0;
}

// The blocks of the plain search's solved state done, as w.
void ForestValueSolver::keepWitness(const State& done, Witness& w) {
    w.blockOf.resize(n_);
    w.blockSize.assign(n_, 0);
    for (int x = 0; x < n_; ++x) {
        if (!done.first[x]) continue;
        for (int m = x; m != kNone; m = done.nextMember[m]) {
            w.blockOf[m] = x;
            ++w.blockSize[x];
        }
    }
    w.trees = done.finished;
}

// Whether the agreement forest w lies below s with at most k trees: each
// super-leaf inside one block, a finished one a block of its own, a kept
// one not, and each block inside one component of every forest (roots
// fresh). Then the plain search below s would find at most k trees. A wrong
// yes would only search more, as the plain search is a bound here; the
// forests the acyclic search returns are checked for cycles either way.
bool ForestValueSolver::witnessFits(const State& s, const Witness& w, int k) {
    if (w.trees > k) return false;
    for (int x = 0; x < n_; ++x) {
        if (!s.first[x]) continue;
        const int b = w.blockOf[x];
        int members = 0;
        for (int m = x; m != kNone; m = s.nextMember[m]) {
            if (w.blockOf[m] != b) return false;
            ++members;
        }
        if (!s.alive[x] ? w.blockSize[b] != members : s.prot[x] && w.blockSize[b] == members) return false;
    }
    for (int j = 0; j < t_; ++j) {
        const int* root = root_.data() + static_cast<size_t>(j) * V_;
        const int mark = ++stampNow_;
        for (int x = 0; x < n_; ++x) {
            if (!s.alive[x]) continue;
            const int b = w.blockOf[x];
            if (stamp_[b] != mark) {
                stamp_[b] = mark;
                count_[b] = root[x];
            } else if (count_[b] != root[x]) {
                return false;
            }
        }
    }
    return true;
}

} // namespace value
