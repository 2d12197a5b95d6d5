#include "driver/flags.h"

#include <cstring>

#include "core/fatal.h"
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

const FlagRow kRows[] = {
    {"--pace", false, [](Job j) { return j == kMAF; }, "-MAF",
     [](RunOptions& o, const std::string&) { o.pace = true; }},
    // Gene trees: every job reads the trees so rewritten; --root best is
    // checked against the job once the value is known.
    {"--collapse-support", true, [](Job) { return true; }, "every option",
     [](RunOptions& o, const std::string& v) { setCollapseSupport(o.prep, v); }},
    {"--root", true, [](Job) { return true; }, "every option",
     [](RunOptions& o, const std::string& v) { setRoot(o.prep, v); }},
};

const FlagRow* rowNamed(const char* arg) {
    for (const FlagRow& r : kRows)
        if (std::strcmp(arg, r.name) == 0) return &r;
    return nullptr;
}

} // namespace

RunFlags parseRunFlags(Job job, int argc, char** argv) {
    RunFlags f;
    std::vector<const FlagRow*> seen;
    for (int a = 2; a < argc; ++a) {
        const char* arg = argv[a];
        if (std::strncmp(arg, "--", 2) != 0) {
            f.positional.emplace_back(arg);
            continue;
        }
        const FlagRow* row = rowNamed(arg);
        if (row == nullptr) inputErrorf("Unknown flag '%s'.\n", arg);
        for (const FlagRow* s : seen)
            if (s == row) inputErrorf("%s is given twice.\n", arg);
        seen.push_back(row);
        if (!row->fitsJob(job)) inputErrorf("%s works only with %s.\n", arg, row->jobsText);
        std::string value;
        if (row->takesValue) {
            if (a + 1 >= argc || std::strncmp(argv[a + 1], "--", 2) == 0)
                inputErrorf("%s needs a value.\n", arg);
            value = argv[++a];
        }
        row->set(f.options, value);
    }
    return f;
}

int countPositional(int argc, char** argv) {
    int words = 0;
    for (int a = 2; a < argc; ++a) {
        if (std::strncmp(argv[a], "--", 2) != 0) {
            ++words;
            continue;
        }
        const FlagRow* row = rowNamed(argv[a]);
        if (row != nullptr && row->takesValue && a + 1 < argc && std::strncmp(argv[a + 1], "--", 2) != 0) ++a;
    }
    return words;
}
