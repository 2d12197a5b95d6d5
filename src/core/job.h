// The jobs and the kinds of tip, by name.
//
// A job is chosen once per run and never changes; the predicates below say
// what a job does, so the engines never compare raw numbers. The copy's tip score is a distance in forest 2
// for an ordinary cherry; a few configurations get fixed scores beyond any
// distance (they depend on the leaf count L so that they stay out of that
// range), and the helpers name them.
#pragma once

#include <cstring>

enum Job : int {
    kHN = 1,       // hybridization number
    kMAAF = 2,     // one maximum acyclic agreement forest and its network
    kMAAFs = 3,    // every maximum acyclic agreement forest, each with a network
    kRSPRDist = 4, // rSPR distance
    kMAF = 5,      // one maximum agreement forest
    kMAFs = 6,     // every maximum agreement forest
    kLB = 7,       // lower bounds on the hybridization number
};

// The one table of the options, read by the single-run and the batch parsers.
struct JobOption {
    const char* name; // as written after the leading '-'
    Job job;
};
inline constexpr JobOption kJobOptions[] = {
    {"HN", kHN},   {"MAAF", kMAAF}, {"MAAFs", kMAAFs}, {"rSPRDist", kRSPRDist},
    {"MAF", kMAF}, {"MAFs", kMAFs}, {"LB", kLB}};

// The job that an option names; its first character (the '-') is skipped,
// as it always has been. False for anything else, the empty option included.
inline bool jobFromOption(const char* option, Job* job) {
    if (option == nullptr || option[0] == '\0') return false;
    for (const JobOption& o : kJobOptions)
        if (std::strcmp(option + 1, o.name) == 0) {
            *job = o.job;
            return true;
        }
    return false;
}

// Jobs 1 to 3 want acyclic forests (hybridization); 4 to 6 agreement forests.
inline bool isAcyclicJob(Job job) { return job <= kMAAFs; }
// Enumerating jobs search the whole last level and print every forest once.
inline bool enumeratesAll(Job job) { return job == kMAAFs || job == kMAFs; }
// Single-answer jobs end a search at its first success.
inline bool stopsAtFirst(Job job) { return !enumeratesAll(job); }
// Jobs that keep and print forests (not just the number).
inline bool recordsForests(Job job) { return job == kMAAF || job == kMAAFs || job == kMAF || job == kMAFs; }
// Jobs whose forests are followed by a network.
inline bool printsNetworks(Job job) { return job == kMAAF || job == kMAAFs; }
// The number-only jobs.
inline bool numberOnly(Job job) { return job == kHN || job == kRSPRDist; }
// Agreement-forest jobs that stop at the first forest: they may use the
// branching shortcuts that keep one optimum but not every one.
inline bool singleAgreementForest(Job job) { return job == kRSPRDist || job == kMAF; }
// Jobs that may branch two ways on the distance-3 cherries of the last tree.
inline bool singleAnswerJob(Job job) { return job == kHN || job == kMAAF || singleAgreementForest(job); }

// Tip scores. 3: the mates of the cherry's leaves are three edges apart in
// forest 2 (one mate's parent is the other's grandparent); -3: the cherry was
// found in forest 2 with that shape in forest 1.
constexpr int kTipDistanceThree = 3;
constexpr int kTipSecondForest = -3;
inline bool isDistanceThreeTip(int kind) { return kind == kTipDistanceThree || kind == kTipSecondForest; }
// The cherry's mates lie in different components of forest 2.
inline int tipKindApart(int L) { return L + L / 2; }
// Three leaves (a leaf beside a cherry) whose mates lie in different components.
inline int tipKindThreeApart(int L) { return L - 1 + L / 2; }
// Three leaves whose mates sit as a leaf and a cherry one edge apart in forest 2.
inline int tipKindThreeLeaf(int L) { return 2 * L + 2; }
// Two cherries whose mates pair up crosswise below one vertex of forest 2.
inline int tipKindFourLeaf(int L) { return 2 * L + 4; }
