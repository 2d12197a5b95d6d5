#include "core/traverse.h"

#include <cstdio>
#include <vector>

#include "core/fatal.h"
#include "core/output.h"

// Iterative: input trees may be caterpillars as deep as they are wide.
int postOrder2(nodeType* p, int i) {
    if (p == nullptr) return i;
    std::vector<nodeType*> stack{p};
    while (!stack.empty()) {
        nodeType* v = stack.back();
        stack.pop_back();
        if (v->left == nullptr && v->right == nullptr) {
            v->postOrder = i++;
            continue;
        }
        // left is visited first, so it goes on the stack last
        if (v->right != nullptr) stack.push_back(v->right);
        if (v->left != nullptr) stack.push_back(v->left);
    }
    return i;
}

void connectedComponent2(nodeType* p, int* ip, int* intArray) {
    for (;;) {
        if (isLeaf(p)) {
            intArray[(*ip)++] = p->id;
            return;
        }
        if (p->left->debug != 1) connectedComponent2(p->left, ip, intArray);
        if (p->right->debug == 1) return;
        p = p->right;
    }
}

void connectedComponent(nodeType* p, int* intArray, int* tempIntP) {
    for (;;) {
        if (isLeaf(p)) {
            intArray[(*tempIntP)++] = p->id;
            return;
        }
        if (p->left->up != p->left) connectedComponent(p->left, intArray, tempIntP);
        if (p->right->up == p->right) return;
        p = p->right;
    }
}

void findClusters2(const Context& c, nodeType** lcaArray, int size, int* intArray) {
    for (int i = 0; i < c.arraySize; ++i) intArray[i] = -1;
    if (size == 0) return;
    for (int i = 0; i < size; ++i) lcaArray[i]->debug = 1;
    int k = 0;
    for (int i = 0; i < size; ++i) {
        connectedComponent2(lcaArray[i], &k, intArray);
        intArray[k++] = 0;
    }
    for (int i = 0; i < size; ++i) lcaArray[i]->debug = 0;
}

void findClusters(const Context& c, nodeType* isolated, int* intArray) {
    for (int i = 0; i < c.arraySize; ++i) intArray[i] = -1;
    if (isolated == nullptr) return;
    for (nodeType* e = isolated; e != nullptr; e = e->next) e->origin->debug = 1;
    int k = 0;
    for (nodeType* e = isolated; e != nullptr; e = e->next) {
        connectedComponent2(e->origin, &k, intArray);
        intArray[k++] = 0;
    }
    for (nodeType* e = isolated; e != nullptr; e = e->next) e->origin->debug = 0;
}

void freeMemory(nodeType* p) {
    while (p != nullptr) {
        nodeType* r = p->right;
        freeMemory(p->left);
        freeNode(p);
        p = r;
    }
}

void cleanUp(headPairType* hpp) {
    for (int h = 0; h < 2; ++h) {
        nodeType* root = hpp->head[h];
        if (root == nullptr) continue;
        if (root->up != nullptr) {
            out::printf("unknown error.\n");
            if (root->up != root) out::printf("unknown error2.\n");
            out::flush();
        }
        if (root->prev != nullptr) root->prev->next = nullptr;
        nodeType* cur = root;
        while (cur != nullptr) {
            nodeType* nx = cur->next;
            freeMemory(cur->left);
            freeMemory(cur->right);
            freeNode(cur);
            cur = nx;
        }
        hpp->head[h] = nullptr;
    }
}

void checkForests(headPairType* hpp) {
    out::flush();
    if (hpp->head[1] == nullptr) {
        out::printf("Empty forests.\n");
        return;
    }
    for (int f = 0; f < 2; ++f) {
        nodeType* r = hpp->head[f];
        if (r == nullptr) continue;
        int n = 1;
        nodeType* cur = r;
        do {
            out::printf("\ncheck tree %d in forest %d:\n", n++, f + 1);
            check(cur);
            out::flush();
            cur = cur->next;
        } while (cur != nullptr && cur != r);
    }
}

static int idOf(const nodeType* p) { return p != nullptr ? p->id : 0; }

void check(nodeType* p) {
    if (p == nullptr) return;
    out::printf("address is %p\n", static_cast<void*>(p));
    if (p->left == nullptr && p->right == nullptr) {
        if (p->up != nullptr)
            out::printf("Non-root leaf %d with mate %d, parent %d, origin %p, and dist %d\n", p->id,
                        idOf(p->mate), p->up->id, static_cast<void*>(p->origin), p->dist);
        else
            out::printf("Root leaf %d with mate %d, origin %p, and dist %d\n", p->id, idOf(p->mate),
                        static_cast<void*>(p->origin), p->dist);
        return;
    }
    if (p->mate != nullptr)
        out::printf("internal node %d with mate %d, max %d, min %d, and dist %d\n", p->id, p->mate->id,
                    p->max, p->min, p->dist);
    if (p->up == nullptr)
        out::printf("Root %d has children %d, %d, origin %p, and dist %d\n", p->id, idOf(p->left),
                    idOf(p->right), static_cast<void*>(p->origin), p->dist);
    else
        out::printf("%d has children %d, %d , parent %d, origin %p, and dist %d\n", p->id, idOf(p->left),
                    idOf(p->right), p->up->id, static_cast<void*>(p->origin), p->dist);
    check(p->left);
    check(p->right);
}
