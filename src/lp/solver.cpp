#include "lp/solver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <glpk.h>

#include "lp/clusters.h"
#include "lp/reduce.h"

namespace lp {

namespace {

std::unique_ptr<LpBackend> makeBackend() { return makeGlpkBackend(); }

// A forest of the original taxa as one of the reduced instance, when every
// group lies inside one block (else empty: it cannot start the search).
Forest reduceForest(const Reduction& r, const Forest& forest, int originalTaxa) {
    std::vector<int> blockOf(originalTaxa, -1);
    for (size_t b = 0; b < forest.size(); ++b)
        for (int a : forest[b]) blockOf[a] = static_cast<int>(b);
    std::vector<std::vector<int>> byBlock(forest.size());
    for (size_t g = 0; g < r.groups.size(); ++g) {
        const int b = blockOf[r.groups[g][0]];
        for (int a : r.groups[g])
            if (blockOf[a] != b) return {};
        byBlock[b].push_back(static_cast<int>(g));
    }
    Forest out;
    for (auto& b : byBlock)
        if (!b.empty()) out.push_back(std::move(b));
    return out;
}

} // namespace

namespace {

LpResult solvePart(const ForestInstance& instance, const ForestLpConfig& config, const Forest& start,
                   const Deadline* deadline) {
    // Two trees: the LP is within one of the optimum as it stands, and every
    // split costs two more solves; not so for acyclic forests, whose bound
    // is weaker.
    if (config.clusters && (instance.trees() >= 3 || config.search.acyclic))
        return solveByClusters(instance, config, deadline);
    if (instance.taxa() == 1) {
        LpResult r;
        r.optimal = true;
        r.forest = {{0}};
        return r;
    }
    const Reduction red = config.reduce ? collapseCommonSubtrees(instance) : Reduction{instance, {}};
    Reduction identity;
    const Reduction* use = &red;
    if (!config.reduce) {
        identity.reduced = instance;
        for (int a = 0; a < instance.taxa(); ++a) identity.groups.push_back({a});
        use = &identity;
    }
    const ForestInstance& inst = use->reduced;
    LpResult result;
    if (inst.taxa() == 1) {
        result.optimal = true;
        result.forest = use->expand({{0}});
        return result;
    }
    ForestLpSearch search(inst, config.search, makeBackend());
    if (!start.empty()) {
        const Forest reduced = reduceForest(*use, start, instance.taxa());
        if (!reduced.empty()) search.offer(reduced);
    }
    result = search.run(deadline);
    if (getenv("LPDUMP") && !result.optimal) {
        const std::string file = std::string(getenv("LPDUMP")) + "_" + std::to_string(inst.taxa()) + ".nw";
        if (FILE* f = fopen(file.c_str(), "w")) {
            for (int i = 0; i < inst.trees(); ++i) fprintf(f, "%s\n", toNewick(inst, i).c_str());
            fclose(f);
        }
    }
    if (getenv("LPTRACE"))
        fprintf(stderr, "part: %d taxa (%d reduced), %d trees: %d..%d, root %.3f, %ld nodes\n", instance.taxa(), inst.taxa(),
                inst.trees(), result.lowerBound, result.upperBound(), result.rootLp, result.nodes);
    result.forest = use->expand(result.forest);
    return result;
}

} // namespace

LpResult solveForestLp(const ForestInstance& instance, const ForestLpConfig& config, const Forest& start,
                       const Deadline* deadline) {
    LpResult r = solvePart(instance, config, start, deadline);
    // GLPK keeps an environment per thread; every problem of this call is
    // gone, so it goes too (batch workers would otherwise keep one each).
    glp_free_env();
    return r;
}

} // namespace lp
