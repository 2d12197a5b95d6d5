#include "twotree/engine.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/common.h"
#include "core/deadline.h"
#include "core/leafgroups.h"
#include "core/output.h"
#include "lp/block.h"
#include "lp/cycles.h"
#include "lp/from_context.h"
#include "lp/solver.h"
#include "twotree/cluster.h"
#include "twotree/maaf.h"
#include "twotree/maf.h"
#include "twotree/solution.h"
#include "value/pair.h"

namespace twotree {

namespace {
// No pair needs more cuts than it has leaves.
constexpr int kNoCap = 1 << 29;

// How the engines share a pair (--engine auto): the pair search first, with
// this many search nodes (a few milliseconds: a node of a far pair costs tens
// of microseconds), since it answers
// pairs a few moves apart at once; then the LP engine, whose time grows with
// the taxa rather than the distance; and the pair search without a limit if
// the LP engine gives up after its own number of nodes. Budgets count work,
// not seconds, so a run prints the same on any machine.
constexpr long long kPairSearchBudget = 2000;
constexpr long kLpNodes = 20000;
// Acyclic forests: the LP bound is weaker, and the levels it proves empty
// are what the deepening then skips.
constexpr long kLpAcyclicNodes = 2000;
// The LP engine's pricing keeps a byte per pair of inner vertices.
constexpr int kLpMaxTaxa = 6000;
// -MAAF: the search gets this many nodes at the level the LP engine proved to
// meet the forest it always printed; past them the LP engine's forest is.
constexpr long long kPrintSearchBudget = 50000;

// The number of a pair and, when the LP engine found it, its forest as leaf
// groups of the pair's side-2 leaf ids.
struct PairAnswer {
    int value = -1; // cuts; -1: no engine here takes the pair (the general search must)
    bool byLp = false;
    LeafGroups forest;
};

// Blocks of pair taxa as groups of the run's leaves: ids[t] is the vertex of
// the second input tree that taxon t stands for.
LeafGroups taxaOf(const Context& c, const std::vector<std::vector<int>>& blocks,
                  const std::vector<int>& ids) {
    LeafGroups out;
    for (const std::vector<int>& b : blocks) {
        std::vector<int>& g = out.emplace_back();
        std::vector<const nodeType*> todo;
        for (int t : b) todo.push_back(c.direct[1][ids[t] - 1]);
        while (!todo.empty()) {
            const nodeType* v = todo.back();
            todo.pop_back();
            if (isLeaf(v))
                g.push_back(v->id);
            else {
                todo.push_back(v->left);
                todo.push_back(v->right);
            }
        }
    }
    return out;
}

// The LP engine on the pair; false when it did not settle it (too large, or
// it gave up), with c.provenCurrent raised to what it proved. A run's time
// limit stops it as it stops the searches.
bool lpPair(Context& c, const headPairType& pair, bool acyclic, PairAnswer& a) {
    if (numLeafDesc(pair.head[0]) > kLpMaxTaxa) return false;
    std::vector<int> ids;
    const lp::ForestInstance inst = lp::instanceOfPair(pair, &ids);
    lp::ForestLpConfig config;
    config.search.acyclic = acyclic;
    if (c.options.engine == Engine::Auto) config.search.maxNodes = acyclic ? kLpAcyclicNodes : kLpNodes;
    const lp::LpResult r = lp::solveForestLp(inst, config, {}, c.deadline.on() ? &c.deadline : nullptr);
    c.provenCurrent = std::max(c.provenCurrent, r.lowerBound - 1);
    // A forest the LP engine claims is checked in every build before it can
    // be printed: an agreement forest, acyclic when asked.
    const bool valid =
        lp::forestError(inst, r.forest).empty() && (!acyclic || lp::acyclicForest(inst, r.forest));
    if (!r.optimal || !valid) {
        // The run's one problem (the forest jobs): its forest may serve the
        // report of a run stopped later, each pair leaf as the taxa below the
        // vertex it stands for.
        if (!acyclic && valid) c.bestForest = taxaOf(c, r.forest, ids);
        if (c.deadline.expired()) throw DeadlineReached{};
        return false;
    }
    a.value = r.upperBound() - 1;
    a.byLp = true;
    a.forest.clear();
    for (const std::vector<int>& b : r.forest) {
        std::vector<int>& g = a.forest.emplace_back();
        for (int t : b) g.push_back(ids[t]);
    }
    return true;
}

// The rSPR distance of a pair by the engines --engine names; forest, when
// given, receives the pair search's forest when that search answers.
PairAnswer pairNumber(Context& c, headPairType* hpp, value::PairForest* forest = nullptr) {
    PairAnswer a;
    const Engine e = c.options.engine;
    if (e != Engine::Lp) {
        const bool done = withinBudget(c.deadline, e == Engine::Search ? -1 : kPairSearchBudget, [&] {
            a.value = value::pairValue(hpp, kNoCap, nullptr, &c.deadline, &c.provenCurrent, {}, forest);
        });
        if (done && (a.value >= 0 || e == Engine::Search)) return a;
    }
    if (lpPair(c, *hpp, false, a)) return a;
    a.value = value::pairValue(hpp, kNoCap, nullptr, &c.deadline, &c.provenCurrent, {}, forest);
    return a;
}

// The hybridization number of a problem pair by the LP engine (acyclic
// forests), or -1 when it did not settle it; *lower is raised to what it
// proved. Not asked under --engine search.
int lpHybridization(Context& c, const headPairType& pair, int* lower, LeafGroups* forest = nullptr) {
    if (c.options.engine == Engine::Search) return -1;
    PairAnswer a;
    const int before = c.provenCurrent;
    const bool settled = lpPair(c, pair, true, a);
    *lower = std::max(*lower, c.provenCurrent);
    c.provenCurrent = before;
    if (settled && forest != nullptr) *forest = std::move(a.forest);
    return settled ? a.value : -1;
}

// Records a forest of the LP engine (blocks of side-2 leaf ids) as the
// problem's one forest: each block by its root in the second input tree.
// The record is checked against the forest it stands for: cutting the tree
// above every root must give back each block's taxa, and the blocks must
// hold every taxon. False, with nothing recorded, when they do not; with
// checkOnly, nothing is recorded either way.
bool recordLpForest(Context& c, probType* probP, const LeafGroups& forest, bool checkOnly = false) {
    std::vector<nodeType*> roots;
    for (const std::vector<int>& g : forest) {
        nodeType* r = c.lca.lca_f(1, g[0], g[0]);
        for (int id : g) r = c.lca.lca_f(1, r->id, id);
        roots.push_back(r);
    }
    // Block of every taxon as the forest says (each vertex stands for the
    // taxa below it), and as cutting above the roots gives it.
    std::vector<int> want(c.leaves + 1, -1), got(c.leaves + 1, -1), blockAt(c.total + 1, -1);
    std::vector<std::pair<const nodeType*, int>> todo;
    for (size_t b = 0; b < forest.size(); ++b) {
        blockAt[roots[b]->id] = static_cast<int>(b);
        for (int id : forest[b]) todo.push_back({c.direct[1][id - 1], static_cast<int>(b)});
    }
    while (!todo.empty()) {
        auto [v, b] = todo.back();
        todo.pop_back();
        if (isLeaf(v))
            want[v->id] = b;
        else {
            todo.push_back({v->left, b});
            todo.push_back({v->right, b});
        }
    }
    todo.push_back({c.hq.head[1], -1});
    while (!todo.empty()) {
        auto [v, b] = todo.back();
        todo.pop_back();
        if (blockAt[v->id] >= 0) b = blockAt[v->id];
        if (isLeaf(v))
            got[v->id] = b;
        else {
            todo.push_back({v->left, b});
            todo.push_back({v->right, b});
        }
    }
    // Every taxon of the run: a problem of a cluster reduction, which holds
    // some, takes the search's forest.
    for (int id = 1; id <= c.leaves; ++id)
        if (want[id] != got[id] || want[id] < 0) return false;
    if (checkOnly) return true;
    recordRoots(probP, roots.data(), static_cast<int>(roots.size()), static_cast<int>(roots.size()) - 1);
    return true;
}

} // namespace

int rSPRDist(Context& c, headPairType* hpp, int* intArray) {
    const int d = pairNumber(c, hpp).value;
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
    // The LP engine first; the levels it proves empty need no search.
    int lower = bound;
    const int h = lpHybridization(c, *hpp, &lower);
    if (h >= 0) return h;
    bound = lower;
    c.provenCurrent = std::max(c.provenCurrent, bound);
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

// Deepens the job's search on one problem from gBound until a level
// succeeds; first is where the problem's deepening began (the levels from
// there to gBound were proven empty), forest, when given, the pair search's
// forest of the MAF.
void searchLevels(Context& c, Job job, probType* probP, int first, int gBound, int* intArray, bool report,
                  const value::PairForest* forest) {
    nodeType* isolated = nullptr;
    int found = 0;
    // rSPRDist: the value search finds the number once; the deepening
    // below then only reports the bounds it passes.
    int value = job == kRSPRDist ? pairNumber(c, &probP->nodePair).value : -1;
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
                        forest);
        if (isolated != nullptr) internalStop("error: isolated");
        if (report) out::flush();
        ++gBound;
        if (found == 0) c.provenCurrent = gBound;
    } while (found == 0);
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
        const PairAnswer a = pairNumber(c, &probP->nodePair, &forest);
        if (a.byLp) {
            // The LP engine's forest is the one printed (see docs/algorithms.md).
            if (!recordLpForest(c, probP, a.forest))
                internalStop("The LP engine's forest was recorded wrong.");
            probP->hybNum = a.value;
            return;
        }
        haveForest = a.value >= 0;
        if (a.value > 0) gBound = a.value;
    }
    c.provenCurrent = gBound;
    const int first = gBound;
    LeafGroups lpForest; // -MAAF: the LP engine's forest of the number it proved
    if (isAcyclicJob(job) && job != kMAAFs) {
        // The LP engine first. The levels it proves empty are printed as the
        // deepening prints them, without a search; with the number known,
        // -HN is done and -MAAF searches that level alone, as the deepening
        // would when it got there (so it meets the same forest).
        int lower = gBound;
        const int h = lpHybridization(c, probP->nodePair, &lower, job == kMAAF ? &lpForest : nullptr);
        if (h >= 0) lower = h;
        for (; gBound < lower; c.provenCurrent = ++gBound)
            if (report && numberOnly(job)) out::printf("%d ", gBound);
        if (h >= 0 && job == kHN) {
            if (report) {
                out::printf("%d ", h);
                out::flush();
            }
            probP->hybNum = h;
            return;
        }
    }
    // -MAAF with the LP engine's forest in hand: the search gets
    // kPrintSearchBudget nodes (--engine auto) to meet the forest it always
    // printed at that level, else (or at once under --engine lp) the LP
    // engine's forest, checked, is the one recorded.
    const value::PairForest* mafForest = haveForest ? &forest : nullptr;
    // Checked before the search starts, so that an abandoned search is
    // never run again.
    if (lpForest.empty() || !recordLpForest(c, probP, lpForest, true)) {
        searchLevels(c, job, probP, first, gBound, intArray, report, mafForest);
        return;
    }
    if (c.options.engine == Engine::Auto) {
        if (withinBudget(c.deadline, kPrintSearchBudget,
                         [&] { searchLevels(c, job, probP, first, gBound, intArray, report, mafForest); }))
            return;
        // The abandoned search may have left the oracle of its own pair.
        c.lca.release();
        if (!c.lca.build({c.hq.head[0], c.hq.head[1]}, c.total)) outOfMemory("Out of memory. 11");
        // A forest it met before it was stopped is the one it prints.
        if (probP->solHead != nullptr) {
            probP->hybNum = gBound;
            return;
        }
    }
    if (!recordLpForest(c, probP, lpForest)) internalStop("The LP engine's forest was recorded wrong.");
    probP->hybNum = gBound;
}

// The summary lines and, for the forest jobs, every combination of the
// problems' forests.
void reportSum(Context& c, Job job, probType* globalProbP, long long sum, int* intArray) {
    c.report.value = sum;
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
