// The flags of a single run. They may stand anywhere after the option,
// before or after the tree file; what is left are the positional arguments
// (the tree file and the time bound), in their order.
#pragma once

#include <string>
#include <vector>

#include "core/job.h"
#include "core/runoptions.h"

struct RunFlags {
    RunOptions options;
    std::vector<std::string> positional;
};

// Whether an argument is a flag: "--" and a letter. Anything else, "--5"
// included, stays a positional argument as it always was.
bool isRunFlag(const char* arg);

// The positional arguments among argv[2..]: neither a flag nor a flag's value.
int countPositional(int argc, char** argv);

// Every flag of single runs, as typed.
std::vector<std::string> runFlagNames();

// Reads argv[2..] of a single run. Throws Failure with a one-line message on
// an unknown flag (naming the nearest flag of single runs or the batch mode
// when one is near), a flag given twice, a missing value or a flag that the
// job does not take.
RunFlags parseRunFlags(Job job, int argc, char** argv);

// How many of argv[2..] are positional: neither a flag nor a flag's value.
int countPositional(int argc, char** argv);
