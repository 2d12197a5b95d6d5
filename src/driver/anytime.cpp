#include "driver/anytime.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "core/output.h"
#include "network/forestblock.h"

namespace {

extern "C" void onInterrupt(int) { stopRequested = 1; }

// What the search had proven when it stopped, in the unit of the job's
// answer (cuts: rSPR distance, hybridization number, size of an MAF/MAAF).
long long provenLowerBound(const Context& c) {
    if (c.numTrees == 2) return c.provenFinished + c.provenCurrent;
    // Three or more trees: the forest value search keeps its proven number of
    // trees less one, and a deepening stopped at a bound raises it to that
    // bound (it failed at every bound below, or started there).
    return c.provenCurrent;
}

} // namespace

void stopOnInterrupt() {
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND; // the second SIGINT takes the default action
    sigaction(SIGINT, &sa, nullptr);
}

void reportStop(Context& c, const LeafGroups& greedy) {
    // The better of the greedy forest and what the engine found.
    const bool engines = !c.bestForest.empty() && c.bestForest.size() < greedy.size();
    const LeafGroups& upper = engines ? c.bestForest : greedy;
    const long long u = static_cast<long long>(upper.size()) - 1;
    const long long l = provenLowerBound(c);
    if (l >= u && c.job != kMAFs && c.job != kMAAFs) {
        // The bounds meet: the answer as a finished run gives it, said to
        // come from a stopped search.
        c.report.value = u;
        out::printf("\nStopped at the time limit, but the bounds meet: the answer is proven.\n");
        const bool two = c.numTrees == 2;
        if (c.job == kMAF || c.job == kMAAF) {
            if (two) {
                out::printf("\n*** %s: %lld ***\n", c.job == kMAAF ? "Hybridization number" : "rSPR distance",
                            u);
                out::printf("Number of solutions: 1\n");
            }
            printForestBlock(c, upper, c.job == kMAAF);
            if (!two) out::printf("size of an %s: %lld\n", c.job == kMAAF ? "MAAF" : "MAF", u);
        } else if (two) {
            out::printf("\n*** %s: %lld ***\n",
                        isAcyclicJob(c.job) ? "Hybridization number" : "rSPR distance", u);
        } else {
            out::printf("size of an %s: %lld\n", isAcyclicJob(c.job) ? "MAAF" : "MAF", u);
        }
        if (two) {
            c.end = nowSeconds();
            out::printf("*** Total time: %ld ***\n", c.end - c.start);
        }
        out::flush();
        return;
    }
    c.report.stop(l, u);
    out::printf("\nStopped at the time limit.\n");
    out::printf("Lower bound: %lld\n", l);
    out::printf("Upper bound: %lld\n", u);
    if (c.job == kMAF || c.job == kMAAF) printForestBlock(c, upper, c.job == kMAAF);
    out::flush();
}

void reportStopPace(const Context& c, LeafGroups upper) {
    if (!c.bestForest.empty() && c.bestForest.size() < upper.size()) upper = c.bestForest;
    LeafGroups taxa;
    for (std::vector<int>& g : upper) {
        std::erase(g, c.leaves);
        if (!g.empty()) taxa.push_back(std::move(g));
    }
    printPaceForest(c, taxa);
}
