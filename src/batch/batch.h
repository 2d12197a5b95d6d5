// Batch mode: many gene trees at once. Every pair of a collection, or every
// tree against one reference tree, is restricted to the taxa both trees hold
// and solved for its rSPR distance or hybridization number on a pool of
// threads; the rows come out in the order of the pairs as a tab-separated
// table, whatever the number of threads.
#pragma once

// The whole batch run (the command line as main has it); returns the exit
// status. Its messages go to standard error, since standard output may be
// the table.
int runBatch(int argc, char** argv);
