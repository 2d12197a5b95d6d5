#include "twotree/maaf.h"

#include <cstdio>
#include <new>
#include <vector>

#include "core/common.h"
#include "core/finished.h"
#include "core/output.h"
#include "core/rootmatrix.h"
#include "twotree/maf.h"
#include "twotree/searchnode.h"

namespace twotree {

namespace {

// Guards the leaf cuts in search: taking away the dummy's sibling could leave the dummy alone. A
// leaf with no parent in forest 2 has no sibling, so the answer is false.
bool siblingIsDummy(const Context& c, nodeType* f) {
    return f->up != nullptr && otherChild(f->up, f)->id == c.leaves;
}

// What one call of the search keeps for all its nodes: which cherry the
// copies pick, and the buffers of the cycle count among finished components.
struct MaafRun {
    bool deepest = false; // branch on the deepest cherry (see copyForestPair)
    CycleScratch cycles;
    std::vector<int> roots, leaves;
};

void search(Context& c, headPairType* hpp, int bound, nodeType** isolatedP, int* intArray, Job job,
            int* foundP, probType* globalProbP, int gBound, Finished parent, MaafRun& run);

// The disjoint cycles among the finished components (the isolated list).
// Each component's roots are found once and kept on its record (dist and
// root, root negated to say so): isolated records are never copied, and a
// reused record has every field rewritten.
int cyclesOf(Context& c, nodeType* isolated, nodeType* head2, const Finished& parent, MaafRun& run) {
    std::vector<int>& roots = run.roots;
    std::vector<int>& leaves = run.leaves;
    const int trees[2] = {c.treeArray[0], c.treeArray[1]};
    bool fresh = false;
    for (nodeType* e = isolated; e != nullptr && !fresh; e = e->next)
        fresh = !isLeaf(e->origin) && e->root >= 0;
    if (fresh) {
        markComponentTops(isolated, head2, 1);
        for (nodeType* e = isolated; e != nullptr; e = e->next) {
            if (isLeaf(e->origin) || e->root < 0) continue;
            roots.clear();
            componentRoots(c, e->origin, trees, 2, leaves, roots);
            e->dist = roots[0];
            e->root = -roots[1];
        }
        markComponentTops(isolated, head2, 0);
    }
    roots.clear();
    int n = 0, added = 0; // the components finished since the mark come first
    bool isNew = true;
    for (nodeType* e = isolated; e != nullptr; e = e->next) {
        if (e == parent.mark) isNew = false;
        if (isLeaf(e->origin)) continue;
        roots.push_back(e->dist);
        roots.push_back(-e->root);
        ++n;
        if (isNew) ++added;
    }
    return finishedCycles(c, trees, 2, roots, n, added, parent.cycles, run.cycles);
}

struct MaafNode : SearchNode {
    MaafRun& run;
    // Held by value and handed to child nodes as their parent state, so what a child counts never
    // leaks back into this node or its later branches.
    Finished fin{};

    // The exact test, with one split more for every cycle already certain.
    bool test(headPairType& hp, int k) { return exactTest(hp, k + fin.cycles); }

    // The tip leaf that branch 1 cuts.
    nodeType* chooseU(nodeType* tip, int kind) {
        // For a distance-three tip in a job that does not enumerate, the leaf returned is the one
        // whose counterpart sits one level higher in forest 2. If b's grandparent is a's parent, b
        // is deeper and the left leaf is taken.
        if (enumeratesAll(job) || kind != kTipDistanceThree) return tip->left;
        nodeType* a = tip->left->mate;
        nodeType* b = tip->right->mate;
        if (b->up != nullptr && b->up->up == a->up) return tip->left;
        if (a->up != nullptr && a->up->up == b->up) return tip->right;
        internalStop("wrong tip.1");
    }

    void recurse(headPairType& hp, int k) {
        search(c, &hp, bound - k, isolatedP, intArray, job, foundP, prob, gBound, fin, run);
    }

    void cutTipLeaf(nodeType* leaf) {
        // Read the mate first, because the tree 1 leaf may not be used once it has been cut out.
        nodeType* m = leaf->mate;
        cutLeafInTree1(c, leaf, job);
        cutLeafInTree2(c, m, job, isolatedP);
    }

    void succeed() {
        if (acceptSolution(c, intArray, job, foundP, prob, gBound, "inconsistent hybNum."))
            recordIsolated(prob, *isolatedP, gBound);
        // Runs whether or not the forest was accepted, and drops just the entries pushed after
        // this node's reduction.
        freeIsolated(isolatedP, oldIsolated);
    }

