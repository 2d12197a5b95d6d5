// The graph is rebuilt for every candidate forest, so it stays plain: an
// array of vertices with singly linked arc lists, searched with an explicit
// stack.
#include "support/graph.h"

#include <new>

#include "core/fatal.h"
#include "core/sparelist.h"

namespace {

// Arcs are made and dropped for every candidate forest of the acyclic
// searches; a free list keeps that off the general allocator.
#ifndef VORNIX_NO_POOL
using SpareEdges = SpareList<eType, &eType::nextEdge>;
eType* newEdge() { return SpareEdges::take(); }
void freeEdge(eType* e) { SpareEdges::give(e); }
#else
eType* newEdge() { return new (std::nothrow) eType; }
void freeEdge(eType* e) { delete e; }
#endif

void freeEdges(eType* e) {
    while (e != nullptr) {
        eType* next = e->nextEdge;
        freeEdge(e);
        e = next;
    }
}

void freeCopy(eType** copy, int numVertices) {
    for (int v = 0; v < numVertices; ++v) freeEdges(copy[v]);
    delete[] copy;
}

bool hasEdge(const eType* e, int to) {
    for (; e != nullptr; e = e->nextEdge)
        if (e->to == to) return true;
    return false;
}

} // namespace

vType* createGraph(const Context& c, nodeType*** lcaPPP, int numVertices, const int* treeArray,
                   int numTrees) {
    if (numVertices <= 0) return nullptr;
    vType* g = new (std::nothrow) vType[numVertices];
    if (g == nullptr) outOfMemory("Out of memory");
    for (int h = 0; h < numVertices; ++h) {
        g[h].visited = 'n';
        g[h].inStack = 'n';
        g[h].firstEdge = nullptr;
    }
    for (int h = 0; h < numVertices; ++h) {
        for (int h2 = 0; h2 < numVertices; ++h2) {
            if (h2 == h) continue;
            for (int j = 0; j < numTrees; ++j) {
                const nodeType* a = lcaPPP[j][h];
                const nodeType* b = lcaPPP[j][h2];
                // h's root lies on or above h2's root in this tree
                if (!c.lca.isAncestorOrSelf(treeArray[j], a->id, b->id)) continue;
                eType* e = newEdge();
                if (e == nullptr) {
                    clearGraph(g, numVertices);
                    outOfMemory("Out of memory");
                }
                e->to = h2;
                e->nextEdge = g[h].firstEdge;
                g[h].firstEdge = e;
                break;
            }
        }
    }
    return g;
}

namespace {

// The shortest cycle that one chord of `cycle` closes, or an empty cycle when
// no chord exists. Arcs run from cycle.head[k] to cycle.head[k - 1] and from
// head[0] to head[length - 1]; a chord head[k] -> head[k + span] closes the
// span + 1 components from head[k] to head[k + span] (indices mod length).
cycleType shortenByChord(const cycleType& cycle, eType* const* copy) {
    const int n = cycle.length;
    const int* head = cycle.head;
    for (int span = 1; span <= n - 2; ++span) {
        for (int k = 0; k < n; ++k) {
            int c = (k + span) % n;
            if (!hasEdge(copy[head[k]], head[c])) continue;
            cycleType shorter;
            shorter.length = span + 1;
            shorter.head = new (std::nothrow) int[shorter.length];
            if (shorter.head == nullptr) return {nullptr, -1};
            int m = 0;
            if (k < c) {
                for (int x = k; x <= c; ++x) shorter.head[m++] = head[x];
            } else {
                for (int x = 0; x <= c; ++x) shorter.head[m++] = head[x];
                for (int x = k; x < n; ++x) shorter.head[m++] = head[x];
            }
            return shorter;
        }
    }
    return {};
}

} // namespace

cycleType DFS(vType* gHead, int numVertices) {
    if (numVertices <= 0) return {};

    // The search consumes the lists; chords are looked up in this copy.
    eType** copy = new (std::nothrow) eType*[numVertices];
    if (copy == nullptr) outOfMemory("Out of memory.");
    for (int v = 0; v < numVertices; ++v) copy[v] = nullptr;
    for (int v = 0; v < numVertices; ++v) {
        for (const eType* e = gHead[v].firstEdge; e != nullptr; e = e->nextEdge) {
            eType* d = newEdge();
            if (d == nullptr) {
                freeCopy(copy, numVertices);
                outOfMemory("Out of memory.");
            }
            d->to = e->to;
            d->nextEdge = copy[v];
            copy[v] = d;
        }
        gHead[v].visited = 'n';
        gHead[v].inStack = 'n';
    }
    int* stack = new (std::nothrow) int[numVertices];
    if (stack == nullptr) {
        freeCopy(copy, numVertices);
        outOfMemory("Out of memory");
    }

    cycleType cycle;
    int next = 0; // no vertex below it is unvisited
    while (cycle.length == 0) {
        while (next < numVertices && gHead[next].visited == 'y') ++next;
        if (next == numVertices) break;
        int top = 0;
        stack[0] = next;
        gHead[next].visited = 'y';
        gHead[next].inStack = 'y';
        while (top >= 0) {
            int u = stack[top];
            eType* e = gHead[u].firstEdge;
            if (e == nullptr) {
                gHead[u].inStack = 'n';
                --top;
                continue;
            }
            int t = e->to;
            if (gHead[t].inStack == 'y') {
                int pos = top;
                while (stack[pos] != t) --pos;
                cycle.length = top - pos + 1;
                cycle.head = new (std::nothrow) int[cycle.length];
                if (cycle.head == nullptr) {
                    delete[] stack;
                    freeCopy(copy, numVertices);
                    outOfMemory("Out of memory.");
                }
                for (int m = 0; m < cycle.length; ++m) cycle.head[m] = stack[top - m];
                break;
            }
            gHead[u].firstEdge = e->nextEdge;
            freeEdge(e);
            if (gHead[t].visited == 'n') {
                gHead[t].visited = 'y';
                gHead[t].inStack = 'y';
                stack[++top] = t;
            }
        }
    }
    delete[] stack;

    if (cycle.length > 2) {
        cycleType shorter = shortenByChord(cycle, copy);
        if (shorter.length < 0) {
            delete[] cycle.head;
            freeCopy(copy, numVertices);
            outOfMemory("Out of memory.");
        }
        if (shorter.length > 0) {
            delete[] cycle.head;
            cycle = shorter;
        }
    }
    freeCopy(copy, numVertices);
    return cycle;
}

void clearGraph(vType* gHead, int numVertices) {
    if (gHead == nullptr) return;
    for (int v = 0; v < numVertices; ++v) freeEdges(gHead[v].firstEdge);
    delete[] gHead;
}
