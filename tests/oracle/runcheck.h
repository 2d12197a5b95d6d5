// Checks one run of the tool against the brute force and runs a whole list
// of cases, for the tests of two trees and of more. The printed form follows
// from the number of trees: two trees print the starred result lines and a
// solution count, more print "size of an MAF/MAAF" lines and "are:" headings.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "oracle/oracle.h"
#include "oracle/randtree.h"
#include "oracle/toolrun.h"

namespace oracle {

// A case with everything the brute force knows about it.
struct Expected {
    Problem problem;
    Solutions solutions;
};

// What solveAll saw, for a log line.
struct SolveSummary {
    double seconds = 0;
    int maxDistance = 0, maxHybridization = 0;
    size_t cyclicGap = 0; // cases whose MAAF size exceeds their MAF size
};

// The brute force on every case, in order.
std::vector<Expected> solveAll(const std::vector<randtree::Case>& cases, SolveSummary& summary);

struct RunStats {
    size_t printed = 0;       // MAAFs printed in runs without faults
    size_t expected = 0;      // all MAAFs of those runs
    size_t completeCases = 0; // runs that printed every MAAF
    size_t adjoining = 0;     // solutions whose network heading follows the leaf sets directly
};

// The forest of the named groups; a test failure when they are no partition.
Forest forestOf(const Problem& p, const std::vector<std::vector<std::string>>& groups);

// Faults of the rSPRDist or HN answer: the number, and nothing more printed.
std::vector<std::string> checkDistance(const ToolOutput& out, const Expected& e);
std::vector<std::string> checkHybridization(const ToolOutput& out, const Expected& e);

// Faults of a MAF/MAFs run; all: the printed set must be every MAF.
std::vector<std::string> checkMaf(const ToolOutput& out, const randtree::Case& c, const Expected& e,
                                  bool all);

// Faults of a MAAF/MAAFs run: every printed forest a MAAF, once, with a
// network that displays every tree. stats, when given, gathers completeness
// over runs without faults.
std::vector<std::string> checkMaaf(const ToolOutput& out, const randtree::Case& c, const Expected& e,
                                   bool all, RunStats* stats);

// Faults of a -MAF --pace run: every line a comment or a tree ended by ';'
// that is the first tree restricted to its leaves, the trees an agreement
// forest once the root leaf is added alone, and as few as the brute force's.
std::vector<std::string> checkPace(const ToolOutput& out, const randtree::Case& c, const Expected& e);

using RunCheck =
    std::function<std::vector<std::string>(const ToolOutput&, const randtree::Case&, const Expected&)>;

// The check of one option ("rSPRDist", "MAF", "MAFs", "HN", "MAAF" or
// "MAAFs"); stats gathers MAAFs completeness.
RunCheck checkFor(const std::string& option, RunStats* stats = nullptr);

// Every fault of one run: its status, its last line, its form and check's.
std::vector<std::string> runFaults(const ToolOutput& out, const randtree::Case& c, const Expected& e,
                                   const RunCheck& check);

// A failing run for a test message: the option, the case, the first faults
// and the last lines printed.
std::string report(const std::string& option, const randtree::Case& c, const ToolOutput& out,
                   const std::vector<std::string>& faults);

// Runs the tool with `option` ("MAF --pace": with its flags) on every case (in a sanitized build on every
// eighth pair of cases: both child orders of a case stay together), two at a
// time, and adds one test failure that lists the first failing runs. Stops
// after a few runs that time out or crash, so a broken engine cannot eat the
// time budget. Prints a count line, and for MAAFs the completeness.
void runAll(const std::string& option, const std::vector<randtree::Case>& cases,
            const std::vector<Expected>& expected);

// The six options, as the command line spells them.
inline const char* const kOptions[] = {"rSPRDist", "MAF", "MAFs", "HN", "MAAF", "MAAFs"};

} // namespace oracle
