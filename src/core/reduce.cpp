#include "core/reduce.h"

#include "core/traverse.h"

int reduceForest(headPairType* hpp) {
    nodeType* t = hpp->head[0];
    clearFields(t);
    matchNodes(t);
    int r = highMatchNodes(t);
    cutOffIdentical(t);
    clearFields(t);
    return r;
}

void clearFields(nodeType* p) {
    while (p != nullptr) {
        p->root = p->dist = p->max = p->min = 0;
        if (isLeaf(p)) return;
        p->mate = nullptr;
        clearFields(p->left);
        p = p->right;
    }
}

// A vertex matches q when both children match children of q; leaves match
// their mates. max carries the id of the leaf reached along left pointers.
void matchNodes(nodeType* p) {
    if (p == nullptr) return;
    if (isLeaf(p)) {
        p->max = p->id;
        return;
    }
    matchNodes(p->left);
    matchNodes(p->right);
    nodeType* a = p->left->mate;
    nodeType* b = p->right->mate;
    if (a != nullptr && b != nullptr && a->up != nullptr && a->up == b->up) {
        p->mate = a->up;
        p->max = p->left->max;
    }
}

// Marks the highest matched vertices; the root itself is never collapsed.
int highMatchNodes(nodeType* p) {
    if (p == nullptr || isLeaf(p)) return 0;
    int a = highMatchNodes(p->left);
    int b = highMatchNodes(p->right);
    int r = a > b ? a : b;
    if (p->up != nullptr && p->mate != nullptr && (p->up->mate == nullptr || p->up->up == nullptr)) {
        p->min = 1;
        return 1;
    }
    return r;
}

void cutOffIdentical(nodeType* p) {
    if (p == nullptr || isLeaf(p)) return;
    cutOffIdentical(p->left);
    cutOffIdentical(p->right);
    if (p->min == 1) {
        nodeType* q = p->mate;
        freeMemory(p->left);
        freeMemory(p->right);
        freeMemory(q->left);
        freeMemory(q->right);
        q->mate = p;
        q->id = p->id = p->max;
        p->left = p->right = nullptr;
        q->left = q->right = nullptr;
    }
}
