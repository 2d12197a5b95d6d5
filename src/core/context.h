// The run context: everything a run shares, in one object that the driver
// fills once and passes by reference to every engine. Tests build one per
// case. Fields keep the names the engines use for them.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/deadline.h"
#include "core/job.h"
#include "core/lca.h"
#include "core/leafgroups.h"
#include "core/memo.h"
#include "core/network.h"
#include "core/node.h"
#include "core/runoptions.h"

// Tip rules of the two-tree form of the copy that not every job may use
// (the multi-tree form reads none of them). The two-tree driver sets them
// per job (forTwoTrees); a copy outside it uses them all.
struct TipSwitches {
    // Two trees: split the pair at common clusters before searching.
    bool splitClusters = true;
    // The second-forest tip rule also in copies for the acyclic jobs.
    bool acyclicSecondForestTip = true;
    // The three- and four-leaf tip rules of the two-tree copy (rSPRDist, MAF).
    bool leafGroupTips = true;

    // Two trees: only the acyclic jobs split at clusters, and only their rSPR
    // stage meets the leaf-group rules; no job uses the second-forest rule
    // in acyclic copies.
    static TipSwitches forTwoTrees(Job job) {
        const bool acyclic = isAcyclicJob(job);
        return {acyclic, false, acyclic};
    }
};

struct Context {
    int numTrees = 0;  // number of input trees (at least 2)
    int leaves = 0;    // leaves per tree, the dummy counted; the dummy's number
    int total = 0;     // 2*leaves - 1, vertices per input tree
    int arraySize = 0; // 2*leaves + 1, length of every leaf-set buffer

    std::vector<std::vector<nodeType*>> direct; // direct[k][i]: vertex i+1 of tree k
    std::vector<nodeType*> hqq;                 // root of every input tree
    headPairType hq;                            // two trees: (first, second); more: (last, first)
    LcaOracle lca;                              // lowest common ancestors of the input trees
    std::vector<std::string> wordList;          // wordList[i]: label of leaf i+1

    Job job = kHN;              // the run's job, set once by the driver
    RunOptions options;         // settings from the flags after the option
    TipSwitches switches;       // which tip rules the two-tree copies use
    std::vector<int> treeArray; // 0..numTrees-1
    long start = 0;             // wall-clock seconds at start
    long end = 0;               // wall-clock seconds at the end (or now)

    MemoStore memo; // the memo store of the enumerating searches

    Deadline deadline; // batch runs: a time limit that stops the search, off otherwise
    // What the deepening has proven so far: the number is at least
    // provenFinished (the finished sub-problems' numbers of two trees) plus
    // provenCurrent (the least bound the current problem can still succeed
    // at; with three or more trees, the one problem's).
    long long provenFinished = 0;
    int provenCurrent = 0;
    // A forest that an engine stopped by the time limit had found, as leaf
    // groups of the run's leaves, when it has one better than the greedy
    // forest of the report (empty: none).
    LeafGroups bestForest;

    // -MAAF, -MAAFs with network files: every network printed, and the input
    // trees as they were read (the engines reshape theirs).
    std::vector<Network> networks;
    std::vector<Network> inputTrees;
    // --soft-polytomies: per network, the binary resolutions of the input
    // trees that it was built to display (its certificates name those).
    std::vector<std::vector<Network>> displayedTrees;

    // --soft-polytomies: every input tree as the reader numbered it, before
    // its polytomies were resolved to the left (see multitree/soft.h).
    std::vector<std::string> numbered;

    // Storage of the input-tree vertices, one block per tree; direct points in.
    std::vector<std::unique_ptr<nodeType[]>> treeStore;

    nodeType* lca_f(int j, int i, int k) const { return lca.lca_f(j, i, k); }
};

inline long nowSeconds() { return static_cast<long>(std::time(nullptr)); }

// How the solution blocks print leaf id: its label, or "dummy" for the root
// leaf.
inline const char* leafName(const Context& c, int id) {
    return id < c.leaves ? c.wordList[id - 1].c_str() : "dummy";
}
