#include "twotree/cluster.h"

#include <vector>

#include "core/fatal.h"
#include "core/reduce.h"
#include "core/sortall.h"

probType* preprocess(Context& c, headPairType* hpp) {
    probType* probP = nullptr;
    for (;;) {
        int i = reduceForest(hpp);
        int newLeaves = numLeafDesc(hpp->head[0]);
        if (newLeaves < 4) break;
        probType* probQ = clusterReduce(c, hpp, newLeaves);
        if (probQ != nullptr) {
            probType* last = probQ;
            while (last->next != nullptr) last = last->next;
            last->next = probP;
            probP = probQ;
            continue;
        }
        if (i == 0) break;
    }
    probType* root = createProblem(hpp);
    root->next = probP;
    return root;
}

void getLeaves2(nodeType* p, nodeType** a, int* size) {
    if (p == nullptr) return;
    if (p->left == nullptr && p->right == nullptr) {
        p->dist = 1;
        a[(*size)++] = p;
        return;
    }
    if (p->left == nullptr || p->right == nullptr) internalStop("Unifurcate tree.");
    getLeaves2(p->left, a, size);
    getLeaves2(p->right, a, size);
    p->dist = p->left->dist + p->right->dist;
}

void getLeaves(nodeType* p, int* a, int* size) {
    if (p == nullptr) return;
    if (p->left == nullptr && p->right == nullptr) {
        a[(*size)++] = p->id;
        return;
    }
    if (p->left == nullptr || p->right == nullptr) internalStop("Unifurcate tree.");
    getLeaves(p->left, a, size);
    getLeaves(p->right, a, size);
}

int numLeafDesc(nodeType* p) {
    if (p == nullptr) return 0;
    if (isLeaf(p)) return 1;
    return numLeafDesc(p->left) + numLeafDesc(p->right);
}

static bool hasDummyChild(const Context& c, const nodeType* p) {
    return (p->left != nullptr && p->left->id == c.leaves) || (p->right != nullptr && p->right->id == c.leaves);
}

probType* clusterReduce(Context& c, headPairType* hpp, int newLeaves) {
    if (c.flags[0] == 0) return nullptr;
    std::vector<int> a0(newLeaves), a1(newLeaves);
    std::vector<nodeType*> pp(newLeaves);
    clearFields(hpp->head[0]);
    clearFields(hpp->head[1]);
    nodeType* r = hpp->head[1];
    do {
        int count = 0;
        getLeaves2(r, pp.data(), &count);
        r = r->next;
    } while (r != hpp->head[1]);
    int count = 0;
    getLeaves2(hpp->head[0], pp.data(), &count);

    int counter = 0;
    for (int i = 0; i < newLeaves; ++i) {
        nodeType* p = pp[i];
        nodeType* q = p->mate;
        while (p != nullptr && q != nullptr && p->root == 0 && q->root == 0) {
            if (p->up != nullptr && p->dist > 1 && p->dist == q->dist && !hasDummyChild(c, p)) {
                int n0 = 0, n1 = 0;
                getLeaves(p, a0.data(), &n0);
                getLeaves(q, a1.data(), &n1);
                quickSort2(a0.data(), 0, n0 - 1);
                quickSort2(a1.data(), 0, n1 - 1);
                bool same = true;
                for (int k = 0; k < p->dist && same; ++k) same = a0[k] == a1[k];
                if (same && p->up->up != nullptr) {
                    ++counter;
                    p->mate = q;
                    q->mate = p;
                }
                p->root = q->root = 1;
                p = p->up;
                q = q->up;
            } else if (p->dist > q->dist) {
                q->root = 1;
                q = q->up;
            } else {
                p->root = 1;
                p = p->up;
            }
        }
        while (p != nullptr && p->root == 0) {
            p->root = 1;
            p = p->up;
        }
        while (q != nullptr && q->root == 0) {
            q->root = 1;
            q = q->up;
        }
    }
    probType* probP = counter > 0 ? reduceCluster(c, hpp->head[0]) : nullptr;
    clearFields(hpp->head[0]);
    clearFields(hpp->head[1]);
    return probP;
}

static nodeType* dummyOf(const Context& c, nodeType* inputRoot) {
    return inputRoot->left->id == c.leaves ? inputRoot->left : inputRoot->right;
}

static nodeType* freshNode(char cuttable) {
    nodeType* v = newNodeOrDie("Out of memory.");
    v->isCuttable = cuttable;
    return v;
}

static void replaceChild(nodeType* parent, nodeType* oldChild, nodeType* newChild) {
    if (parent->left == oldChild) parent->left = newChild;
    else parent->right = newChild;
    newChild->up = parent;
}

probType* reduceCluster(Context& c, nodeType* p) {
    if (p == nullptr || isLeaf(p)) return nullptr;
    probType* childP = reduceCluster(c, p->left);
    probType* tempP = reduceCluster(c, p->right);
    if (childP != nullptr) {
        probType* last = childP;
        while (last->next != nullptr) last = last->next;
        last->next = tempP;
        return childP;
    }
    if (tempP != nullptr) return tempP;
    if (p->mate == nullptr || p->up == nullptr || p->up->up == nullptr) return nullptr;

    nodeType* q = p->mate;
    nodeType* leftmost = p;
    while (!isLeaf(leftmost)) leftmost = leftmost->left;
    const int newId = leftmost->id;

    nodeType* x1 = freshNode(1);
    nodeType* x2 = freshNode(1);
    nodeType* r1 = freshNode(0);
    nodeType* d1 = freshNode(1);
    nodeType* r2 = freshNode(0);
    nodeType* d2 = freshNode(1);

    replaceChild(p->up, p, x1);
    replaceChild(q->up, q, x2);
    x1->mate = x2;
    x2->mate = x1;
    x1->origin = p->origin;
    x2->origin = q->origin;
    x1->id = x2->id = newId;

    r1->left = p;
    r1->right = d1;
    p->up = r1;
    r1->id = c.hq.head[0]->id;
    r1->origin = c.hq.head[0];
    d1->up = r1;
    d1->id = c.leaves;
    d1->origin = dummyOf(c, c.hq.head[0]);

    r2->left = q;
    r2->right = d2;
    q->up = r2;
    r2->id = c.hq.head[1]->id;
    r2->origin = c.hq.head[1];
    d2->up = r2;
    d2->id = c.leaves;
    d2->origin = dummyOf(c, c.hq.head[1]);

    d1->mate = d2;
    d2->mate = d1;
    r1->next = r1->prev = r1;
    r2->next = r2->prev = r2;

    headPairType pair;
    pair.head[0] = r1;
    pair.head[1] = r2;
    return createProblem(&pair);
}
