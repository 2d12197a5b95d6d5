// The run driver: reads the command line (the option, the tree file and the
// time bound), has the loader lay out the input trees in the run context,
// hands the job to the engine that fits the number of trees and reports the
// elapsed time. A batch flag after the option hands the whole run to batch/.
#pragma once

#include <string>

#include "core/context.h"

// The whole run; returns the exit status. Output goes to standard output.
int runMain(int argc, char** argv);

// What a caller other than the command line (--json, the Python module)
// changes about a single run.
struct SingleRunInput {
    const std::string* treeText = nullptr; // the trees themselves, in place of the named file's
    bool catchInterrupt = true;            // with --time-limit, SIGINT stops the search
};

// One single run (argv as runMain has it: the job option first) on c, its
// report on out's sink; returns the exit status. Bad input throws Failure.
int runSingle(Context& c, int argc, char** argv, const SingleRunInput& in = {});

// The same on a thread whose stack is large enough for recursion as deep as
// the input trees (caterpillars of 100,000 taxa).
int runMainWithLargeStack(int argc, char** argv);
