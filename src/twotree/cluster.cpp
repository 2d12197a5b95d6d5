#include "twotree/cluster.h"

#include <vector>

#include "core/fatal.h"
#include "core/reduce.h"
#include "core/sortall.h"

namespace twotree {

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
    return (p->left != nullptr && p->left->id == c.leaves) ||
           (p->right != nullptr && p->right->id == c.leaves);
}

// Every leaf of forest 2 gets its rank in the left-to-right order of the
// forest; every vertex of either side gets the range of the ranks below it
// (min, max). A tree-1 vertex and a forest-2 vertex hold the same cluster
// exactly when they have as many leaves and the same range, so one pass
// replaces collecting and sorting both clusters at every candidate pair.
static void joinRanges(nodeType* p) {
    p->min = p->left->min < p->right->min ? p->left->min : p->right->min;
    p->max = p->left->max > p->right->max ? p->left->max : p->right->max;
}

static void rankForest2(nodeType* p, int* nextRank) {
    if (isLeaf(p)) {
        p->min = p->max = (*nextRank)++;
        return;
    }
    rankForest2(p->left, nextRank);
    rankForest2(p->right, nextRank);
    joinRanges(p);
}

static void rankTree1(nodeType* p) {
    if (isLeaf(p)) {
        p->min = p->max = p->mate->min;
        return;
    }
    rankTree1(p->left);
    rankTree1(p->right);
    joinRanges(p);
}

static bool sameCluster(const nodeType* p, const nodeType* q) {
    return p->dist == q->dist && p->min == q->min && p->max == q->max && q->max - q->min + 1 == q->dist;
}

probType* clusterReduce(Context& c, headPairType* hpp, int newLeaves) {
    if (!c.switches.splitClusters) return nullptr;
    auto* pp = new (std::nothrow) nodeType*[newLeaves];
    if (pp == nullptr) outOfMemory("Out of memory 1000.");
    clearFields(hpp->head[0]);
    clearFields(hpp->head[1]);
    int rank = 0;
    nodeType* r = hpp->head[1];
    do {
        int count = 0;
        getLeaves2(r, pp, &count);
        rankForest2(r, &rank);
        r = r->next;
    } while (r != hpp->head[1]);
    int count = 0;
    getLeaves2(hpp->head[0], pp, &count);
    rankTree1(hpp->head[0]);

    int counter = 0;
    for (int i = 0; i < newLeaves; ++i) {
        nodeType* p = pp[i];
        nodeType* q = p->mate;
        while (p != nullptr && q != nullptr && p->root == 0 && q->root == 0) {
            if (p->up != nullptr && p->dist > 1 && p->dist == q->dist && !hasDummyChild(c, p)) {
                if (sameCluster(p, q) && p->up->up != nullptr) {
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
    delete[] pp;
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
    if (parent->left == oldChild)
        parent->left = newChild;
    else
        parent->right = newChild;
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

    // The cluster search's marks leave with the cluster: clear them.
    clearFields(p);
    clearFields(q);

    d1->mate = d2;
    d2->mate = d1;
    r1->next = r1->prev = r1;
    r2->next = r2->prev = r2;

    headPairType pair;
    pair.head[0] = r1;
    pair.head[1] = r2;
    return createProblem(&pair);
}

} // namespace twotree
