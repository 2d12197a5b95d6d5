#include "multitree/frame.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "core/listcut.h"
#include "core/output.h"
#include "multitree/approx.h"
#include "multitree/maaf.h"
#include "twotree/engine.h"

namespace multi {

headPairType carryCutsToNextTree(Search& s, int bound) {
    Context& c = s.c;
    const int t = s.nextTree;
    pairLeaves(c, 0, t);
    headPairType hp = copyForestPairM(c, c.hqq[t], c.hqq[0], s.tip, s.job, s.nextTree);
    replayCuts(c, hp.head[1], s.isolated, s.job);
    int j = 0;
    for (nodeType* p = s.isolated; p != nullptr; p = p->next) ++j;
    if (j - 1 != s.gBound - bound) {
        out::printf("gBound: %d  #(already cuts): %d  #(remain cuts): %d\n", s.gBound, j - 1, bound);
        out::flush();
        cleanUp(&hp);
        stopPrinted();
    }
    return hp;
}

// Whether the forest of hp (with the components settled on s.isolated) can
// agree with input tree t within b more cuts: the exact test on a fresh pair
// of tree t and tree 0 carrying the same cuts. Every agreement forest of all
// trees below the node is one of that pair.
static int laterTreeAllows(Search& s, headPairType& hp, int b, int t) {
    Context& c = s.c;
    pairLeaves(c, 0, t);
    headPairType hp3 = copyForestPairPlain(c, c.hqq[t], c.hqq[0]);
    replayCuts(c, hp3.head[1], s.isolated, kRSPRDist);
    nodeType* r = hp.head[1];
    do {
        nodeType* q = r->origin->temp;
        if (q->up != nullptr) cutNodeInTree2(c, hp3.head[1], q, kRSPRDist, 1);
        r = r->next;
    } while (r != hp.head[1]);
    int k = twotree::rSPRDist2(c, &hp3, b, s.leafSets.data(), 0);
    cleanUp(&hp3);
    return k;
}

bool pruningTestPasses(Search& s, headPairType& hp, int b) {
    Context& c = s.c;
    headPairType hp2 = copyForestPairPlain(c, hp.head[0], hp.head[1]);
    int k;
    if (s.nextTree < c.numTrees) {
        k = approxMaf(c, &hp2, b, s.isolated, s.nextTree);
        // Each later tree also bounds the cuts still needed, exactly.
        for (int j = c.numTrees - 1; k && b >= 0 && j >= s.nextTree; --j) k = laterTreeAllows(s, hp, b, j);
    } else {
        // The pair descends from the last tree (forest 1) and tree 0 (forest 2).
        k = twotree::rSPRDist2(c, &hp2, b, s.leafSets.data(), 0);
        cleanUp(&hp2);
    }
    return k != 0;
}

bool rememberForest(Search& s) {
    Context& c = s.c;
    int* a = s.leafSets.data();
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

bool exploredBefore(Search& s, headPairType* hpp) {
    const Context& c = s.c;
    constexpr size_t kCapBytes = size_t{256} << 20;
    int* a = s.leafSets.data();
    // The leaf sets, read in tree 0 below the vertex each component hangs from.
    std::vector<nodeType*>& tops = s.tops;
    tops.clear();
    for (nodeType* p = s.isolated; p != nullptr; p = p->next) tops.push_back(p->origin);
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
    put(s.gBound);
    put(s.nextTree);
    put(hpp != nullptr);
    for (int i = 0; a[i] >= 0; ++i) put(a[i]);
    if (s.switchSeen.count(key) != 0) return true;
    if (s.switchSeenBytes + key.size() <= kCapBytes) {
        s.switchSeenBytes += key.size() + 64; // the set's own cost per entry, roughly
        s.switchSeen.insert(std::move(key));
    }
    return false;
}

bool listCutHere(Search& s) {
    if (!listIsFull(s.c.options, s.solution - 1)) return false;
    if (!s.stop) printListCut(s.c.options, s.c.report);
    s.stop = true;
    return true;
}

void startSolution(const Search& s) {
    out::printf("\n********** Start of Solution %d *********\n", s.solution);
}

void endSolution(Search& s) {
    out::printf("********** End of Solution %d **********\n\n", s.solution);
    ++s.solution;
}

void printLeafSets(Search& s) {
    const Context& c = s.c;
    int* a = s.leafSets.data();
    for (int i = 0; i < c.arraySize; ++i) a[i] = -1;
    for (nodeType* e = s.isolated; e != nullptr; e = e->next) {
        nodeType* r = e->origin;
        r->temp = r->up;
        r->up = r;
        r->debug = 1;
    }
    s.c.report.beginForest();
    for (nodeType* e = s.isolated; e != nullptr; e = e->next) {
        int count = 0;
        connectedComponent(e->origin, a, &count);
        quickSort(a, 0, count - 1, 0, c.direct);
        s.c.report.addGroup(a, count);
        out::printf("( ");
        for (int i = 0; i < count; ++i) out::printf("%s ", leafName(c, a[i]));
        out::printf(") ");
    }
    out::printf("\n");
    for (nodeType* e = s.isolated; e != nullptr; e = e->next) {
        nodeType* r = e->origin;
        r->debug = 0;
        r->up = r->temp;
    }
}

void releaseLeftovers(Search& s) {
    if (s.isolated == nullptr) return;
    out::printf("error in isolated: ");
    for (nodeType* e = s.isolated; e != nullptr; e = e->next) out::printf("%d ", e->origin->id);
    out::printf("\n");
    freeIsolated(&s.isolated, nullptr);
}

} // namespace multi
