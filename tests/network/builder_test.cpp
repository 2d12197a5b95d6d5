/*
 * Tests the network printer by brute force on small trees. ForestEnumerator lists the acyclic
 * agreement forests of an input set as leaf bitmasks, and each forest goes to constructNet or
 * constructNetMulti, whose standard output is captured. parseNetwork reads that text back into a
 * DAG without using the printer's code, and displayed checks that keeping one parent per
 * reticulation can yield each input tree. A Snapshot taken before the printing shows whether the
 * tree vertices came back unchanged. Leaf and vertex sets are 32-bit masks indexed by id - 1, so a
 * tree may hold at most 32 vertices, and the random and exact tests build the LCA table before
 * asking for a network.
 */
#include "network/builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "multitree/frame.h"
#include "testutil.h"

namespace {

using testutil::TestTrees;
using Mask = std::uint32_t;

// ---------------------------------------------------------------------------
// Random trees

// A random binary tree on 1..n: two random parts joined until one is left.
std::string randomNewick(int n, std::mt19937& rng) {
    // With n = 3, picking "1" first leaves the parts "3" and "2"; joining it to the latter gives
    // "3" and "(1,2)", and one more round ends it. For n = 1 the loop is skipped and the result is
    // the bare "1". n must be at least 1, and no closing semicolon is written.
    std::vector<std::string> parts;
    for (int i = 1; i <= n; ++i) parts.push_back(std::to_string(i));
    while (parts.size() > 1) {
        size_t a = std::uniform_int_distribution<size_t>(0, parts.size() - 1)(rng);
        std::swap(parts[a], parts.back());
        std::string x = parts.back();
        parts.pop_back();
        // Drawn after the pop, so the range is already one shorter and a part cannot be joined to
        // itself.
        size_t b = std::uniform_int_distribution<size_t>(0, parts.size() - 1)(rng);
        parts[b] = "(" + x + "," + parts[b] + ")";
    }
    return parts[0];
}

// ---------------------------------------------------------------------------
// Brute-force acyclic agreement forests, straight from the definitions, over
// the input trees as laid out in the context (dummy included).

struct TreeShape {
    std::vector<Mask> cluster; // by id - 1: leaves below, bit id - 1
};

// Returns the leaves below p and records the same mask for every vertex passed on the way. The
// cluster vector must already have one slot per vertex id, and an inner vertex must have both
// children. A cherry of leaves 1 and 3 gets binary 101, that is 5.
Mask fillClusters(nodeType* p, TreeShape& s) {
    Mask m =
        p->left == nullptr ? Mask{1} << (p->id - 1) : fillClusters(p->left, s) | fillClusters(p->right, s);
    s.cluster[p->id - 1] = m;
    return m;
}

// One component, described by its leaves and by the place it takes up in each tree; root and span
// are indexed by tree number.
struct Block {
    Mask leaves;
    std::vector<int> root;  // per tree: id of the lowest vertex above all its leaves
    std::vector<Mask> span; // per tree: vertices of its spanning subtree, bit id - 1
};

// Tabulates every leaf subset first, then builds set partitions out of the subsets that agree. The
// tables have 2^leaves entries: 8 taxa and the dummy make 512. The context is held by reference
// and must outlive the enumerator.
class ForestEnumerator {
public:
    explicit ForestEnumerator(const Context& c) : c_(c), shapes_(c.numTrees) {
        for (int t = 0; t < c.numTrees; ++t) {
            shapes_[t].cluster.assign(c.total, 0);
            fillClusters(c.hqq[t], shapes_[t]);
        }
        const Mask all = (Mask{1} << c.leaves) - 1;
        blocks_.resize(all + 1);
        agree_.assign(all + 1, false);
        // Entry 0, the empty set, stays false. Subsets that disagree keep an empty Block, which is
        // not read because grow never forms such a part.
        for (Mask s = 1; s <= all; ++s) {
            agree_[s] = agrees(s);
            if (agree_[s]) blocks_[s] = makeBlock(s);
        }
    }

    // Every acyclic agreement forest, as its list of blocks.
    std::vector<std::vector<Block>> all() {
        std::vector<std::vector<Block>> out;
        std::vector<Mask> parts;
        grow(0, parts, out);
        return out;
    }

