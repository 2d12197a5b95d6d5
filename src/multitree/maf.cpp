#include "multitree/maf.h"

#include <cstdio>

#include "multitree/frame.h"
#include "network/output.h"

namespace multi {

namespace {

bool stopNow(const Context& c) { return stopsAtFirst(c.searchJob) && c.found != 0; }

void pruneAndRecurse(Context& c, headPairType& hp, int b) {
    if (multi::pruningTestPasses(c, hp, b) && b >= 0 && !stopNow(c)) distanceMaf(c, &hp, b);
}

// The forest agrees with every tree: the components on c.isolated are a
// solution.
void reportForest(Context& c) {
    findClusters(c, c.isolated, c.intArray.data());
    if (c.found == 0) {
        c.found = 1;
        if (c.searchJob == kRSPRDist) return;
    }
    if (c.searchJob == kRSPRDist) return;
    if (enumeratesAll(c.searchJob) && !multi::rememberForest(c)) return;
    multi::startSolution(c);
    std::printf("\nThe leaf sets of the trees in an MAF are:\n");
    disconnectMulti(c);
    multi::endSolution(c);
}

// The forest agrees with the current tree: next tree, or a solution.
void treeDone(Context& c, int bound) {
    if (multi::exploredBefore(c)) return;
    if (c.nextTree >= c.numTrees) {
        reportForest(c);
        return;
    }
    headPairType hp = multi::carryCutsToNextTree(c, bound);
    nodeType* isolated2 = c.isolated;
    c.isolated = nullptr;
    ++c.nextTree;
    pruneAndRecurse(c, hp, bound);
    --c.nextTree;
    freeIsolated(&c.isolated, nullptr);
    c.isolated = isolated2;
    cleanUp(&hp);
}

// Deletes a first-forest leaf and cuts its counterpart off forest 2.
void cutLeafPair(Context& c, nodeType* leaf1, nodeType* leaf2) {
    cutLeafInTree1(c, leaf1, c.searchJob);
    cutLeafInTree2(c, leaf2, c.searchJob, &c.isolated);
}

void branch(Context& c, headPairType* hpp, int bound, nodeType* oldIsolated) {
    multi::NodeCopies copies{c, hpp->head[0], hpp->head[1], oldIsolated};
    headPairType hp = copies.fresh();

    // Against the last tree, a distance-3 cherry needs one branch for a
    // single forest: cut the sibling of the deeper mate.
    if (c.nextTree == c.numTrees && singleAgreementForest(c.searchJob) && isDistanceThreeTip(c.tipDist)) {
        nodeType* m1 = c.tip->left->mate;
        nodeType* m2 = c.tip->right->mate;
        nodeType* deeper = (m1->up != nullptr && m1->up->up == m2->up) ? m1 : m2;
        nodeType* s = otherChild(deeper->up, deeper);
        if (c.tipDist == kTipDistanceThree) {
            cutNodeInTree2(c, hp.head[1], s, c.searchJob, 0);
        } else {
            if (!isLeaf(s)) internalStop("Unexpected non-leaf.");
            cutLeafPair(c, s, s->mate);
        }
        pruneAndRecurse(c, hp, bound - 1);
        copies.finish(hp);
        return;
    }

    // Branches 1 and 2: cut one leaf of the cherry. Once a branch has cut a
    // leaf, every forest with that leaf alone lies below it: later branches
    // of this node never cut it (it is protected).
    bool cutDone[2] = {false, false};
    auto protect = [&] {
        if (cutDone[0]) c.tip->left->isCuttable = 0;
        if (cutDone[1]) c.tip->right->isCuttable = 0;
    };
    for (int side = 0; side < 2; ++side) {
        if (side == 1) {
            hp = copies.fresh();
            protect();
        }
        nodeType* leaf = side == 0 ? c.tip->left : c.tip->right;
        if (!leaf->isCuttable) {
            cleanUp(&hp);
            continue;
        }
        cutLeafPair(c, leaf, leaf->mate);
        pruneAndRecurse(c, hp, bound - 1);
        copies.finish(hp);
        if (stopNow(c)) return;
        cutDone[side] = true;
    }

    // Branch 3: keep the two leaves together.
    hp = copies.fresh();
    protect();
    nodeType* f1 = c.tip->left->mate;
    nodeType* f2 = c.tip->right->mate;
    if (f1->root == f2->root) {
        int dist1 = cutPathBetween(c, &hp, f1, f2, c.searchJob, 0);
        pruneAndRecurse(c, hp, bound - dist1);
    }
    copies.finish(hp);
}

} // namespace

void distanceMaf(Context& c, headPairType* hpp, int bound) {
    if (bound < 0 || stopNow(c)) return;
    nodeType* oldIsolated = c.isolated;
    for (;;) {
        int changed = reduceForest(hpp);
        int moved = moveIsolatedMaf(c, hpp, &c.isolated, c.searchJob);
        if (moved < 0) {
            treeDone(c, bound);
            freeIsolated(&c.isolated, oldIsolated);
            return;
        }
        if (changed == 0 && moved == 0) break;
    }
    // What the reduction settled stays for the caller to release.
    oldIsolated = c.isolated;
    if (multi::exploredBefore(c, hpp)) return;
    nodeType* r1 = hpp->head[0];
    if (isLeaf(r1->left) && isLeaf(r1->right)) {
        pushLastComponent(hpp, &c.isolated);
        treeDone(c, bound);
        freeIsolated(&c.isolated, oldIsolated);
        return;
    }
    branch(c, hpp, bound, oldIsolated);
}

} // namespace multi
