// --max-solutions: the solution lists of -MAFs and -MAAFs end after so many
// blocks, and one line after the last block says so. A list is cut only
// when a further forest exists: a list of exactly N forests ends as it
// always did.
#pragma once

#include "core/output.h"
#include "core/report.h"
#include "core/runoptions.h"

// Whether a list that has printed `printed` blocks takes no more.
inline bool listIsFull(const RunOptions& o, int printed) {
    return o.maxSolutions > 0 && printed >= o.maxSolutions;
}

// The line that ends a cut list; the report keeps where it was cut.
inline void printListCut(const RunOptions& o, RunReport& report) {
    report.listCutAt = o.maxSolutions;
    out::printf("The list was cut at %d solution%s.\n", o.maxSolutions, o.maxSolutions == 1 ? "" : "s");
}
