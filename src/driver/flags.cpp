#include "driver/flags.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "batch/options.h"
#include "core/deadline.h"
#include "core/fatal.h"
#include "core/suggest.h"
#include "input/treeprep.h"

namespace {

// One row per flag. A flag with a value takes the next argument whatever it
// looks like, except another flag.
struct FlagRow {
    const char* name;
    bool takesValue;
    // Whether the job may carry the flag; the message names the jobs that do.
    bool (*fitsJob)(Job);
    const char* jobsText;
    void (*set)(RunOptions&, const std::string& value);
};

bool maaf(Job j) { return j == kMAAF || j == kMAAFs; }

// A whole number from 1 to INT_MAX, digits only.
bool countFromText(const std::string& text, int* out) {
    if (text.empty() || text.size() > 10) return false;
    long long v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + (ch - '0');
    }
    if (v < 1 || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

const FlagRow kRows[] = {
    {"--pace", false, [](Job j) { return j == kMAF; }, "-MAF",
     [](RunOptions& o, const std::string&) { o.pace = true; }},
    {"--network-out", true, maaf, "-MAAF and -MAAFs",
     [](RunOptions& o, const std::string& v) { o.networkOut = v; }},
    {"--binary-reticulations", false, maaf, "-MAAF and -MAAFs",
     [](RunOptions& o, const std::string&) { o.binaryReticulations = true; }},
    {"--draw", true, maaf, "-MAAF and -MAAFs", [](RunOptions& o, const std::string& v) { o.drawOut = v; }},
    {"--certificate", true, maaf, "-MAAF and -MAAFs",
     [](RunOptions& o, const std::string& v) { o.certificateOut = v; }},
    // Gene trees: every job reads the trees so rewritten; --root best is
    // checked against the job once the value is known.
    {"--collapse-support", true, [](Job) { return true; }, "every option",
     [](RunOptions& o, const std::string& v) { setCollapseSupport(o.prep, v); }},
    {"--root", true, [](Job) { return true; }, "every option",
     [](RunOptions& o, const std::string& v) { setRoot(o.prep, v); }},
    {"--soft-polytomies", false, [](Job j) { return j != kLB; },
     "-HN, -MAAF, -MAAFs, -rSPRDist, -MAF and -MAFs",
     [](RunOptions& o, const std::string&) { o.softPolytomies = true; }},
    {"--engine", true, [](Job) { return true; }, "every option",
     [](RunOptions& o, const std::string& v) {
         if (v == "auto") o.engine = Engine::Auto;
         else if (v == "search") o.engine = Engine::Search;
         else if (v == "lp") o.engine = Engine::Lp;
         else inputErrorf("--engine takes auto, search or lp, not '%s'.\n", v.c_str());
     }},
    {"--max-solutions", true, enumeratesAll, "-MAFs and -MAAFs",
     [](RunOptions& o, const std::string& v) {
         if (!countFromText(v, &o.maxSolutions))
             inputErrorf("--max-solutions takes a whole number from 1 to %d, not '%s'.\n", INT_MAX,
                         v.c_str());
     }},
    // -LB has its own time bound (the last argument).
    // The report as one JSON object (driver/report.h reads it off the run).
    {"--json", false, [](Job) { return true; }, "every option",
     [](RunOptions& o, const std::string&) { o.json = true; }},
    {"--time-limit", true, [](Job j) { return j != kLB; }, "-HN, -MAAF, -MAAFs, -rSPRDist, -MAF and -MAFs",
     [](RunOptions& o, const std::string& v) {
         if (!secondsFromText(v, &o.timeLimit))
             inputErrorf("--time-limit takes a number of seconds above 0, not '%s'.\n", v.c_str());
     }},
};

const FlagRow* rowNamed(const char* arg) {
    for (const FlagRow& r : kRows)
        if (std::strcmp(arg, r.name) == 0) return &r;
    return nullptr;
}

} // namespace

std::vector<std::string> runFlagNames() {
    std::vector<std::string> out;
    for (const FlagRow& r : kRows) out.emplace_back(r.name);
    return out;
}

bool isRunFlag(const char* arg) {
    return std::strncmp(arg, "--", 2) == 0 && std::isalpha(static_cast<unsigned char>(arg[2])) != 0;
}

int countPositional(int argc, char** argv) {
    int words = 0;
    for (int a = 2; a < argc; ++a) {
        if (!isRunFlag(argv[a])) {
            ++words;
            continue;
        }
        const FlagRow* row = rowNamed(argv[a]);
        if (row != nullptr && row->takesValue && a + 1 < argc && !isRunFlag(argv[a + 1])) ++a;
    }
    return words;
}

RunFlags parseRunFlags(Job job, int argc, char** argv) {
    RunFlags f;
    std::vector<const FlagRow*> seen;
    for (int a = 2; a < argc; ++a) {
        const char* arg = argv[a];
        if (!isRunFlag(arg)) {
            f.positional.emplace_back(arg);
            continue;
        }
        const FlagRow* row = rowNamed(arg);
        if (row == nullptr) {
            std::vector<std::string> known = runFlagNames();
            for (const std::string& b : batchFlags())
                if (std::find(known.begin(), known.end(), b) == known.end()) known.push_back(b);
            inputErrorf("Unknown flag '%s'.%s\n", arg, didYouMean(arg, known).c_str());
        }
        for (const FlagRow* s : seen)
            if (s == row) inputErrorf("%s is given twice.\n", arg);
        seen.push_back(row);
        if (!row->fitsJob(job)) inputErrorf("%s works only with %s.\n", arg, row->jobsText);
        std::string value;
        if (row->takesValue) {
            if (a + 1 >= argc || isRunFlag(argv[a + 1])) inputErrorf("%s needs a value.\n", arg);
            value = argv[++a];
        }
        row->set(f.options, value);
    }
    // The PACE form asks for a forest of the trees as they are.
    if (f.options.pace && f.options.softPolytomies)
        inputError("--soft-polytomies does not work with --pace.");
    // The PACE form is itself the challenge's machine-readable output.
    if (f.options.pace && f.options.json) inputError("--json does not work with --pace.");
    // Both describe the network file.
    if (!f.options.certificateOut.empty() && f.options.networkOut.empty())
        inputError("--certificate needs --network-out.");
    if (f.options.binaryReticulations && !f.options.wantsNetworks())
        inputError("--binary-reticulations needs --network-out or --draw.");
    return f;
}
