// The component graph of an agreement forest: an arc h -> h2 when, in some
// input tree, the root of component h lies on or above the root of component
// h2. A forest serves the acyclic jobs only when this graph has no cycle; a
// cycle names the components among which further splits must be made.
#pragma once

#include "core/context.h"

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
