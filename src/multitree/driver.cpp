#include "multitree/driver.h"

#include <cstdio>

#include "core/common.h"
#include "multitree/frame.h"
#include "multitree/maaf.h"
#include "multitree/maf.h"
#include "value/forest.h"

namespace multi {

namespace {

// Deepens the job's search until it succeeds. Every bound below the job's
// number fails, so the deepening starts there, from the value search's
// number (plain or acyclic): the first forest met is the one deepening from 0
// meets.
void deepen(Context& c, Job job) {
    const int start = (isAcyclicJob(job) ? value::fewestAcyclicTrees(c) : value::fewestTrees(c)) - 1;
    pairLeaves(c, 0, 1);
    beginMultiSearch(c, job);
    c.tip = nullptr;
    headPairType hp = copyForestPairM(c, c.hqq[1], c.hqq[0]);
    c.isolated = nullptr;
    c.gBound = start;
    c.found = 0;
    do {
        c.nextTree = 2;
        beginMultiSearch(c, job);
        if (isAcyclicJob(job))
            distance(c, &hp, c.gBound);
        else
            distanceMaf(c, &hp, c.gBound);
        releaseLeftovers(c);
        std::fflush(stdout);
        ++c.gBound;
    } while (c.found == 0);
    c.memo.clear();
    cleanUp(&hp);
}

} // namespace

void forMultiTrees(Context& c) {
    if (c.job == kRSPRDist) {
        std::printf("size of an MAF: %d\n", value::fewestTrees(c) - 1);
        return;
    }
    if (c.job == kHN) {
        std::printf("size of an MAAF: %d\n", value::fewestAcyclicTrees(c) - 1);
        return;
    }
    deepen(c, c.job);
    if (!isAcyclicJob(c.job)) std::printf("size of an MAF: %d\n", c.gBound - 1);
}

LeafGroups mafForest(Context& c) {
    LeafGroups forest;
    value::fewestTrees(c, &forest);
    return forest;
}

} // namespace multi
