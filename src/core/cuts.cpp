/*
 * Edits a pair of forests in place while a search cuts edges, with leaves of the two forests tied
 * together by mate. The edge cuts end in splice, which folds the surviving child into its parent's
 * record and frees the child, so pointers to the parent stay good while pointers to that child go
 * stale. Forest 2's components form a circular list through next and prev, whereas isolated leaves
 * hang on a singly linked list that reuses next. Moving a leaf root there also deletes its mate
 * from forest 1, which keeps the leaf sets equal.
 */
#include "core/cuts.h"

#include <cstdio>

#include "core/fatal.h"
#include "core/job.h"
#include "core/output.h"
#include "core/traverse.h"

void splice(nodeType* p, nodeType* s) {
    p->id = s->id;
    if (isLeaf(s)) {
        p->mate = s->mate;
        // The partner must stop pointing at s before s is freed; later steps reach leaves through
        // mate.
        if (s->mate != nullptr) s->mate->mate = p;
    }
    p->left = s->left;
    p->right = s->right;
    p->origin = s->origin;
    if (!isLeaf(s)) {
        s->left->up = p;
        s->right->up = p;
    }
    freeNode(s);
}

static nodeType* siblingOf(nodeType* v) {
    nodeType* p = v->up;
    if (p->left == v) return p->right;
    if (p->right == v) return p->left;
    return nullptr;
}

void cutLeafInTree1(const Context& c, nodeType* temq, Job job) {
    if (isAcyclicJob(job)) {
        if (temq->id == c.leaves) internalStop("About to cut off the dummy in Tree 1 (2).");
        if (temq->up == nullptr) internalStopf("Tree 1 is not a tree. Leaf: %d\n", temq->id);
    } else if (temq->up == nullptr) {
        // A root that is its own successor is the whole forest, so there is no parent to splice.
        if (temq->next == temq) {
            freeNode(temq);
            return;
        }
        internalStopf("Tree 1 is not a tree. Leaf: %d\n", temq->id);
    }
    nodeType* s = siblingOf(temq);
    if (s == nullptr) internalStop("found a unifurcate node 2.");
    splice(temq->up, s);
    freeNode(temq);
}

static void cutLeafInTree2Checked(nodeType* temq, nodeType** isolatedP) {
    if (temq->up == nullptr) internalStopf("Tree 2 is not a tree. Leaf: %d\n", temq->id);
    nodeType* s = siblingOf(temq);
    if (s == nullptr) internalStop("found a unifurcate node 1.");
    splice(temq->up, s);
    temq->up = nullptr;
    temq->next = *isolatedP;
    *isolatedP = temq;
}

void cutLeafInTree2(const Context& c, nodeType* temq, Job /*job*/, nodeType** isolatedP) {
    if (temq->id == c.leaves) internalStop("About to cut off the dummy in Tree 2 (2)");
    cutLeafInTree2Checked(temq, isolatedP);
}

void cutLeafInTree2Maf(nodeType* temq, nodeType** isolatedP) { cutLeafInTree2Checked(temq, isolatedP); }

int cutNodeInTree2(const Context& c, nodeType* head, nodeType* temq, Job job, int moveToNext) {
    if (isAcyclicJob(job) && temq->id == c.leaves) {
        out::printf("About to cut off the dummy in Tree 2 (1)\n");
        return 0;
    }
    nodeType* p = temq->up;
    if (p == nullptr) internalStopf("Tree 2 is not a tree. Leaf: %d\n", temq->id);
    nodeType* s = siblingOf(temq);
    if (s == nullptr) internalStop("found a unifurcate node 1.");
    // With moveToNext set, p takes over the copy link of s, read here because splice frees s.
    // Otherwise a later lookup through the source's temp would reach a freed record.
    if (moveToNext == 1) {
        nodeType* old = s->temp;
        if (old != nullptr) old->temp = p;
        p->temp = old;
    }
    splice(p, s);
    temq->up = nullptr;
    temq->next = head->next;
    head->next->prev = temq;
    head->next = temq;
    temq->prev = head;
    return 1;
}

void freeIsolated(nodeType** firstP, nodeType* last) {
    while (*firstP != last) {
        nodeType* x = *firstP;
        *firstP = x->next;
        freeNode(x);
    }
}