    void complete();
    void repairCycle(nodeType*** matrix, int count, const cycleType& cycle);
};

// Splits components on the cycle until the forest is acyclic; every acyclic
// forest within the bound is a solution. The two-tree matrix is read at the
// roots in tree 2 (row 1).
void MaafNode::repairCycle(nodeType*** matrix, int count, const cycleType& cycle) {
    auto onAcyclic = [&](nodeType*** split, int size) {
        findClusters2(c, split[1], size, intArray);
        if (acceptSolution(c, intArray, job, foundP, prob, gBound, "inconsistent hybNum."))
            recordRoots(prob, split[1], size, gBound);
        return !stopsAtFirst(job);
    };
    auto onMissing = [](int k) {
        out::printf("initially empty 3 at k = %d\n", k);
        out::flush();
    };
    auto stopNow = [&] { return stopsAtFirst(job) && *foundP != 0; };
    splitOnCycle(c, matrix, count, bound, cycle, 1, onAcyclic, onMissing, stopNow);
}

void MaafNode::complete() {
    pushLastComponent();
    findClusters(c, *isolatedP, intArray);
    int count = 0;
    nodeType*** matrix = createMatrix(c, intArray, &count, c.treeArray.data(), c.numTrees);
    if (count == 1) {
        freeMatrix(matrix, c.numTrees);
        restoreMarks(c, c.treeArray.data(), c.numTrees, true);
        succeed();
        return;
    }
    bool consistent = true;
    for (int k = 0; k < count && consistent; ++k) {
        nodeType* a = matrix[0][k];
        nodeType* b = matrix[1][k];
        if (a == nullptr || b == nullptr || (a->prev == nullptr) != (b->prev == nullptr) ||
            (a->next == nullptr) != (b->next == nullptr))
            consistent = false;
    }
    if (!consistent) {
        out::printf("unexpected null pointer.\n");
        out::flush();
    }
    vType* g = createGraph(c, matrix, count, c.treeArray.data(), c.numTrees);
    cycleType cycle = DFS(g, count);
    clearGraph(g, count);
    if (cycle.length > 0) {
        quickSort2(cycle.head, 0, cycle.length - 1);
        repairCycle(matrix, count, cycle);
        delete[] cycle.head;
        freeMatrix(matrix, c.numTrees);
        restoreMarks(c, c.treeArray.data(), c.numTrees, true);
        freeIsolated(isolatedP, oldIsolated);
        return;
    }
    freeMatrix(matrix, c.numTrees);
    restoreMarks(c, c.treeArray.data(), c.numTrees, true);
    succeed();
}

} // namespace

void distance(Context& c, headPairType* hpp, int bound, nodeType** isolatedP, int* intArray, Job job,
              int* foundP, probType* globalProbP, int gBound, bool deepest) {
    MaafRun run;
    run.deepest = deepest;
    search(c, hpp, bound, isolatedP, intArray, job, foundP, globalProbP, gBound, Finished{}, run);
}

namespace {

void search(Context& c, headPairType* hpp, int bound, nodeType** isolatedP, int* intArray, Job job,
            int* foundP, probType* globalProbP, int gBound, Finished parent, MaafRun& run) {
    MaafNode n{{c, hpp, bound, isolatedP, intArray, job, foundP, globalProbP, gBound}, run};
    n.deepest = run.deepest;
    if (bound < 0 || n.stopNow()) return;
    for (;;) {
        int changed = reduceForest(hpp);
        int moved = moveIsolated(c, hpp->head[1], isolatedP, job);
        if (moved == -1) return; // the dummy alone ends the node
        if (changed == 0 && moved == 0) break;
    }
    n.oldIsolated = *isolatedP;
    n.fin = parent;
    if (newComponentSince(*isolatedP, parent.mark))
        n.fin.cycles = cyclesOf(c, *isolatedP, hpp->head[1], parent, run);
    n.fin.mark = *isolatedP;
    // A new cycle makes one more split certain: the pair must agree within the rest.
    if (n.fin.cycles > parent.cycles &&
        (n.fin.cycles > bound ||
         value::pairValueWithin(hpp, bound - n.fin.cycles, nullptr, &c.deadline) == 0))
        return;
    nodeType* r1 = hpp->head[0];
    if (isLeaf(r1->left) && isLeaf(r1->right)) {
        n.complete();
        return;
    }

    TipChoice choice;
    headPairType hp = n.tipCopy(choice);
    nodeType* tip = choice.at;
    const int kind = choice.kind;
    nodeType* const tipSource = tip->temp;

    // Branch 1: cut u.
    nodeType* u = n.chooseU(tip, kind);
    bool skip1 = siblingIsDummy(c, u->mate);
    if (!skip1) {
        const char leftCuttable = u->isCuttable;
        n.cutTipLeaf(u);
        if (n.test(hp, 1) && leftCuttable) n.recurse(hp, 1);
        n.finishBranch(hp);
        if (n.stopNow()) return;
        hp = n.againCopy(tipSource, &tip);
        u = n.chooseU(tip, kind);
    }

    // Branch 2: cut v, with u marked as not to be cut below.
    u->isCuttable = 0;
    nodeType* v = otherChild(tip, u);
    bool skip2 = siblingIsDummy(c, v->mate);
    if (!skip2) {
        const char rightCuttable = v->isCuttable;
        n.cutTipLeaf(v);
        if (n.test(hp, 1) && rightCuttable) n.recurse(hp, 1);
        n.finishBranch(hp);
        if (n.stopNow()) return;
        hp = n.againCopy(tipSource, &tip);
    }

    // Branch 3: keep both.
    n.keepBoth(
        hp, tip, [&](headPairType& h, int k) { return n.test(h, k); },
        [&](headPairType& h, int k) { n.recurse(h, k); });
}

} // namespace

} // namespace twotree
