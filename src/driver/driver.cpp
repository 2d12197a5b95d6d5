#include "driver/driver.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "batch/batch.h"
#include "batch/options.h"
#include "bounds/lowerbound.h"
#include "bounds/upperbound.h"
#include "core/fatal.h"
#include "core/job.h"
#include "core/output.h"
#include "core/suggest.h"
#include "driver/anytime.h"
#include "driver/checknetwork.h"
#include "driver/flags.h"
#include "driver/help.h"
#include "driver/paceforest.h"
#include "input/input.h"
#include "input/loader.h"
#include "input/treeprep.h"
#include "multitree/engine.h"
#include "multitree/soft.h"
#include "network/files.h"
#include "twotree/bestroot.h"
#include "twotree/engine.h"

namespace {

int usage() {
    out::puts("Usage: Vornix64 -Option treeFile.newick [Time_Bound_in_Seconds]");
    out::puts("");
    out::puts("1. Save the file Vornix64.exe in a folder (say, folderA);");
    out::puts("2. Run cmd.exe and use the \"cd\" command to move to \"folderA\";");
    out::puts("3. Create a file (say, treeFile.newick) containing at least two trees in Newick format;");
    out::puts("4. Save the file (treeFile.newick) in \"folderA\";");
    out::puts("5. Type \"Vornix64 -Option treeFile.newick [Time_Bound_in_Seconds]\" in the command line, ");
    out::puts("   Time_Bound_in_Seconds is effective only when Option = LB.");
    for (;;) {
        out::printf("okay? Y(yes)");
        out::flush();
        char ch;
        if (std::scanf("%c", &ch) != 1) break; // end of input stops the prompt
        if ((ch & ~0x20) == 'Y') break;
    }
    return 1;
}

// Whole seconds, within what the solver's millisecond limit can hold.
constexpr long kMaxTimeBound = 2147483;

// The time bound: an optional sign and digits, nothing else, at most
// kMaxTimeBound either way.
bool parseTimeBound(const char* s, int* out) {
    const char* p = s;
    if (*p == '+' || *p == '-') ++p;
    if (*p == '\0') return false;
    long v = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        if (v > kMaxTimeBound) return false;
    }
    *out = static_cast<int>(s[0] == '-' ? -v : v);
    return true;
}

// -MAF --pace: the forest alone, in the PACE form; nothing else is printed.
void solvePace(Context& c) {
    // The value search of any number of trees finds the forest; with two
    // trees its bound is the exact two-tree value, so it walks straight down.
    printPaceForest(c, multi::mafForest(c));
}

// A polytomy resolved to the left gives the number of one resolution, which
// one line on standard error says (standard output stays as it was); with
// --soft-polytomies, which reads them as uncertainty, nothing is said.
void notePolytomies(const Context& c, int count) {
    if (count == 0 || c.options.softPolytomies) return;
    const bool one = count == 1;
    std::fprintf(stderr, "%d %s with more than two children %s resolved to the left%s\n", count,
                 one ? "vertex" : "vertices", one ? "is" : "are",
                 c.job == kLB || c.options.pace ? "."
                 : one                          ? "; --soft-polytomies reads it as uncertainty."
                                                : "; --soft-polytomies reads them as uncertainty.");
}

// --root best: the second tree rooted on each of its branches in turn, the
// job then run in full on the first rooting with the least number.
void runBestRooting(Context& c, Job job, const std::string& text) {
    const std::vector<std::string> trees = splitTrees(text);
    if (trees.size() != 2) inputErrorf("--root best compares two trees; the file holds %zu.\n", trees.size());
    const bool soft = c.options.softPolytomies;
    const BestRooting best =
        leastOverRootings(trees[0], trees[1], job, nullptr, nullptr, soft ? soft::pairNumber : nullptr, soft);
    out::printf("The second tree rooted for the least value: %s\n", best.rooted.c_str());
    loadTrees(c, trees[0] + "\n" + best.rooted + "\n");
    notePolytomies(c, countPolytomies(trees[0]) + countPolytomies(best.rooted));
    if (soft && soft::anyPolytomy(c))
        soft::runJob(c, job);
    else
        twotree::for2trees(c, job);
}

