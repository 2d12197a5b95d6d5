#include "multitree/frame.h"

#include <cstdio>
#include <new>

#include "multitree/approx.h"
#include "twotree/maf.h"

namespace multi {

nodeType* otherChild(nodeType* parent, nodeType* child) {
    return parent->left == child ? parent->right : parent->left;
}

void pushLastComponent(Context& c, headPairType* hpp) {
    nodeType* r2 = hpp->head[1];
    if (isLeaf(r2) || !isLeaf(r2->left) || !isLeaf(r2->right))
        internalStop("Forest 2 is inconsistent with Tree 1.");
    nodeType* last = newNodeCopy(r2);
    if (last == nullptr) outOfMemory("Out of memory. 14");
    last->up = last->left = last->right = nullptr;
    last->next = c.isolated;
    c.isolated = last;
}

headPairType carryCutsToNextTree(Context& c, int bound) {
    const int t = c.nextTree;
    for (int k = 0; k < c.leaves; ++k) {
        c.direct[0][k]->mate = c.direct[t][k];
        c.direct[t][k]->mate = c.direct[0][k];
    }
    c.tip = nullptr;
    headPairType hp = copyForestPairM(c, c.hqq[t], c.hqq[0]);
    int j = 0;
    for (nodeType* p = c.isolated; p != nullptr; p = p->next) {
        ++j;
        nodeType* q = p->origin->temp;
        if (q->up != nullptr) cutNodeInTree2(c, hp.head[1], q, c.op, 1);
    }
    if (j - 1 != c.gBound - bound) {
        std::printf("gBound: %d  #(already cuts): %d  #(remain cuts): %d\n", c.gBound, j - 1, bound);
        std::fflush(stdout);
        cleanUp(&hp);
        stopPrinted();
    }
    return hp;
}

bool pruningTestPasses(Context& c, headPairType& hp, int b) {
    c.tip = nullptr;
    const int oldOp = c.op;
    c.op = kPlainCopy;
    headPairType hp2 = copyForestPairM(c, hp.head[0], hp.head[1]);
    int k;
    if (c.nextTree < c.numTrees) {
        k = approxMaf(c, &hp2, b, c.isolated, c.nextTree);
    } else {
        // The pair descends from the last tree (forest 1) and tree 0 (forest 2).
        k = rSPRDist2(c, &hp2, b, c.intArray.data(), c.treeArray2[1]);
        cleanUp(&hp2);
    }
    c.op = oldOp;
    return k != 0;
}

int cutPathBelow(Context& c, headPairType& hp, nodeType* f1, nodeType* f2, nodeType* a) {
    int cuts = 0;
    for (nodeType* v : {f1, f2}) {
        while (v->up != a) {
            nodeType* p = v->up;
            if (cutNodeInTree2(c, hp.head[1], otherChild(p, v), c.op, 0) == 0) {
                checkForests(&hp);
                internalStop("Failed to cut a subtree between the tip leaves.");
            }
            v = p; // the splice keeps p, which now stands for v
            ++cuts;
        }
    }
    return cuts;
}

bool rememberForest(Context& c) {
    int* a = c.intArray.data();
    sortAll(a, c.leaves);
    if (c.memo.search(keyType{a})) return false;
    int* k = new (std::nothrow) int[c.arraySize];
    if (k == nullptr) outOfMemory("Out of memory 15");
    int n = 0;
    for (; a[n] >= 0; ++n) k[n] = a[n];
    k[n] = -1;
    dataType d{keyType{k}};
    if (c.memo.insert(&d) == 0) {
        delete[] k;
        internalStop("failed to insert a datum in the data structure");
    }
    return true;
}

void startSolution(const Context& c) {
    std::printf("\n********** Start of Solution %d *********\n", c.index2);
}

void endSolution(Context& c) {
    std::printf("********** End of Solution %d **********\n\n", c.index2);
    ++c.index2;
}

} // namespace multi
