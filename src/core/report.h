// What a run reports, kept as data beside the text it prints: the job's
// number (or, for a run stopped at its time limit, its bounds), the forests,
// networks and resolutions of the solution blocks, and the chain of -LB. The
// engines fill it at the lines that print each result, so the text and the
// data cannot tell different stories; --json and the Python module read it
// (driver/report.h). Forests, networks and resolutions are kept only when
// `keep` is on: a run that prints text holds no more than it always did.
#pragma once

#include <string>
#include <vector>

#include "core/leafgroups.h"

// -LB on three or more trees, one field per line of its report; -1 where
// the run printed no such line.
struct LowerBoundChain {
    struct Pair {
        int i = 0, j = 0; // trees, from 0 in file order
        int value = 0;    // their hybridization number
    };
    bool ran = false;
    int trees = 0; // input trees, the repeated ones counted
    std::vector<Pair> pairwise;
    int quickUpper = -1;
    int distinct = -1;
    int maaf = -1, extra = -1, rmaaf = -1; // three or more distinct trees
    int twoDistinct = -1;                  // two distinct trees: their number, the answer
    int initialR = -1;                     // four or more distinct trees, with the integer program
    std::vector<int> rhSoFar;              // each value the integer program proved too small, plus one
    // How the RH bound ended: "formula" (three trees), "proven" (the least
    // feasible length), "time" (a solver call ran out of time) or "solver"
    // (the solver failed); empty when it was left out.
    std::string rhEnd;
    int rh = -1;
    int final = -1;
};

struct RunReport {
    bool keep = false; // keep forests, networks and resolutions (JSON, Python)

    long long value = -1; // the number the report prints: -1 until it is printed
    bool stopped = false; // stopped at the time limit (or by SIGINT): bounds instead of the value
    long long lower = -1, upper = -1;

    // Each forest's groups of leaf numbers (the root leaf among them), in the
    // order printed; with keep only.
    std::vector<LeafGroups> forests;
    // Each network line as printed; with keep only.
    std::vector<std::string> networks;
    // --soft-polytomies: per forest, the binary resolutions printed after it.
    std::vector<std::vector<std::string>> resolutions;
    // --max-solutions: the N of a list cut after N blocks (-1: not cut).
    int listCutAt = -1;
    // --root best: the second tree as rooted for the least value.
    std::string rootedSecond;
    // Warnings of the tree reader that the run printed before its report.
    std::vector<std::string> warnings;
    LowerBoundChain lb;

    // A solution block's leaf-set line, group by group: beginForest, then
    // addGroup for each group as printed (n leaf numbers at ids).
    void beginForest() {
        if (keep) forests.emplace_back();
    }
    void addGroup(const int* ids, int n) {
        if (keep) forests.back().emplace_back(ids, ids + n);
    }
    // A whole leaf-set array: groups of leaf numbers, a 0 after each, -1 at
    // the end.
    void addLeafSets(const int* a) {
        if (!keep) return;
        beginForest();
        for (int i = 0; a[i] >= 0; ++i) {
            const int first = i;
            while (a[i] > 0) ++i;
            addGroup(a + first, i - first);
        }
    }
    void stop(long long provenLower, long long knownUpper) {
        stopped = true;
        lower = provenLower;
        upper = knownUpper;
    }
};