    const std::vector<Mask>& clusters(int t) const { return shapes_[t].cluster; }

private:
    // Restricts every cluster to s and compares the resulting sets between trees; equal sets mean
    // the same tree shape on s. For leaves 1, 2, 3 the tree ((1,2),3) gives the masks 1, 2, 3, 4,
    // 7 and ((1,3),2) gives 1, 2, 4, 5, 7, so they disagree.
    bool agrees(Mask s) const {
        std::vector<Mask> first;
        for (int t = 0; t < c_.numTrees; ++t) {
            std::vector<Mask> r;
            for (Mask m : shapes_[t].cluster)
                if ((m & s) != 0) r.push_back(m & s);
            // Vertices that differ only in leaves outside s restrict to the same mask, so
            // duplicates must go before the comparison.
            std::sort(r.begin(), r.end());
            r.erase(std::unique(r.begin(), r.end()), r.end());
            if (t == 0)
                first = r;
            else if (r != first)
                return false;
        }
        return true;
    }

    // The clusters that contain s are nested along one path to the root, so the smallest of them
    // is the lowest common vertex. The root's cluster contains every leaf, so best is always
    // found.
    Block makeBlock(Mask s) const {
        Block b{s, {}, {}};
        for (int t = 0; t < c_.numTrees; ++t) {
            const auto& cl = shapes_[t].cluster;
            int best = -1;
            for (int v = 0; v < c_.total; ++v)
                if ((cl[v] & s) == s &&
                    (best < 0 || __builtin_popcount(cl[v]) < __builtin_popcount(cl[best])))
                    best = v;
            Mask span = 0;
            // Takes vertices that have a leaf of s below them and lie within the subtree of best.
            // For leaves 1 and 3 in ((1,2),3) these are both leaves, the cherry of 1 and 2, and
            // the top; a single leaf spans only itself.
            for (int v = 0; v < c_.total; ++v)
                if ((cl[v] & s) != 0 && (cl[v] & ~cl[best]) == 0) span |= Mask{1} << v;
            b.root.push_back(best + 1);
            b.span.push_back(span);
        }
        return b;
    }

    // Places leaf i (0-based) into an existing part or a new one; a part
    // whose restrictions already differ can only get worse, so it is cut.
    void grow(int i, std::vector<Mask>& parts, std::vector<std::vector<Block>>& out) {
        // Leaves are placed in id order and a new part opens only with the current leaf, so each
        // partition is reached exactly once, its parts ordered by least leaf.
        if (i == c_.leaves) {
            check(parts, out);
            return;
        }
        const Mask bit = Mask{1} << i;
        for (size_t j = 0; j < parts.size(); ++j) {
            if (!agree_[parts[j] | bit]) continue;
            parts[j] |= bit;
            grow(i + 1, parts, out);
            // Undone through the index, not a reference: the deeper calls push onto parts and may
            // have moved its storage.
            parts[j] &= ~bit;
        }
        parts.push_back(bit);
        grow(i + 1, parts, out);
        parts.pop_back();
    }

    // Keeps a partition if its blocks are vertex-disjoint in every tree and the order of their
    // roots, taken over all trees together, has no cycle.
    void check(const std::vector<Mask>& parts, std::vector<std::vector<Block>>& out) const {
        const size_t k = parts.size();
        for (int t = 0; t < c_.numTrees; ++t) {
            Mask used = 0;
            for (Mask p : parts) {
                // In ((1,2),(3,4)) the parts {1,3} and {2,4} both need the top vertex, so they
                // cannot stand in one forest.
                if ((used & blocks_[p].span[t]) != 0) return;
                used |= blocks_[p].span[t];
            }
        }
        // arc a -> b: in some tree the root of a lies strictly above that of b
        std::vector<std::vector<int>> succ(k);
        std::vector<int> indeg(k, 0);
        for (size_t a = 0; a < k; ++a)
            for (size_t b = 0; b < k; ++b) {
                if (a == b) continue;
                for (int t = 0; t < c_.numTrees; ++t) {
                    Mask ca = shapes_[t].cluster[blocks_[parts[a]].root[t] - 1];
                    Mask cb = shapes_[t].cluster[blocks_[parts[b]].root[t] - 1];
                    // A strict subset of leaves means strictly below. If a lies above b in one
                    // tree and below it in another, arcs run both ways and the forest is dropped
                    // as cyclic.
                    if ((cb & ~ca) == 0 && ca != cb) {
                        succ[a].push_back(static_cast<int>(b));
                        ++indeg[b];
                        // One arc per ordered pair is enough, however many trees show it.
                        break;
                    }
                }
            }
        std::vector<int> ready;
        for (size_t a = 0; a < k; ++a)
            if (indeg[a] == 0) ready.push_back(static_cast<int>(a));
        size_t seen = 0;
        while (!ready.empty()) {
            int a = ready.back();
            ready.pop_back();
            ++seen;
            for (int b : succ[a])
                if (--indeg[b] == 0) ready.push_back(b);
        }
        // Blocks are taken off once nothing remains above them. Those on a cycle, or below one,
        // never reach in-degree zero, so the count falls short of k.
        if (seen != k) return;
        std::vector<Block> f;
        for (Mask p : parts) f.push_back(blocks_[p]);
        out.push_back(std::move(f));
    }

