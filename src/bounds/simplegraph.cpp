#include "bounds/simplegraph.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/fatal.h"
#include "core/job.h"

namespace {

bool contains(const std::vector<int>& list, int x) {
    return std::find(list.begin(), list.end(), x) != list.end();
}

// Calls visit on each order of the hanging trees: every permutation when
// there are at most five, else the first order and 199 successive shuffles.
// The shuffles draw from rand, never seeded, so a run repeats itself.
template <class Visit>
void forEachOrder(std::vector<int>& order, Visit visit) {
    const int h = static_cast<int>(order.size());
    if (h <= 5) {
        do visit(order);
        while (std::next_permutation(order.begin(), order.end()));
        return;
    }
    visit(order);
    for (int n = 1; n < 200; ++n) {
        for (int b = 0; b <= h - 2; ++b) std::swap(order[b], order[b + std::rand() % (h - b)]);
        visit(order);
    }
}

struct SimpleGraph {
    SimpleGraph(Context& ctx, const int* leafSets) : c(ctx), a(leafSets), trees(ctx.numTrees) {}
    Context& c;
    const int* a;                             // the leaf-set array
    int trees;                                // input trees in use
    int components = 0;                       // numVertices
    int closing = 0;                          // e: the position of the closing -1
    std::vector<std::vector<nodeType*>> root; // [m][k]: component k's embedding root in tree m
    std::vector<nodeType> flag;               // per component: id is its visited flag
    std::vector<int> labels;                  // attachment labels of one component
    std::vector<int> hanging;                 // trees where it hangs off every embedding
    std::vector<int> twoAttachments;          // components with exactly two attachments

    void markEmbeddings();
    bool attachesToMany(int k);
    int newLabels(int k, const std::vector<int>& order);
    bool crossingPair();
    void clearMarks();
};

void SimpleGraph::markEmbeddings() {
    int k = 0;
    for (int i = 0; a[i] != -1; ++i, ++k) {
        const int first = a[i];
        if (first < 1 || first > c.leaves) internalStop("error in the direct array");
        for (int m = 0; m < trees; ++m) {
            nodeType* leaf = c.direct[m][first - 1];
            if (leaf->id != first) internalStop("error in the direct array");
            root[m][k] = leaf;
        }
        for (++i; a[i] != 0; ++i) {
            if (a[i] < 1 || a[i] > c.leaves) internalStop("error in the direct array");
            for (int m = 0; m < trees; ++m) {
                root[m][k] = c.lca_f(m, root[m][k]->id, a[i]);
                nodeType* branch = c.lca_f(m, a[i], a[i - 1]);
                branch->debug = 1;
                branch->num = i;
            }
        }
    }
    for (int m = 0; m < trees; ++m) {
        for (int l = 0; l < c.leaves; ++l) {
            c.direct[m][l]->debug = 1;
            c.direct[m][l]->num = closing + l;
        }
        for (int j = 0; j < components; ++j) {
            root[m][j]->debug = 2;
            root[m][j]->temp = &flag[j];
        }
        // Edge interiors take the label of the edge's lower end.
        for (int v = 0; v < c.total; ++v) {
            nodeType* start = c.direct[m][v];
            if (start->debug != 1) continue;
            for (nodeType* w = start->up; w != nullptr && w->debug == 0; w = w->up) {
                w->debug = 3;
                w->num = start->num;
            }
        }
    }
}

// Labels added by one order of the hanging trees: a tree counts when none of
// the components hanging beside the walk has been used by an earlier tree.
int SimpleGraph::newLabels(int k, const std::vector<int>& order) {
    int added = 0;
    for (int m : order) {
        nodeType* top = root[m][k]->up;
        nodeType* below = root[m][k];
        bool blocked = false;
        for (; top->debug <= 0; below = top, top = top->up)
            if (isVisited(otherChild(top, below))) {
                blocked = true;
                break;
            }
        if (blocked || contains(labels, top->num)) continue;
        labels.push_back(top->num);
        ++added;
        below = root[m][k];
        for (nodeType* x = below->up; x->debug <= 0; below = x, x = x->up) markVisited(otherChild(x, below));
    }
    return added;
}

// Direct labels, then the best order of the hanging trees. True when the
// component attaches to more than two places; records it when to exactly two.
bool SimpleGraph::attachesToMany(int k) {
    labels.clear();
    for (int m = 0; m < trees; ++m) {
        nodeType* u = root[m][k]->up;
        if (u != nullptr && u->debug == 3 && !contains(labels, u->num)) labels.push_back(u->num);
    }
    const int count = static_cast<int>(labels.size());
    hanging.clear();
    for (int m = 0; m < trees; ++m) {
        nodeType* u = root[m][k]->up;
        if (u == nullptr || u->debug > 0) continue;
        nodeType* w = u->up;
        while (w != nullptr && w->debug <= 0) w = w->up;
        if (w == nullptr || w->debug != 3) internalStop("error.");
        if (!contains(labels, w->num)) hanging.push_back(m);
    }
    int best = 0;
    forEachOrder(hanging, [&](const std::vector<int>& order) {
        for (nodeType& f : flag) f.id = 0;
        labels.resize(count);
        best = std::max(best, newLabels(k, order));
    });
    if (count + best > 2) return true;
    if (count + best == 2) twoAttachments.push_back(k);
    return false;
}

// Two two-attachment components on one shared edge (a label up to total) in
// two trees, one above the other in the first and below it in the second.
bool SimpleGraph::crossingPair() {
    std::vector<std::pair<int, int>> seen; // (label, order) per tree
    for (size_t x = 0; x < twoAttachments.size(); ++x)
        for (size_t y = x + 1; y < twoAttachments.size(); ++y) {
            seen.clear();
            for (int m = 0; m < trees; ++m) {
                nodeType* uA = root[m][twoAttachments[x]]->up;
                nodeType* uB = root[m][twoAttachments[y]]->up;
                if (uA == nullptr || uB == nullptr || uA->debug <= 0 || uB->debug <= 0) continue;
                if (uA->num != uB->num || uA->num < 0 || uA->num > c.total) continue;
                const int sign = uA->id >= uB->id ? 1 : -1;
                auto same =
                    std::find_if(seen.begin(), seen.end(), [&](auto& s) { return s.first == uA->num; });
                if (same == seen.end())
                    seen.push_back({uA->num, sign});
                else if (same->second != sign)
                    return true;
            }
        }
    return false;
}

void SimpleGraph::clearMarks() {
    for (int m = 0; m < trees; ++m)
        for (int v = 0; v < c.total; ++v) {
            nodeType* p = c.direct[m][v];
            p->debug = 0;
            p->num = 0;
            p->temp = nullptr;
        }
}

} // namespace

