#include "bounds/lowerbound.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <string>

#include "bounds/ilp.h"
#include "bounds/simplegraph.h"
#include "core/common.h"
#include "core/deadline.h"
#include "core/output.h"
#include "input/loader.h"
#include "multitree/engine.h"
#include "twotree/engine.h"
#include "value/forest.h"

namespace {

using Table = std::vector<std::vector<int>>;

// The edge file of a laid-out input tree, as the reader writes it.
std::string edgeText(const Context& c, int t) {
    std::string s = std::to_string(c.leaves) + "\n";
    for (int v = c.leaves; v < c.total; ++v) {
        const nodeType* p = c.direct[t][v];
        const std::string id = std::to_string(p->id);
        s += id + " " + std::to_string(p->left->id) + "\n" + id + " " + std::to_string(p->right->id) + "\n";
    }
    return s;
}

struct itemType {
    int key;
    int id;
};

void siftUp(std::vector<itemType>& heap, int k) {
    for (; k > 1 && heap[k].key < heap[k / 2].key; k /= 2) std::swap(heap[k], heap[k / 2]);
}

void siftDown(std::vector<itemType>& heap, int k, int last) {
    for (;;) {
        int m = k;
        if (2 * k <= last && heap[2 * k].key < heap[m].key) m = 2 * k;
        if (2 * k + 1 <= last && heap[2 * k + 1].key < heap[m].key) m = 2 * k + 1;
        if (m == k) return;
        std::swap(heap[k], heap[m]);
        k = m;
    }
}

// What the first stage knows for the later ones.
struct PairStage {
    Table pairDist;            // by input number
    std::vector<int> same;     // same[j]: tree j repeats an earlier tree
    std::vector<int> swap;     // swap[pos]: input number of the tree now at pos
    int largest = 0;           // the largest pairwise number
    int first = 0, second = 1; // the pair that has it (input numbers)
};

void pairwiseNumbers(Context& c, PairStage& s) {
    const int K = c.numTrees;
    try {
        s.same.assign(K, 0);
        s.swap.resize(K);
        s.pairDist.resize(K);
    } catch (const std::bad_alloc&) {
        outOfMemory("Out of memory");
    }
    for (auto& row : s.pairDist) {
        try {
            row.assign(K, 0);
        } catch (const std::bad_alloc&) {
            outOfMemory("Out of memory.");
        }
    }
    for (int i = 0; i < K; ++i) s.swap[i] = i;
    for (int i = 0; i < K; ++i) {
        for (int j = i + 1; j < K; ++j) {
            const int d = pairHybridizationNumber(c, i, j);
            s.pairDist[i][j] = s.pairDist[j][i] = d;
            out::printf("The distance between tree %d and tree %d is %d\n", i, j, d);
            out::flush();
            if (d > s.largest) {
                s.largest = d;
                s.first = i;
                s.second = j;
            } else if (d == 0) {
                s.same[j] = 1;
            }
        }
        s.pairDist[i][i] = 0;
    }
}

// Puts the pair with the largest number at positions 0 and 1 and the repeated
// trees behind the distinct ones; returns the number of distinct trees.
int reorder(Context& c, PairStage& s) {
    const int K = c.numTrees;
    auto exchange = [&](int a, int b, bool withSame) {
        exchangeTrees(c, a, b);
        std::swap(s.swap[a], s.swap[b]);
        if (withSame) std::swap(s.same[a], s.same[b]);
    };
    exchange(0, s.first, true);
    exchange(1, s.second, true);
    if (s.same[1] == 1) inputError("The trees are identical.");
    int i = 0, k = K - 1;
    for (;;) {
        while (i < K && s.same[i] == 0) ++i;
        while (k >= 0 && s.same[k] == 1) --k;
        if (i >= k) break;
        exchange(i++, k--, false);
    }
    return static_cast<int>(std::count(s.same.begin(), s.same.end(), 0));
}

// The MAAF search over the distinct trees from the largest pairwise number
// upward; every acyclic forest of the first level that has one, reached
// without repairing a cycle, is weighed by extra. Returns the MAAF bound.
//
// A level below the answer holds no acyclic forest however it is searched,
// so the search starts at the number the forest value search finds for the
// distinct trees, and each level is first tested as the single-answer search
// does (cherries of distance 3 branch two ways, the first forest ends it);
// only the level that succeeds is searched again visiting every forest. The
// forests and the report are those of visiting every forest at every level.
//
// A deadline in c (the time bound) stops it: *settled is then false, and
// the MAAF bound returned is what had been proven (the number, once found,
// or the least the search had not ruled out, and never below start), the
// forests weighed so far telling nothing of the least extra value.
int maafBound(Context& c, int start, LeastExtraValue& extra, bool* settled) {
    *settled = false;
    c.provenCurrent = 0;
    int exact = -1;
    try {
        exact = multi::fewestTrees(c, true) - 1;
    } catch (const DeadlineReached&) {
        return std::max(start, c.provenCurrent);
    }
    start = std::max(start, exact);
    c.treeArray.resize(c.numTrees);
    for (int i = 0; i < c.numTrees; ++i) c.treeArray[i] = i;
    c.hq.head[0] = c.hqq[c.numTrees - 1];
    c.hq.head[1] = c.hqq[0];
    const multi::AcyclicForestVisit record = [&](const int* leafSets) { return extra.record(c, leafSets); };
    try {
        const int bound = multi::visitAcyclicForests(c, start, exact, record);
        *settled = true;
        return bound;
    } catch (const DeadlineReached&) {
        releaseThreadNodes(); // the abandoned search's records; the input trees are not among them
        return exact;
    }
}

} // namespace

