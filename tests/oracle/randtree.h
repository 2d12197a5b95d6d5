// Random rooted binary trees and rSPR neighbours of them, for the
// independent checker tests, the benchmarks and tools/randtrees.
//
// Everything is drawn from one std::mt19937_64 through uniformBelow, which
// maps the raw 64-bit words itself: the standard distributions are not
// specified bit for bit, and a seed must give the same trees with every
// standard library.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace randtree {

// Uniform integer in [0, n), n > 0, by rejection of the incomplete top range.
inline uint64_t uniformBelow(std::mt19937_64& rng, uint64_t n) {
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    uint64_t x;
    do x = rng();
    while (x >= limit);
    return x % n;
}

// A rooted binary tree in index form; child[v].first is written first in Newick.
// Leaves have label >= 1 (taxon t<label>) and no children; vertices that a
// move released are left as unused slots (parent and children -1, label 0).
struct Tree {
    std::vector<int> parent;
    std::vector<std::pair<int, int>> child;
    std::vector<int> label;
    int root = -1;

    int add(int lab) {
        parent.push_back(-1);
        child.push_back({-1, -1});
        label.push_back(lab);
        return static_cast<int>(parent.size()) - 1;
    }
    bool isLeaf(int v) const { return child[v].first < 0; }
    void replaceChild(int p, int oldC, int newC) {
        if (child[p].first == oldC)
            child[p].first = newC;
        else
            child[p].second = newC;
    }
    // Puts a new vertex on the edge above v (v may be the root) with the
    // detached subtree `leaf` as its other child, first or second.
    void insertAbove(int v, int leaf, bool leafFirst) {
        const int mid = add(0);
        const int p = parent[v];
        if (p >= 0)
            replaceChild(p, v, mid);
        else
            root = mid;
        parent[mid] = p;
        child[mid] = leafFirst ? std::pair{leaf, v} : std::pair{v, leaf};
        parent[v] = mid;
        parent[leaf] = mid;
    }
    void insertAbove(int v, int leaf, std::mt19937_64& rng) {
        insertAbove(v, leaf, uniformBelow(rng, 2) == 1);
    }
    // Detaches the subtree of v (not the root); its parent is released and
    // v's sibling takes the parent's place.
    void prune(int v) {
        const int p = parent[v];
        const int sib = child[p].first == v ? child[p].second : child[p].first;
        const int gp = parent[p];
        if (gp >= 0)
            replaceChild(gp, p, sib);
        else
            root = sib;
        parent[sib] = gp;
        parent[p] = -1;
        child[p] = {-1, -1};
        parent[v] = -1;
    }
    // Live vertices (reachable from the root), pre-order.
    std::vector<int> vertices() const {
        std::vector<int> out, stack{root};
        while (!stack.empty()) {
            const int v = stack.back();
            stack.pop_back();
            out.push_back(v);
            if (!isLeaf(v)) {
                stack.push_back(child[v].second);
                stack.push_back(child[v].first);
            }
        }
        return out;
    }
    void writeNewick(int v, bool mirrored, std::string& out) const {
        if (isLeaf(v)) {
            out += 't';
            out += std::to_string(label[v]);
            return;
        }
        out += '(';
        writeNewick(mirrored ? child[v].second : child[v].first, mirrored, out);
        out += ',';
        writeNewick(mirrored ? child[v].first : child[v].second, mirrored, out);
        out += ')';
    }
    // mirrored: every vertex's children in the other order
    std::string newick(bool mirrored = false) const {
        std::string out;
        writeNewick(root, mirrored, out);
        return out + ";";
    }
};

// Uniformly random rooted binary tree on t1..tN (N >= 1): leaves are added in
// turn on a uniformly chosen edge, the edge above the root included.
// tree (Newick) with its leaf t1 (not t10, t11, ...) replaced by sub: a
// cluster grafted in place of one taxon.
inline std::string graftAtT1(std::string tree, const std::string& sub) {
    for (size_t at = tree.find("t1"); at != std::string::npos; at = tree.find("t1", at + 2))
        if (at + 2 >= tree.size() || tree[at + 2] < '0' || tree[at + 2] > '9') return tree.replace(at, 2, sub);
    return tree;
}

