#include "multitree/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/common.h"
#include "core/deadline.h"
#include "core/output.h"
#include "lp/block.h"
#include "lp/cycles.h"
#include "lp/from_context.h"
#include "lp/solver.h"
#include "multitree/frame.h"
#include "multitree/maaf.h"
#include "multitree/maf.h"
#include "network/forestblock.h"
#include "value/forest.h"

namespace multi {

namespace {

// How the engines share the trees (--engine auto): the forest value search
// first with this many search nodes, since it answers trees close to each
// other and sets of many trees whose forests are nearly all single taxa at
// once; then the LP engine, whose time grows with the taxa rather than the
// distance; and the value search without a limit should the LP engine give
// up after its own number of nodes. Work, not seconds, so a run prints the
// same on any machine.
constexpr long long kForestSearchBudget = 3000;
constexpr long kLpNodes = 20000;
// Acyclic forests: the LP bound is weaker there and the search stronger, so
// the search gets more and the LP engine less before the search runs on.
constexpr long long kAcyclicSearchBudget = 100000;
constexpr long kLpAcyclicNodes = 1000;
// The pricing of three or more trees keeps tables of pairs of taxa.
constexpr int kLpMaxTaxa = 3000;
// -MAF and -MAAF: the deepening search prints the forest it always printed
// when it meets one within this many search nodes; past them, a smallest
// forest of the value search or the LP engine is printed in the same form.
constexpr long long kPrintSearchBudget = 20000;

bool rootLeafAttached(const Context& c) {
    const nodeType* r = c.hqq[0];
    return (r->left != nullptr && r->left->id == c.leaves) ||
           (r->right != nullptr && r->right->id == c.leaves);
}

// The LP engine on the run's trees; true when it settled them, with the
// number of trees in *trees and the forest, as leaf groups, in *forest.
bool lpFewest(Context& c, bool acyclic, int* trees, LeafGroups* forest) {
    if (c.leaves - 1 > kLpMaxTaxa) return false;
    const bool rootLeaf = rootLeafAttached(c);
    const lp::ForestInstance inst = lp::instanceOfRun(c, rootLeaf);
    lp::ForestLpConfig config;
    config.search.acyclic = acyclic;
    if (c.options.engine == Engine::Auto) config.search.maxNodes = acyclic ? kLpAcyclicNodes : kLpNodes;
    const lp::LpResult r = lp::solveForestLp(inst, config, {}, c.deadline.on() ? &c.deadline : nullptr);
    c.provenCurrent = std::max(c.provenCurrent, r.lowerBound - 1);
    auto groups = [&](LeafGroups& out) {
        out.clear();
        for (const std::vector<int>& b : r.forest) {
            std::vector<int>& g = out.emplace_back();
            for (int t : b) g.push_back(t + 1); // taxon t is leaf t + 1, the root leaf last
        }
    };
    // What is printed as a smallest forest is checked first, in every build:
    // floating point must not make a forest of one that is none.
    const bool valid =
        lp::forestError(inst, r.forest).empty() && (!acyclic || lp::acyclicForest(inst, r.forest));
    if (!r.optimal || !valid) {
        // Its forest may still serve the report of a run stopped later
        // (without the root leaf for the PACE form, whose report wants it so).
        if (valid && (c.bestForest.empty() || r.forest.size() < c.bestForest.size())) groups(c.bestForest);
        if (c.deadline.expired()) throw DeadlineReached{};
        return false;
    }
    *trees = r.upperBound();
    if (forest != nullptr) groups(*forest);
    return true;
}

} // namespace

int fewestTrees(Context& c, bool acyclic, LeafGroups* forest) {
    auto search = [&] {
        return acyclic ? value::fewestAcyclicTrees(c, forest) : value::fewestTrees(c, forest);
    };
    const Engine e = c.options.engine;
    if (e == Engine::Search) return search();
    if (e == Engine::Auto) {
        int found = 0;
        if (withinBudget(c.deadline, acyclic ? kAcyclicSearchBudget : kForestSearchBudget,
                         [&] { found = search(); }))
            return found;
    }
    int m = 0;
    if (lpFewest(c, acyclic, &m, forest)) return m;
    return search();
}

namespace {

// The pair every level searches below: tree 1 against tree 0, copied once.
headPairType firstPair(Search& s, Job job) {
    Context& c = s.c;
    pairLeaves(c, 0, 1);
    s.begin(job);
    headPairType hp = copyForestPairM(c, c.hqq[1], c.hqq[0], s.tip, s.job, s.nextTree);
    s.isolated = nullptr;
    return hp;
}

// One search for job at s.gBound below hp; reports and releases what a
// faulty search leaves on the isolated list.
void searchLevel(Search& s, headPairType* hp, Job job) {
    s.found = 0;
    s.nextTree = 2;
    s.begin(job);
    if (isAcyclicJob(job))
        distance(s, hp, s.gBound);
    else
        distanceMaf(s, hp, s.gBound);
    releaseLeftovers(s);
}

// What a deepening stopped by its deadline has proven: every bound below
// the one it was searching failed (or lies below the forest value search's
// number, where it started).
template <class Run>
void provingBounds(Search& s, Run run) {
    try {
        run();
    } catch (const DeadlineReached&) {
        s.c.provenCurrent = std::max(s.c.provenCurrent, s.gBound);
        throw;
    }
}

// Whether groups (leaf numbers, the root leaf among them when attached) are
// an agreement forest of the run's trees of `trees` trees, acyclic when
// asked: a forest of another engine is checked, in every build, before it
// is printed where the search's would be.
bool smallestForest(const Context& c, const LeafGroups& groups, int trees, bool acyclic) {
    if (static_cast<int>(groups.size()) != trees) return false;
    const lp::ForestInstance inst = lp::instanceOfRun(c, rootLeafAttached(c));
    lp::Forest f;
    for (const std::vector<int>& g : groups) {
        std::vector<int>& b = f.emplace_back();
        for (int x : g) b.push_back(x - 1); // taxon t is leaf t + 1, the root leaf last
    }
    return lp::forestError(inst, f).empty() && (!acyclic || lp::acyclicForest(inst, f));
}

// Deepens the job's search from start until it succeeds. Returns the bound
// that succeeded.
int deepenFrom(Context& c, Job job, int start) {
    Search s(c);
    provingBounds(s, [&] {
        headPairType hp = firstPair(s, job);
        s.gBound = start;
        do {
            searchLevel(s, &hp, job);
            out::flush();
            ++s.gBound;
        } while (s.found == 0);
        c.memo.clear();
        cleanUp(&hp);
    });
    return s.gBound;
}

// Every bound below the job's number fails, so the deepening starts there,
// from the number of the forest value search or the LP engine (plain or
// acyclic): the first forest met is the one deepening from 0 meets. -MAF and
// -MAAF want one forest: under --engine auto the search gets
// kPrintSearchBudget nodes to meet its own, and then (or at once under
// --engine lp) a smallest forest of the engines is printed; the search runs
// on only when no engine has one. Returns the job's number of trees.
int deepen(Context& c, Job job) {
    const bool acyclic = isAcyclicJob(job);
    const bool single = job == kMAF || job == kMAAF;
    LeafGroups forest;
    const int start = fewestTrees(c, acyclic, single ? &forest : nullptr) - 1;
    const Engine e = c.options.engine;
    if (!single || e == Engine::Search) return deepenFrom(c, job, start);
    // The engines' forest is checked before the search starts, so that an
    // abandoned search is never run again.
    if (!smallestForest(c, forest, start + 1, acyclic) && acyclic) {
        int m = 0;
        if (!lpFewest(c, true, &m, &forest)) forest.clear();
    }
    if (!smallestForest(c, forest, start + 1, acyclic)) return deepenFrom(c, job, start);
    if (e == Engine::Auto) {
        int b = 0;
        if (withinBudget(c.deadline, kPrintSearchBudget, [&] { b = deepenFrom(c, job, start); })) return b;
        c.memo.clear();
    }
    if (acyclic) out::printf("size of an MAAF: %d\n", start);
    printForestBlock(c, forest, acyclic);
    return start + 1;
}

} // namespace

void forMultiTrees(Context& c) {
    if (c.job == kRSPRDist) {
        c.report.value = fewestTrees(c, false) - 1;
        out::printf("size of an MAF: %lld\n", c.report.value);
        return;
    }
    if (c.job == kHN) {
        c.report.value = fewestTrees(c, true) - 1;
        out::printf("size of an MAAF: %lld\n", c.report.value);
        return;
    }
    const int after = deepen(c, c.job);
    c.report.value = after - 1;
    if (!isAcyclicJob(c.job)) out::printf("size of an MAF: %d\n", after - 1);
}

LeafGroups mafForest(Context& c) {
    LeafGroups forest;
    fewestTrees(c, false, &forest);
    return forest;
}

int visitAcyclicForests(Context& c, int start, int exact, const AcyclicForestVisit& visit) {
    const AcyclicForestVisit ignore = [](const int*) { return false; };
    Search s(c);
    provingBounds(s, [&] {
        headPairType hp = firstPair(s, kMAAFs);
        for (s.gBound = start;; ++s.gBound) {
            if (s.gBound != exact) {
                s.visit = &ignore;
                searchLevel(s, &hp, kHN);
                if (s.found == 0) continue;
            }
            s.visit = &visit;
            searchLevel(s, &hp, kMAAFs);
            if (s.found != 0) break;
        }
        cleanUp(&hp);
    });
    return s.gBound;
}

} // namespace multi
