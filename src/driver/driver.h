// The run driver: reads the command line (the option, the tree file and the
// time bound), has the loader lay out the input trees in the run context,
// hands the job to the engine that fits the number of trees and reports the
// elapsed time. A batch flag after the option hands the whole run to batch/.
#pragma once

// The whole run; returns the exit status. Output goes to standard output.
int runMain(int argc, char** argv);

// The same on a thread whose stack is large enough for recursion as deep as
// the input trees (caterpillars of 100,000 taxa).
int runMainWithLargeStack(int argc, char** argv);