void markVisited(nodeType* p) {
    while (p != nullptr) {
        if (p->debug == 2) {
            p->temp->id = 1;
            return;
        }
        markVisited(p->left);
        p = p->right;
    }
}

int isVisited(nodeType* p) {
    while (p != nullptr) {
        if (p->debug == 2) return p->temp->id != 0 ? 1 : 0;
        if (isVisited(p->left)) return 1;
        p = p->right;
    }
    return 0;
}

void createSimpleGraph(Context& c, const int* leafSets, int* nvp, int* nep) {
    SimpleGraph g(c, leafSets);
    for (; g.closing < c.arraySize && g.a[g.closing] != -1; ++g.closing)
        if (g.a[g.closing] == 0) ++g.components;
    if (g.closing == c.arraySize) internalStop("error in the direct array"); // no closing -1
    try {
        g.flag.assign(g.components, nodeType{});
        g.labels.reserve(g.trees + 1);
        g.hanging.reserve(g.trees);
        g.twoAttachments.reserve(g.components);
    } catch (const std::bad_alloc&) {
        char line[64];
        std::snprintf(line, sizeof line, "Out of memory(39): numVertices = %d", g.components);
        outOfMemory(line);
    }
    try {
        g.root.assign(g.trees, std::vector<nodeType*>(g.components, nullptr));
    } catch (const std::bad_alloc&) {
        outOfMemory("Out of memory(40)");
    }

    g.markEmbeddings();
    int extra = 0;
    for (int k = 0; k < g.components && extra == 0; ++k)
        if (g.attachesToMany(k)) extra = 1;
    if (extra == 0 && g.crossingPair()) extra = 1;
    g.clearMarks();
    *nvp = g.components;
    *nep = extra;
}

bool LeastExtraValue::record(Context& c, const int* leafSets) {
    int numVertices = 0, numEdges = 0;
    createSimpleGraph(c, leafSets, &numVertices, &numEdges);
    if (numEdges < least) least = numEdges;
    // No later forest can go below 0: the search may stop at this success as
    // a single-answer search does, and the report stays the same.
    return least == 0;
}
