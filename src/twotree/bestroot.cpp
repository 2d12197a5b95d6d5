#include "twotree/bestroot.h"

#include <algorithm>

#include "input/loader.h"
#include "input/treeprep.h"
#include "twotree/engine.h"

BestRooting leastOverRootings(const std::string& fixed, const std::string& other, Job job,
                              const Deadline* deadline, long long* proven, PairNumber number, bool soft) {
    const Rootings rootings(other);
    const int n = rootings.count();
    BestRooting best;
    best.value = -1;
    for (int k = 0; k < n && best.value != 0; ++k) {
        std::string rooted = rootings.rootedOn(k);
        Context c;
        if (deadline != nullptr) c.deadline = *deadline;
        c.options.softPolytomies = soft;
        try {
            loadTrees(c, fixed + "\n" + rooted + "\n");
            const long long v = number != nullptr ? number(c, job) : twotree::twoTreeNumber(c, job);
            if (best.value < 0 || v < best.value) best = {v, std::move(rooted)};
        } catch (const DeadlineReached&) {
            if (proven != nullptr) {
                long long bound = c.provenFinished + c.provenCurrent;
                if (best.value >= 0) bound = std::min(bound, best.value);
                *proven = k + 1 < n ? 0 : bound;
            }
            throw;
        }
    }
    return best;
}
