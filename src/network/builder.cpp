// The backbone (tree whichTree) is copied whole; every other tree is copied
// too and walked bottom-up. Wherever that tree's edge between two vertices of
// one component runs through vertices of no component (a stretch), the stretch
// is copied with everything hanging off it cut back to stubs and spliced in
// just above the backbone copy of the lower vertex. The stubs are the roots of
// the components that tree attaches there, so each non-root component gets one
// extra parent per other tree. The marks live on the input vertices only while
// one network is built; the input trees are put back to rest at the end.
#include "network/builder.h"

#include <cstdio>
#include <vector>

#include "core/fatal.h"
#include "core/mates.h"
#include "core/output.h"
#include "core/sortall.h"
#include "core/traverse.h"
#include "network/netgraph.h"

namespace {

nodeType* copyOf(const nodeType* p) {
    nodeType* q = newNodeCopy(p);
    if (q == nullptr) outOfMemory("Out of memory");
    return q;
}

// Puts `by` where `old` hangs below its parent.
void replaceChild(nodeType* old, nodeType* by) {
    nodeType* parent = old->up;
    if (parent->left == old)
        parent->left = by;
    else
        parent->right = by;
    by->up = parent;
}

nodeType* copyTreeB(nodeType* p) {
    nodeType* q = copyOf(p);
    p->temp = q;
    if (p->left != nullptr) {
        q->left = copyTreeB(p->left);
        q->left->up = q;
    }
    if (p->right != nullptr) {
        q->right = copyTreeB(p->right);
        q->right->up = q;
    }
    return q;
}

nodeType* copyTree2B(nodeType* p) {
    nodeType* q = copyOf(p);
    if (p->mate != nullptr) q->mate = p->mate->temp;
    if (p->left != nullptr) {
        q->left = copyTree2B(p->left);
        q->left->up = q;
    }
    if (p->right != nullptr) {
        q->right = copyTree2B(p->right);
        q->right->up = q;
    }
    return q;
}

nodeType* copySubTree(nodeType* p) {
    if (p == nullptr) return nullptr;
    nodeType* q = copyOf(p);
    p->temp = q;
    if (p->debug > 0) {
        q->left = q->right = nullptr;
        return q;
    }
    q->left = copySubTree(p->left);
    if (q->left != nullptr) q->left->up = q;
    q->right = copySubTree(p->right);
    if (q->right != nullptr) q->right->up = q;
    return q;
}

void moveSubTree(nodeType* p) {
    if (p == nullptr) return;
    moveSubTree(p->left);
    moveSubTree(p->right);
    if (p->up == nullptr || p->debug != 1 || p->up->debug != 0) return;
    nodeType* s = p->up;
    while (s->up != nullptr && s->up->debug == 0) s = s->up;
    nodeType* scopy = copySubTree(s);
    nodeType* f1 = p->temp; // p's own stub inside scopy
    nodeType* f2 = p->mate; // the network vertex p stands for
    replaceChild(f2, scopy);
    replaceChild(f1, f2);
    freeNode(f1);
}

void printExtNewick(const Context& c, nodeType* p) {
    if (p->left != nullptr || p->right != nullptr) {
        out::printf("(");
        printExtNewick(c, p->right);
        out::printf(",");
        printExtNewick(c, p->left);
        out::printf(")");
    } else if (p->id < c.leaves) {
        out::printf("%s", c.wordList[p->id - 1].c_str());
    }
    if (p->type > 0) out::printf("#H%d", p->type);
}

// Marks of one component (leaf ids arr[first..last]) on every tree. Returns
// true when the component holds the dummy leaf alone.
bool markComponent(Context& c, int whichTree, const std::vector<nodeType*>& roots, int* arr, int first,
                   int last, std::vector<nodeType*>& tempP) {
    const int n = c.numTrees;
    quickSort(arr, first, last, whichTree, c.direct);
    for (int t = 0; t < n; ++t) {
        tempP[t] = c.direct[t][arr[first] - 1];
        tempP[t]->debug = 1;
    }
    for (int t = 0; t < n; ++t)
        if (t != whichTree) tempP[t]->mate = tempP[whichTree];
    // the dummy comes first in the backbone's leaf order
    const bool holdsDummy = arr[first] == c.leaves;
    for (int h = first + 1; h <= last; ++h) {
        c.direct[whichTree][arr[h] - 1]->debug = 1;
        nodeType* p = c.lca_f(whichTree, arr[h - 1], arr[h]);
        p->debug = 1;
        tempP[whichTree] = c.lca_f(whichTree, tempP[whichTree]->id, arr[h]);
        for (int t = 0; t < n; ++t) {
            if (t == whichTree) continue;
            nodeType* leaf = c.direct[t][arr[h] - 1];
            leaf->debug = 1;
            leaf->mate = c.direct[whichTree][arr[h] - 1];
            nodeType* q = c.lca_f(t, arr[h - 1], arr[h]);
            q->debug = 1;
            q->mate = p;
            tempP[t] = c.lca_f(t, tempP[t]->id, arr[h]);
            tempP[t]->mate = tempP[whichTree];
        }
    }
    if (holdsDummy) {
        // The component holding the dummy is the root component. Alone, the
        // dummy does not reach up to the roots; letting the roots stand for it
        // keeps the dummy out of the reticulations (see attachTop).
        if (first == last)
            for (int t = 0; t < n; ++t) {
                roots[t]->debug = 1;
                if (t != whichTree) roots[t]->mate = roots[whichTree];
            }
        return first == last;
    }
    if (tempP[whichTree]->up == nullptr) return false;
    const int k = tempP[whichTree]->id;
    for (int t = 0; t < n; ++t) {
        tempP[t]->debug = 2;
        tempP[t]->type = k;
    }
    return false;
}

// With the dummy alone in the root component, no stretch of the other tree
// covers what it places between its root and the tops of the components
// there. That part, cut back to stubs, becomes a sibling of the network
// root's non-dummy side under a new vertex.
void attachTop(nodeType* net, nodeType* treeCopy) {
    nodeType* top = copySubTree(treeCopy->right);
    nodeType* fork = newNode();
    if (fork == nullptr) outOfMemory("Out of memory");
    fork->right = net->right;
    fork->left = top;
    fork->up = net;
    net->right->up = fork;
    top->up = fork;
    net->right = fork;
}

void resetTrees(Context& c, const std::vector<nodeType*>& roots) {
    const int n = c.numTrees;
    for (int t = 0; t < n; ++t)
        for (nodeType* v : c.direct[t]) {
            v->mate = nullptr;
            v->debug = 0;
            v->type = 0;
            v->max = 0;
            v->temp = nullptr;
        }
    linkLeavesToNextTree(c, n);
    for (int t = 0; t < n; ++t) roots[t]->type = -1;
}

// Both entries: roots[t] is the root of tree t, arr the forest's leaf-set array.
void buildNetwork(Context& c, int whichTree, const std::vector<nodeType*>& roots, int* arr) {
    const int n = c.numTrees;
    for (int t = 0; t < n; ++t)
        for (nodeType* v : c.direct[t]) {
            v->debug = 0;
            v->type = 0;
            v->mate = nullptr;
        }
    for (int t = 0; t < n; ++t) postOrder2(roots[t], 1);

    std::vector<nodeType*> tempP(n);
    bool dummyAlone = false;
    for (int h = 0; arr[h] != -1;) {
        if (arr[h] == 0) {
            ++h;
            continue;
        }
        int last = h;
        while (arr[last + 1] > 0) ++last;
        if (markComponent(c, whichTree, roots, arr, h, last, tempP)) dummyAlone = true;
        h = last + 1;
    }

    tempP[whichTree] = copyTreeB(roots[whichTree]);
    for (int t = 0; t < n; ++t)
        if (t != whichTree) tempP[t] = copyTree2B(roots[t]);
    nodeType* net = tempP[whichTree];
    for (int t = 0; t < n; ++t) {
        if (t == whichTree) continue;
        moveSubTree(tempP[t]);
        if (dummyAlone) attachTop(net, tempP[t]);
    }

    nodeType* top = net->left->id == c.leaves ? net->right : net->left;
    printExtNewick(c, top);
    out::printf("\n");
    if (c.options.wantsNetworks()) c.networks.push_back(networkFromRecords(c, top));

    for (int t = 0; t < n; ++t) freeMemory(tempP[t]);
    resetTrees(c, roots);
}

} // namespace

void constructNet(Context& c, int whichTree, nodeType** pp, int size, int* intArray) {
    findClusters2(c, pp, size, intArray);
    buildNetwork(c, whichTree, {c.hq.head[0], c.hq.head[1]}, intArray);
}

void constructNetMulti(Context& c, int* leafSets, int whichTree) {
    buildNetwork(c, whichTree, c.hqq, leafSets);
}