    const Context& c_;
    std::vector<TreeShape> shapes_;
    std::vector<Block> blocks_;
    std::vector<bool> agree_;
};

// ---------------------------------------------------------------------------
// Independent reading of an extended Newick network and display test.

struct Occurrence {
    // One vertex as written in the text. A reticulation is written several times and so has
    // several occurrences, which parseNetwork merges into one node.
    std::vector<int> kids; // occurrence indices
    std::string name;
    // Stays -1 when the text has no #H mark here.
    int mark = -1;
};

struct ParsedNetwork {
    std::string error;                  // empty when the text is well formed
    std::vector<std::vector<int>> kids; // DAG: children of every node (edges may repeat)
    std::vector<int> taxon;             // node -> taxon number, 0 for none
    std::vector<int> reticulations;     // nodes with more than one parent
    std::map<int, int> markCount;       // mark -> number of occurrences
    int root = 0;
};

class NewickReader {
public:
    explicit NewickReader(const std::string& s) : s_(s) {}

    // Reads one subtree and returns its index in occ. Children are appended before their parent,
    // so the top vertex comes last.
    int subtree(std::vector<Occurrence>& occ) {
        Occurrence o;
        if (peek() == '(') {
            ++i_;
            o.kids.push_back(subtree(occ));
            while (peek() == ',') {
                ++i_;
                o.kids.push_back(subtree(occ));
            }
            if (peek() != ')') fail("expected )");
            ++i_;
        }
        // The name stops at '#', so "b#H2" splits into the name b and the mark 2. The cast is
        // needed because isalnum is undefined for negative char values.
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
            o.name += s_[i_++];
        if (s_.compare(i_, 2, "#H") == 0) {
            i_ += 2;
            size_t b = i_;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            if (b == i_)
                fail("mark without number");
            else
                o.mark = std::stoi(s_.substr(b, i_ - b));
        }
        if (o.kids.empty() && o.name.empty() && o.mark < 0) fail("empty leaf");
        occ.push_back(o);
        return static_cast<int>(occ.size()) - 1;
    }
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    bool atEnd() const { return i_ == s_.size(); }
    std::string error;

private:
    void fail(const std::string& why) {
        if (error.empty()) error = why + " at " + std::to_string(i_);
        i_ = s_.size();
    }
    // Held by reference, so the text must outlive the reader.
    const std::string& s_;
    size_t i_ = 0;
};

// Turns the text into a DAG by merging the occurrences of each mark. "(((a,b#H2),c),b#H2)" has
// seven occurrences but six nodes: both b#H2 become one node with two parents, which is the single
// reticulation, and markCount[2] is 2. When error is set, the other fields may be incomplete.
ParsedNetwork parseNetwork(const std::string& line, const std::map<std::string, int>& taxa) {
    ParsedNetwork net;
    std::vector<Occurrence> occ;
    NewickReader rd(line);
    int top = rd.subtree(occ);
    // The whole line must be one subtree; text left after it is an error too.
    if (!rd.error.empty() || !rd.atEnd()) {
        net.error = rd.error.empty() ? "trailing text" : rd.error;
        return net;
    }
    // The one occurrence of each mark that is the vertex itself: the one with
    // a subtree, or (one-leaf component) any, all carrying the taxon name.
    std::map<int, std::vector<int>> byMark;
    for (int o = 0; o < static_cast<int>(occ.size()); ++o)
        if (occ[o].mark >= 0) byMark[occ[o].mark].push_back(o);
    std::map<int, int> vertexOf;
    for (auto& [k, list] : byMark) {
        net.markCount[k] = static_cast<int>(list.size());
        int withKids = 0, rep = list[0];
        for (int o : list)
            if (!occ[o].kids.empty()) {
                ++withKids;
                rep = o;
            }
        // Only one occurrence may carry the subtree, otherwise the mark would stand for two
        // different vertices.
        if (withKids > 1) net.error = "mark " + std::to_string(k) + " has two subtrees";
        for (int o : list) {
            if (o == rep) continue;
            // In "(((a,b)#H6,c),(#H6,d))" the first #H6 has the subtree, so the other must be
            // bare. When no occurrence has a subtree, as with b#H2 written twice, they must all
            // carry the same name.
            if (!occ[o].kids.empty() || occ[o].name != (withKids ? std::string() : occ[rep].name))
                net.error = "stub of mark " + std::to_string(k) + " does not match its vertex";
        }
        if (withKids == 0 && occ[rep].name.empty())
            net.error = "mark " + std::to_string(k) + " has no vertex";
        vertexOf[k] = rep;
    }
    if (!net.error.empty()) return net;
    std::vector<int> node(occ.size(), -1);
    std::vector<int> defining;
    for (int o = 0; o < static_cast<int>(occ.size()); ++o) {
        bool isVertex = occ[o].mark < 0 || vertexOf[occ[o].mark] == o;
        if (!isVertex) continue;
        node[o] = static_cast<int>(defining.size());
        defining.push_back(o);
    }
    // A second pass, because a stub can stand in the text before the occurrence that defines its
    // vertex.
    for (int o = 0; o < static_cast<int>(occ.size()); ++o)
        if (node[o] < 0) node[o] = node[vertexOf[occ[o].mark]];
    const int n = static_cast<int>(defining.size());
    net.kids.assign(n, {});
    net.taxon.assign(n, 0);
    std::vector<int> indeg(n, 0);
    // One slot more than there are taxa, since taxon numbers start at 1 and 0 means none.
    std::vector<bool> taxonSeen(taxa.size() + 1, false);
    for (int u = 0; u < n; ++u) {
        const Occurrence& o = occ[defining[u]];
        // A child listed twice under one parent is kept as two edges and counts twice in the
        // in-degree.
        for (int k : o.kids) {
            net.kids[u].push_back(node[k]);
            ++indeg[node[k]];
        }
        if (!o.name.empty()) {
            auto it = taxa.find(o.name);
            // Names are allowed only on childless vertices and must be known. A taxon that is
            // absent from the network is not reported here; it shows up in displayed, where its
            // one-leaf cluster is then lacking.
            if (!o.kids.empty() || it == taxa.end())
                net.error = "bad taxon " + o.name;
            else if (taxonSeen[it->second])
                net.error = "taxon twice " + o.name;
            else {
                taxonSeen[it->second] = true;
                net.taxon[u] = it->second;
            }
        }
    }
    net.root = node[top];
    if (indeg[net.root] != 0) net.error = "root has a parent";
    for (int u = 0; u < n; ++u) {
        if (indeg[u] > 1) net.reticulations.push_back(u);
        if (u != net.root && indeg[u] == 0) net.error = "second root";
    }
    // a network is acyclic
    std::vector<int> left = indeg, ready{net.root};
    int seen = 0;
    while (!ready.empty()) {
        int u = ready.back();
        ready.pop_back();
        ++seen;
        for (int v : net.kids[u])
            if (--left[v] == 0) ready.push_back(v);
    }
    if (seen != n && net.error.empty()) net.error = "directed cycle";
    return net;
}

// Taxon clusters of an input tree (dummy and root left out).
std::vector<Mask> treeClusters(const Context& c, int t) {
    std::vector<Mask> out;
    // The dummy has the highest leaf id, so its bit is the top one. With 4 leaves the mask is
    // binary 111, and the root's cluster 1111 shrinks to 111, where it merges with any equal
    // cluster.
    const Mask taxaOnly = (Mask{1} << (c.leaves - 1)) - 1;
    TreeShape s;
    s.cluster.assign(c.total, 0);
    fillClusters(c.hqq[t], s);
    for (Mask m : s.cluster)
        if ((m & taxaOnly) != 0) out.push_back(m & taxaOnly);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Which of the wanted trees the network displays: every way of keeping one
// parent per reticulation, dead ends dropped and unary vertices suppressed,
// compared as cluster sets.
std::vector<bool> displayed(const ParsedNetwork& net, const std::vector<std::vector<Mask>>& wanted) {
    // Expects a network that parsed without error: the walk below would not end on a directed
    // cycle.
    std::vector<bool> hit(wanted.size(), false);
    const int n = static_cast<int>(net.kids.size());
    // in-edges of each reticulation as (parent, slot)
    std::vector<std::vector<std::pair<int, int>>> in(n);
    // The slot is stored with the parent so that two parallel edges from the same parent count as
    // separate choices.
    for (int u = 0; u < n; ++u)
        for (int j = 0; j < static_cast<int>(net.kids[u].size()); ++j) in[net.kids[u][j]].push_back({u, j});
    // Index into in[v] of the parent edge being kept; it changes only for reticulations.
    std::vector<int> choice(n, 0);
    std::vector<Mask> below(n);
    for (;;) {
        // post-order over the kept edges; each kept vertex has one parent
        std::vector<Mask> clusters;
        std::vector<std::pair<int, int>> stack{{net.root, 0}};
        while (!stack.empty()) {
            auto& [u, j] = stack.back();
            // j is 0 only on the first visit, and this clears the mask left by the previous choice
            // of parents.
            if (j == 0) below[u] = net.taxon[u] ? Mask{1} << (net.taxon[u] - 1) : 0;
            if (j < static_cast<int>(net.kids[u].size())) {
                int v = net.kids[u][j];
                // The slot is advanced before the push, which may reallocate the stack and leave u
                // and j dangling.
                int slot = j++;
                // This edge into a reticulation is not the one kept, so the walk does not go down
                // it.
                if (in[v].size() > 1 && in[v][choice[v]] != std::make_pair(u, slot)) continue;
                stack.push_back({v, 0});
                continue;
            }
            Mask m = below[u];
            // A mask of 0 is a dead end: no taxon is reached over the kept edges, so it adds no
            // cluster.
            if (m != 0) clusters.push_back(m);
            stack.pop_back();
            if (!stack.empty()) below[stack.back().first] |= m;
        }
        std::sort(clusters.begin(), clusters.end());
        // A vertex left with one useful child has that child's mask, so removing duplicates is
        // what suppresses unary vertices.
        clusters.erase(std::unique(clusters.begin(), clusters.end()), clusters.end());
        for (size_t w = 0; w < wanted.size(); ++w)
            if (clusters == wanted[w]) hit[w] = true;
        if (std::all_of(hit.begin(), hit.end(), [](bool b) { return b; })) return hit;
        // Steps choice like a counter whose digits are the reticulations. With two of them, each
        // having two parents, the order is 00, 10, 01, 11; when every digit has wrapped to 0, all
        // combinations have been tried.
        size_t r = 0;
        for (; r < net.reticulations.size(); ++r) {
            int v = net.reticulations[r];
            if (++choice[v] < static_cast<int>(in[v].size())) break;
            choice[v] = 0;
        }
        if (r == net.reticulations.size()) return hit;
    }
}

// ---------------------------------------------------------------------------
// Resting state of the input trees

struct Snapshot {
    // Copies of the vertices by tree and id - 1. Pointer fields are copied as addresses, not
    // followed.
    std::vector<std::vector<nodeType>> v;
    explicit Snapshot(const Context& c) {
        for (int t = 0; t < c.numTrees; ++t) {
            v.emplace_back();
            for (nodeType* p : c.direct[t]) v.back().push_back(*p);
        }
    }
};

// Field by field: nothing of the input trees may stay changed.
std::string restingDiff(const Context& c, const Snapshot& before) {
    // Returns the first difference found, or an empty string. Pointers are compared by address, so
    // a link moved to another vertex with equal contents still counts as a change.
    for (int t = 0; t < c.numTrees; ++t)
        for (int i = 0; i < c.total; ++i) {
            const nodeType& a = before.v[t][i];
            const nodeType& b = *c.direct[t][i];
            // The fields are listed by hand, so a field added to nodeType is covered only once it
            // is added here.
            bool same = a.up == b.up && a.id == b.id && a.postOrder == b.postOrder && a.min == b.min &&
                        a.max == b.max && a.num == b.num && a.type == b.type && a.debug == b.debug &&
                        a.dist == b.dist && a.root == b.root && a.left == b.left && a.right == b.right &&
                        a.mate == b.mate && a.next == b.next && a.prev == b.prev && a.temp == b.temp &&
                        a.origin == b.origin && a.isCuttable == b.isCuttable;
            if (!same) return "tree " + std::to_string(t) + " vertex " + std::to_string(i + 1) + " changed";
        }
    return "";
}

// Runs f and returns what it wrote to standard output. The flush moves text still held in the
// stdio buffer into the capture. GoogleTest allows only one capture at a time, so f must not start
// another.
std::string capture(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Leaf id 1 becomes a, id 2 becomes b and so on, which suits at most 26 taxa. The last leaf, the
// dummy, keeps its word.
void useLetters(Context& c) {
    for (int i = 0; i + 1 < c.leaves; ++i) c.wordList[i] = std::string(1, static_cast<char>('a' + i));
}

// The dummy is left out, so a network that prints its name is rejected as having a bad taxon,
// unless a taxon has the same name.
std::map<std::string, int> taxonNames(const Context& c) {
    std::map<std::string, int> m;
    for (int i = 0; i + 1 < c.leaves; ++i) m[c.wordList[i]] = i + 1;
    return m;
}

// Prints the network of a two-tree forest given by its blocks of leaf ids.
// The dummy alone may be named by itself or by the second tree's root.
std::string twoTreeNetwork(Context& c, const std::vector<std::vector<int>>& blocks,
                           bool dummyByRoot = false) {
    std::vector<nodeType*> pp;
    for (const auto& b : blocks) {
        nodeType* r = c.direct[1][b[0] - 1];
        // Folding the LCA over the leaves gives the component's root in the second tree; for a
        // single leaf it is the leaf itself. The LCA table must have been built.
        for (int id : b) r = c.lca_f(1, r->id, id);
        pp.push_back(dummyByRoot && b.size() == 1 && b[0] == c.leaves ? c.hq.head[1] : r);
    }
    std::vector<int> scratch(c.arraySize, -1);
    return capture([&] { constructNet(c, 0, pp.data(), static_cast<int>(pp.size()), scratch.data()); });
}

// What every network must satisfy; empty when it does.
std::string contractFault(const Context& c, const std::string& out, int components) {
    // The checks run from text to structure: line form, parse, marks, reticulations, then display.
    // The first fault found is returned.
    if (out.empty() || out.back() != '\n') return "no newline";
    std::string line = out.substr(0, out.size() - 1);
    if (line.find(';') != std::string::npos) return "closing ;";
    ParsedNetwork net = parseNetwork(line, taxonNames(c));
    if (!net.error.empty()) return net.error;
    // Every component but one gets a mark, and each mark is written once per tree: two components
    // of two trees give one mark written twice.
    if (static_cast<int>(net.markCount.size()) != components - 1)
        return std::to_string(net.markCount.size()) + " reticulation marks";
    for (auto& [k, count] : net.markCount)
        if (count != c.numTrees)
            return "mark " + std::to_string(k) + " written " + std::to_string(count) + " times";
    // Not implied by the mark count: this counts nodes that really have several parents.
    if (static_cast<int>(net.reticulations.size()) != components - 1) return "reticulation count";
    std::vector<std::vector<Mask>> wanted;
    for (int t = 0; t < c.numTrees; ++t) wanted.push_back(treeClusters(c, t));
    std::vector<bool> hit = displayed(net, wanted);
    for (int t = 0; t < c.numTrees; ++t)
        if (!hit[t]) return "tree " + std::to_string(t) + " not displayed";
    return "";
}

std::string describe(const std::vector<std::string>& texts, const std::vector<Block>& f, int leaves) {
    std::string s;
    for (const auto& t : texts) s += t + "; ";
    s += "forest";
    for (const Block& b : f) {
        s += " {";
        // Leaf ids are printed as numbers and the dummy, the last leaf, as D.
        for (int i = 0; i < leaves; ++i)
            if (b.leaves >> i & 1) s += (i + 1 == leaves ? std::string("D") : std::to_string(i + 1)) + ",";
        s += "}";
    }
    return s;
}

// ---------------------------------------------------------------------------

struct ExactCase {
    std::vector<std::string> trees;
    std::vector<std::vector<int>> blocks; // leaf ids; 0 stands for the dummy
    std::string expected;
};

TEST(ConstructNet, ExactLines) {
    const std::vector<ExactCase> cases = {
        // b is its own component: one mark on its backbone place, one on the
        // second tree's stretch above the pair a, c
        {{"((1,2),3)", "((1,3),2)"}, {{2}, {1, 3, 0}}, "(((a,b#H2),c),b#H2)\n"},
        {{"((1,2),3)", "((1,3),2)"}, {{1, 3, 0}, {2}}, "(((a,b#H2),c),b#H2)\n"},
        // one component: the first tree in text order, binarised, no dummy
        {{"((1,2),(3,4))", "((1,2),(3,4))"}, {{1, 2, 3, 4, 0}}, "((a,b),(c,d))\n"},
        {{"(1,2,3,4)", "(((1,2),3),4)"}, {{1, 2, 3, 4, 0}}, "(((a,b),c),d)\n"},
        {{"(1,(2,3))", "((2,3),1)"}, {{3, 1, 2, 0}}, "(a,(b,c))\n"},
        // a component of two leaves: its mark follows its subtree, the
        // second tree's stub is bare
        {{"(((1,2),3),4)", "(((1,2),4),3)"}, {{1, 2}, {3, 4, 0}}, "(((a,b)#H6,c),(#H6,d))\n"},
        // the dummy alone: the second tree's part above the components hangs
        // beside the first tree's under a new top vertex
        {{"((1,2),3)", "((1,3),2)"}, {{0}, {1, 2}, {3}}, "((((a,c#H3),b)#H5,c#H3),#H5)\n"},
    };
    for (const ExactCase& k : cases) {
        TestTrees tt(k.trees);
        Context& c = tt.c;
        useLetters(c);
        ASSERT_TRUE(c.lca.build({c.hq.head[0], c.hq.head[1]}, c.total));
        // A copy, because the cases are const and the 0 is replaced by the dummy's id, which is
        // known only once the trees are loaded.
        std::vector<std::vector<int>> blocks = k.blocks;
        for (auto& b : blocks)
            for (int& id : b)
                if (id == 0) id = c.leaves;
        // Taken after the LCA build, so a difference found below comes from making the network.
        Snapshot before(c);
        EXPECT_EQ(twoTreeNetwork(c, blocks), k.expected) << k.trees[0] << " " << k.trees[1];
        EXPECT_EQ(restingDiff(c, before), "");
    }
}

// Every acyclic agreement forest of random pairs, maximum or not: the network
// displays both trees with one reticulation per non-root component, and the
// input trees are back at rest afterwards.
TEST(ConstructNet, EveryAcyclicForestOfRandomPairs) {
    struct Plan {
        int taxa, pairs;
    };
    // The number of leaf partitions grows fast, 21147 for 8 taxa and the dummy, so the larger
    // sizes get fewer pairs.
    const Plan plans[] = {{1, 1}, {2, 2}, {3, 6}, {4, 40}, {5, 40}, {6, 30}, {7, 15}, {8, 6}};
    // The seed is fixed, but the distributions and std::shuffle are implementation-defined, so
    // another standard library may run other cases.
    std::mt19937 rng(20240611);
    long forests = 0, pairs = 0, dummyAlone = 0;
    for (const Plan& plan : plans)
        for (int rep = 0; rep < plan.pairs; ++rep) {
            std::vector<std::string> texts = {randomNewick(plan.taxa, rng), randomNewick(plan.taxa, rng)};
            // Runs for rep 0 of every plan, so each size has at least one pair of equal trees,
            // where every leaf subset agrees.
            if (rep % 8 == 0) texts[1] = texts[0];
            TestTrees tt(texts);
            Context& c = tt.c;
            ASSERT_TRUE(c.lca.build({c.hq.head[0], c.hq.head[1]}, c.total));
            ForestEnumerator en(c);
            auto all = en.all();
            ++pairs;
            Snapshot before(c);
            for (const auto& f : all) {
                std::vector<std::vector<int>> blocks;
                for (const Block& b : f) {
                    blocks.emplace_back();
                    for (int i = 0; i < c.leaves; ++i)
                        if (b.leaves >> i & 1) blocks.back().push_back(i + 1);
                }
                // The contract must hold for any order of the components, not just the
                // enumerator's order by least leaf.
                std::shuffle(blocks.begin(), blocks.end(), rng);
                bool alone = false;
                for (const auto& b : blocks) alone |= b.size() == 1 && b[0] == c.leaves;
                dummyAlone += alone;
                // Every second forest asks for the root in place of the dummy; this makes a
                // difference only when the dummy is alone in its block.
                std::string out = twoTreeNetwork(c, blocks, forests % 2 == 1);
                std::string fault = contractFault(c, out, static_cast<int>(f.size()));
                ASSERT_EQ(fault, "") << describe(texts, f, c.leaves) << "\n" << out;
                ASSERT_EQ(restingDiff(c, before), "") << describe(texts, f, c.leaves);
                ++forests;
            }
        }
    std::printf("[ network ] %ld pairs, %ld acyclic forests (%ld with the dummy alone)\n", pairs, forests,
                dummyAlone);
}

// Three and four trees through the multi-tree entry, from a leaf-set array.
TEST(ConstructNetMulti, EveryAcyclicForestOfRandomTriples) {
    struct Plan {
        int trees, taxa, sets;
    };
    const Plan plans[] = {{3, 3, 4}, {3, 4, 20}, {3, 5, 20}, {3, 6, 10}, {4, 5, 8}};
    std::mt19937 rng(77);
    long forests = 0;
    for (const Plan& plan : plans)
        for (int rep = 0; rep < plan.sets; ++rep) {
            std::vector<std::string> texts;
            for (int t = 0; t < plan.trees; ++t) texts.push_back(randomNewick(plan.taxa, rng));
            TestTrees tt(texts);
            Context& c = tt.c;
            ASSERT_TRUE(c.lca.build(c.hqq, c.total));
            ForestEnumerator en(c);
            Snapshot before(c);
            for (const auto& f : en.all()) {
                // The leaf ids of each component are followed by a 0 and the rest is filled with
                // -1: {2} and {1,3,4} become 2 0 1 3 4 0 -1 and so on. With every leaf alone this
                // takes two entries per leaf.
                std::vector<int> arr;
                for (const Block& b : f) {
                    std::vector<int> ids;
                    for (int i = 0; i < c.leaves; ++i)
                        if (b.leaves >> i & 1) ids.push_back(i + 1);
                    std::shuffle(ids.begin(), ids.end(), rng);
                    arr.insert(arr.end(), ids.begin(), ids.end());
                    arr.push_back(0);
                }
                arr.resize(c.arraySize, -1);
                std::string out = capture([&] { constructNetMulti(c, arr.data(), 0); });
                std::string fault = contractFault(c, out, static_cast<int>(f.size()));
                ASSERT_EQ(fault, "") << describe(texts, f, c.leaves) << "\n" << out;
                // Compared after every forest against the one snapshot, so a leftover change is
                // reported with the forest that caused it.
                ASSERT_EQ(restingDiff(c, before), "") << describe(texts, f, c.leaves);
                ++forests;
            }
        }
    std::printf("[ network ] %ld multi-tree acyclic forests\n", forests);
}

TEST(MultiLeafSets, LeafSetLine) {
    TestTrees tt({"((1,2),3)", "((1,3),2)", "(1,(2,3))"});
    Context& c = tt.c;
    useLetters(c);
    Snapshot before(c);
    multi::Search s(c);
    // With no isolated components the result is only the line end.
    EXPECT_EQ(capture([&] { multi::printLeafSets(s); }), "\n");

    // newest first: the component of b, then the root component
    nodeType* older = newNode();
    nodeType* newer = newNode();
    older->origin = c.hqq[0];
    newer->origin = tt.v(0, 2);
    newer->next = older;
    // The list runs through next from the newest entry, and each entry's origin is a component
    // root in the first tree. The expected line has b only in its own set, although its leaf lies
    // below the root that the older entry names.
    s.isolated = newer;
    EXPECT_EQ(capture([&] { multi::printLeafSets(s); }), "( b ) ( dummy c a ) \n");
    // only scratch fields of the component roots move (temp keeps the old up)
    c.hqq[0]->temp = nullptr;
    tt.v(0, 2)->temp = nullptr;
    EXPECT_EQ(restingDiff(c, before), "");
    freeNode(older);
    freeNode(newer);
}

} // namespace