int pairHybridizationNumber(const Context& c, int i, int j) {
    Context pc;
    pc.start = c.start;
    buildInputTrees(pc, {edgeText(c, i), edgeText(c, j)});
    pc.hq.head[0] = pc.hqq[0];
    pc.hq.head[1] = pc.hqq[1];
    return static_cast<int>(twotree::twoTreeNumber(pc, kHN));
}

int quickUpperBound(const Table& d) {
    const int K = static_cast<int>(d.size());
    std::vector<itemType> heap; // 1-based
    try {
        heap.resize(K);
    } catch (const std::bad_alloc&) {
        outOfMemory("Out of memory");
    }
    for (int k = 1; k < K; ++k) heap[k] = {d[0][k], k};
    for (int k = 2; k < K; ++k) siftUp(heap, k);
    // The least key leaves the heap into slot N; the others may come closer
    // through it.
    for (int N = K - 1; N >= 1; --N) {
        std::swap(heap[1], heap[N]);
        const int x = heap[N].id;
        siftDown(heap, 1, N - 1);
        for (int k = 1; k < N; ++k)
            if (d[x][heap[k].id] < heap[k].key) {
                heap[k].key = d[x][heap[k].id];
                siftUp(heap, k);
            }
    }
    int upB = 0;
    for (int k = 1; k < K; ++k) upB += heap[k].key;
    return upB;
}

void exchangeTrees(Context& c, int a, int b) {
    std::swap(c.hqq[a], c.hqq[b]);
    std::swap(c.direct[a], c.direct[b]);
    c.lca.swapTrees(a, b);
}

void lowerBound(Context& c, int noILP, int timeBound) {
    const int K = c.numTrees;
    PairStage s;
    pairwiseNumbers(c, s);
    const int upB = quickUpperBound(s.pairDist);
    c.numTrees = reorder(c, s);
    out::printf("#leaves: %d\n", c.leaves);
    out::printf("#trees: %d.  #different trees: %d.\n\n", K, c.numTrees);
    out::printf("A quick upper bound on the reticulation number: %d\n\n", upB);
    out::flush();

    // d(i, j) by position
    auto d = [&s](int i, int j) { return s.pairDist[s.swap[i]][s.swap[j]]; };
    // A positive time bound limits the whole chain after the pairwise
    // numbers: the MAAF stage and every call of the integer program.
    Deadline chain;
    if (noILP == 0 && timeBound > 0) chain.setAfter(timeBound);
    int lb = 0;
    if (c.numTrees > 2) {
        LeastExtraValue least;
        c.deadline = chain;
        bool settled = false;
        const int maaf = maafBound(c, s.largest, least, &settled);
        c.deadline = Deadline{};
        // A search that only ever repaired cyclic forests computed no extra
        // value; the MAAF bound alone holds. A stopped one weighed only some
        // forests: 0 holds.
        const int extra = !settled || least.least == INT_MAX ? 0 : least.least;
        c.end = nowSeconds();
        out::printf("MAAF bound: %d\n", maaf);
        out::printf("Extra bound: %d\n", extra);
        lb = maaf + extra;
        out::printf("*** rMAAF bound: %d ***\n", lb);
        if (!settled)
            out::printf("The time bound ran out in the MAAF stage: these are the bounds it had proven (an Extra "
                        "bound of 0 always holds).\n");
    } else {
        c.end = nowSeconds();
        out::printf("*** MAAF bound: %d ***\n", s.largest);
    }
    out::printf("Time spent on computing the rMAAF bound: %ld(s)\n\n", c.end - c.start);
    out::flush();
    out::printf("Elapsed time: %ld\n", c.end - c.start);

    if (c.numTrees > 2 && noILP == 0) {
        if (c.numTrees == 3) {
            const int rh = rhBoundThree(d(0, 1), d(0, 2), d(1, 2));
            out::printf("*** RH bound: %d ***\n", rh);
            lb = std::max(lb, rh);
        } else {
            out::printf("Initial r = %d\n", lb);
            out::flush();
            PositionDistances pos(c.numTrees, std::vector<int>(c.numTrees, 0));
            for (int i = 0; i < c.numTrees; ++i)
                for (int j = 0; j < c.numTrees; ++j)
                    if (i != j) pos[i][j] = d(i, j);
            lb = std::max(lb, rhBound(pos, lb, timeBound, &chain));
        }
        out::printf("\n*** Final lower bound: %d ***\n\n", lb);
    }
    c.end = nowSeconds();
    out::printf("Total time: %ld(s)\n", c.end - c.start);
    out::flush();
}
