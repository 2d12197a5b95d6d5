// The state of one multi-tree search (the MAF search of maf.h, the MAAF
// search of maaf.h and the steps of frame.h they share): what the search
// nodes of one deepening read and write besides their own pairs. The
// engine's entries (engine.h) make one per run; the run context holds only
// what the run is.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/common.h"

namespace multi {

// The lower bounds' view of one acyclic forest of a bound: its leaf-set array
// (each component's leaves, a 0 after each, -1 at the end). Returns true once
// no later forest can change what the visitor learns: the search then stops
// at its success, as a single-answer one.
using AcyclicForestVisit = std::function<bool(const int* leafSets)>;

struct Search {
    explicit Search(Context& ctx) : c(ctx), leafSets(ctx.arraySize, 0) {}

    // Starts a search for job `search` and forgets the forests that the
    // searches remember having explored: a new search (another bound, job or
    // visitor) must explore them again.
    void begin(Job search) {
        job = search;
        stop = false;
        switchSeen.clear();
        switchSeenBytes = 0;
    }

    Context& c;
    // The search run: the run's job, or in the lower bounds' MAAF stage the
    // HN search that tests a level and then the MAAFs search that visits
    // every forest of it.
    Job job = kHN;
    // Set once the visitor has learnt all it can, or once a list cut by
    // --max-solutions is full: the search then stops at its success as a
    // single-answer one.
    bool stop = false;
    int gBound = 0;               // bound of the current deepening step
    int found = 0;                // set by a search that succeeds within the bound
    int nextTree = 0;             // next input tree to bring in
    nodeType* isolated = nullptr; // settled components of the tree level, newest first
    TipChoice tip;                // where the latest tip-choosing copy wants to branch
    std::vector<int> leafSets;    // arraySize ints: the leaf-set array of the forest at hand
    int solution = 1;             // number of the next solution block
    // Lower bounds: the MAAF search then visits every acyclic forest of the
    // bound and hands each one it reaches without extra splits (components
    // on the isolated list) to this visitor instead of reporting it. Null
    // in every other search.
    const AcyclicForestVisit* visit = nullptr;
    // The forests already carried to a tree switch, keyed by bound, level and
    // leaf sets. Everything below a switch depends on these alone, so a
    // forest met again has been explored already.
    std::unordered_set<std::string> switchSeen;
    size_t switchSeenBytes = 0;  // keys stored; beyond a cap nothing more is kept
    std::vector<nodeType*> tops; // exploredBefore: the vertices the components hang from
};

} // namespace multi
