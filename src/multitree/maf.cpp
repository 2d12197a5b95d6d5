#include "multitree/maf.h"

#include <cstdio>

#include "core/output.h"
#include "multitree/frame.h"
#include "network/builder.h"

namespace multi {

namespace {

bool stopNow(const Search& s) { return (stopsAtFirst(s.job) || s.stop) && s.found != 0; }

void pruneAndRecurse(Search& s, headPairType& hp, int b) {
    if (multi::pruningTestPasses(s, hp, b) && b >= 0 && !stopNow(s)) distanceMaf(s, &hp, b);
}

// The forest agrees with every tree: the components on s.isolated are a
// solution.
void reportForest(Search& s) {
    Context& c = s.c;
    findClusters(c, s.isolated, s.leafSets.data());
    if (s.found == 0) {
        s.found = 1;
        if (s.job == kRSPRDist) return;
    }
    if (s.job == kRSPRDist) return;
    if (enumeratesAll(s.job) && !multi::rememberForest(s)) return;
    if (multi::listCutHere(s)) return;
    multi::startSolution(s);
    out::printf("\nThe leaf sets of the trees in an MAF are:\n");
    multi::printLeafSets(s);
    multi::endSolution(s);
}

// The forest agrees with the current tree: next tree, or a solution.
void treeDone(Search& s, int bound) {
    nextTreeOrDone(
        s, bound, [&] { reportForest(s); }, [&](headPairType& hp, int b) { pruneAndRecurse(s, hp, b); });
}

// Deletes a first-forest leaf and cuts its counterpart off forest 2.
void cutLeafPair(Search& s, nodeType* leaf1, nodeType* leaf2) {
    Context& c = s.c;
    cutLeafInTree1(c, leaf1, s.job);
    cutLeafInTree2(c, leaf2, s.job, &s.isolated);
}

void branch(Search& s, headPairType* hpp, int bound, nodeType* oldIsolated) {
    Context& c = s.c;
    multi::NodeCopies copies{s, hpp->head[0], hpp->head[1], oldIsolated};
    headPairType hp = copies.fresh();

    // Against the last tree, a distance-3 cherry needs one branch for a
    // single forest: cut the sibling of the deeper mate.
    if (s.nextTree == c.numTrees && singleAgreementForest(s.job) && isDistanceThreeTip(s.tip.kind)) {
        nodeType* m1 = s.tip.at->left->mate;
        nodeType* m2 = s.tip.at->right->mate;
        nodeType* deeper = (m1->up != nullptr && m1->up->up == m2->up) ? m1 : m2;
        nodeType* sib = otherChild(deeper->up, deeper);
        if (s.tip.kind == kTipDistanceThree) {
            cutNodeInTree2(c, hp.head[1], sib, s.job, 0);
        } else {
            if (!isLeaf(sib)) internalStop("Unexpected non-leaf.");
            cutLeafPair(s, sib, sib->mate);
        }
        pruneAndRecurse(s, hp, bound - 1);
        copies.finish(hp);
        return;
    }

    // Branches 1 and 2: cut one leaf of the cherry. Once a branch has cut a
    // leaf, every forest with that leaf alone lies below it: later branches
    // of this node never cut it (it is protected).
    bool cutDone[2] = {false, false};
    auto protect = [&] {
        if (cutDone[0]) s.tip.at->left->isCuttable = 0;
        if (cutDone[1]) s.tip.at->right->isCuttable = 0;
    };
    for (int side = 0; side < 2; ++side) {
        if (side == 1) {
            hp = copies.fresh();
            protect();
        }
        nodeType* leaf = side == 0 ? s.tip.at->left : s.tip.at->right;
        if (!leaf->isCuttable) {
            cleanUp(&hp);
            continue;
        }
        cutLeafPair(s, leaf, leaf->mate);
        pruneAndRecurse(s, hp, bound - 1);
        copies.finish(hp);
        if (stopNow(s)) return;
        cutDone[side] = true;
    }

    // Branch 3: keep the two leaves together.
    hp = copies.fresh();
    protect();
    nodeType* f1 = s.tip.at->left->mate;
    nodeType* f2 = s.tip.at->right->mate;
    if (f1->root == f2->root) {
        int dist1 = cutPathBetween(c, &hp, f1, f2, s.job, 0);
        pruneAndRecurse(s, hp, bound - dist1);
    }
    copies.finish(hp);
}

} // namespace

void distanceMaf(Search& s, headPairType* hpp, int bound) {
    Context& c = s.c;
    if (bound < 0 || stopNow(s)) return;
    nodeType* oldIsolated = s.isolated;
    for (;;) {
        int changed = reduceForest(hpp);
        int moved = moveIsolatedMaf(c, hpp, &s.isolated, s.job);
        if (moved < 0) {
            treeDone(s, bound);
            freeIsolated(&s.isolated, oldIsolated);
            return;
        }
        if (changed == 0 && moved == 0) break;
    }
    // What the reduction settled stays for the caller to release.
    oldIsolated = s.isolated;
    if (multi::exploredBefore(s, hpp)) return;
    nodeType* r1 = hpp->head[0];
    if (isLeaf(r1->left) && isLeaf(r1->right)) {
        pushLastComponent(hpp, &s.isolated);
        treeDone(s, bound);
        freeIsolated(&s.isolated, oldIsolated);
        return;
    }
    branch(s, hpp, bound, oldIsolated);
}

} // namespace multi
