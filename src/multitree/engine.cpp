#include "multitree/engine.h"

#include <algorithm>
#include <cstdio>

#include "core/common.h"
#include "core/output.h"
#include "multitree/frame.h"
#include "multitree/maaf.h"
#include "multitree/maf.h"
#include "value/forest.h"

namespace multi {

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

// Deepens the job's search until it succeeds. Every bound below the job's
// number fails, so the deepening starts there, from the forest value search's
// number (plain or acyclic): the first forest met is the one deepening from
// 0 meets. Returns the bound that succeeded.
int deepen(Context& c, Job job) {
    const int start = (isAcyclicJob(job) ? value::fewestAcyclicTrees(c) : value::fewestTrees(c)) - 1;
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

} // namespace

void forMultiTrees(Context& c) {
    if (c.job == kRSPRDist) {
        out::printf("size of an MAF: %d\n", value::fewestTrees(c) - 1);
        return;
    }
    if (c.job == kHN) {
        out::printf("size of an MAAF: %d\n", value::fewestAcyclicTrees(c) - 1);
        return;
    }
    const int after = deepen(c, c.job);
    if (!isAcyclicJob(c.job)) out::printf("size of an MAF: %d\n", after - 1);
}

LeafGroups mafForest(Context& c) {
    LeafGroups forest;
    value::fewestTrees(c, &forest);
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
