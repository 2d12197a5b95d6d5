// Batch runs as a user starts them: the values against single-pair runs of
// the binary on the restricted pairs, the table's independence of the number
// of threads, shards, resuming, time limits and the refusals. Most runs go
// through runMain in this process; the kill, standard output and terminal
// checks start the binary. Resuming against the record is in
// resume_test.cpp, collections of many files and the names in names_test.cpp.
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "batch/batchtest.h"
#include "batch/genetree.h"
#include "core/context.h"
#include "core/fatal.h"
#include "core/job.h"
#include "input/input.h"
#include "input/loader.h"
#include "input/treeprep.h"
#include "oracle/toolrun.h"
#include "twotree/engine.h"

namespace {

using namespace batchtest;

// ------------------------------------------------------------------ values

// The pair restricted to the taxa both trees hold, as two Newick texts.
struct Restricted {
    // The first tree's text comes first, the second's after it. The single runs get them in this
    // order, and the rooting test relies on [0] being the gene tree.
    std::vector<std::string> newick;
    // Leaves left in the first tree after the cut; the tests compare it with column 2 of the
    // pair's row.
    int taxa = 0;
};
// Marks the taxa of a, then copies those marks for the taxa of b, so keep ends as the
// intersection. With a on {A,B,C} and b on {B,C,D}, D copies a 0, A is never copied, and B and C
// stay. Both trees must have been read through this same table: its size bounds the two vectors
// and its ids index them.
Restricted restrictedPair(const GeneTree& a, const GeneTree& b, const TaxonTable& taxa) {
    std::vector<char> inA(taxa.size(), 0), keep(taxa.size(), 0);
    for (int t : a.taxa) inA[t] = 1;
    for (int t : b.taxa) keep[t] = inA[t];
    RestrictedTree ra = restrictTree(a, keep, taxa);
    return {{ra.newick, restrictTree(b, keep, taxa).newick}, ra.leaves};
}

// Reads one tree per line through a single shared table, so that a label has the same id in all
// the trees, which restrictedPair needs. A tree's place in the result is the number the batch
// table gives it in its first two columns.
std::vector<GeneTree> collection(TaxonTable& taxa) {
    std::vector<GeneTree> trees;
    std::istringstream in(readFile(data("collection.newick")));
    for (std::string line; std::getline(in, line);) trees.push_back(readGeneTree(line, 1, taxa));
    return trees;
}

// Solves each pair twice, once as a row of the batch table and once as a separate run of the
// binary on texts cut to the shared taxa here, and expects the same number.
TEST(BatchValues, EqualSinglePairRunsOnTheRestrictedPair) {
    TaxonTable taxa;
    const std::vector<GeneTree> trees = collection(taxa);
    ASSERT_EQ(trees.size(), 9u);
    for (const std::string option : {"rSPRDist", "HN"}) {
        const std::vector<std::string> rows =
            lines(table({"-" + option, "--pairwise", data("collection.newick")}));
        // Nine trees give 9 * 8 / 2 = 36 unordered pairs, under one header line.
        ASSERT_EQ(rows.size(), 1u + 36u) << option;
        EXPECT_EQ(rows[0], kHeader);
        // Count the rows in which a polytomy or a cut to fewer taxa played a part. Without a
        // minimum of both, the comparison could pass on pairs that never test the restriction.
        int polytomyRows = 0, partialRows = 0;
        for (size_t r = 1; r < rows.size(); ++r) {
            const std::vector<std::string> f = fields(rows[r]);
            ASSERT_EQ(f.size(), 10u) << rows[r];
            // Columns 0 and 1 count trees from 0 while the name columns count from 1: tree 0 is
            // shown as collection:1.
            const GeneTree& a = trees[std::stoi(f[0])];
            const GeneTree& b = trees[std::stoi(f[1])];
            // One file of many trees: its stem and the tree's place in it.
            EXPECT_EQ(f[8], "collection:" + std::to_string(std::stoi(f[0]) + 1));
            EXPECT_EQ(f[9], "collection:" + std::to_string(std::stoi(f[1]) + 1));
            const Restricted pair = restrictedPair(a, b, taxa);
            const oracle::ToolOutput single = oracle::runTool(VORNIX_EXE, option, pair.newick);
            // Empty when the run's output held no such number; the assertion below then stops the
            // test with that output before the value is read.
            const std::optional<int> want = option == "HN" ? single.hybridizationNumber : single.rsprDistance;
            ASSERT_TRUE(want.has_value()) << single.text;
            EXPECT_EQ(f[3], std::to_string(*want))
                << option << " " << pair.newick[0] << " " << pair.newick[1];
            EXPECT_EQ(f[4], "ok");
            EXPECT_EQ(f[2], std::to_string(pair.taxa));
            polytomyRows += f[6] != "0";
            // A row counts as partial when at least one of its trees lost leaves: trees of 5 and 4
            // taxa sharing 4 count, since the first was cut.
            partialRows +=
                pair.taxa < static_cast<int>(a.taxa.size()) || pair.taxa < static_cast<int>(b.taxa.size());
        }
        // The fixture exercises what matters here.
        EXPECT_GT(polytomyRows, 5);
        EXPECT_GT(partialRows, 20);
    }
}

// With --soft-polytomies every row is the least over the resolutions of its
// restricted pair: the single soft run's number, never above the number of
// the trees resolved to the left, and below it where a polytomy matters.
TEST(BatchValues, SoftPolytomiesGiveTheSingleSoftRuns) {
    // Three numbers meet in each row: the batch value with the flag, the single run with the flag,
    // and the batch value without it.
    TaxonTable taxa;
    const std::vector<GeneTree> trees = collection(taxa);
    for (const std::string option : {"rSPRDist", "HN"}) {
        const std::vector<std::string> soft =
            lines(table({"-" + option, "--pairwise", data("collection.newick"), "--soft-polytomies"}));
        const std::vector<std::string> left =
            lines(table({"-" + option, "--pairwise", data("collection.newick")}));
        // The loop reads both tables with one index, so they must have equally many rows in the
        // same order of pairs.
        ASSERT_EQ(soft.size(), left.size());
        int below = 0;
        for (size_t r = 1; r < soft.size(); ++r) {
            const std::vector<std::string> f = fields(soft[r]), g = fields(left[r]);
            const Restricted pair = restrictedPair(trees[std::stoi(f[0])], trees[std::stoi(f[1])], taxa);
            const oracle::ToolOutput single =
                oracle::runTool(VORNIX_EXE, option + " --soft-polytomies", pair.newick);
            const std::optional<int> want = option == "HN" ? single.hybridizationNumber : single.rsprDistance;
            ASSERT_TRUE(want.has_value()) << single.text;
            EXPECT_EQ(f[3], std::to_string(*want)) << soft[r];
            EXPECT_EQ(f[6], g[6]); // still the polytomies of the restricted pair
            // Resolving to the left is one of the resolutions the soft value is the least of, so
            // it can match that value but not beat it.
            EXPECT_LE(std::stoi(f[3]), std::stoi(g[3]));
            below += std::stoi(f[3]) < std::stoi(g[3]);
        }
        // Guards against a flag that is accepted but has no effect: the batch and the single runs
        // would still agree with each other, but no row would fall below the left-resolved value.
        EXPECT_GT(below, 3) << option;
    }
}

// The reference is the collection's own first tree, so the row of tree i against it asks for the
// same pair as row (0, i) of the pairwise table.
TEST(BatchValues, AgainstAReferenceMatchesThePairwiseRows) {
    const std::string pairwise = table({"-rSPRDist", "--pairwise", data("collection.newick")});
    const std::string reference = tempDir() + "reference.newick";
    writeFile(reference, lines(readFile(data("collection.newick")))[0] + "\n");
    // Run with three jobs, so the check of column 0 below also shows that rows come out in the
    // order of the trees, whichever pair finishes first.
    const std::vector<std::string> rows =
        lines(table({"-rSPRDist", "--against", reference, data("collection.newick"), "--jobs", "3"}));
    ASSERT_EQ(rows.size(), 1u + 9u);
    const std::vector<std::string> pairRows = lines(pairwise);
    for (size_t i = 0; i < 9; ++i) {
        std::vector<std::string> f = fields(rows[1 + i]);
        EXPECT_EQ(f[0], std::to_string(i));
        EXPECT_EQ(f[1], "ref");
        EXPECT_EQ(f[8], "collection:" + std::to_string(i + 1));
        EXPECT_EQ(f[9], "reference"); // the stem of its file
        // The pairwise table pairs no tree with itself, so this row has no counterpart there and
        // is checked by its value alone.
        if (i == 0) {
            EXPECT_EQ(f[3], "0"); // the reference against itself
            continue;
        }
        // Row (0, i) of the pairwise table: the same pair the other way round.
        std::vector<std::string> g = fields(pairRows[i]);
        // Pairwise rows start with (0, 1), (0, 2) and so on up to (0, 8), so behind the header
        // line i is the pair (0, i). This assertion keeps the comparison below from silently
        // reading another pair.
        ASSERT_EQ(g[1], std::to_string(i));
        // Shared taxa, value, status and polytomies do not depend on which tree comes first. The
        // time in column 5 differs between runs and the names in 8 and 9 differ by design, so they
        // are left out.
        for (int col : {2, 3, 4, 6}) EXPECT_EQ(f[col], g[col]) << rows[1 + i] << " / " << pairRows[i];
    }
}

// Runs the same trees from a NEXUS file and from a Newick file and compares whole tables. Times
// are masked, and the names are dropped because they come from the stems of differently named
// files.
TEST(BatchValues, NexusFilesGiveTheTablesOfTheirNewickEquivalents) {
    const std::string nexus = std::string(VORNIX_TEST_DATA) + "/nexus/";
    const std::pair<const char*, const char*> files[] = {{"posterior.trees", "posterior.newick"},
                                                         {"mixed_case.nex", "mixed_case.newick"}};
    for (const auto& [nexusFile, newickFile] : files) {
        const std::string other = nexus + nexusFile;
        const std::string newick = nexus + newickFile;
        for (const char* option : {"-rSPRDist", "-HN"}) {
            SCOPED_TRACE(std::string(nexusFile) + " " + option);
            const std::string expected = withoutNames(masked(table({option, "--pairwise", newick})));
            // At least the header and one row, so that two tables without any pair cannot pass as
            // equal.
            ASSERT_GE(lines(expected).size(), 2u);
            EXPECT_EQ(withoutNames(masked(table({option, "--pairwise", other}))), expected);
            const std::string reference = temp("reference.newick");
            // The reference is taken from the Newick file for both runs below, so the format of
            // the collection is the one thing that differs between them.
            writeFile(reference, lines(readFile(newick))[0] + "\n");
            EXPECT_EQ(withoutNames(masked(table({option, "--against", reference, other}))),
                      withoutNames(masked(table({option, "--against", reference, newick}))));
        }
    }
}

// Applies the flags' work to each tree in this process with prepareTree, runs the rewritten
// collection without flags, and expects the rows that the flags give on the untouched collection.
TEST(BatchValues, TreeFlagsRewriteEachTreeOfTheCollection) {
    const std::string reference = temp("reference.newick");
    writeFile(reference, lines(readFile(data("collection.newick")))[0] + "\n");
    TreePrep prep;
    setCollapseSupport(prep, "70");
    setRoot(prep, "midpoint");
    // The collection rewritten here; a tree that cannot be keeps its text and its reason.
    std::string rewritten;
    // One entry per tree, empty when the tree could be rewritten; row r of the table belongs to
    // entry r - 1.
    std::vector<std::string> why;
    for (const std::string& t : lines(readFile(data("collection.newick")))) {
        try {
            // When prepareTree throws, nothing has been appended yet, so the handler can add the
            // original line without leaving half a tree before it.
            rewritten += prepareTree(t, 1, prep) + "\n";
            why.emplace_back();
        } catch (const Failure& f) {
            // The unchanged tree holds the place, so later trees keep their numbers and the rows
            // of the two tables still line up.
            rewritten += t + "\n";
            // Drops the last character of the failure's text, because the reason is compared below
            // with a field inside a table row.
            why.push_back(f.text.substr(0, f.text.size() - 1));
        }
    }
    const std::string plain = temp("rewritten.newick");
    writeFile(plain, rewritten);
    const std::vector<std::string> want =
        lines(withoutNames(masked(table({"-HN", "--against", reference, plain}))));
    const std::vector<std::string> got =
        lines(withoutNames(masked(table({"-HN", "--collapse-support", "70", "--root", "midpoint", "--against",
                                         reference, data("collection.newick")}))));
    ASSERT_EQ(got.size(), want.size());
    int failed = 0;
    for (size_t r = 1; r < got.size(); ++r) {
        if (why[r - 1].empty()) {
            EXPECT_EQ(got[r], want[r]);
        } else {
            ++failed;
            // The message counts trees from 0, as the first columns do: row 1 reports "tree 0".
            EXPECT_EQ(fields(got[r])[4], "error: tree " + std::to_string(r - 1) + ": " + why[r - 1]);
        }
    }
    EXPECT_GT(failed, 0); // the fixture has trees without lengths
}

// Finds the expected value by brute force: a single run for each rooting of the gene tree, keeping
// the least. The reference, the second text of the pair, keeps its own root.
TEST(BatchValues, BestRootingIsTheLeastOverTheRootingsOfTheGeneTree) {
    TaxonTable taxa;
    const std::vector<GeneTree> trees = collection(taxa);
    const std::string reference = temp("reference.newick");
    writeFile(reference, lines(readFile(data("collection.newick")))[0] + "\n");
    const std::vector<std::string> rows =
        lines(table({"-rSPRDist", "--root", "best", "--against", reference, data("collection.newick")}));
    ASSERT_EQ(rows.size(), 1u + trees.size());
    for (size_t r = 1; r < rows.size(); ++r) {
        const Restricted pair = restrictedPair(trees[r - 1], trees[0], taxa);
        // The rootings are listed after the cut to the shared taxa, so they are those of the
        // restricted tree, not of the whole gene tree.
        const Rootings rootings(pair.newick[0]);
        // -1 stands for no run yet and is replaced by the first distance. If there were no
        // rootings it would remain, and the comparison with the row would fail.
        int least = -1;
        for (int k = 0; k < rootings.count(); ++k) {
            const oracle::ToolOutput one =
                oracle::runTool(VORNIX_EXE, "rSPRDist", {rootings.rootedOn(k), pair.newick[1]});
            ASSERT_TRUE(one.rsprDistance.has_value()) << one.text;
            least = least < 0 ? *one.rsprDistance : std::min(least, *one.rsprDistance);
        }
        EXPECT_EQ(fields(rows[r])[3], std::to_string(least)) << rows[r];
    }
}

TEST(BatchRun, TheTableIsTheSameForAnyNumberOfJobs) {
    const std::vector<std::string> args{"-HN", "--pairwise", data("collection.newick")};
    // A null jobs leaves the flag out, so the program's default number of jobs is tested as well.
    // Times are masked, since they differ from run to run.
    auto withJobs = [&](const char* jobs) {
        std::vector<std::string> a = args;
        if (jobs != nullptr) a.insert(a.end(), {"--jobs", jobs});
        return masked(table(a));
    };
    const std::string one = withJobs("1");
    EXPECT_EQ(withJobs("2"), one);
    EXPECT_EQ(withJobs("7"), one);
    EXPECT_EQ(withJobs(nullptr), one);
    // On standard output, from the binary: the same table and nothing else.
    std::vector<std::string> a = args;
    a.insert(a.end(), {"--jobs", "3"});
    // No --out is given here, so the table goes to the child's standard output. The child is
    // waited for before its files are read, so that they are complete.
    Child child(a);
    ASSERT_EQ(child.wait(), 0) << readFile(child.errFile);
    EXPECT_EQ(masked(readFile(child.outFile)), one);
    EXPECT_EQ(readFile(child.errFile), ""); // no progress when standard error is no terminal
}

// Runs the shards 1/m to m/m one by one, strips their headers and joins the rows in shard order.
// This must give the full table, so no pair may be lost, repeated or moved.
TEST(BatchRun, ShardsConcatenateToTheFullTable) {
    const std::vector<std::string> args{"-rSPRDist", "--pairwise", data("collection.newick")};
    const std::string full = masked(table(args));
    // Fewer shards than the 36 pairs, and more, so that some shards have nothing to do.
    for (int m : {4, 50}) {
        std::string merged = kHeader + "\n";
        int empty = 0;
        for (int k = 1; k <= m; ++k) {
            std::vector<std::string> a = args;
            a.insert(a.end(), {"--shard", std::to_string(k) + "/" + std::to_string(m)});
            const std::string shard = masked(table(a));
            // A shard without pairs still writes the header. The extra 1 here and below is the
            // header's newline.
            ASSERT_EQ(shard.compare(0, kHeader.size() + 1, kHeader + "\n"), 0);
            merged += shard.substr(kHeader.size() + 1);
            empty += shard.size() == kHeader.size() + 1;
        }
        EXPECT_EQ(merged, full) << m << " shards";
        // With 50 shards for 36 pairs, 14 must be empty, which leaves exactly one pair for each of
        // the others.
        EXPECT_EQ(empty, m > 36 ? m - 36 : 0);
    }
}

TEST(BatchRun, ResumingWritesOnlyTheMissingRows) {
    const std::vector<std::string> args{"-rSPRDist", "--pairwise", data("collection.newick")};
    const std::string full = table(args);
    const std::string out = temp("resume.tsv");
    // A table left by an earlier run of the test would be resumed instead of written anew.
    std::remove(out.c_str());
    std::vector<std::string> a = args;
    a.insert(a.end(), {"--out", out});
    ASSERT_EQ(inProcess(a).status, 0); // the run's record beside out
    // Ten rows and half of the eleventh, as a kill can leave the file.
    const std::vector<std::string> rows = lines(full);
    std::string part;
    for (int r = 0; r <= 10; ++r) part += rows[r] + "\n";
    part += rows[11].substr(0, 7);
    // Three states to resume from: ten full rows and a torn one, a torn header, and an empty file.
    // Each must end in the full table.
    for (const std::string& start : {part, kHeader.substr(0, 5), std::string()}) {
        writeFile(out, start);
        RunResult r = inProcess(a);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string resumed = readFile(out);
        EXPECT_EQ(masked(resumed), masked(full));
        if (start == part) {
            // Compared without masking: the ten rows come from the first run with their times, so
            // they match only if they were kept and not solved again. The last 7 characters are
            // the torn row, which is not part of what must be kept.
            EXPECT_EQ(resumed.compare(0, part.size() - 7, part, 0, part.size() - 7), 0);
        }
    }
    // A finished table is left as it is.
    const std::string done = readFile(out);
    ASSERT_EQ(inProcess(a).status, 0);
    // Also unmasked, so that a rewrite with new times would show.
    EXPECT_EQ(readFile(out), done);
}

TEST(BatchRun, ResumesAfterAKill) {
    // Pairs (0, 1) and (1, 2) run into the time limit, so the run is
    // surely still going when its first row appears.
    const std::string out = temp("killed.tsv");
    std::remove(out.c_str());
    // One job solves the pairs one after another. The restarted run below uses the same arguments,
    // including --out, and so picks up the same table.
    const std::vector<std::string> args{
        "-HN", "--pairwise", data("timeout.newick"), "--time-limit", "1", "--jobs", "1", "--out", out};
    Child child(args);
    ASSERT_GT(child.pid, 0);
    // Ends the polling even if no row ever appears, so that a broken run fails the test instead of
    // hanging it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Two lines are the header and the first finished row.
    while (lines(readFile(out)).size() < 2 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(child.pid, SIGKILL);
    // A child ended by a signal is reported as 128 plus its number, here 128 + 9 = 137. A run that
    // had finished by itself would give another status and leave nothing to resume.
    ASSERT_EQ(child.wait(), 128 + SIGKILL) << "the run ended before the kill";
    const std::string killed = readFile(out);
    ASSERT_GE(lines(killed).size(), 2u);
    // The full table has four lines, the header and three pairs, so fewer than four means that
    // there is still work for the second run.
    ASSERT_LT(lines(killed).size(), 4u);

    Child again(args);
    ASSERT_EQ(again.wait(), 0) << readFile(again.errFile);
    const std::string resumed = readFile(out);
    EXPECT_EQ(resumed.compare(0, killed.size(), killed), 0); // the rows of the killed run stay as they were
    // A timeout's bound depends on the machine: only its form is fixed.
    std::string shape;
    for (const std::string& line : lines(masked(resumed))) {
        std::vector<std::string> f = fields(line);
        // Replaces the machine-dependent numbers but keeps the checks on form: a value without
        // ">=" or an empty upper bound stays as it is and fails the comparison below.
        if (f[4] == "timeout" && f[3].rfind(">=", 0) == 0) f[3] = ">=k";
        if (f[4] == "timeout" && !f[7].empty()) f[7] = "u";
        // Rebuilds the line with a tab before all fields but the first, so empty fields keep their
        // place.
        for (size_t k = 0; k < f.size(); ++k) shape += (k ? "\t" : "") + f[k];
        shape += '\n';
    }
    EXPECT_EQ(shape, kHeader + "\n0\t1\t150\t>=k\ttimeout\t-\t0\tu\ttimeout:1\ttimeout:2\n"
                               "0\t2\t150\t1\tok\t-\t0\t\ttimeout:1\ttimeout:3\n"
                               "1\t2\t150\t>=k\ttimeout\t-\t0\tu\ttimeout:2\ttimeout:3\n");
}

TEST(BatchRun, APairOverTheTimeLimitReportsItsProvenBound) {
    // Pairs (0, 1) and (1, 2) need hours; (0, 2) is one move apart.
    const std::vector<std::string> rows =
        lines(table({"-HN", "--pairwise", data("timeout.newick"), "--time-limit", "0.3", "--jobs", "2"}));
    ASSERT_EQ(rows.size(), 4u);
    // Behind the header the rows are (0, 1), (0, 2) and (1, 2), so the two hard pairs are rows 1
    // and 3.
    for (int r : {1, 3}) {
        std::vector<std::string> f = fields(rows[r]);
        EXPECT_EQ(f[4], "timeout") << rows[r];
        // Must hold before the rest of the field is read as a number from its third character on.
        ASSERT_EQ(f[3].substr(0, 2), ">=") << rows[r];
        EXPECT_GE(std::stoi(f[3].substr(2)), 1) << rows[r];
        // The greedy forest's size: the value, found 60 moves apart, lies between.
        ASSERT_FALSE(f[7].empty()) << rows[r];
        EXPECT_GE(std::stoi(f[7]), std::stoi(f[3].substr(2))) << rows[r];
        // Far above the limit of 0.3 seconds, to leave room for a slow machine, yet low enough to
        // catch a pair that ignores its limit.
        EXPECT_LT(std::stod(f[5]), 30) << rows[r];
    }
    EXPECT_EQ(fields(rows[2])[3], "1");
    EXPECT_EQ(fields(rows[2])[4], "ok");
}

// Tree 1 holds A twice, so the three pairs it is in carry the error and leave their counts and
// value empty, while the other pairs are solved as usual. Trees 0 and 2 share A, B and C and agree
// on them, giving 0; tree 3 shares just A with trees 0 and 2, too few to compare.
TEST(BatchRun, AFailedPairStaysInItsRow) {
    const std::string trees = tempDir() + "mixed.newick";
    writeFile(trees, "((A,B),(C,D));\n((A,A),(C,D));\n((A,B),C);\n(X,(Y,A));\n");
    EXPECT_EQ(masked(table({"-rSPRDist", "--pairwise", trees})),
              kHeader + "\n" +
                  "0\t1\t\t\terror: tree 1: The label A appears more than once in the "
                  "tree.\t-\t\t\tmixed:1\tmixed:2\n"
                  "0\t2\t3\t0\tok\t-\t0\t\tmixed:1\tmixed:3\n"
                  "0\t3\t1\t\ttoo-few-shared-taxa\t-\t0\t\tmixed:1\tmixed:4\n"
                  "1\t2\t\t\terror: tree 1: The label A appears more than once in the "
                  "tree.\t-\t\t\tmixed:2\tmixed:3\n"
                  "1\t3\t\t\terror: tree 1: The label A appears more than once in the "
                  "tree.\t-\t\t\tmixed:2\tmixed:4\n"
                  "2\t3\t1\t\ttoo-few-shared-taxa\t-\t0\t\tmixed:3\tmixed:4\n");
}

TEST(BatchCli, RefusesWhatItCannotRunWithOneLine) {
    const std::string trees = data("collection.newick");
    const std::string empty = temp("empty.newick"), one = temp("one.newick"), open = temp("open.newick");
    // Blanks and a comment, so the file exists and has text but no tree.
    writeFile(empty, "  \n[a comment]\n");
    writeFile(one, "((A,B),C);\n");
    // The second tree lacks its closing semicolon.
    writeFile(open, "((A,B),C);\n((A,C),B)\n");
    const std::string emptyDir = temp("empty-dir"), blankList = temp("blank-list.txt");
    // Clears what an earlier run may have left, since the case needs a directory with nothing in
    // it.
    std::filesystem::remove_all(emptyDir);
    std::filesystem::create_directory(emptyDir);
    writeFile(blankList, "# no files yet\n\n");
    // Pairs of arguments and the exact message expected. A flag that takes a value does not accept
    // another flag as that value, as the case of --out followed by --jobs shows. The texts are
    // compared whole, so a change of wording in the program must be made here too.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-MAF", "--pairwise", trees},
         "Batch mode (--pairwise, --against) computes -rSPRDist or -HN, not '-MAF'."},
        {{"-LB", "--against", one, trees},
         "Batch mode (--pairwise, --against) computes -rSPRDist or -HN, not '-LB'."},
        {{"-HN", "--pairwise", trees, "--fast"},
         "Unknown flag '--fast'; batch mode takes --pairwise, --against, --out, --jobs, --time-limit and "
         "--shard."},
        {{"-HN", "--pairwise", trees, "--jobs"}, "--jobs needs a value."},
        {{"-HN", "--pairwise", "--out", "--jobs", "2", trees}, "--out needs a value."},
        {{"-HN", "--pairwise", trees, "--jobs", "0"}, "--jobs takes a whole number from 1 to 1024, not '0'."},
        {{"-HN", "--pairwise", trees, "--jobs", "2x"},
         "--jobs takes a whole number from 1 to 1024, not '2x'."},
        {{"-HN", "--pairwise", trees, "--time-limit", "-1"},
         "--time-limit takes a number of seconds above 0, not '-1'."},
        {{"-HN", "--pairwise", trees, "--time-limit", "nan"},
         "--time-limit takes a number of seconds above 0, not 'nan'."},
        {{"-HN", "--pairwise", trees, "--shard", "0/3"}, "--shard takes K/M with 1 <= K <= M, not '0/3'."},
        {{"-HN", "--pairwise", trees, "--shard", "4/3"}, "--shard takes K/M with 1 <= K <= M, not '4/3'."},
        {{"-HN", "--pairwise", trees, "--shard", "3"}, "--shard takes K/M with 1 <= K <= M, not '3'."},
        {{"-HN", "--pairwise", trees, "--jobs", "2", "--jobs", "3"}, "--jobs is given twice."},
        {{"-HN", "--soft-polytomies", "--pairwise", trees, "--soft-polytomies"},
         "--soft-polytomies is given twice."},
        {{"-HN", "--pairwise", "--against", one, trees}, "Give either --pairwise or --against, not both."},
        {{"-HN", "--jobs", "2", trees}, "Batch mode needs --pairwise or --against."},
        {{"-HN", "--pairwise"}, "Batch mode needs a tree file."},
        {{"-HN", "--pairwise", temp("missing.newick")}, "Failed to open " + temp("missing.newick")},
        {{"-HN", "--against", temp("missing.newick"), trees}, "Failed to open " + temp("missing.newick")},
        {{"-HN", "--against", trees, trees},
         "The reference file " + trees + " must hold one tree; it holds 9."},
        {{"-HN", "--against", empty, trees}, empty + " holds no trees."},
        {{"-HN", "--pairwise", empty}, empty + " holds no trees."},
        {{"-HN", "--pairwise", one}, "--pairwise needs two or more trees; " + one + " holds one."},
        {{"-HN", "--pairwise", open}, "The last tree of " + open + " has no ';' at its end."},
        {{"-HN", "--pairwise", trees, open}, "The last tree of " + open + " has no ';' at its end."},
        {{"-HN", "--pairwise", trees, emptyDir}, "The directory " + emptyDir + " holds no tree files."},
        {{"-HN", "--pairwise", listArg(blankList)}, "The list " + blankList + " names no tree files."},
        {{"-HN", "--pairwise", listArg(temp("no-list.txt"))}, "Failed to open " + temp("no-list.txt")},
        {{"-HN", "--against", emptyDir, trees}, "Failed to open " + emptyDir},
        {{"-HN", "--pairwise", trees, "--out", testing::TempDir() + "no/such/dir.tsv"},
         "Failed to open " + testing::TempDir() + "no/such/dir.tsv for writing."},
    };
    for (const auto& [args, message] : cases) {
        RunResult r = inProcess(args);
        // The arguments in one string, to tell which case failed; the checks do not stop the loop,
        // so the remaining cases still run.
        std::string shown;
        for (const std::string& a : args) shown += a + " ";
        EXPECT_EQ(r.status, 1) << shown;
        // Equality with the message and one newline also rules out further output on standard
        // error.
        EXPECT_EQ(r.err, message + "\n") << shown;
    }
}

