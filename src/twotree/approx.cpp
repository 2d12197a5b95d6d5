#include "twotree/approx.h"

#include <cstdio>
#include <new>

#include "core/cuts.h"
#include "core/fatal.h"
#include "core/output.h"
#include "core/sparelist.h"
#include "core/traverse.h"

namespace twotree {

namespace {

// The cuts of this test are those of an agreement-forest job: they never
// refuse the dummy.
constexpr Job kCutRules = kRSPRDist;

// The test runs once per branch of the MAF search: its list cells come from
// a free list instead of the general allocator.
#ifndef VORNIX_NO_POOL
using SpareCells = SpareList<TipType, &TipType::next>;
void releaseCell(TipType* cell) { SpareCells::give(cell); }
TipType* newCell() { return SpareCells::take(); }
#else
void releaseCell(TipType* cell) { delete cell; }
TipType* newCell() { return new (std::nothrow) TipType; }
#endif

void push(TipType** head, nodeType* t) {
    TipType* cell = newCell();
    if (cell == nullptr) outOfMemory("Out of memory");
    *cell = {t, *head};
    *head = cell;
}

void freeTips(TipType* t) {
    while (t != nullptr) {
        TipType* nx = t->next;
        releaseCell(t);
        t = nx;
    }
}

void cutAbove(const Context& c, headPairType* hpp, nodeType* v) {
    cutNodeInTree2(c, hpp->head[1], v, kCutRules, 0);
}

} // namespace

void clearRoot(nodeType* p) {
    while (p != nullptr) {
        p->root = 0;
        clearRoot(p->left);
        p = p->right;
    }
}

void clearRoots(nodeType* root1) {
    nodeType* r = root1;
    do {
        clearRoot(r);
        r = r->next;
    } while (r != root1);
}

void findAllTips(nodeType* p, TipType** tipHead) {
    if (p == nullptr) return;
    p->root = 0;
    if (isLeaf(p)) return;
    if (isLeaf(p->left) && isLeaf(p->right)) {
        push(tipHead, p);
        return;
    }
    findAllTips(p->left, tipHead);
    findAllTips(p->right, tipHead);
}

void findNextTip(nodeType* tip, TipType** tipHead) {
    if (tip->up == nullptr || !isLeaf(tip)) return;
    if (isLeaf(otherChild(tip->up, tip))) push(tipHead, tip->up);
}

namespace {

// A cherry of forest 1 as the greedy bound sees it: its leaves, their
// counterparts in forest 2 and the counterparts' parents.
struct Cherry {
    nodeType* tip;
    nodeType* leaf1 = tip->left;
    nodeType* leaf2 = tip->right;
    nodeType* f1 = leaf1->mate;
    nodeType* f2 = leaf2->mate;
    nodeType* u1 = f1->up;
    nodeType* u2 = f2->up;
};

// Case g of a cherry whose leaves' counterparts lie apart in one component
// (s1, s2 their siblings): cuts f1, f2 and one pendant subtree between them,
// and deletes the cherry.
void resolveApart(const Context& c, headPairType* hpp, const Cherry& ch, nodeType* s1, nodeType* s2,
                  TipType** tipHead) {
    auto [tip, leaf1, leaf2, f1, f2, u1, u2] = ch;
    for (nodeType* v = u1; v->up != nullptr; v = v->up) v->root = 1;
    nodeType* q = u2;
    while (q->up != nullptr && q->root == 0) q = q->up;
    bool below = q->root == 1;
    for (nodeType* v = u1; v->up != nullptr; v = v->up) v->root = 0;
    if (below) {
        cutAbove(c, hpp, q == u1 ? s2 : s1);
        nodeType* m1 = leaf1->mate;
        if (m1->up != nullptr) cutAbove(c, hpp, m1);
    } else {
        cutAbove(c, hpp, f1);
    }
    nodeType* m2 = leaf2->mate;
    if (m2->up != nullptr) cutAbove(c, hpp, m2);
    nodeType* parent = tip->up;
    cutLeafInTree1(c, leaf1, kCutRules); // tip now stands for leaf2
    nodeType* sibling = otherChild(parent, tip);
    if (*tipHead != nullptr && (*tipHead)->tip == sibling) (*tipHead)->tip = parent;
    cutLeafInTree1(c, tip, kCutRules); // parent absorbs the sibling
    if (isLeaf(parent)) findNextTip(parent, tipHead);
}

// Resolves the cherry of cell, just taken off the list: a counterpart that
// is already common or alone costs nothing (cases a, b); every other case is
// one counted step. Returns the steps counted.
int resolveCherry(const Context& c, headPairType* hpp, TipType* cell, TipType** tipHead) {
    const Cherry ch{cell->tip};
    auto [tip, leaf1, leaf2, f1, f2, u1, u2] = ch;

    if (u1 == nullptr || u1 == u2) { // a: already common, or leaf1 stands alone
        cutLeafInTree1(c, leaf1, kCutRules);
        if (f1->up != nullptr) cutAbove(c, hpp, f1);
        findNextTip(tip, tipHead);
        releaseCell(cell);
        return 0;
    }
    if (u2 == nullptr) { // b
        cutLeafInTree1(c, leaf2, kCutRules);
        findNextTip(tip, tipHead);
        releaseCell(cell);
        return 0;
    }
    nodeType* s1 = otherChild(u1, f1);
    nodeType* s2 = otherChild(u2, f2);
    // c, d: one counterpart hangs two edges below the other's parent: the
    // deeper one's sibling goes, and the cherry is looked at again.
    if (u2->up == u1 || u1->up == u2) {
        cutAbove(c, hpp, u2->up == u1 ? s2 : s1);
        cell->next = *tipHead;
        *tipHead = cell;
        return 1;
    }
    // e, f: one counterpart's sibling is a leaf whose own counterpart stands
    // beside the cherry in forest 1: the cherry's other leaf goes from both
    // forests.
    const bool e = isLeaf(s1) && s1->mate->up == tip->up;
    if (e || (isLeaf(s2) && s2->mate->up == tip->up)) {
        cutAbove(c, hpp, e ? f2 : f1);
        cutLeafInTree1(c, e ? leaf2 : leaf1, kCutRules);
        releaseCell(cell);
        push(tipHead, tip->up);
        return 1;
    }
    resolveApart(c, hpp, ch, s1, s2, tipHead);
    releaseCell(cell);
    return 1;
}

} // namespace

int approxMaf(const Context& c, headPairType* hpp, int bound) {
    clearRoots(hpp->head[1]);
    TipType* tipHead = nullptr;
    findAllTips(hpp->head[0], &tipHead);
    for (;;) {
        if (bound < 0) {
            cleanUp(hpp);
            freeTips(tipHead);
            return 0;
        }
        nodeType* p = hpp->head[0];
        if (isLeaf(p) || (isLeaf(p->left) && isLeaf(p->right))) break;
        if (tipHead == nullptr) {
            out::printf("inconsistant tip list 2\n");
            check(hpp->head[0]);
            stopPrinted();
        }
        TipType* cell = tipHead;
        tipHead = cell->next;
        bound -= resolveCherry(c, hpp, cell, &tipHead);
    }
    nodeType* p = hpp->head[0];
    bool cherry = !isLeaf(p);
    if (cherry ? (tipHead == nullptr || tipHead->next != nullptr) : tipHead != nullptr) {
        freeTips(tipHead);
        internalStop("inconsistant tip list");
    }
    freeTips(tipHead);
    cleanUp(hpp);
    return 1;
}

} // namespace twotree
