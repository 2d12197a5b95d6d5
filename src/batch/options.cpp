#include "batch/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/deadline.h"
#include "core/fatal.h"
#include "core/job.h"
#include "core/suggest.h"
#include "input/treeprep.h"

namespace {

// The first six are the batch mode's own; the last three read the trees as
// in a single run.
const char* const kFlags[] = {
    "--pairwise", "--against",          "--out",  "--jobs",           "--time-limit",
    "--shard",    "--collapse-support", "--root", "--soft-polytomies"};
constexpr int kFlagCount = 9;
constexpr int kOwnFlags = 6;
// Beyond this many threads a run would only wait on memory and locks.
constexpr long long kMaxJobs = 1024;

// The place of s in kFlags, or -1.
int flagIndex(const char* s) {
    for (int f = 0; f < kFlagCount; ++f)
        if (std::strcmp(s, kFlags[f]) == 0) return f;
    return -1;
}

// A whole number in [lo, hi] taking the whole text, or false.
bool wholeNumber(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty() || s[0] == '+' || s[0] == '-' || s[0] == ' ') return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

} // namespace

std::vector<std::string> batchFlags() { return {std::begin(kFlags), std::end(kFlags)}; }

bool isBatchInvocation(int argc, char** argv) {
    if (argc < 3) return false;
    for (int a = 2; a < argc; ++a)
        if (std::strcmp(argv[a], "--pairwise") == 0 || std::strcmp(argv[a], "--against") == 0) return true;
    // Single runs take --time-limit and the tree flags too; the other batch
    // flags right after the option still mean a batch run (that lacks a mode).
    const int f = flagIndex(argv[2]);
    return f >= 2 && f < kOwnFlags && std::strcmp(argv[2], "--time-limit") != 0;
}

BatchOptions parseBatchOptions(int argc, char** argv) {
    BatchOptions o;
    const char* option = argv[1];
    Job job;
    if (!jobFromOption(option, &job) || (job != kHN && job != kRSPRDist))
        inputErrorf("Batch mode (--pairwise, --against) computes -rSPRDist or -HN, not '%s'.\n", option);
    o.job = job;

    bool seen[kFlagCount] = {};
    bool against = false;
    for (int a = 2; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg.rfind("--", 0) != 0) {
            o.trees.push_back(arg);
            continue;
        }
        const int f = flagIndex(arg.c_str());
        if (f < 0)
            inputErrorf("Unknown flag '%s'; batch mode takes --pairwise, --against, --out, --jobs, "
                        "--time-limit and --shard.%s\n",
                        arg.c_str(), didYouMean(arg, batchFlags()).c_str());
        if (seen[f]) inputErrorf("%s is given twice.\n", arg.c_str());
        seen[f] = true;
        if (f == 0 || f == 8) {
            (f == 0 ? o.pairwise : o.softPolytomies) = true;
            continue;
        }
        // A value that looks like a flag means the value was left out.
        if (a + 1 >= argc || std::strncmp(argv[a + 1], "--", 2) == 0)
            inputErrorf("%s needs a value.\n", arg.c_str());
        const std::string value = argv[++a];
        long long n = 0;
        switch (f) {
        case 1:
            against = true;
            o.reference = value;
            break;
        case 2:
            o.out = value;
            break;
        case 3:
            if (!wholeNumber(value, 1, kMaxJobs, n))
                inputErrorf("--jobs takes a whole number from 1 to %lld, not '%s'.\n", kMaxJobs,
                            value.c_str());
            o.jobs = static_cast<int>(n);
            break;
        case 4:
            if (!secondsFromText(value, &o.timeLimit))
                inputErrorf("--time-limit takes a number of seconds above 0, not '%s'.\n", value.c_str());
            break;
        case 5: {
            const size_t slash = value.find('/');
            long long k = 0, m = 0;
            if (slash == std::string::npos || !wholeNumber(value.substr(slash + 1), 1, 1000000000, m) ||
                !wholeNumber(value.substr(0, slash), 1, m, k))
                inputErrorf("--shard takes K/M with 1 <= K <= M, not '%s'.\n", value.c_str());
            o.shardK = k;
            o.shardM = m;
            break;
        }
        case 6:
            setCollapseSupport(o.prep, value);
            break;
        case 7:
            setRoot(o.prep, value);
            break;
        }
    }
    if (o.pairwise && against) inputError("Give either --pairwise or --against, not both.");
    if (!o.pairwise && !against) inputError("Batch mode needs --pairwise or --against.");
    if (o.pairwise && o.prep.root == TreePrep::Root::Best)
        inputError("--root best works only with --against: the reference tree stays as rooted.");
    if (o.trees.empty()) inputError("Batch mode needs a tree file.");
    return o;
}