inline Tree randomTree(int taxa, std::mt19937_64& rng) {
    Tree t;
    t.root = t.add(1);
    for (int i = 2; i <= taxa; ++i) {
        // every slot made so far is live: one per edge of the tree so far
        const int at = static_cast<int>(uniformBelow(rng, t.parent.size()));
        t.insertAbove(at, t.add(i), rng);
    }
    return t;
}

// One random rSPR move: prune the subtree of a random non-root vertex and
// regraft it on a random edge outside it (the edge above the root allowed;
// regrafting where it was is allowed too and changes nothing).
inline void randomSpr(Tree& t, std::mt19937_64& rng) {
    std::vector<int> vs = t.vertices();
    if (vs.size() < 3) return;
    const int v = vs[1 + uniformBelow(rng, vs.size() - 1)];
    t.prune(v);
    // v's subtree is detached now, so every vertex still reachable is outside it
    const std::vector<int> targets = t.vertices();
    const int at = targets[uniformBelow(rng, targets.size())];
    t.insertAbove(at, v, rng);
}

inline void randomChildOrder(Tree& t, std::mt19937_64& rng) {
    for (int v : t.vertices())
        if (!t.isLeaf(v) && uniformBelow(rng, 2)) std::swap(t.child[v].first, t.child[v].second);
}

// numTrees Newick lines (each ended by ';'): a random tree on t1..tN, then
// numTrees - 1 trees each made from it by `moves` random rSPR moves and a
// random child order.
inline std::vector<Tree> randomTrees(int taxa, int moves, uint64_t seed, int numTrees = 2) {
    std::mt19937_64 rng(seed);
    std::vector<Tree> out{randomTree(taxa, rng)};
    for (int k = 1; k < numTrees; ++k) {
        Tree t = out[0];
        for (int m = 0; m < moves; ++m) randomSpr(t, rng);
        randomChildOrder(t, rng);
        out.push_back(std::move(t));
    }
    return out;
}

inline std::vector<std::string> randomCase(int taxa, int moves, uint64_t seed, int numTrees = 2) {
    std::vector<std::string> out;
    for (const Tree& t : randomTrees(taxa, moves, seed, numTrees)) out.push_back(t.newick());
    return out;
}

// One input with what made it, for messages; a hand-made one has a name and
// no generator figures.
struct Case {
    int taxa = 0;
    int moves = 0;
    uint64_t seed = 0;
    bool mirrored = false;
    std::vector<std::string> trees;
    std::string name;

    std::string describe() const {
        std::string out = !name.empty()
                              ? name + ":"
                              : "taxa " + std::to_string(taxa) + ", moves " + std::to_string(moves) +
                                    ", seed " + std::to_string(seed) + (mirrored ? ", mirrored" : "") + ":";
        for (const std::string& t : trees) out += " " + t;
        return out;
    }
};

// The case of one seed, as generated or mirrored (every vertex's children in
// the other order: the engines store children by side, so both are worth a run).
inline Case makeCase(int taxa, int moves, uint64_t seed, int numTrees, bool mirrored) {
    Case c{taxa, moves, seed, mirrored, {}, {}};
    for (const Tree& t : randomTrees(taxa, moves, seed, numTrees)) c.trees.push_back(t.newick(mirrored));
    return c;
}

// perCombo seeds for every taxa count in [minTaxa, maxTaxa] and move count in
// [minMoves, maxMoves], each case as generated and mirrored.
inline std::vector<Case> randomCases(int numTrees, int minTaxa, int maxTaxa, int minMoves, int maxMoves,
                                     int perCombo, uint64_t seedBase) {
    std::vector<Case> out;
    for (int taxa = minTaxa; taxa <= maxTaxa; ++taxa)
        for (int moves = minMoves; moves <= maxMoves; ++moves)
            for (int r = 0; r < perCombo; ++r) {
                const uint64_t seed = seedBase + static_cast<uint64_t>(taxa) * 10000 + moves * 100 + r;
                for (bool mirrored : {false, true})
                    out.push_back(makeCase(taxa, moves, seed, numTrees, mirrored));
            }
    return out;
}

} // namespace randtree
