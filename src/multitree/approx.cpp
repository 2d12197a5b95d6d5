#include "multitree/approx.h"

#include <cstdio>
#include <cstdlib>

#include "core/common.h"
#include "core/output.h"

namespace multi {

namespace {

// The cuts of this test are those of an agreement-forest job: they never
// refuse the dummy.
constexpr Job kCutRules = kRSPRDist;

[[noreturn]] void badBestCase(const char* line, headPairType* hpp, nodeType* tip) {
    out::printf("%s\nThe forests:\n", line);
    out::printf("tip.id = %d, tip = %p\n", tip->id, static_cast<void*>(tip));
    checkForests(hpp);
    out::flush();
    stopPrinted();
}

bool threeApart(nodeType* up, nodeType* up2) {
    return up != nullptr && up2 != nullptr && (up->up == up2 || up2->up == up);
}

// Makes the first forest's cherry tip agree with forest 2: one counted step.
void resolve(Context& c, headPairType* hpp, nodeType* tip, int kind, int nextTree, nodeType** isolatedP) {
    nodeType* m1 = tip->left->mate;
    nodeType* m2 = tip->right->mate;
    nodeType* up = m1->up;
    nodeType* up2 = m2->up;
    if (kind == kTipDistanceThree && !threeApart(up, up2)) badBestCase("error in the best case.", hpp, tip);
    if (kind == kTipSecondForest && !threeApart(up, up2))
        badBestCase("error in the other best case.", hpp, tip);

    // The deeper mate goes first: the one whose parent does not stand above
    // the other's, read from the input tree the mates' side descends from.
    const int tree = kind == kTipSecondForest ? nextTree - 1 : 0;
    nodeType* left = tip->left;
    nodeType* right = tip->right;
    if (up != nullptr && up2 != nullptr && c.lca_f(tree, up->origin->id, up2->origin->id) == up->origin) {
        left = tip->right;
        right = tip->left;
    }
    nodeType* leaf1 = left->mate;
    nodeType* sibling = otherChild(leaf1->up, leaf1);

    if (kind == kTipSecondForest) {
        if (!isLeaf(sibling)) internalStop("unexpected nonleaf.");
        cutLeafInTree2(c, sibling->mate, kCutRules, isolatedP);
        cutLeafInTree1(c, sibling, kCutRules);
        return;
    }
    if (kind == 2) {
        cutNodeInTree2(c, hpp->head[1], leaf1, kCutRules, 0);
        if (right->mate->up != nullptr) cutNodeInTree2(c, hpp->head[1], right->mate, kCutRules, 0);
        return;
    }
    cutNodeInTree2(c, hpp->head[1], sibling, kCutRules, 0);
    if (kind == kTipDistanceThree) return;
    // Beside a leaf at the root of forest 1 the one cut makes the pair agree,
    // but another tree may need one of the cherry's leaves cut instead: only
    // against the last tree does the one cut count.
    nodeType* t = tip->up;
    if (nextTree >= c.numTrees && t != nullptr && t->up == nullptr && isLeaf(otherChild(t, tip))) return;
    // The splice above may have replaced the record of left's mate.
    if (left->mate->up != nullptr) cutNodeInTree2(c, hpp->head[1], left->mate, kCutRules, 0);
    if (right->mate->up != nullptr) cutNodeInTree2(c, hpp->head[1], right->mate, kCutRules, 0);
}

} // namespace

int newTipType(const Context& c, nodeType* t, int nextTree) {
    nodeType* a = t->left->mate;
    nodeType* b = t->right->mate;
    if (a->root != b->root) return 2;
    if (nextTree != c.numTrees) return 1;
    if ((a->up != nullptr && b->up == a->up->up) || (b->up != nullptr && a->up == b->up->up))
        return kTipDistanceThree;
    return 1;
}

nodeType* newTipType2(nodeType* t) {
    nodeType* leaf = isLeaf(t->right) ? t->right : t->left;
    nodeType* cherry = otherChild(t, leaf);
    nodeType* c2 = leaf->mate;
    if (c2->up == nullptr) return nullptr;
    nodeType* s = otherChild(c2->up, c2);
    if (isLeaf(s) && (s->mate == cherry->left || s->mate == cherry->right)) return c2->up;
    return nullptr;
}

void findEasyTip(const Context& c, nodeType* p, TipChoice& tip, int nextTree) {
    if (p->left == nullptr && p->right == nullptr) {
        p->max = 1;
        return;
    }
    findEasyTip(c, p->left, tip, nextTree);
    findEasyTip(c, p->right, tip, nextTree);
    p->max = p->left->max + p->right->max;
    if (p->max > 3) return;
    if (p->max == 2) {
        int k = newTipType(c, p, nextTree);
        if (tip.at == nullptr || k > std::abs(tip.kind)) tip = {p, k};
    } else if (nextTree == c.numTrees && std::abs(tip.kind) != kTipDistanceThree) {
        nodeType* x = newTipType2(p);
        if (x != nullptr) tip = {x, kTipSecondForest};
    }
}

int approxMaf(Context& c, headPairType* hpp, int bound, nodeType* isolated, int nextTree) {
    nodeType* const oldIsolated = isolated;
    bool switched = false; // after a switch the list holds only this test's entries
    auto releaseOwn = [&] { freeIsolated(&isolated, switched ? nullptr : oldIsolated); };
    if (bound < 0) {
        cleanUp(hpp);
        return 0;
    }
    for (;;) {
        // Shrink to a fixed point; then the current tree is done, or one step.
        bool done = false;
        for (;;) {
            int changed = reduceForest(hpp);
            int moved = moveIsolatedMaf(c, hpp, &isolated, kCutRules);
            if (moved < 0) {
                done = true;
                break;
            }
            if (changed == 0 && moved == 0) break;
        }
        if (!done) {
            nodeType* r1 = hpp->head[0];
            if (isLeaf(r1->left) && isLeaf(r1->right)) {
                nodeType* r2 = hpp->head[1];
                if (isLeaf(r2) || !isLeaf(r2->left) || !isLeaf(r2->right))
                    internalStop("Forest 2 is inconsistent with Tree 1.");
                // The last component's cut is carried too: it need not be the
                // one that holds the root of tree 0.
                if (nextTree < c.numTrees) pushLastComponent(hpp, &isolated);
                done = true;
            }
        }
        if (!done) {
            if (bound == 0) {
                cleanUp(hpp);
                releaseOwn();
                return 0;
            }
            dist2roots(hpp->head[1]);
            TipChoice tip;
            findEasyTip(c, hpp->head[0], tip, nextTree);
            resolve(c, hpp, tip.at, tip.kind, nextTree, &isolated);
            --bound;
            continue;
        }
        cleanUp(hpp);
        if (nextTree >= c.numTrees) {
            releaseOwn();
            return 1;
        }
        // Carry the cuts to a fresh copy of tree 0 against the next tree.
        pairLeaves(c, 0, nextTree);
        *hpp = copyForestPairPlain(c, c.hqq[nextTree], c.hqq[0]);
        replayCuts(c, hpp->head[1], isolated, kCutRules);
        releaseOwn();
        isolated = nullptr;
        switched = true;
        ++nextTree;
    }
}

} // namespace multi
