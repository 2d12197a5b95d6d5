#include "core/cuts.h"

#include <cstdio>

#include "core/fatal.h"
#include "core/job.h"

void splice(nodeType* p, nodeType* s) {
    p->id = s->id;
    if (isLeaf(s)) {
        p->mate = s->mate;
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
        std::printf("About to cut off the dummy in Tree 2 (1)\n");
        return 0;
    }
    nodeType* p = temq->up;
    if (p == nullptr) internalStopf("Tree 2 is not a tree. Leaf: %d\n", temq->id);
    nodeType* s = siblingOf(temq);
    if (s == nullptr) internalStop("found a unifurcate node 1.");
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
        nodeType* last = h->mate;
        h->next = *isolatedP;
        *isolatedP = h;
        freeNode(last);
        return -1;
    }
    return moved;
}
