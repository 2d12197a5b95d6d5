// The LP engine's one entry: the fewest blocks of an agreement forest of t >= 2
// rooted binary trees, by branch and price over the set-packing model, after
// common pendant subtrees are collapsed. The answer is a forest checked from
// the definition and a lower bound proven in exact arithmetic; they meet when
// the search finishes. Callers add the root leaf as a taxon for the rSPR
// distance (distance = blocks - 1) and leave it off for the PACE form.
#pragma once

#include "core/deadline.h"
#include "lp/instance.h"
#include "lp/search.h"

namespace lp {

// The master runs on GLPK. COIN-OR Clp was measured behind the same
// interface: as fast on two trees, but on the PACE instances of many trees
// it failed where GLPK finished (62 against 68 of 70 within 30 s), so it
// was left out rather than linked for nothing.
struct ForestLpConfig {
    LpOptions search;
    bool reduce = true;   // collapse common pendant subtrees first
    bool clusters = true; // solve part by part at clusters common to all trees
};

// start: a forest of instance to begin from (may be empty). deadline may be
// null. The forest of the result is one of instance (original taxa).
LpResult solveForestLp(const ForestInstance& instance, const ForestLpConfig& config, const Forest& start,
                       const Deadline* deadline);

} // namespace lp