TEST(BatchCli, ShowsProgressOnATerminal) {
    const std::string out = temp("tty.tsv"), trees = data("collection.newick");
    // A finished table from an earlier run would be resumed, with no pairs left to show progress
    // on.
    std::remove(out.c_str());
    int master = -1;
    // The child gets a pseudo-terminal as its standard input, output and error, and what it writes
    // there is read from master.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(VORNIX_EXE, VORNIX_EXE, "-rSPRDist", "--pairwise", trees.c_str(), "--out", out.c_str(),
              static_cast<char*>(nullptr));
        // Reached when execl fails. _exit leaves without running the exit handlers copied from the
        // test process, and 127 makes the status check below fail.
        _exit(127);
    }
    std::string screen;
    char buf[4096];
    // Drains the terminal before waiting: a child that fills its buffer would block, and waitpid
    // would never return. When the child has closed its side, read gives 0 or, on Linux, an error;
    // both end the loop.
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) screen.append(buf, static_cast<size_t>(n));
    close(master);
    int ws = 0;
    waitpid(pid, &ws, 0);
    ASSERT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << screen;
    EXPECT_NE(screen.find("36/36 pairs"), std::string::npos) << screen;
}

// A search stopped by its deadline leaves what it has proven: a bound that
// the deepening reached and that the number cannot be below. The rSPR
// distance of the pair is 49; its hybridization number is no smaller. The
// clock is read after so many copies, so an expired deadline stops the
// search at the same point on any machine.
TEST(Deadline, AnAbandonedSearchLeavesAProvenLowerBound) {
    const std::string pair = readFile(data("deadline.newick"));
    for (Job op : {kHN, kRSPRDist}) {
        // Stays -1 unless the deadline stops the search, so a search that ends in another way also
        // fails the lower check below.
        long long proven = -1;
        {
            Context c;
            // The deadline has already passed when the search starts, so its first look at the
            // clock ends it.
            c.deadline.set(Deadline::Clock::now());
            loadTrees(c, pair);
            try {
                twotree::twoTreeNumber(c, op);
                ADD_FAILURE() << "the search finished";
            } catch (const DeadlineReached&) {
                // The context is declared outside the try block, so what the search recorded in it
                // can still be read after the exception.
                proven = c.provenFinished + c.provenCurrent;
            }
        }
        releaseThreadNodes(); // what the abandoned search held; the leak checker of the sanitizer build
                              // watches
        EXPECT_GE(proven, 1) << op;
        EXPECT_LE(proven, 49) << op;
    }
    // The thread goes on solving after the release.
    const std::vector<std::string> trees = lines(readFile(data("timeout.newick")));
    Context c;
    loadTrees(c, trees[0] + "\n" + trees[2] + "\n");
    EXPECT_EQ(twotree::twoTreeNumber(c, kRSPRDist), 1);
}

} // namespace
