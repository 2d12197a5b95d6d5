// The report of a single run as JSON (--json, and the Python module, which
// turns the same object into Python values). The run prints its text report
// as always, into a stream that drops it, while the engines record the same
// results in the run context (core/report.h); this reads them off once the
// run is over. docs/manual.md describes every field and
// docs/vornix-report.schema.json holds them to a schema.
#pragma once

#include <string>

#include "core/context.h"
#include "driver/driver.h"
#include "driver/json.h"

// Whether a single run's arguments ask for --json (after the option).
bool jsonRequested(int argc, char** argv);

// The report of the run in c, done or stopped; seconds: its time.
Json reportJson(const Context& c, double seconds);

// A run that failed: its one line (without a newline).
Json errorJson(const std::string& line);

// One single run (argv as runMain has it) with its text dropped; json gets
// its report, or the error object of a failure. Returns the exit status.
// A wrong number of arguments is such a failure too (no usage text, no
// prompt).
int reportedRun(int argc, char** argv, const SingleRunInput& in, Json& json);

// --json on the command line: reportedRun, then the object on standard
// output, one member a line.
int runJsonMain(int argc, char** argv);

// A label as read: the printed form without its quotes.
std::string rawLabel(const std::string& printed);
