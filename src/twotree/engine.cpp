#include "twotree/engine.h"

#include <cstdio>
#include <vector>

#include "core/common.h"
#include "core/output.h"
#include "twotree/cluster.h"
#include "twotree/maaf.h"
#include "twotree/maf.h"
#include "twotree/solution.h"
#include "value/pair.h"

namespace twotree {

namespace {
// No pair needs more cuts than it has leaves.
constexpr int kNoCap = 1 << 29;
} // namespace

int rSPRDist(Context& c, headPairType* hpp, int* intArray) {
    const int d = value::pairValue(hpp, kNoCap, nullptr, &c.deadline, &c.provenCurrent);
    if (d >= 0) return d;
    int bound = 0;
    while (rSPRDist2(c, hpp, bound, intArray) != 1) c.provenCurrent = ++bound;
    return bound;
}

namespace {

// 1 when the pair has an acyclic agreement forest within bound cuts.
int hybNumber2(Context& c, headPairType* hpp, int bound, int* intArray, bool deepest) {
    int result = 0;
    nodeType* isolated = nullptr;
    probType prob;
    distance(c, hpp, bound, &isolated, intArray, kHN, &result, &prob, bound, deepest);
    freeIsolated(&isolated, nullptr);
    return result;
}

// The hybridization number of a pair, deepening from its rSPR distance. The
// first call of a run with *distanceLine set prints that distance as a
// progress line and clears it.
int hybNumber(Context& c, headPairType* hpp, int* intArray, bool* distanceLine) {
    headPairType hp2 = copyForestPairPlain(c, hpp->head[0], hpp->head[1]);
    int bound = rSPRDist(c, &hp2, intArray);
    cleanUp(&hp2);
    if (*distanceLine) {
        out::printf("rSPR distance: %d\n", bound);
        c.end = nowSeconds();
        out::printf("Time so far: %ld\n", c.end - c.start);
        *distanceLine = false;
    }
    const int first = bound;
    while (hybNumber2(c, hpp, bound, intArray, bound > first) != 1) c.provenCurrent = ++bound;
    return bound;
}

// Deletes the problem records if a search is abandoned by an exception (a
// time limit); their vertices go with the thread's records, which the caller
// that set the limit releases.
struct AbandonedProblems {
    probType* head;
    ~AbandonedProblems() {
        while (head != nullptr) {
            probType* nx = head->next;
            freeSolution(head->solHead);
            delete head;
            head = nx;
        }
    }
};

// The whole two-tree job; with report off nothing is printed and only the
// summed number comes back (jobs that record forests need report on).
// The least bound worth searching for one problem: 0, or for the jobs that
// deepen from a known number (the acyclic jobs and MAFs from the rSPR
// distance, MAAFs from the hybridization number), that number, with its
// progress lines.
int startingBound(Context& c, Job job, probType* probP, int* intArray, bool report, bool* distanceLine) {
    if (!isAcyclicJob(job) && job != kMAFs) return 0;
    headPairType hp = copyForestPairPlain(c, probP->nodePair.head[0], probP->nodePair.head[1]);
    int gBound;
    if (job == kMAAFs) {
        out::puts("Now computing the hybridization number ...");
        gBound = hybNumber(c, &hp, intArray, distanceLine);
        out::printf("hybridization number is: %d\n", gBound);
    } else {
        if (report) out::puts("Now computing the rSPR distance ...");
        gBound = rSPRDist(c, &hp, intArray);
        if (report) out::printf("rSPR distance is: %d\n", gBound);
    }
    c.end = nowSeconds();
    if (report) {
        out::printf("Time: %ld\n", c.end - c.start);
        out::flush();
    }
    cleanUp(&hp);
    return gBound;
}

// Deepens the job's search on one problem from gBound until it succeeds;
// the problem records its number (and forests).
void solveProblem(Context& c, Job job, probType* probP, int gBound, int* intArray, bool report) {
    // MAF: every bound below the rSPR distance fails, so the search starts
    // at the distance that the value search finds; the forest it meets
    // first is the one that deepening from 0 would meet.
    // Its forest spares the search most of its pruning tests.
    value::PairForest forest;
    bool haveForest = false;
    if (job == kMAF) {
        const int d =
            value::pairValue(&probP->nodePair, kNoCap, nullptr, &c.deadline, &c.provenCurrent, {}, &forest);
        haveForest = d >= 0;
        if (d > 0) gBound = d;
    }
    nodeType* isolated = nullptr;
    int found = 0;
    c.provenCurrent = gBound;
    const int first = gBound;
    // rSPRDist: the value search finds the number once; the deepening
    // below then only reports the bounds it passes.
    int value = job == kRSPRDist
                    ? value::pairValue(&probP->nodePair, kNoCap, nullptr, &c.deadline, &c.provenCurrent)
                    : -1;
    do {
        if (report && numberOnly(job)) out::printf("%d ", gBound);
        if (isAcyclicJob(job))
            distance(c, &probP->nodePair, gBound, &isolated, intArray, job, &found, probP, gBound,
                     gBound > first);
        else if (value >= 0) {
            if (gBound >= value) {
                found = 1;
                probP->hybNum = gBound;
            }
        } else
            distanceMaf(c, &probP->nodePair, gBound, &isolated, intArray, job, &found, probP, gBound, 1,
                        haveForest ? &forest : nullptr);
        if (isolated != nullptr) internalStop("error: isolated");
        if (report) out::flush();
        ++gBound;
        if (found == 0) c.provenCurrent = gBound;
    } while (found == 0);
}

// The summary lines and, for the forest jobs, every combination of the
// problems' forests.
void reportSum(Context& c, Job job, probType* globalProbP, long long sum, int* intArray) {
    if (isAcyclicJob(job))
        out::printf("\n*** Hybridization number: %lld ***\n", sum);
    else
        out::printf("\n*** rSPR distance: %lld ***\n", sum);
    if (recordsForests(job)) {
        out::printf("Number of solutions: %d\n", numberOfSolutions(globalProbP));
        out::flush();
        outputSolutions(c, globalProbP, static_cast<int>(sum), job, intArray);
    }
    c.end = nowSeconds();
    out::printf("*** Total time: %ld ***\n", c.end - c.start);
    out::flush();
}

long long solveTwoTrees(Context& c, Job job, bool report) {
    c.switches = TipSwitches::forTwoTrees(job);
    // A failure here is a failure of the run, not a completed run.
    if (!c.lca.build({c.hq.head[0], c.hq.head[1]}, c.total)) outOfMemory("Out of memory. 11");
    postOrder2(c.hq.head[0], 1);
    postOrder2(c.hq.head[1], 1);

    headPairType hp = copyForestPairPlain(c, c.hq.head[0], c.hq.head[1]);
    probType* globalProbP = preprocess(c, &hp);
    AbandonedProblems abandoned{globalProbP};
    std::vector<int> intArray0(c.arraySize);
    int* intArray = intArray0.data();

    if (globalProbP->next != nullptr)
        for (probType* p = globalProbP; p != nullptr; p = p->next) reduceForest(&p->nodePair);

    int number = 1;
    bool distanceLine = report; // the first hybridization number's distance, as progress
    for (probType* probP = globalProbP; probP != nullptr; probP = probP->next, ++number) {
        if (report && isAcyclicJob(job)) out::printf("Solving the %d-th problem:\n", number);
        if (c.memo.init(c.arraySize) == 0) outOfMemory("Out of memory.");
        const int from = startingBound(c, job, probP, intArray, report, &distanceLine);
        solveProblem(c, job, probP, from, intArray, report);
        c.provenFinished += probP->hybNum;
        c.provenCurrent = 0;
        c.memo.clear();
    }

    long long sum = 0;
    for (probType* p = globalProbP; p != nullptr; p = p->next) sum += p->hybNum;
    abandoned.head = nullptr;
    if (report) reportSum(c, job, globalProbP, sum, intArray);
    cleanProblems(globalProbP);
    c.lca.release();
    return sum;
}

} // namespace

void for2trees(Context& c, Job job) { solveTwoTrees(c, job, true); }

long long twoTreeNumber(Context& c, Job job) {
    return solveTwoTrees(c, isAcyclicJob(job) || job == kLB ? kHN : kRSPRDist, false);
}

} // namespace twotree
