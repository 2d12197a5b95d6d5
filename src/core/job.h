// The jobs, by name.
//
// A job is chosen once per run and never changes; the predicates below say
// what a job does, so the engines never compare raw numbers.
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
