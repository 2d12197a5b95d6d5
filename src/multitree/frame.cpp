#include "multitree/frame.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "multitree/approx.h"
#include "multitree/maaf.h"
#include "twotree/maf.h"

namespace multi {

headPairType carryCutsToNextTree(Context& c, int bound) {
    const int t = c.nextTree;
    pairLeaves(c, 0, t);
    c.tip = nullptr;
    headPairType hp = copyForestPairM(c, c.hqq[t], c.hqq[0]);
    replayCuts(c, hp.head[1], c.isolated, c.searchJob);
    int j = 0;
    for (nodeType* p = c.isolated; p != nullptr; p = p->next) ++j;
    if (j - 1 != c.gBound - bound) {
        std::printf("gBound: %d  #(already cuts): %d  #(remain cuts): %d\n", c.gBound, j - 1, bound);
        std::fflush(stdout);
        cleanUp(&hp);
        stopPrinted();
    }
    return hp;
}

// Whether the forest of hp (with the components settled on c.isolated) can
// agree with input tree t within b more cuts: the exact test on a fresh pair
// of tree t and tree 0 carrying the same cuts. Every agreement forest of all
// trees below the node is one of that pair.
static int laterTreeAllows(Context& c, headPairType& hp, int b, int t) {
    pairLeaves(c, 0, t);
    headPairType hp3 = copyForestPairPlain(c, c.hqq[t], c.hqq[0]);
    replayCuts(c, hp3.head[1], c.isolated, kRSPRDist);
    nodeType* r = hp.head[1];
    do {
        nodeType* q = r->origin->temp;
        if (q->up != nullptr) cutNodeInTree2(c, hp3.head[1], q, kRSPRDist, 1);
        r = r->next;
    } while (r != hp.head[1]);
    int k = twotree::rSPRDist2(c, &hp3, b, c.intArray.data(), 0);
    cleanUp(&hp3);
    return k;
}

bool pruningTestPasses(Context& c, headPairType& hp, int b) {
    c.tip = nullptr;
    headPairType hp2 = copyForestPairPlain(c, hp.head[0], hp.head[1]);
    int k;
    if (c.nextTree < c.numTrees) {
        k = approxMaf(c, &hp2, b, c.isolated, c.nextTree);
        // Each later tree also bounds the cuts still needed, exactly.
        for (int j = c.numTrees - 1; k && b >= 0 && j >= c.nextTree; --j) k = laterTreeAllows(c, hp, b, j);
    } else {
        // The pair descends from the last tree (forest 1) and tree 0 (forest 2).
        k = twotree::rSPRDist2(c, &hp2, b, c.intArray.data(), c.treeArray2[1]);
        cleanUp(&hp2);
    }
    return k != 0;
}

bool rememberForest(Context& c) {
    int* a = c.intArray.data();
    sortAll(a, c.leaves);
    if (c.memo.search(keyType{a})) return false;
    int* k = new (std::nothrow) int[c.arraySize];
    if (k == nullptr) outOfMemory("Out of memory 15");
    int n = 0;
    for (; a[n] >= 0; ++n) k[n] = a[n];
    k[n] = -1;
    dataType d{keyType{k}};
    if (c.memo.insert(&d) == 0) {
        delete[] k;
        internalStop("failed to insert a datum in the data structure");
    }
    return true;
}

void beginMultiSearch(Context& c, Job search) {
    c.searchJob = search;
    c.stopSearch = false;
    c.switchSeen.clear();
    c.switchSeenBytes = 0;
}

bool exploredBefore(Context& c, headPairType* hpp) {
    constexpr size_t kCapBytes = size_t{256} << 20;
    int* a = c.intArray.data();
    // The leaf sets, read in tree 0 below the vertex each component hangs from.
    std::vector<nodeType*>& tops = c.scratchTops;
    tops.clear();
    for (nodeType* p = c.isolated; p != nullptr; p = p->next) tops.push_back(p->origin);
    if (hpp != nullptr) {
        nodeType* r = hpp->head[1];
        do {
            tops.push_back(r->origin);
            r = r->next;
        } while (r != hpp->head[1]);
    }
    for (int i = 0; i < c.arraySize; ++i) a[i] = -1;
    for (nodeType* t : tops) t->debug = 1;
    int k = 0;
    for (nodeType* t : tops) {
        connectedComponent2(t, &k, a);
        a[k++] = 0;
    }
    for (nodeType* t : tops) t->debug = 0;
    sortAll(a, c.leaves);
    // Two bytes a number while the numbers fit (they stay below arraySize).
    std::string key;
    const bool narrow = c.arraySize < 65536;
    auto put = [&key, narrow](int v) {
        if (narrow) {
            const auto h = static_cast<uint16_t>(v);
            key.append(reinterpret_cast<const char*>(&h), sizeof h);
        } else {
            key.append(reinterpret_cast<const char*>(&v), sizeof v);
        }
    };
    put(c.gBound);
    put(c.nextTree);
    put(hpp != nullptr);
    for (int i = 0; a[i] >= 0; ++i) put(a[i]);
    if (c.switchSeen.count(key) != 0) return true;
    if (c.switchSeenBytes + key.size() <= kCapBytes) {
        c.switchSeenBytes += key.size() + 64; // the set's own cost per entry, roughly
        c.switchSeen.insert(std::move(key));
    }
    return false;
}

void startSolution(const Context& c) {
    std::printf("\n********** Start of Solution %d *********\n", c.index2);
}

void endSolution(Context& c) {
    std::printf("********** End of Solution %d **********\n\n", c.index2);
    ++c.index2;
}

void releaseLeftovers(Context& c) {
    if (c.isolated == nullptr) return;
    std::printf("error in isolated: ");
    for (nodeType* e = c.isolated; e != nullptr; e = e->next) std::printf("%d ", e->origin->id);
    std::printf("\n");
    freeIsolated(&c.isolated, nullptr);
}

} // namespace multi
