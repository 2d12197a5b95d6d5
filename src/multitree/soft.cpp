#include "multitree/soft.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <unordered_map>

#include "core/fatal.h"
#include "core/listcut.h"
#include "core/output.h"
#include "core/sortall.h"
#include "input/loader.h"
#include "network/builder.h"
#include "network/files.h"
#include "twotree/engine.h"
#include "value/flat.h"
#include "value/pair.h"
#include "value/soft_partitions.h"
#include "value/soft_solver.h"

namespace soft {

using value::Blocks;
using value::bottomUp;
using value::canonical;
using value::closure;
using value::isAcyclic;
using value::isForest;
using value::kNone;
using value::polytomies;
using value::PolyTree;
using value::Reached;
using value::resolutions;
using value::restrictTree;
using value::SoftValueSolver;

std::vector<PolyTree> contextTrees(const Context& c) {
    if (static_cast<int>(c.numbered.size()) != c.numTrees)
        internalStop("soft: the trees as written are not kept");
    std::vector<PolyTree> trees;
    for (const std::string& text : c.numbered) trees.push_back(value::treeFromNumbered(text, c.leaves));
    return trees;
}

bool anyPolytomy(const Context& c) {
    for (const PolyTree& t : contextTrees(c))
        if (polytomies(t) > 0) return true;
    return false;
}

namespace {

Deadline* deadlineOf(Context& c) { return c.deadline.on() ? &c.deadline : nullptr; }

// The trees in the order the search takes them: the one with the fewest
// polytomies first, as the search keeps forest 0 whole and some of its
// rules need it binary.
std::vector<PolyTree> searchOrder(std::vector<PolyTree> trees) {
    std::stable_sort(trees.begin(), trees.end(),
                     [](const PolyTree& a, const PolyTree& b) { return polytomies(a) < polytomies(b); });
    return trees;
}

// The fewest blocks of a forest, deepening from the root's bound; each bound
// tried is printed (in cuts) when progress is set. forest, when given, gets
// the first smallest forest. With nodeLimit, -1 once the search has entered
// that many nodes.
int fewestBlocks(Context& c, const std::vector<PolyTree>& trees, bool progress, Blocks* forest,
                 long long nodeLimit = 0) {
    SoftValueSolver s(searchOrder(trees), deadlineOf(c), nullptr);
    s.limitNodes(nodeLimit);
    int k = s.rootBound();
    c.provenCurrent = k - 1;
    for (;;) {
        if (progress) {
            out::printf("%d ", k - 1);
            out::flush();
        }
        const bool ok = s.within(k, forest);
        if (ok) return k;
        if (s.gaveUp()) return -1;
        // Every leaf alone is a forest: a search that fails there is broken.
        if (k >= trees[0].n) internalStop("soft: no forest of the trees found");
        c.provenCurrent = k++;
    }
}

// Every forest of exactly k blocks, acyclic ones only when asked; the search
// stops once it has `most` of them (0: none is left out). k is at most the
// fewest blocks of an (acyclic) forest, so none smaller exists.
std::vector<Blocks> forestsOf(Context& c, const std::vector<PolyTree>& trees, int k, bool acyclic,
                              size_t most) {
    SoftValueSolver s(searchOrder(trees), deadlineOf(c), nullptr);
    std::vector<Blocks> out;
    std::set<Blocks> seen;
    s.every(k, [&](const Reached& r) {
        for (Blocks& b : closure(trees, r, k, acyclic, acyclic)) {
            if (static_cast<int>(b.size()) != k) continue;
            if (!seen.insert(b).second) continue;
            out.push_back(std::move(b));
            if (out.size() == most) return true;
        }
        return false;
    });
    return out;
}

// The fewest blocks of an acyclic forest, deepening from fromBlocks (the
// fewest of any forest); progress as for fewestBlocks. forests gets the
// acyclic forests of that size, at most `most` of them (0: all).
int fewestAcyclic(Context& c, const std::vector<PolyTree>& trees, int fromBlocks, bool progress, size_t most,
                  std::vector<Blocks>* forests) {
    for (int k = fromBlocks;; ++k) {
        c.provenCurrent = k - 1;
        if (progress) {
            out::printf("%d ", k - 1);
            out::flush();
        }
        std::vector<Blocks> found = forestsOf(c, trees, k, true, most);
        if (!found.empty()) {
            if (forests != nullptr) *forests = std::move(found);
            return k;
        }
    }
}

std::string newickOf(const Context& c, const PolyTree& t, int v) {
    if (t.leaf(v)) return c.wordList[v];
    std::string s = "(";
    for (size_t i = 0; i < t.kids[v].size(); ++i) {
        if (i > 0) s += ',';
        s += newickOf(c, t, t.kids[v][i]);
    }
    return s + ")";
}

// A resolved tree as input text: the root leaf and the vertex above it are
// left out, as in every tree file.
std::string treeText(const Context& c, const PolyTree& t) {
    const int rho = t.n - 1;
    const int top = t.kids[t.root][0] == rho ? t.kids[t.root][1] : t.kids[t.root][0];
    return newickOf(c, t, top) + ";";
}

// The leaf-set line: each group in the order of the first tree, as the
// engines print it.
void printGroups(Context& c, const Blocks& blocks) {
    std::vector<int> a(c.arraySize);
    c.report.beginForest();
    for (const std::vector<int>& b : blocks) {
        int at = 0;
        for (int x : b) a[at++] = x + 1;
        quickSort(a.data(), 0, at - 1, 0, c.direct);
        c.report.addGroup(a.data(), at);
        out::printf("( ");
        for (int i = 0; i < at; ++i) out::printf("%s ", leafName(c, a[i]));
        out::printf(") ");
    }
    out::printf("\n");
}

// The network of an acyclic forest, built by the engines' construction on
// the resolved trees loaded afresh; its files' records go to c.
void printNetwork(Context& c, const std::vector<std::string>& resolved, const Blocks& blocks) {
    Context r;
    r.options = c.options;
    r.options.softPolytomies = false;
    r.report.keep = c.report.keep;
    std::string text;
    for (const std::string& t : resolved) text += t + "\n";
    loadTrees(r, text);
    keepInputTrees(r);
    std::unordered_map<std::string, int> id;
    for (int i = 0; i + 1 < r.leaves; ++i) id[r.wordList[i]] = i + 1;
    std::vector<int> a(r.arraySize);
    int at = 0;
    for (const std::vector<int>& b : blocks) {
        for (int x : b) a[at++] = x == c.leaves - 1 ? r.leaves : id.at(c.wordList[x]);
        a[at++] = 0;
    }
    a[at] = -1;
    if (!r.lca.build(r.hqq, r.total)) outOfMemory("Out of memory.");
    out::printf("\nThe extended Newick representation of a network (constructed from the MAAF) ");
    out::printf("with the minimum number of reticulation vertices is:\n");
    constructNetMulti(r, a.data(), 0);
    r.lca.release();
    for (std::string& n : r.report.networks) c.report.networks.push_back(std::move(n));
    for (Network& n : r.networks) {
        c.networks.push_back(std::move(n));
        c.displayedTrees.push_back(r.inputTrees);
    }
}

void printSolution(Context& c, const std::vector<PolyTree>& trees, const Blocks& blocks, bool acyclic,
                   int number) {
    const bool two = c.numTrees == 2;
    out::printf("\n********** Start of Solution %d *********\n", number);
    out::printf("\nThe leaf sets of the trees in an %s%s\n", acyclic ? "MAAF" : "MAF", two ? ":" : " are:");
    printGroups(c, blocks);
    std::vector<std::string> resolved;
    for (const PolyTree& t : resolutions(trees, blocks)) resolved.push_back(treeText(c, t));
    if (acyclic) printNetwork(c, resolved, blocks);
    if (c.report.keep) c.report.resolutions.push_back(resolved);
    out::printf("\nBinary resolutions of the input trees in which these are an %sagreement forest:\n",
                acyclic ? "acyclic " : "");
    for (const std::string& t : resolved) out::printf("%s\n", t.c_str());
    out::printf("********** End of Solution %d **********\n\n", number);
}

// The forests a list of three or more trees needs: with --max-solutions N,
// N + 1, the last only to tell whether the list is cut (0: all). Two trees
// print the number of the whole list first, so they find every forest.
size_t listLimit(const Context& c) {
    return c.options.maxSolutions > 0 ? static_cast<size_t>(c.options.maxSolutions) + 1 : 0;
}

void printSolutions(Context& c, const std::vector<PolyTree>& trees, const std::vector<Blocks>& forests,
                    bool acyclic) {
    int number = 1;
    for (const Blocks& b : forests) {
        if (listIsFull(c.options, number - 1)) {
            printListCut(c.options, c.report);
            return;
        }
        printSolution(c, trees, b, acyclic, number++);
    }
}

// ---- Clusters common to every tree, solved apart (the numbers only).
//
// A cluster C of every tree as written is one of every resolution, and at
// most one block of a forest uses the edge above it. So, as for binary
// trees: the fewest blocks of a forest are m(C) + m(A) when some smallest
// forest of C+d (C with one more leaf d beside its root; here rho plays d)
// leaves d alone, and m(C+d) + m(A+c) - 1 otherwise (A: the other leaves;
// A+c: with one leaf of C standing for it). The hybridization number is the
// sum of those of C+d and A+c: the resolutions of the two parts are
// independent (a polytomy lies in one of them) and for each combination the
// binary cluster reduction holds. Parts without polytomies go to the binary
// searches.

// The trees of a part and the names of its leaves (rho last, unnamed).
// ids: each leaf's number in the whole problem; a part's own rho (the one
// that stands for what lies above its cluster) is kNone.
struct Part {
    std::vector<PolyTree> trees;
    std::vector<std::string> names;
    std::vector<int> ids;
};

Part wholePart(const Context& c, const std::vector<PolyTree>& trees) {
    Part p{trees, {}, {}};
    for (int x = 0; x + 1 < c.leaves; ++x) p.names.push_back(c.wordList[x]);
    p.names.emplace_back();
    for (int x = 0; x < c.leaves; ++x) p.ids.push_back(x);
    return p;
}

// With keep, leaves renumbered in order; ownRho: the rho kept stands for
// the rest of the tree above a cluster, not for the whole's rho.
Part restrictPart(const Part& p, const std::vector<char>& keep, bool ownRho = false) {
    Part out;
    for (const PolyTree& t : p.trees) out.trees.push_back(restrictTree(t, keep));
    for (size_t x = 0; x < p.names.size(); ++x)
        if (keep[x]) {
            out.names.push_back(p.names[x]);
            out.ids.push_back(ownRho && x + 1 == p.names.size() ? kNone : p.ids[x]);
        }
    return out;
}

bool binaryPart(const Part& p) {
    for (const PolyTree& t : p.trees)
        if (polytomies(t) > 0) return false;
    return true;
}

// The smallest cluster of every tree with at least 3 leaves and at least 2
// leaves outside it (rho not in it); empty when there is none.
std::vector<int> smallestCommonCluster(const std::vector<PolyTree>& trees) {
    const int n = trees[0].n;
    std::vector<uint64_t> key;
    value::randomKeys(key, n, 0x9e3779b97f4a7c15ULL);
    auto sums = [&](const PolyTree& t, std::vector<uint64_t>& sum, std::vector<int>& size) {
        sum.assign(t.size(), 0);
        size.assign(t.size(), 0);
        for (int v : bottomUp(t)) {
            if (t.leaf(v)) {
                sum[v] = key[v];
                size[v] = 1;
            }
            for (int c : t.kids[v]) sum[v] += sum[c], size[v] += size[c];
        }
    };
    std::vector<std::vector<uint64_t>> sum(trees.size());
    std::vector<std::vector<int>> size(trees.size());
    std::vector<std::unordered_map<uint64_t, int>> at(trees.size());
    for (size_t j = 0; j < trees.size(); ++j) {
        sums(trees[j], sum[j], size[j]);
        if (j > 0)
            for (int v = 0; v < trees[j].size(); ++v) at[j][sum[j][v]] = v;
    }
    auto leavesBelow = [](const PolyTree& t, int v) {
        std::vector<int> out, todo{v};
        while (!todo.empty()) {
            const int u = todo.back();
            todo.pop_back();
            if (t.leaf(u))
                out.push_back(u);
            else
                todo.insert(todo.end(), t.kids[u].begin(), t.kids[u].end());
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<int> best;
    const PolyTree& t0 = trees[0];
    for (int v = 0; v < t0.size(); ++v) {
        const int sz = size[0][v];
        if (sz < 3 || sz > n - 2 || (!best.empty() && sz >= static_cast<int>(best.size()))) continue;
        std::vector<int> leaves = leavesBelow(t0, v);
        if (leaves.back() == n - 1) continue; // holds rho
        bool common = true;
        for (size_t j = 1; j < trees.size() && common; ++j) {
            auto it = at[j].find(sum[0][v]);
            common =
                it != at[j].end() && size[j][it->second] == sz && leavesBelow(trees[j], it->second) == leaves;
        }
        if (common) best = std::move(leaves);
    }
    return best;
}

// A binary tree as the two-tree value search takes it: root at index 0.
value::FlatTree flatOf(const PolyTree& t) {
    value::FlatTree out;
    std::vector<std::pair<int, int>> todo{{t.root, -1}};
    while (!todo.empty()) {
        auto [v, parent] = todo.back();
        todo.pop_back();
        const int id = static_cast<int>(out.size());
        out.push_back({parent, -1, -1, t.leaf(v) ? v : -1});
        if (parent >= 0) (out[parent].l < 0 ? out[parent].l : out[parent].r) = id;
        for (auto it = t.kids[v].rbegin(); it != t.kids[v].rend(); ++it) todo.push_back({*it, id});
    }
    return out;
}

// Nodes a search of the whole may take before it is split at clusters.
constexpr long long kSplitAfter = 4096;

// The fewest blocks of a forest of part p; clusters split off with split.
int valueBlocks(Context& c, const Part& p, bool split) {
    if (p.trees[0].n <= 2) return 1;
    const std::vector<int> cluster = split ? smallestCommonCluster(p.trees) : std::vector<int>{};
    // A small search is cheaper whole than split; the split comes when the
    // whole one grows.
    if (!cluster.empty()) {
        const int whole = fewestBlocks(c, p.trees, false, nullptr, kSplitAfter);
        if (whole > 0) return whole;
    }
    if (cluster.empty()) {
        if (p.trees.size() == 2 && binaryPart(p)) {
            const int cuts =
                value::flatPairValue(flatOf(p.trees[0]), flatOf(p.trees[1]), 1 << 29, false, deadlineOf(c));
            if (cuts >= 0) return cuts + 1;
        }
        return fewestBlocks(c, p.trees, false, nullptr);
    }
    const int n = p.trees[0].n;
    std::vector<char> inC(n, 0), cd(n, 0), rest(n, 0);
    for (int x : cluster) inC[x] = cd[x] = 1;
    cd[n - 1] = 1;
    for (int x = 0; x < n; ++x) rest[x] = !inC[x];
    const int mc = valueBlocks(c, restrictPart(p, inC), false);
    const int mcd = valueBlocks(c, restrictPart(p, cd), false);
    if (mcd == mc + 1) return mc + valueBlocks(c, restrictPart(p, rest), true);
    rest[cluster[0]] = 1;
    return mcd + valueBlocks(c, restrictPart(p, rest), true) - 1;
}

std::string partText(const Part& p, const PolyTree& t, int v) {
    if (t.leaf(v)) return p.names[v];
    std::string s = "(";
    for (size_t i = 0; i < t.kids[v].size(); ++i) {
        if (i > 0) s += ',';
        s += partText(p, t, t.kids[v][i]);
    }
    return s + ")";
}

// The fewest blocks of a forest of part p by the value search, with the
// problem lines the two-tree engine prints before the hybridization number.
int partValueBlocks(Context& c, const Part& p, bool report, int& number) {
    if (report) {
        out::printf("Solving the %d-th problem:\n", number++);
        out::puts("Now computing the rSPR distance ...");
    }
    c.provenCurrent = 0;
    const int blocks = valueBlocks(c, p, false);
    if (report) {
        out::printf("rSPR distance is: %d\n", blocks - 1);
        c.end = nowSeconds();
        out::printf("Time: %ld\n", c.end - c.start);
    }
    return blocks;
}

// One acyclic forest of the fewest blocks of part p (two trees), in the
// whole problem's leaf numbers, the clusters split off as for the number:
// the forests of C+d and of A+c join at the block of d, which takes the
// place of c in the block holding it (d in no other block, c for all of C).
// The part's own rho is left out of every block. Each part solved whole
// prints its problem lines with report, as acyclicNumber does.
Blocks acyclicForest(Context& c, const Part& p, bool report, int& number) {
    const int n = p.trees[0].n;
    const std::vector<int> cluster = smallestCommonCluster(p.trees);
    if (!cluster.empty()) {
        std::vector<char> cd(n, 0), rest(n, 1);
        for (int x : cluster) cd[x] = 1, rest[x] = 0;
        cd[n - 1] = 1;
        rest[cluster[0]] = 1;
        const Blocks inside = acyclicForest(c, restrictPart(p, cd, true), report, number);
        const Blocks outside = acyclicForest(c, restrictPart(p, rest), report, number);
        const int stand = p.ids[cluster[0]];
        Blocks out;
        std::vector<int> above; // the leaves of C in the block of d
        for (const std::vector<int>& b : inside) {
            if (std::find(b.begin(), b.end(), kNone) == b.end()) {
                out.push_back(b);
                continue;
            }
            for (int x : b)
                if (x != kNone) above.push_back(x);
        }
        for (const std::vector<int>& b : outside) {
            std::vector<int> nb;
            for (int x : b) {
                if (x != stand)
                    nb.push_back(x);
                else
                    nb.insert(nb.end(), above.begin(), above.end());
            }
            if (!nb.empty()) out.push_back(std::move(nb));
        }
        return out;
    }
    const int blocks = partValueBlocks(c, p, report, number);
    std::vector<Blocks> forests;
    const int h = fewestAcyclic(c, p.trees, blocks, false, 1, &forests) - 1;
    c.provenFinished += h;
    c.provenCurrent = 0;
    Blocks out;
    for (const std::vector<int>& b : forests[0]) {
        std::vector<int>& nb = out.emplace_back();
        for (int x : b) nb.push_back(p.ids[x]);
    }
    return out;
}

// What a run stopped by its time limit has proven while the parts of the
// distance are solved: the bound of the whole at the search's root (only
// when there is a limit; it costs a node).
void provenAtRoot(Context& c, const std::vector<PolyTree>& trees) {
    if (c.deadline.on()) c.provenCurrent = SoftValueSolver(trees, deadlineOf(c), nullptr).rootBound() - 1;
}

// The hybridization number of part p (two trees), the clusters split off;
// with report, each part solved whole prints its problem lines as the
// two-tree engine does (number counts them).
int acyclicNumber(Context& c, const Part& p, bool report, int& number) {
    const int n = p.trees[0].n;
    const std::vector<int> cluster = smallestCommonCluster(p.trees);
    if (!cluster.empty()) {
        std::vector<char> cd(n, 0), rest(n, 1);
        for (int x : cluster) cd[x] = 1, rest[x] = 0;
        cd[n - 1] = 1;
        rest[cluster[0]] = 1;
        const int inside = acyclicNumber(c, restrictPart(p, cd, true), report, number);
        return inside + acyclicNumber(c, restrictPart(p, rest), report, number);
    }
    const int blocks = partValueBlocks(c, p, report, number);
    int h;
    if (binaryPart(p) && n > 2) {
        Context r;
        r.deadline = c.deadline;
        std::string text;
        for (const PolyTree& t : p.trees) {
            const int rho = t.n - 1;
            const int top = t.kids[t.root][0] == rho ? t.kids[t.root][1] : t.kids[t.root][0];
            text += partText(p, t, top) + ";\n";
        }
        try {
            loadTrees(r, text);
            h = static_cast<int>(twotree::twoTreeNumber(r, kHN));
        } catch (const DeadlineReached&) {
            c.provenCurrent = static_cast<int>(r.provenFinished + r.provenCurrent);
            throw;
        }
        if (report) out::printf("%d ", h);
    } else {
        h = fewestAcyclic(c, p.trees, blocks, report, 1, nullptr) - 1;
    }
    c.provenFinished += h;
    c.provenCurrent = 0;
    return h;
}

void totalTime(Context& c) {
    c.end = nowSeconds();
    out::printf("*** Total time: %ld ***\n", c.end - c.start);
    out::flush();
}

// Two trees, printed as the two-tree engine prints its jobs (one problem).
void twoTrees(Context& c, Job job, const std::vector<PolyTree>& trees) {
    const bool acyclic = isAcyclicJob(job);
    if (job == kMAAF) {
        // One forest, joined from those of the parts at common clusters.
        int parts = 1;
        Blocks forest = acyclicForest(c, wholePart(c, trees), true, parts);
        canonical(forest);
        if (!isForest(trees, forest) || !isAcyclic(trees, forest))
            internalStop("soft: the parts' forests do not join into an acyclic forest");
        c.report.value = static_cast<long long>(forest.size()) - 1;
        out::printf("\n*** Hybridization number: %zu ***\n", forest.size() - 1);
        out::printf("Number of solutions: 1\n");
        printSolution(c, trees, forest, true, 1);
        totalTime(c);
        return;
    }
    if (job == kHN) {
        // Parts at common clusters, each solved on its own.
        int parts = 1;
        const int h = acyclicNumber(c, wholePart(c, trees), true, parts);
        c.report.value = h;
        out::printf("\n*** Hybridization number: %d ***\n", h);
        totalTime(c);
        return;
    }

    if (acyclic) {
        out::printf("Solving the 1-th problem:\n");
        if (job == kMAAFs)
            out::puts("Now computing the hybridization number ...");
        else
            out::puts("Now computing the rSPR distance ...");
    }
    if (job == kRSPRDist) {
        // The number alone, common clusters split off; the deepening's bound
        // is printed once, the answer.
        provenAtRoot(c, trees);
        const int blocks = valueBlocks(c, wholePart(c, trees), true);
        c.report.value = blocks - 1;
        out::printf("%d \n*** rSPR distance: %d ***\n", blocks - 1, blocks - 1);
        totalTime(c);
        return;
    }
    Blocks one;
    const int blocks = fewestBlocks(c, trees, false, job == kMAF ? &one : nullptr);
    if (!acyclic) {
        c.report.value = blocks - 1;
        out::printf("\n*** rSPR distance: %d ***\n", blocks - 1);
        if (job == kMAF) {
            out::printf("Number of solutions: 1\n");
            canonical(one);
            printSolution(c, trees, one, false, 1);
        } else if (job == kMAFs) {
            const std::vector<Blocks> all = forestsOf(c, trees, blocks, false, 0);
            out::printf("Number of solutions: %zu\n", all.size());
            printSolutions(c, trees, all, false);
        }
        totalTime(c);
        return;
    }
    if (job != kMAAFs) {
        out::printf("rSPR distance is: %d\n", blocks - 1);
        c.end = nowSeconds();
        out::printf("Time: %ld\n", c.end - c.start);
    }
    std::vector<Blocks> forests;
    const int h = fewestAcyclic(c, trees, blocks, job == kHN, job == kMAAFs ? 0 : 1, &forests);
    if (job == kMAAFs) {
        out::printf("hybridization number is: %d\n", h - 1);
        c.end = nowSeconds();
        out::printf("Time: %ld\n", c.end - c.start);
    }
    c.report.value = h - 1;
    out::printf("\n*** Hybridization number: %d ***\n", h - 1);
    if (job != kHN) {
        out::printf("Number of solutions: %zu\n", forests.size());
        printSolutions(c, trees, forests, true);
    }
    totalTime(c);
}

// Three or more trees, printed as the multi-tree engine prints its jobs.
void moreTrees(Context& c, Job job, const std::vector<PolyTree>& trees) {
    Blocks one;
    const int blocks = fewestBlocks(c, trees, false, job == kMAF ? &one : nullptr);
    if (!isAcyclicJob(job)) {
        if (job == kMAF) {
            canonical(one);
            printSolution(c, trees, one, false, 1);
        } else if (job == kMAFs) {
            printSolutions(c, trees, forestsOf(c, trees, blocks, false, listLimit(c)), false);
        }
        c.report.value = blocks - 1;
        out::printf("size of an MAF: %d\n", blocks - 1);
        return;
    }
    std::vector<Blocks> forests;
    const int h = fewestAcyclic(c, trees, blocks, false, job == kMAAFs ? listLimit(c) : 1, &forests);
    c.report.value = h - 1;
    out::printf("size of an MAAF: %d\n", h - 1);
    if (job != kHN) printSolutions(c, trees, forests, true);
}

} // namespace

void runJob(Context& c, Job job) {
    const std::vector<PolyTree> trees = contextTrees(c);
    c.provenFinished = 0;
    if (c.numTrees == 2)
        twoTrees(c, job, trees);
    else
        moreTrees(c, job, trees);
}

long long number(Context& c, Job job) {
    const std::vector<PolyTree> trees = contextTrees(c);
    c.provenFinished = 0;
    if (c.numTrees == 2 && (isAcyclicJob(job) || job == kLB)) {
        int parts = 1;
        return acyclicNumber(c, wholePart(c, trees), false, parts);
    }
    provenAtRoot(c, trees);
    const int blocks = valueBlocks(c, wholePart(c, trees), true);
    if (!isAcyclicJob(job) && job != kLB) return blocks - 1;
    return fewestAcyclic(c, trees, blocks, false, 1, nullptr) - 1;
}

long long pairNumber(Context& c, Job job) {
    return anyPolytomy(c) ? number(c, job) : twotree::twoTreeNumber(c, job);
}

} // namespace soft
