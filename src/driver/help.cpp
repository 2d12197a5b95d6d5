/*
 * Builds the text of --help and -h, the version line and the list of words that may stand first on
 * the command line. A constant table holds one row per option, flag or argument; helpText walks it
 * in order behind a fixed usage block, and helpEntries lends the same table to callers. Nothing
 * here changes shared state, so the calls may come in any order, and printing is left to runMain.
 * The job names in firstArguments come from kJobOptions, not from the table, and run matches a
 * mistyped first argument against them.
 */
#include "driver/help.h"

#include <algorithm>
#include <cstring>

#include "core/job.h"

#ifndef VORNIX_VERSION
#error "the build sets VORNIX_VERSION to the project's version"
#endif

namespace {

// Ends in one newline; helpText puts another before each heading, which makes the blank line
// between this block and the first group.
constexpr const char* kUsage = "Usage: Vornix64 -Option treeFile [Time_Bound_in_Seconds] [flags]\n"
                               "       Vornix64 -rSPRDist|-HN --pairwise TREES [flags]\n"
                               "       Vornix64 -rSPRDist|-HN --against REFERENCE TREES [flags]\n"
                               "       Vornix64 --check-network NETWORKS TREES [--certificate FILE]\n"
                               "       Vornix64 --help | -h | --version\n"
                               "Flags may stand anywhere after the option. Without arguments, Vornix64\n"
                               "prints its original usage text and waits for y.\n";

// The headings carry no colon or newline because helpText adds both.
constexpr const char* kJobs = "Jobs (the option, first; rooted trees on one set of taxa)";
constexpr const char* kInput = "Input";
constexpr const char* kGeneTrees = "Gene trees (every job, and the batch mode)";
constexpr const char* kNetworks = "Networks (-MAAF and -MAAFs)";
constexpr const char* kBatch = "Batch (-rSPRDist and -HN on collections of gene trees)";
constexpr const char* kStopping = "Stopping";
constexpr const char* kLists = "Lists (-MAFs and -MAAFs)";
constexpr const char* kAbout = "About";

// Rows of one group must stay next to each other: helpText opens a new heading wherever the group
// text changes, so a stray row would print its heading a second time. A name without a value needs
// "" there, not a null pointer, since spelled reads the first character.
const HelpEntry kEntries[] = {
    {kJobs, "-HN", "", "hybridization number"},
    {kJobs, "-MAAF", "", "-HN, one maximum acyclic agreement forest and its network"},
    {kJobs, "-MAAFs", "", "-HN, every maximum acyclic agreement forest, each with a network"},
    {kJobs, "-rSPRDist", "", "rSPR distance"},
    {kJobs, "-MAF", "", "-rSPRDist and one maximum agreement forest"},
    {kJobs, "-MAFs", "", "-rSPRDist and every maximum agreement forest"},
    {kJobs, "-LB", "", "lower bounds on the reticulations of three or more trees"},
    {kJobs, "--engine", "E", "which engine answers: auto (default), search or lp"},
    {kInput, "treeFile", "", "two or more trees in Newick, NEXUS or PACE 2026 form"},
    {kInput, "Time_Bound_in_Seconds", "", "-LB: seconds past the pairwise numbers (<= 0: no ILP)"},
    {kInput, "--pace", "", "-MAF: a smallest forest as PACE 2026 writes it"},
    {kInput, "--json", "", "the report as one JSON object in place of its text"},
    {kGeneTrees, "--collapse-support", "X", "contract inner branches whose support is below X"},
    {kGeneTrees, "--root", "R", "root each tree: outgroup:A,B,..., midpoint or best"},
    {kGeneTrees, "--soft-polytomies", "", "the least value over the resolutions of polytomies"},
    {kNetworks, "--network-out", "FILE", "every network in extended Newick, one a line"},
    {kNetworks, "--certificate", "FILE", "parents that display each tree (with --network-out)"},
    {kNetworks, "--binary-reticulations", "", "reticulations of p parents as chains of two"},
    {kNetworks, "--draw", "FILE.svg", "a picture of the first network"},
    {kNetworks, "--check-network", "NETWORKS TREES", "whether each network displays each tree"},
    {kBatch, "--pairwise", "TREES", "every pair of trees in TREES, as a table"},
    {kBatch, "--against", "REFERENCE", "every tree in TREES against the tree in REFERENCE"},
    {kBatch, "--out", "FILE", "the table in FILE; an interrupted run resumes"},
    {kBatch, "--jobs", "N", "N threads (default: every core the run may use)"},
    {kBatch, "--shard", "K/M", "only slice K of M of the pairs"},
    {kStopping, "--time-limit", "S", "stop after S seconds with the bounds proven (batch: each pair)"},
    {kLists, "--max-solutions", "N", "at most N forests, then a line that says the list was cut"},
    {kAbout, "--help", "", "this text"},
    {kAbout, "-h", "", "this text"},
    {kAbout, "--version", "", "the version"},
};

// Names longer than this stand out of their group's column.
constexpr size_t kColumn = 24;

// "--draw" with "FILE.svg" gives "--draw FILE.svg", 15 characters. helpText both measures and
// prints this form, so the widths match what is shown.
std::string spelled(const HelpEntry& e) { return *e.value ? std::string(e.name) + " " + e.value : e.name; }

} // namespace

// The span points into the static table, so it stays valid for the whole run and the caller owns
// nothing.
std::span<const HelpEntry> helpEntries() { return kEntries; }

std::string helpText() {
    std::string out = kUsage;
    const std::span<const HelpEntry> all = kEntries;
    // The header has no increment because the printing loop below moves k to end. The row at k
    // always matches its own group, so end passes k and each round makes progress.
    for (size_t k = 0; k < all.size();) {
        // one group: its entries aligned in a column of their own
        size_t end = k, width = 0;
        for (; end < all.size() && std::strcmp(all[end].group, all[k].group) == 0; ++end) {
            const size_t w = spelled(all[end]).size();
            // Under "Networks", "--binary-reticulations" sets the width to 22, while
            // "--check-network NETWORKS TREES" with 30 characters is left out, so one long name
            // does not push the whole column to the right.
            if (w <= kColumn) width = std::max(width, w);
        }
        out += std::string("\n") + all[k].group + ":\n";
        for (; k < end; ++k) {
            const std::string name = spelled(all[k]);
            // Taking the larger of width and name size first keeps the unsigned subtraction from
            // wrapping. At width 22 an 18-character name gets 6 spaces; the 30-character one gets
            // just the 2 that separate it from its text.
            out += "  " + name + std::string(std::max(width, name.size()) + 2 - name.size(), ' ') +
                   all[k].text + "\n";
        }
    }
    return out;
}

// Joined at compile time, so VORNIX_VERSION has to be defined as a quoted string literal.
std::string versionText() { return "Vornix64 " VORNIX_VERSION; }

std::vector<std::string> firstArguments() {
    std::vector<std::string> out;
    // kJobOptions stores the names without their dash. A job added there is suggested at once, but
    // appears in the help only when kEntries gets a row for it.
    for (const JobOption& o : kJobOptions) out.push_back(std::string("-") + o.name);
    for (const char* word : {"--check-network", "--help", "--version"}) out.emplace_back(word);
    return out;
}
