/*
 * Keeps the forests that the searches of the sub-problems find and prints their combinations. A
 * search reaching a forest first has it accepted, which fixes the problem's cut number and filters
 * repeats through the memo in the context, and then records it as a list of component roots.
 * Output takes one record per problem, merges them into one root list in the second input tree,
 * and cuts that tree for a moment to read the leaf sets. The tree's up and temp links are
 * therefore shared scratch, restored before a network is built.
 */
#include "twotree/solution.h"

#include <cstdio>
#include <vector>

#include "core/fatal.h"
#include "core/job.h"
#include "core/listcut.h"
#include "core/output.h"
#include "core/sortall.h"
#include "core/traverse.h"
#include "network/builder.h"

namespace twotree {

// Copies the pair's head pointers, not its trees; cleanProblems later hands this copy to cleanUp.
probType* createProblem(const headPairType* hpp) {
    auto* p = new (std::nothrow) probType;
    if (p == nullptr) outOfMemory("Out of memory 13");
    p->nodePair = *hpp;
    return p;
}

bool acceptSolution(Context& c, const int* intArray, Job job, int* foundP, probType* prob, int gBound,
                    const char* inconsistentLine) {
    // The first success fixes hybNum. Later ones must come at the same bound, or the problem's
    // list would mix forests of different sizes.
    if (*foundP == 0) {
        prob->hybNum = gBound;
        *foundP = 1;
    } else if (prob->hybNum != gBound) {
        internalStop(inconsistentLine);
    }
    if (numberOnly(job)) return false;
    if (enumeratesAll(job)) {
        int* k = new (std::nothrow) int[c.arraySize];
        if (k == nullptr) outOfMemory("Out of memory 15");
        int n = 0;
        // Reads up to the first negative entry and drops those equal to c.leaves: with c.leaves 5,
        // the array 5 2 0 -1 gives 2 0. The rest is padded with -1, so no uninitialised entry
        // reaches the key.
        for (int i = 0; intArray[i] >= 0; ++i)
            if (intArray[i] != c.leaves) k[n++] = intArray[i];
        for (int i = n; i < c.arraySize; ++i) k[i] = -1;
        sortAll(k, c.leaves);
        keyType key{k};
        // A repeated forest frees its array here and is not recorded. After an insert the array
        // stays allocated, because the stored datum is built from it.
        if (c.memo.search(key)) {
            delete[] k;
            return false;
        }
        dataType d{key};
        if (c.memo.insert(&d) == 0) internalStop("failed to insert a datum in the data structure");
        return true;
    }
    // The remaining jobs keep a single forest per problem, so a second record means the search
    // went on after its first success.
    if (prob->solHead != nullptr) internalStop("Already memorized one solution.");
    return true;
}

// Links the record in at the front before its entries are set. Both callers check the component
// count first and then fill all gBound + 1 slots.
static solType* newSolution(probType* prob, int gBound) {
    auto* s = new (std::nothrow) solType;
    if (s == nullptr) outOfMemory("Out of memory.");
    s->solution = new (std::nothrow) nodeType*[gBound + 1];
    if (s->solution == nullptr) outOfMemory("Out of memory.");
    s->count = gBound + 1;
    s->next = prob->solHead;
    prob->solHead = s;
    return s;
}

// Each cut adds one component, so 3 cuts must give 4 entries. The origins are stored instead of
// the entries themselves, since finishBranch frees isolated entries when a branch ends.
void recordIsolated(probType* prob, nodeType* isolated, int gBound) {
    int n = 0;
    for (nodeType* e = isolated; e != nullptr; e = e->next) ++n;
    if (n > gBound + 1) internalStop("Too long solution.");
    if (n < gBound + 1) internalStop("Too long or too short solution.");
    solType* s = newSolution(prob, gBound);
    int i = 0;
    for (nodeType* e = isolated; e != nullptr; e = e->next) s->solution[i++] = e->origin;
}

void recordRoots(probType* prob, nodeType* const* roots, int n, int gBound) {
    if (n != gBound + 1) internalStop("Too long or too short solution.");
    solType* s = newSolution(prob, gBound);
    for (int i = 0; i < n; ++i) s->solution[i] = roots[i];
}

int numberOfSolutions(const probType* probHead) {
    long long product = 1;
    for (const probType* p = probHead; p != nullptr; p = p->next) {
        int n = 0;
        for (const solType* s = p->solHead; s != nullptr; s = s->next) ++n;
        product *= n;
        // Clamping after every factor keeps the next product within 64 bits, as both factors then
        // fit in 31. A zero stays zero, and an empty problem list gives 1.
        if (product > 2147483647LL) product = 2147483647LL;
    }
    return static_cast<int>(product);
}

int mergeForest(const Context& c, solType* const* array, int numProb, int hybNum, nodeType** pp) {
    // Every component but the one holding the root of the second tree, then
    // that root. A forest whose dummy is a component of its own carries no
    // root entry; it is taken as it is, with the dummy's group.
    const int rootId = c.hq.head[1]->id;
    int n = 0;
    bool overflow = false;
    for (int i = 0; i < numProb; ++i)
        for (int e = 0; e < array[i]->count; ++e)
            if (array[i]->solution[e]->id != rootId) {
                // pp has hybNum + 1 slots, so a surplus entry is only noted here and stops the
                // program after the loops.
                if (n < hybNum + 1)
                    pp[n++] = array[i]->solution[e];
                else
                    overflow = true;
            }
    if (overflow) internalStop("Too long or too short solution.");
    if (n < hybNum + 1) pp[n++] = c.hq.head[1];
    return n;
}

void outputSolutions(Context& c, probType* probP, int hybNum, Job job, int* intArray) {
    std::vector<solType*> array, array2;
    for (probType* p = probP; p != nullptr; p = p->next) {
        array.push_back(p->solHead);
        array2.push_back(p->solHead);
    }
    const int numProb = static_cast<int>(array.size());
    for (int i = 0; i < numProb; ++i)
        if (array[i] == nullptr) return; // some problem has no forest: nothing to combine
    std::vector<nodeType*> pp(hybNum + 1);
    int number = 1;
    for (;;) {
        // number - 1 forests are printed so far, so the limit is tested before the next one is
        // merged.
        if (listIsFull(c.options, number - 1)) {
            printListCut(c.options, c.report);
            break;
        }
        const int n = mergeForest(c, array.data(), numProb, hybNum, pp.data());
        out::printf("\n********** Start of Solution %d *********\n", number);
        out::printf(isAcyclicJob(job) ? "\nThe leaf sets of the trees in an MAAF:\n"
                                      : "\nThe leaf sets of the trees in an MAF:\n");
        int counter = 0;
        disconnect(c, pp.data(), n, intArray, &counter);
        if (printsNetworks(job)) {
            out::printf("\nThe extended Newick representation of a network (constructed from the MAAF) ");
            out::printf("with the minimum number of reticulation vertices is:\n");
            constructNet(c, 0, pp.data(), n, intArray);
        }
        out::printf("********** End of Solution %d **********\n\n", number);
        ++number;
        // Advance like an odometer whose last digit is the last problem.
        int i = numProb - 1;
        // With two problems of 2 and 3 forests the order is 00, 01, 02, 10, 11, 12. After 02 the
        // last list is at its end, so the first advances and the last restarts from array2.
        if (array[i]->next != nullptr) {
            array[i] = array[i]->next;
            continue;
        }
        while (i >= 0 && array[i]->next == nullptr) --i;
        if (i < 0) break;
        array[i] = array[i]->next;
        for (int k = i + 1; k < numProb; ++k) array[k] = array2[k];
    }
}

// A self-link in up marks a component's top while the leaves are collected, with the true parent
// kept in temp. The entries of pp must be distinct: a repeated vertex would save its self-link as
// the parent.
void disconnect(Context& c, nodeType** pp, int size, int* intArray, int* tempIntP) {
    for (int i = 0; i < c.arraySize; ++i) intArray[i] = -1;
    for (int i = 0; i < size; ++i) {
        pp[i]->temp = pp[i]->up;
        pp[i]->up = pp[i];
    }
    c.report.beginForest();
    for (int i = 0; i < size; ++i) {
        *tempIntP = 0;
        connectedComponent(pp[i], intArray, tempIntP);
        quickSort(intArray, 0, *tempIntP - 1, 0, c.direct);
        c.report.addGroup(intArray, *tempIntP);
        out::printf("( ");
        for (int k = 0; k < *tempIntP; ++k) {
            int id = intArray[k];
            out::printf("%s ", leafName(c, id));
        }
        out::printf(") ");
    }
    out::printf("\n");
    for (int i = 0; i < size; ++i) pp[i]->up = pp[i]->temp;
    // The second tree's root ends with no parent, whether or not it was among the entries.
    c.hq.head[1]->up = nullptr;
}

// Frees the pointer arrays only; the vertices belong to the input tree.
void freeSolution(solType* solution) {
    while (solution != nullptr) {
        solType* nx = solution->next;
        delete[] solution->solution;
        delete solution;
        solution = nx;
    }
}

void cleanProblems(probType* probHead) {
    while (probHead != nullptr) {
        probType* nx = probHead->next;
        cleanUp(&probHead->nodePair);
        freeSolution(probHead->solHead);
        delete probHead;
        probHead = nx;
    }
}

} // namespace twotree
