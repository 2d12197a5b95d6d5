// The command line of a batch run:
//   Vornix64 -rSPRDist|-HN --pairwise TREES... [flags]
//   Vornix64 -rSPRDist|-HN --against reference.newick TREES... [flags]
// Each of TREES is a tree file, a directory of them or @LIST (see
// input/treefiles.h). The flags --out FILE, --jobs N, --time-limit S,
// --shard K/M and those of single runs, --collapse-support X, --root R and
// --soft-polytomies, stand in any order after the option. The tree flags rewrite the trees of the
// collection; the reference tree of --against is taken as written.
#pragma once

#include <string>
#include <vector>

#include "core/job.h"
#include "core/runoptions.h"

struct BatchOptions {
    Job job = kHN;                  // kHN or kRSPRDist
    bool pairwise = false;          // else against a reference
    std::vector<std::string> trees; // the collection, as the arguments name it
    std::string reference;          // --against: the file of the one reference tree
    std::string out;                // empty: standard output
    int jobs = 0;                   // threads; 0: one per core this process may use
    double timeLimit = 0;           // seconds per pair; 0: none
    long long shardK = 1;           // this run solves slice shardK (from 1) of shardM
    long long shardM = 1;
    TreePrep prep; // --collapse-support, --root
    // --soft-polytomies: polytomies stand for every resolution (the value is
    // the least over them).
    bool softPolytomies = false;
};

// Whether the arguments ask for a batch run: --pairwise or --against
// anywhere, or --out, --jobs or --shard right after the option. Any other
// command line (--time-limit included) is a single run.
bool isBatchInvocation(int argc, char** argv);

// Every flag of a batch run, its own and those it shares with single runs.
std::vector<std::string> batchFlags();

// Reads the command line of a batch run. Throws Failure with a one-line
// message on anything it cannot take.
BatchOptions parseBatchOptions(int argc, char** argv);
