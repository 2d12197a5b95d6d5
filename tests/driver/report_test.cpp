/*
 * Runs whole command lines through reportedRun and compares the reports, first one after another
 * and then on four threads at the same time. The sequential results are the reference: a
 * concurrent run that differs in status or in a report member other than its time fails. Trees
 * come from data files and, in one case, from text in memory.
 */
#include "driver/report.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The report of a run without its time, which differs from run to run.
std::string reportOf(std::vector<std::string> args, const std::string* text = nullptr) {
    args.insert(args.begin(), "Vornix64");
    args.emplace_back("--json");
    std::vector<char*> argv;
    // The pointers refer to the strings in args, so args must be complete before this loop: a
    // later insertion could move them.
    for (std::string& a : args) argv.push_back(a.data());
    // As in main, argv ends in a null pointer that the argument count leaves out.
    argv.push_back(nullptr);
    SingleRunInput in;
    in.treeText = text;
    in.catchInterrupt = false;
    Json json;
    const int status = reportedRun(static_cast<int>(args.size()), argv.data(), in, json);
    Json kept = Json::object();
    for (size_t k = 0; k < json.keys().size(); ++k)
        if (json.keys()[k] != "seconds") kept.set(json.keys()[k], json.items()[k]);
    return std::to_string(status) + " " + kept.dump();
}

const std::string kData = VORNIX_TEST_DATA;

} // namespace

// The Python module runs reports on several threads at once: each run's
// state is its own (its context, the thread's pools, the sink of its text,
// the LP solver's environment).
TEST(Report, RunsOnSeveralThreadsAtOnceAsAlone) {
    const std::string pair = "((((a,b),c),d),e);\n((((a,c),b),e),d);\n";
    const std::vector<std::vector<std::string>> cases = {
        {"-MAAFs", kData + "/real/10_leaves_770_trees_3_trees_1.txt"},
        {"-MAFs", kData + "/cli/in/four_trees_15_taxa.newick"},
        {"-LB", kData + "/cli/in/lb_four_distinct.newick", "10"},
        {"-MAAF", kData + "/real/30_leaves_815_trees_2_trees_6.txt"},
        {"-HN", kData + "/cli/in/no_such_file.newick"},
        {"-MAAF", kData + "/cli/in/soft_pair.newick", "--soft-polytomies"},
        // The LP engine: GLPK's environment is per thread.
        {"-rSPRDist", kData + "/cli/in/random_45_taxa_rspr31.newick", "--engine", "lp"},
        {"-MAF", kData + "/cli/in/four_trees_15_taxa.newick", "--engine", "lp"},
        {"-HN", kData + "/cli/in/random_40_taxa_hn12.newick", "--engine", "lp"},
    };
    std::vector<std::string> alone;
    for (const auto& a : cases) alone.push_back(reportOf(a));
    alone.push_back(reportOf({"-MAAFs", "<trees>"}, &pair));
    // Index 4 is the missing file in cases, so reordering the rows means changing this index.
    EXPECT_NE(alone[4].find("\"error\": \"Failed to open"), std::string::npos) << alone[4];

    // Sized before the threads start; thread t appends to got[t] and touches no other element.
    std::vector<std::vector<std::string>> got(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (size_t k = 0; k < cases.size(); ++k)
                    got[t].push_back(reportOf(cases[(k + t) % cases.size()]));
                got[t].push_back(reportOf({"-MAAFs", "<trees>"}, &pair));
            }
        });
    for (std::thread& th : threads) th.join();
    for (size_t t = 0; t < got.size(); ++t)
        for (int round = 0; round < 3; ++round)
            for (size_t k = 0; k <= cases.size(); ++k) {
                // Thread t starts at case t, so different cases overlap. A round appends 10
                // results: with t = 2, round = 1 and k = 8, entry 18 holds case (8 + 2) % 9 = 1.
                const size_t which = k < cases.size() ? (k + t) % cases.size() : cases.size();
                EXPECT_EQ(got[t][round * (cases.size() + 1) + k], alone[which]) << "thread " << t;
            }
}