// The job on the loaded trees. With a time limit, a greedy forest is built
// first as the upper bound of a run that stops. True when the run has said
// all it says (the PACE form prints nothing more).
bool solveLoaded(Context& c, Job job, int noILP, int timeBound) {
    // The upper bound, built before the search reshapes anything, in a
    // quarter of the time at most: the rest is the search's, for the lower
    // bound.
    LeafGroups upper;
    if (c.deadline.on()) {
        Deadline greedyTime;
        greedyTime.setAfter(c.options.timeLimit / 4);
        upper = greedyForest(c, isAcyclicJob(job), greedyTime);
    }
    try {
        if (c.options.pace) {
            detachRootLeaf(c);
            solvePace(c);
            return true;
        }
        keepInputTrees(c);
        if (c.options.softPolytomies && soft::anyPolytomy(c)) {
            soft::runJob(c, job);
        } else if (c.numTrees == 2) {
            twotree::for2trees(c, job == kLB ? kHN : job);
        } else {
            if (!c.lca.build(c.hqq, c.total)) outOfMemory("Out of memory.");
            if (job == kLB)
                lowerBound(c, noILP, timeBound);
            else
                multi::forMultiTrees(c);
        }
    } catch (const DeadlineReached&) {
        if (c.options.pace)
            reportStopPace(c, std::move(upper));
        else
            reportStop(c, upper);
        // What the abandoned search still held; the input trees are not
        // among these records.
        releaseThreadNodes();
        if (c.options.pace) {
            c.lca.release();
            if (c.memo.alive()) c.memo.clear();
            return true;
        }
    }
    return false;
}

int run(Context& c, int argc, char** argv) {
    c.start = nowSeconds();
    const int words = countPositional(argc, argv); // arguments after the option that are not flags
    // A lone word that was meant to be --help or --version is named; any
    // other wrong count of arguments gets the usage text as it always did.
    if (argc == 2) {
        const std::string meant = didYouMean(argv[1], {"--help", "--version"});
        if (!meant.empty()) inputError("bad option." + meant);
    }
    if (argc < 2 || (words != 1 && words != 2)) return usage();
    Job job;
    if (!jobFromOption(argv[1], &job)) inputError("bad option." + didYouMean(argv[1], firstArguments()));
    c.job = job;
    const RunFlags flags = parseRunFlags(job, argc, argv);
    c.options = flags.options;
    checkRunFiles(c.options);
    const TreePrep& prep = c.options.prep;
    if (prep.root == TreePrep::Root::Best && job != kHN && job != kRSPRDist)
        inputError("--root best works only with -rSPRDist and -HN.");
    if (c.options.timeLimit > 0) {
        if (prep.root == TreePrep::Root::Best) inputError("--time-limit does not work with --root best.");
        c.deadline.setAfter(c.options.timeLimit, 1, 64);
        stopOnInterrupt();
    }
    int noILP = 0, timeBound = -1;
    if (words == 2) {
        if (!parseTimeBound(flags.positional[1].c_str(), &timeBound))
            inputErrorf("Bad time bound: give whole seconds from -%ld to %ld (0 or less leaves out the "
                        "integer program).\n",
                        kMaxTimeBound, kMaxTimeBound);
        if (timeBound <= 0) noILP = 1;
    }
    std::string text = treeFileText(readWholeFile(flags.positional[0].c_str()));
    if (prep.active()) text = prepareTrees(text, prep);
    if (prep.root == TreePrep::Root::Best) {
        runBestRooting(c, job, text);
    } else {
        loadTrees(c, text);
        notePolytomies(c, countPolytomies(text));
        if (solveLoaded(c, job, noILP, timeBound)) return 0;
    }
    c.lca.release();
    if (c.memo.alive()) c.memo.clear();
    writeRunFiles(c);
    c.end = nowSeconds();
    out::printf("Elapsed time: %ld\n", c.end - c.start);
    out::flush();
    return 0;
}

} // namespace

int runMain(int argc, char** argv) {
    // As the first argument, whatever follows.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        out::write(helpText().c_str());
        out::flush();
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        out::puts(versionText().c_str());
        out::flush();
        return 0;
    }
    const bool check = argc >= 2 && std::strcmp(argv[1], "--check-network") == 0;
    if (!check && isBatchInvocation(argc, argv)) return runBatch(argc, argv);
    Context c;
    try {
        return check ? checkNetworkMain(argc, argv) : run(c, argc, argv);
    } catch (const Failure& f) {
        out::write(f.text.c_str());
        out::flush();
        return f.status;
    } catch (const std::bad_alloc&) {
        out::puts("Out of memory.");
        out::flush();
        return 1;
    }
}

namespace {
struct ThreadArgs {
    int argc;
    char** argv;
    int status;
};

void* threadMain(void* p) {
    auto* a = static_cast<ThreadArgs*>(p);
    a->status = runMain(a->argc, a->argv);
    return nullptr;
}
} // namespace

int runMainWithLargeStack(int argc, char** argv) {
    ThreadArgs args{argc, argv, 1};
    // Stack memory is committed only as it is touched; try big first.
    for (size_t gib : {4UL, 1UL}) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_t th;
        bool ok = pthread_attr_setstacksize(&attr, gib << 30) == 0 &&
                  pthread_create(&th, &attr, threadMain, &args) == 0;
        pthread_attr_destroy(&attr);
        if (ok) {
            pthread_join(th, nullptr);
            return args.status;
        }
    }
    return runMain(argc, argv);
}
