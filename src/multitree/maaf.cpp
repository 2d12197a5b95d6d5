#include "multitree/maaf.h"

#include <cstdio>
#include <new>

#include "core/rootmatrix.h"
#include "multitree/frame.h"
#include "network/output.h"

namespace multi {

namespace {

bool stopNow(const Context& c) { return (stopsAtFirst(c.searchJob) || c.stopSearch) && c.found != 0; }
bool lowerBoundMode(const Context& c) { return c.onAcyclicForest != nullptr; }

void pruneAndRecurse(Context& c, headPairType& hp, int b) {
    if (multi::pruningTestPasses(c, hp, b)) distance(c, &hp, b);
}

void networkHeader() {
    std::printf("\nThe extended Newick representation of a network (constructed from the MAAF) ");
    std::printf("with the minimum number of reticulation vertices is:\n");
}

// First success of the bound: the size line.
void firstSuccess(Context& c) {
    if (c.found == 0) {
        std::printf("size of an MAAF: %d\n", c.gBound);
        c.found = 1;
    }
}

// An acyclic forest whose components are on c.isolated.
void reportIsolatedForest(Context& c) {
    if (lowerBoundMode(c)) {
        findClusters(c, c.isolated, c.intArray.data());
        c.onAcyclicForest(c);
        c.found = 1;
        return;
    }
    firstSuccess(c);
    if (c.searchJob == kHN) return;
    if (enumeratesAll(c.searchJob) && !multi::rememberForest(c)) return;
    multi::startSolution(c);
    std::printf("\nThe leaf sets of the trees in an MAAF are:\n");
    disconnectMulti(c);
    networkHeader();
    findClusters(c, c.isolated, c.intArray.data());
    constructNetMulti(c, 0);
    multi::endSolution(c);
}

// An acyclic forest made by splits: its components are the columns of m.
// Returns false when the loop over the cycle must end.
bool reportSplitForest(Context& c, nodeType*** m, int size) {
    if (lowerBoundMode(c)) {
        // The hook weighs every acyclic forest of the bound, split ones too:
        // a least value taken over fewer forests would claim too much. It
        // starts from input trees at rest; the splits need only prev/next.
        findClusters2(c, m[0], size, c.intArray.data());
        for (int t : c.treeArray)
            for (nodeType* v : c.direct[t]) v->debug = 0;
        c.onAcyclicForest(c);
        c.found = 1;
        return c.searchJob != kHN;
    }
    firstSuccess(c);
    if (c.searchJob == kHN) return false;
    int* a = c.intArray.data();
    if (enumeratesAll(c.searchJob)) {
        findClusters2(c, m[0], size, a);
        if (!multi::rememberForest(c)) return true;
    }
    findClusters2(c, m[0], size, a);
    multi::startSolution(c);
    std::printf("\nThe leaf sets of the trees in an MAAF are:\n");
    for (int i = 0; a[i] >= 0; ++i) {
        std::printf("( ");
        for (; a[i] > 0; ++i) std::printf("%s ", leafName(c, a[i]));
        std::printf(") ");
    }
    networkHeader();
    constructNetMulti(c, 0);
    multi::endSolution(c);
    return enumeratesAll(c.searchJob);
}

// Splits components on the cycle until the forest is acyclic (read at the
// roots in tree 0, row 0); each acyclic forest within the bound is reported.
void repairCycle(Context& c, nodeType*** m, int n, int bound, const cycleType& cycle) {
    auto onAcyclic = [&](nodeType*** split, int size) { return reportSplitForest(c, split, size); };
    auto onMissing = [](int) {};
    auto stop = [&] { return stopNow(c); };
    splitOnCycle(c, m, n, bound, cycle, 0, onAcyclic, onMissing, stop);
}

// The forest on c.isolated agrees with every tree: test it for cycles.
void checkAcyclic(Context& c, int bound) {
    int* a = c.intArray.data();
    findClusters(c, c.isolated, a);
    int n = 0;
    nodeType*** m = createMatrix(c, a, &n, c.treeArray.data(), c.numTrees);
    vType* g = createGraph(c, m, n, c.treeArray.data(), c.numTrees);
    cycleType cycle = DFS(g, n);
    clearGraph(g, n);
    if (cycle.length > 0) {
        quickSort2(cycle.head, 0, cycle.length - 1);
        repairCycle(c, m, n, bound, cycle);
        delete[] cycle.head;
        freeMatrix(m, c.numTrees);
        restoreMarks(c, c.treeArray.data(), c.numTrees, false);
        return;
    }
    freeMatrix(m, c.numTrees);
    restoreMarks(c, c.treeArray.data(), c.numTrees, false);
    reportIsolatedForest(c);
}

// The forest agrees with the current tree: next tree, or the acyclicity test.
void treeDone(Context& c, int bound) {
    if (multi::exploredBefore(c)) return;
    if (c.nextTree >= c.numTrees) {
        checkAcyclic(c, bound);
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

bool siblingIsDummy(const Context& c, nodeType* v) {
    return v->up != nullptr && otherChild(v->up, v)->id == c.leaves;
}

// How the cherry is branched on: all three ways, or, for a single answer, two
// ways on the distance-3 shapes (1: in forest 2, 2: found in forest 2). Only
// against the last tree: before it, a later tree may need exactly the deeper
// leaf cut, which the two ways leave out.
int specialKind(Context& c, nodeType* tip, nodeType** leftP) {
    if (!(c.searchJob == kHN || c.searchJob == kMAAF) || !isDistanceThreeTip(c.tipDist) ||
        c.nextTree != c.numTrees)
        return 0;
    nodeType* leaf1 = tip->left->mate;
    nodeType* leaf2 = tip->right->mate;
    const bool leaf1Deeper = leaf1->up != nullptr && leaf1->up->up == leaf2->up;
    const bool leaf2Deeper = leaf2->up != nullptr && leaf2->up->up == leaf1->up;
    if (!leaf1Deeper && !leaf2Deeper) internalStop("wrong tip.1");
    if (c.tipDist == kTipSecondForest) {
        nodeType* p = (leaf1Deeper ? leaf1 : leaf2)->up;
        if (!isLeaf(p->left) || !isLeaf(p->right)) {
            if (leaf1Deeper) internalStopf("wrong tip.2 with tipDist = %d\n", c.tipDist);
            internalStop("wrong tip.3");
        }
    }
    // Branch 1 cuts the leaf whose mate hangs higher.
    *leftP = leaf1Deeper ? tip->right : tip->left;
    return c.tipDist == kTipDistanceThree ? 1 : 2;
}

void branch(Context& c, headPairType* hpp, int bound, nodeType* oldIsolated) {
    multi::NodeCopies copies{c, hpp->head[0], hpp->head[1], oldIsolated};
    headPairType hp = copies.fresh();
    nodeType* left = c.tip->left;
    const int flag = specialKind(c, c.tip, &left);
    // Once a branch has cut a leaf, every forest with that leaf alone lies
    // below it: later branches of this node never cut it (it is protected).
    const bool cutFirstOfTip = left == c.tip->left;
    bool protectFirst = false, protectSecond = false;
    auto protect = [&] {
        nodeType* first = cutFirstOfTip ? c.tip->left : c.tip->right;
        if (protectFirst) (flag == 2 ? first->mate : first)->isCuttable = 0;
        if (protectSecond) c.tip->right->isCuttable = 0;
    };

    // First leaf branch; a leaf beside the dummy is never cut, nor a leaf that
    // an earlier branch cut already (protected).
    nodeType* leaf1 = left->mate;
    nodeType* tree1Leaf = flag == 2 ? leaf1 : left;
    if (!siblingIsDummy(c, leaf1) && tree1Leaf->isCuttable) {
        if (flag == 2) { // leaf1 lies in forest 1, left in forest 2
            cutLeafInTree1(c, leaf1, c.searchJob);
            cutLeafInTree2(c, left, c.searchJob, &c.isolated);
        } else {
            cutLeafInTree1(c, left, c.searchJob);
            cutLeafInTree2(c, leaf1, c.searchJob, &c.isolated);
        }
        pruneAndRecurse(c, hp, bound - 1);
        copies.finish(hp);
        if (stopNow(c)) return;
        hp = copies.fresh();
        protectFirst = true;
        protect();
    }

    if (flag == 2) {
        // Cherry found in forest 2: cut the sibling of the deeper mate.
        nodeType* m1 = c.tip->left->mate;
        nodeType* m2 = c.tip->right->mate;
        nodeType* deeper = (m1->up != nullptr && m1->up->up == m2->up) ? m1 : m2;
        nodeType* x = otherChild(deeper->up, deeper);
        if (!isLeaf(x)) internalStop("Unexpected non-leaf.");
        if (!x->isCuttable) {
            copies.finish(hp);
            return;
        }
        nodeType* xm = x->mate;
        cutLeafInTree1(c, x, c.searchJob);
        cutLeafInTree2(c, xm, c.searchJob, &c.isolated);
        pruneAndRecurse(c, hp, bound - 1);
        copies.finish(hp);
        return;
    }
    if (flag == 0) {
        nodeType* leaf2 = c.tip->right->mate;
        if (!siblingIsDummy(c, leaf2) && c.tip->right->isCuttable) {
            cutLeafInTree1(c, c.tip->right, c.searchJob);
            cutLeafInTree2(c, leaf2, c.searchJob, &c.isolated);
            pruneAndRecurse(c, hp, bound - 1);
            copies.finish(hp);
            if (stopNow(c)) return;
            hp = copies.fresh();
            protectSecond = true;
            protect();
        }
    }

    // Path branch: keep both leaves together.
    leaf1 = c.tip->left->mate;
    nodeType* leaf2 = c.tip->right->mate;
    if (leaf1->root == leaf2->root) {
        int dist1 = cutPathBetween(c, &hp, leaf1, leaf2, c.searchJob, 0);
        pruneAndRecurse(c, hp, bound - dist1);
    }
    copies.finish(hp);
}

} // namespace

void distance(Context& c, headPairType* hpp, int bound) {
    if (bound < 0 || stopNow(c)) return;
    nodeType* const entry = c.isolated;
    for (;;) {
        int changed = reduceForest(hpp);
        int moved = moveIsolated(c, hpp->head[1], &c.isolated, c.searchJob);
        if (moved < 0) { // the dummy alone: no acyclic forest below this node
            freeIsolated(&c.isolated, entry);
            return;
        }
        if (changed == 0 && moved == 0) break;
    }
    nodeType* const oldIsolated = c.isolated;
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
