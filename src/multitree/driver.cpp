#include "multitree/driver.h"

#include <cstdio>

#include "core/common.h"
#include "multitree/frame.h"
#include "multitree/maaf.h"
#include "multitree/maf.h"

namespace multi {

void forMultiTrees(Context& c) {
    pairLeaves(c, 0, 1);
    beginMultiSearch(c, c.job);
    c.tip = nullptr;
    headPairType hp = copyForestPairM(c, c.hqq[1], c.hqq[0]);
    c.isolated = nullptr;
    c.gBound = 0;
    c.found = 0;
    do {
        c.nextTree = 2;
        beginMultiSearch(c, c.job);
        if (isAcyclicJob(c.job))
            distance(c, &hp, c.gBound);
        else
            distanceMaf(c, &hp, c.gBound);
        releaseLeftovers(c);
        std::fflush(stdout);
        ++c.gBound;
    } while (c.found == 0);
    c.memo.clear();
    if (!isAcyclicJob(c.job)) std::printf("size of an MAF: %d\n", c.gBound - 1);
    cleanUp(&hp);
}

} // namespace multi
