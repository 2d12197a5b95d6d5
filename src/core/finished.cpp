#include "core/finished.h"

#include <algorithm>

#include "core/traverse.h"

bool newComponentSince(const nodeType* isolated, const nodeType* mark) {
    for (const nodeType* e = isolated; e != nullptr && e != mark; e = e->next)
        if (!isLeaf(e->origin)) return true;
    return false;
}

void markComponentTops(nodeType* isolated, nodeType* head2, int value) {
    for (nodeType* e = isolated; e != nullptr; e = e->next) e->origin->debug = value;
    if (head2 == nullptr) return;
    nodeType* v = head2;
    do {
        v->origin->debug = value;
        v = v->next;
    } while (v != nullptr && v != head2);
}

void componentRoots(const Context& c, nodeType* top, const int* trees, int nTrees, std::vector<int>& leaves,
                    std::vector<int>& roots) {
    leaves.resize(c.arraySize);
    int count = 0;
    connectedComponent2(top, &count, leaves.data());
    for (int j = 0; j < nTrees; ++j) {
        int r = leaves[0];
        for (int i = 1; i < count; ++i) r = c.lca_f(trees[j], r, leaves[i])->id;
        roots.push_back(r);
    }
}

namespace {

// Whether one of the first `added` components lies on a cycle of the graph
// whose arcs arcOf gives: a search from each of them that comes back.
template <class ArcOf>
bool newComponentOnCycle(int n, int added, const ArcOf& arcOf, CycleScratch& b) {
    std::vector<unsigned char>& seen = b.seen;
    std::vector<int>& todo = b.todo;
    for (int v = 0; v < added; ++v) {
        seen.assign(n, 0);
        todo.assign(1, v);
        while (!todo.empty()) {
            const int x = todo.back();
            todo.pop_back();
            for (int y = 0; y < n; ++y) {
                if (y == x || seen[y] || !arcOf(x, y)) continue;
                if (y == v) return true;
                seen[y] = 1;
                todo.push_back(y);
            }
        }
    }
    return false;
}

// How many vertex-disjoint cycles the graph of n vertices whose arcs are
// marked in arc (row-major) yields: two-cycles first (they use the fewest
// components), then any cycle a depth-first search meets; each cycle found
// takes its components away.
int disjointCycles(const std::vector<unsigned char>& arc, int n, CycleScratch& b) {
    auto has = [&](int i, int j) { return arc[static_cast<size_t>(i) * n + j] != 0; };
    std::vector<unsigned char>& gone = b.gone;
    std::vector<unsigned char>& state = b.state;
    std::vector<int>& parentOf = b.parentOf;
    std::vector<int>& nextOf = b.nextOf;
    std::vector<int>& path = b.path;
    gone.assign(n, 0);
    int cycles = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n && !gone[i]; ++j)
            if (!gone[j] && has(i, j) && has(j, i)) {
                gone[i] = gone[j] = 1;
                ++cycles;
            }
    state.resize(n);
    parentOf.resize(n);
    nextOf.resize(n);
    for (;;) {
        std::fill(state.begin(), state.end(), 0); // 0 unseen, 1 on the path, 2 done
        int found = -1, from = -1;
        for (int s = 0; s < n && found < 0; ++s) {
            if (gone[s] || state[s] != 0) continue;
            path.assign(1, s);
            nextOf[s] = 0;
            state[s] = 1;
            while (!path.empty()) {
                const int v = path.back();
                if (nextOf[v] == n) {
                    state[v] = 2;
                    path.pop_back();
                    continue;
                }
                const int w = nextOf[v]++;
                if (!has(v, w) || gone[w] || state[w] == 2) continue;
                if (state[w] == 1) {
                    found = w;
                    from = v;
                    break;
                }
                parentOf[w] = v;
                nextOf[w] = 0;
                state[w] = 1;
                path.push_back(w);
            }
        }
        if (found < 0) return cycles;
        for (int v = from; v != found; v = parentOf[v]) gone[v] = 1;
        gone[found] = 1;
        ++cycles;
    }
}

} // namespace

int finishedCycles(const Context& c, const int* trees, int nTrees, const std::vector<int>& roots, int n,
                   int added, int known, CycleScratch& scratch) {
    if (n < 2) return known;
    // arc i -> j: i's root on or above j's root in one of the trees
    auto arcOf = [&](int i, int j) {
        for (int t = 0; t < nTrees; ++t)
            if (c.lca.isAncestorOrSelf(trees[t], roots[i * nTrees + t], roots[j * nTrees + t])) return true;
        return false;
    };
    // The known cycles stay. A new one passes through a new component; most
    // nodes have none, and a search from each new component says so without
    // building the whole graph.
    if (!newComponentOnCycle(n, added, arcOf, scratch)) return known;
    std::vector<unsigned char>& arc = scratch.arc;
    arc.assign(static_cast<size_t>(n) * n, 0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j && arcOf(i, j)) arc[static_cast<size_t>(i) * n + j] = 1;
    return std::max(disjointCycles(arc, n, scratch), known);
}
