// The one vertex record of input trees, forests and networks, and the forest
// pair that every search copies, cuts and reduces.
//
// Vertices are plain records linked by pointers: a forest is a circular list
// of component roots (through next/prev), a component is linked by up, left
// and right. Every record that a search makes comes from newNode and goes back
// through freeNode, so a free list can sit behind them: copying a pair is the
// hot path of every search and must not pay one malloc per vertex. Building
// with VORNIX_NO_POOL turns the free list off so AddressSanitizer sees every
// record's life.
#pragma once

struct nodeType {
    nodeType* up;     // parent; empty at a component root
    int id;           // vertex number: 1..leaves-1 taxa, leaves the dummy, above that internal
    int postOrder;    // input trees: a leaf's left-to-right rank from 1
    int min;          // 0/1 mark (highest matched vertex, ancestor marks)
    int max;          // leaf count below (copying) or left-most leaf (reduction)
    int num;          // scratch mark on input-tree vertices
    int type;         // 0, -1 at an input root, reticulation number in networks
    int debug;        // small scratch mark, 0 at rest
    int dist;         // depth in its forest component
    int root;         // id of its component root (or a scratch visited mark)
    nodeType* left;   // first child; holds the later subtree of the Newick text
    nodeType* right;  // second child
    nodeType* mate;   // leaf: same leaf on the other side
    nodeType* next;   // component list / isolated list
    nodeType* prev;   // component list
    nodeType* temp;   // cross-link left by the latest copy or traversal
    nodeType* origin; // the input-tree vertex this record stands for
    char isCuttable;  // 1 while a search may still cut the vertex off
};

struct headPairType {
    nodeType* head[2] = {nullptr, nullptr}; // [0] "Tree 1", [1] "Tree 2"
};

// A zero-filled record (every pointer empty, every number 0), or nullptr when
// memory is exhausted; the caller prints its own "Out of memory" line.
nodeType* newNode();
#ifndef VORNIX_NO_POOL
namespace nodepool {
// One free list per thread: a record is made and dropped by the thread whose
// search uses it (batch runs solve one pair per thread at a time).
inline thread_local nodeType* freeList = nullptr;
bool refill();
} // namespace nodepool
// A record with every field copied from src, or nullptr.
inline nodeType* newNodeCopy(const nodeType* src) {
    if (nodepool::freeList == nullptr && !nodepool::refill()) return nullptr;
    nodeType* p = nodepool::freeList;
    nodepool::freeList = p->next;
    *p = *src;
    return p;
}
inline void freeNode(nodeType* p) {
    p->next = nodepool::freeList;
    nodepool::freeList = p;
}
#else
nodeType* newNodeCopy(const nodeType* src);
void freeNode(nodeType* p);
#endif

// Releases every record that this thread has made, in use or not. Only for a
// thread none of whose records is still wanted: a batch worker after a search
// that a time limit or a failure abandoned halfway, leaving its copies behind.
void releaseThreadNodes();

// Vertices with fewer than two children are leaves.
inline int isLeaf(const nodeType* p) { return (p->left == nullptr || p->right == nullptr) ? 1 : 0; }
// The child of parent that is not child.
inline nodeType* otherChild(const nodeType* parent, const nodeType* child) {
    return parent->left == child ? parent->right : parent->left;
}
