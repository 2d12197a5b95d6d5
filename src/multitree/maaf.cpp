#include "multitree/maaf.h"

#include <cstdio>
#include <new>

#include "core/output.h"
#include "core/rootmatrix.h"
#include "multitree/frame.h"
#include "network/builder.h"

namespace multi {

namespace {

bool stopNow(const Search& s) { return (stopsAtFirst(s.job) || s.stop) && s.found != 0; }
bool lowerBoundMode(const Search& s) { return s.visit != nullptr; }

// Hands the forest in s.leafSets to the lower bounds' visitor.
void visitForest(Search& s) {
    if ((*s.visit)(s.leafSets.data())) s.stop = true;
}

void pruneAndRecurse(Search& s, headPairType& hp, int b) {
    if (multi::pruningTestPasses(s, hp, b)) distance(s, &hp, b);
}

void networkHeader() {
    out::printf("\nThe extended Newick representation of a network (constructed from the MAAF) ");
    out::printf("with the minimum number of reticulation vertices is:\n");
}

// First success of the bound: the size line.
void firstSuccess(Search& s) {
    if (s.found == 0) {
        out::printf("size of an MAAF: %d\n", s.gBound);
        s.found = 1;
    }
}

// An acyclic forest whose components are on s.isolated.
void reportIsolatedForest(Search& s) {
    Context& c = s.c;
    if (lowerBoundMode(s)) {
        findClusters(c, s.isolated, s.leafSets.data());
        visitForest(s);
        s.found = 1;
        return;
    }
    firstSuccess(s);
    if (s.job == kHN) return;
    if (enumeratesAll(s.job) && !multi::rememberForest(s)) return;
    if (multi::listCutHere(s)) return;
    multi::startSolution(s);
    out::printf("\nThe leaf sets of the trees in an MAAF are:\n");
    multi::printLeafSets(s);
    networkHeader();
    findClusters(c, s.isolated, s.leafSets.data());
    constructNetMulti(c, s.leafSets.data(), 0);
    multi::endSolution(s);
}

// An acyclic forest made by splits: its components are the columns of m.
// Returns false when the loop over the cycle must end.
bool reportSplitForest(Search& s, nodeType*** m, int size) {
    Context& c = s.c;
    if (lowerBoundMode(s)) {
        // The hook weighs every acyclic forest of the bound, split ones too:
        // a least value taken over fewer forests would claim too much. It
        // starts from input trees at rest; the splits need only prev/next.
        findClusters2(c, m[0], size, s.leafSets.data());
        for (int t : c.treeArray)
            for (nodeType* v : c.direct[t]) v->debug = 0;
        visitForest(s);
        s.found = 1;
        return s.job != kHN;
    }
    firstSuccess(s);
    if (s.job == kHN) return false;
    int* a = s.leafSets.data();
    if (enumeratesAll(s.job)) {
        findClusters2(c, m[0], size, a);
        if (!multi::rememberForest(s)) return true;
        if (multi::listCutHere(s)) return false;
    }
    findClusters2(c, m[0], size, a);
    multi::startSolution(s);
    out::printf("\nThe leaf sets of the trees in an MAAF are:\n");
    c.report.addLeafSets(a);
    for (int i = 0; a[i] >= 0; ++i) {
        out::printf("( ");
        for (; a[i] > 0; ++i) out::printf("%s ", leafName(c, a[i]));
        out::printf(") ");
    }
    networkHeader();
    constructNetMulti(c, s.leafSets.data(), 0);
    multi::endSolution(s);
    return enumeratesAll(s.job);
}

// Splits components on the cycle until the forest is acyclic (read at the
// roots in tree 0, row 0); each acyclic forest within the bound is reported.
void repairCycle(Search& s, nodeType*** m, int n, int bound, const cycleType& cycle) {
    Context& c = s.c;
    auto onAcyclic = [&](nodeType*** split, int size) { return reportSplitForest(s, split, size); };
    auto onMissing = [](int) {};
    auto stop = [&] { return stopNow(s); };
    splitOnCycle(c, m, n, bound, cycle, 0, onAcyclic, onMissing, stop);
}

// The forest on s.isolated agrees with every tree: test it for cycles.
void checkAcyclic(Search& s, int bound) {
    Context& c = s.c;
    int* a = s.leafSets.data();
    findClusters(c, s.isolated, a);
    int n = 0;
    nodeType*** m = createMatrix(c, a, &n, c.treeArray.data(), c.numTrees);
    vType* g = createGraph(c, m, n, c.treeArray.data(), c.numTrees);
    cycleType cycle = DFS(g, n);
    clearGraph(g, n);
    if (cycle.length > 0) {
        quickSort2(cycle.head, 0, cycle.length - 1);
        repairCycle(s, m, n, bound, cycle);
        delete[] cycle.head;
        freeMatrix(m, c.numTrees);
        restoreMarks(c, c.treeArray.data(), c.numTrees, false);
        return;
    }
    freeMatrix(m, c.numTrees);
    restoreMarks(c, c.treeArray.data(), c.numTrees, false);
    reportIsolatedForest(s);
}

// The forest agrees with the current tree: next tree, or the acyclicity test.
void treeDone(Search& s, int bound) {
    nextTreeOrDone(
        s, bound, [&] { checkAcyclic(s, bound); },
        [&](headPairType& hp, int b) { pruneAndRecurse(s, hp, b); });
}

bool siblingIsDummy(const Context& c, nodeType* v) {
    return v->up != nullptr && otherChild(v->up, v)->id == c.leaves;
}

// How the cherry is branched on: all three ways, or, for a single answer, two
// ways on the distance-3 shapes (1: in forest 2, 2: found in forest 2). Only
// against the last tree: before it, a later tree may need exactly the deeper
// leaf cut, which the two ways leave out.
int specialKind(Search& s, nodeType* tip, nodeType** leftP) {
    Context& c = s.c;
    if (!(s.job == kHN || s.job == kMAAF) || !isDistanceThreeTip(s.tip.kind) || s.nextTree != c.numTrees)
        return 0;
    nodeType* leaf1 = tip->left->mate;
    nodeType* leaf2 = tip->right->mate;
    const bool leaf1Deeper = leaf1->up != nullptr && leaf1->up->up == leaf2->up;
    const bool leaf2Deeper = leaf2->up != nullptr && leaf2->up->up == leaf1->up;
    if (!leaf1Deeper && !leaf2Deeper) internalStop("wrong tip.1");
    if (s.tip.kind == kTipSecondForest) {
        nodeType* p = (leaf1Deeper ? leaf1 : leaf2)->up;
        if (!isLeaf(p->left) || !isLeaf(p->right)) {
            if (leaf1Deeper) internalStopf("wrong tip.2 with tipDist = %d\n", s.tip.kind);
            internalStop("wrong tip.3");
        }
    }
    // Branch 1 cuts the leaf whose mate hangs higher.
    *leftP = leaf1Deeper ? tip->right : tip->left;
    return s.tip.kind == kTipDistanceThree ? 1 : 2;
}

void branch(Search& s, headPairType* hpp, int bound, nodeType* oldIsolated) {
    Context& c = s.c;
    multi::NodeCopies copies{s, hpp->head[0], hpp->head[1], oldIsolated};
    headPairType hp = copies.fresh();
    nodeType* left = s.tip.at->left;
    const int flag = specialKind(s, s.tip.at, &left);
    // Once a branch has cut a leaf, every forest with that leaf alone lies
    // below it: later branches of this node never cut it (it is protected).
    const bool cutFirstOfTip = left == s.tip.at->left;
    bool protectFirst = false, protectSecond = false;
    auto protect = [&] {
        nodeType* first = cutFirstOfTip ? s.tip.at->left : s.tip.at->right;
        if (protectFirst) (flag == 2 ? first->mate : first)->isCuttable = 0;
        if (protectSecond) s.tip.at->right->isCuttable = 0;
    };

    // First leaf branch; a leaf beside the dummy is never cut, nor a leaf that
    // an earlier branch cut already (protected).
    nodeType* leaf1 = left->mate;
    nodeType* tree1Leaf = flag == 2 ? leaf1 : left;
    if (!siblingIsDummy(c, leaf1) && tree1Leaf->isCuttable) {
        if (flag == 2) { // leaf1 lies in forest 1, left in forest 2
            cutLeafInTree1(c, leaf1, s.job);
            cutLeafInTree2(c, left, s.job, &s.isolated);
        } else {
            cutLeafInTree1(c, left, s.job);
            cutLeafInTree2(c, leaf1, s.job, &s.isolated);
        }
        pruneAndRecurse(s, hp, bound - 1);
        copies.finish(hp);
        if (stopNow(s)) return;
        hp = copies.fresh();
        protectFirst = true;
        protect();
    }

    if (flag == 2) {
        // Cherry found in forest 2: cut the sibling of the deeper mate.
        nodeType* m1 = s.tip.at->left->mate;
        nodeType* m2 = s.tip.at->right->mate;
        nodeType* deeper = (m1->up != nullptr && m1->up->up == m2->up) ? m1 : m2;
        nodeType* x = otherChild(deeper->up, deeper);
        if (!isLeaf(x)) internalStop("Unexpected non-leaf.");
        if (!x->isCuttable) {
            copies.finish(hp);
            return;
        }
        nodeType* xm = x->mate;
        cutLeafInTree1(c, x, s.job);
        cutLeafInTree2(c, xm, s.job, &s.isolated);
        pruneAndRecurse(s, hp, bound - 1);
        copies.finish(hp);
        return;
    }
    if (flag == 0) {
        nodeType* leaf2 = s.tip.at->right->mate;
        if (!siblingIsDummy(c, leaf2) && s.tip.at->right->isCuttable) {
            cutLeafInTree1(c, s.tip.at->right, s.job);
            cutLeafInTree2(c, leaf2, s.job, &s.isolated);
            pruneAndRecurse(s, hp, bound - 1);
            copies.finish(hp);
            if (stopNow(s)) return;
            hp = copies.fresh();
            protectSecond = true;
            protect();
        }
    }

    // Path branch: keep both leaves together.
    leaf1 = s.tip.at->left->mate;
    nodeType* leaf2 = s.tip.at->right->mate;
    if (leaf1->root == leaf2->root) {
        int dist1 = cutPathBetween(c, &hp, leaf1, leaf2, s.job, 0);
        pruneAndRecurse(s, hp, bound - dist1);
    }
    copies.finish(hp);
}

} // namespace

void distance(Search& s, headPairType* hpp, int bound) {
    Context& c = s.c;
    if (bound < 0 || stopNow(s)) return;
    nodeType* const entry = s.isolated;
    for (;;) {
        int changed = reduceForest(hpp);
        int moved = moveIsolated(c, hpp->head[1], &s.isolated, s.job);
        if (moved < 0) { // the dummy alone: no acyclic forest below this node
            freeIsolated(&s.isolated, entry);
            return;
        }
        if (changed == 0 && moved == 0) break;
    }
    nodeType* const oldIsolated = s.isolated;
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
