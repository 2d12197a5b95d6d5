// The component graph of an agreement forest: an arc h -> h2 when, in some
// input tree, the root of component h lies on or above the root of component
// h2. A forest serves the acyclic jobs only when this graph has no cycle; a
// cycle names the components among which further splits must be made.
#pragma once

#include "core/context.h"
#include "core/rootmatrix.h"
#include "core/sortall.h"

struct eType {
    int to;          // target component
    eType* nextEdge; // next arc of the same source
};

struct vType {
    char visited; // 'y' or 'n'
    char inStack; // 'y' or 'n'
    eType* firstEdge;
};

struct cycleType {
    int* head = nullptr; // length component numbers (new int[]), owned by the caller
    int length = 0;      // 0 when there is no cycle
};

// lcaPPP[j][h]: the vertex of input tree treeArray[j] at which component h is
// rooted. Returns the vertex array (new vType[]), or nullptr for 0 vertices.
vType* createGraph(const Context& c, nodeType*** lcaPPP, int numVertices, const int* treeArray, int numTrees);
// Finds a directed cycle (consuming the edge lists as it goes), shortened by
// one chord when one exists. Read from the end of head towards its start, the
// list follows the arcs.
cycleType DFS(vType* gHead, int numVertices);
void clearGraph(vType* gHead, int numVertices);

// Repairs a cyclic forest. m is its root matrix (size columns, one row per
// input tree, in order) and cycle a cycle of its component graph, ascending.
// Each component on the cycle is split in turn into the two parts that its
// root's prev and next hold (one column more), within bound splits: a split
// whose graph still has a cycle recurses with one split fewer, after which
// stopNow() ends the loop; an acyclic one goes to onAcyclic(split, size + 1),
// which returns false to end the loop. A component whose root in row
// rootRow is a leaf or has the dummy as a child is never split (the dummy's
// component must stay whole), and a split one of whose parts is missing in
// some tree is skipped after onMissing(k).
template <class OnAcyclic, class OnMissing, class StopNow>
void splitOnCycle(Context& c, nodeType*** m, int size, int bound, const cycleType& cycle, int rootRow,
                  OnAcyclic& onAcyclic, OnMissing& onMissing, StopNow& stopNow) {
    if (bound <= 0) return;
    const int rows = c.numTrees;
    const int wider = size + 1;
    nodeType*** split = newMatrix(rows, wider);
    for (int x = 0; x < cycle.length; ++x) {
        const int k = cycle.head[x];
        nodeType* root = m[rootRow][k];
        if (isLeaf(root) || root->left->id == c.leaves || root->right->id == c.leaves) continue;
        bool missing = false;
        for (int j = 0; j < rows; ++j) {
            for (int h = 0; h < size; ++h) split[j][h] = m[j][h];
            split[j][k] = m[j][k]->prev;
            split[j][size] = m[j][k]->next;
            if (split[j][k] == nullptr || split[j][size] == nullptr) missing = true;
        }
        if (missing) {
            onMissing(k);
            continue;
        }
        vType* g = createGraph(c, split, wider, c.treeArray.data(), rows);
        cycleType inner = DFS(g, wider);
        clearGraph(g, wider);
        if (inner.length > 0) {
            quickSort2(inner.head, 0, inner.length - 1);
            splitOnCycle(c, split, wider, bound - 1, inner, rootRow, onAcyclic, onMissing, stopNow);
            delete[] inner.head;
            if (stopNow()) break;
            continue;
        }
        if (!onAcyclic(split, wider)) break;
    }
    freeMatrix(split, rows);
}