// Unlinks the lone-leaf roots after p (p itself is never examined), pushing
// them on the isolated list and deleting their mates from the first forest.
// Returns 1 if any moved, 0 if none, -1 at the dummy when dummyStops is set.
static int moveLeafRoots(const Context& c, nodeType* p, nodeType** isolatedP, Job job, bool dummyStops) {
    int moved = 0;
    nodeType* v = p->next;
    while (v != p) {
        if (!isLeaf(v)) {
            v = v->next;
            continue;
        }
        if (dummyStops && v->id == c.leaves) return -1;
        nodeType* before = v->prev;
        // Saved first, since next is about to carry the isolated list instead of the component
        // ring.
        nodeType* after = v->next;
        before->next = after;
        after->prev = before;
        v->next = *isolatedP;
        *isolatedP = v;
        cutLeafInTree1(c, v->mate, job);
        moved = 1;
        v = after;
    }
    return moved;
}

int moveIsolated(const Context& c, nodeType* p, nodeType** isolatedP, Job job) {
    return moveLeafRoots(c, p, isolatedP, job, true);
}

int moveIsolatedMaf(const Context& c, headPairType* hpp, nodeType** isolatedP, Job job) {
    nodeType* h = hpp->head[1];
    // A leaf head cannot stay head, so the first non-leaf root takes over and the old head is then
    // swept up with the others. If every root is a leaf, both heads become null and h is kept back
    // for the end.
    if (isLeaf(h)) {
        nodeType* v = h->next;
        while (v != h && isLeaf(v)) v = v->next;
        if (v != h) {
            hpp->head[1] = h = v;
        } else {
            hpp->head[0] = nullptr;
            hpp->head[1] = nullptr;
        }
    }
    int moved = moveLeafRoots(c, h, isolatedP, job, false);
    if (hpp->head[1] == nullptr) {
        // Read only after the sweep, because splices in forest 1 may have moved this mate to
        // another record.
        nodeType* last = h->mate;
        h->next = *isolatedP;
        *isolatedP = h;
        freeNode(last);
        return -1;
    }
    return moved;
}

void pushLastComponent(const headPairType* hpp, nodeType** isolatedP) {
    nodeType* r2 = hpp->head[1];
    if (isLeaf(r2) || !isLeaf(r2->left) || !isLeaf(r2->right))
        internalStop("Forest 2 is inconsistent with Tree 1.");
    nodeType* last = newNodeCopy(r2);
    if (last == nullptr) outOfMemory("Out of memory. 14");
    last->up = last->left = last->right = nullptr;
    last->next = *isolatedP;
    *isolatedP = last;
}

void replayCuts(const Context& c, nodeType* head2, nodeType* list, Job job) {
    for (nodeType* p = list; p != nullptr; p = p->next) {
        nodeType* t = p->origin->temp;
        // Passing 1 keeps the copy links current, so entries later in the list still find their
        // vertex after earlier splices.
        if (t->up != nullptr) cutNodeInTree2(c, head2, t, job, 1);
    }
}

nodeType* lcaInForest2(const Context& c, nodeType* f1, nodeType* f2, int tree) {
    // Starting at the shallower leaf shortens the climb: with depths 3 and 7 and the ancestor at
    // depth 2, it takes one step instead of five.
    nodeType* climb = f2->dist < f1->dist ? f2 : f1;
    const int target = (climb == f1 ? f2 : f1)->origin->id;
    while (c.lca_f(tree, climb->origin->id, target) != climb->origin) climb = climb->up;
    return climb;
}

int cutPathBelow(const Context& c, headPairType* hp, nodeType* f1, nodeType* f2, nodeType* a, Job job) {
    int cuts = 0;
    for (nodeType* v : {f1, f2}) {
        // Each round cuts the sibling of v, bringing v one level nearer a. Leaves three and one
        // edges below a need two cuts and none. The caller's f1 or f2 is stale once its side has
        // been cut.
        while (v->up != a) {
            nodeType* p = v->up;
            if (cutNodeInTree2(c, hp->head[1], otherChild(p, v), job, 0) == 0) {
                checkForests(hp);
                internalStop("Failed to cut a subtree between the tip leaves.");
            }
            v = p; // the splice keeps p, which now stands for v
            ++cuts;
        }
    }
    return cuts;
}
