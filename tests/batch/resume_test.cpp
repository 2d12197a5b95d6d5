// Resuming a table written with --out: only when the record beside it is
// this run's. Every other table is refused in one line, with the table and
// its record left byte for byte as they were; a killed run resumed gives the
// table and the record of an uninterrupted one.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "batch/batchtest.h"
#include "oracle/randtree.h"

namespace {

using namespace batchtest;

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// The header and the first rows of a table, as a kill leaves it.
std::string firstRows(const std::string& table, size_t rows) {
    std::string out;
    const std::vector<std::string> all = lines(table);
    for (size_t r = 0; r <= rows && r < all.size(); ++r) out += all[r] + "\n";
    return out;
}

// Two files of the collection and a reference, written afresh into dir.
struct Files {
    std::string dir, a, b, ref;
    explicit Files(const std::string& folder)
        : dir(folder), a(folder + "a.newick"), b(folder + "b.newick"), ref(folder + "ref.newick") {
        const std::vector<std::string> t = lines(readFile(data("collection.newick")));
        std::string first, second;
        for (size_t k = 0; k < t.size(); ++k) (k < 5 ? first : second) += t[k] + "\n";
        writeFile(a, first);
        writeFile(b, second);
        writeFile(ref, t[0] + "\n");
    }
};

TEST(BatchResume, RefusesATableThatAnotherRunWrote) {
    const Files f(tempDir());
    const std::string out = f.dir + "table.tsv", record = out + ".record";
    using Args = std::vector<std::string>;
    const Args hn{"-HN", "--against", f.ref, f.a, f.b};
    auto with = [](Args args, const Args& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    struct Case {
        Args made, now;             // the run that began the table, the one that resumes it
        std::function<void()> then; // done between the two
        std::string why;
    };
    const Case cases[] = {
        {with({"-rSPRDist", "--against", f.ref, f.a, f.b}, {}), hn, nullptr,
         "its run had -rSPRDist, this one has -HN"},
        {{"-HN", "--pairwise", f.a, f.b}, hn, nullptr, "its run had --pairwise, this one has --against"},
        {with(hn, {"--collapse-support", "70"}), with(hn, {"--collapse-support", "50"}), nullptr,
         "its run had --collapse-support 70, this one has --collapse-support 50"},
        {hn, with(hn, {"--soft-polytomies"}), nullptr,
         "its run had no --soft-polytomies, this one has --soft-polytomies"},
        {with(hn, {"--root", "midpoint"}), with(hn, {"--root", "outgroup:Human"}), nullptr,
         "its run had --root midpoint, this one has --root outgroup:Human"},
        {with(hn, {"--time-limit", "60"}), hn, nullptr,
         "its run had --time-limit 60, this one has no --time-limit"},
        {with(hn, {"--shard", "2/3"}), with(hn, {"--shard", "3/3"}), nullptr,
         "its run had --shard 2/3, this one has --shard 3/3"},
        {hn, hn, [&] { writeFile(f.b, firstRows(readFile(f.b), 2)); },
         "the content of tree file 2, b.newick, has changed since"},
        {hn, hn, [&] { writeFile(f.ref, "(Human,Chimp);\n"); },
         "the content of the reference, ref.newick, has changed since"},
        {hn,
         {"-HN", "--against", f.ref, f.b, f.a},
         nullptr,
         "its tree file 1 was a.newick, this one's is b.newick"},
        {hn, with(hn, {f.a}), nullptr, "its run read 2 tree files, this one reads 3"},
        {hn, hn, [&] { std::remove(record.c_str()); },
         "there is no " + record + " beside it to say which run wrote it"},
        {hn, hn, [&] { writeFile(record, "a file of the user's\n"); },
         "its record is not one this version reads"},
        {hn, hn, [&] { writeFile(out, "a file of the user's\n"); }, "its first line is not the header"},
        {with(hn, {"--shard", "2/3"}), with(hn, {"--shard", "1/3"}),
         [&] { writeFile(record, readFile(record + ".1of3")); }, "row 1 is not the pair 0 ref"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.now) shown += a + " ";
        SCOPED_TRACE(c.why);
        const Files fresh(f.dir);
        std::remove(out.c_str());
        std::remove(record.c_str());
        // The record of shard 1/3, for the case that puts it beside the rows of shard 2/3.
        ASSERT_EQ(inProcess(with(hn, {"--shard", "1/3", "--out", out})).status, 0);
        writeFile(record + ".1of3", readFile(record));
        std::remove(out.c_str());
        ASSERT_EQ(inProcess(with(c.made, {"--out", out})).status, 0);
        writeFile(out, firstRows(readFile(out), 2));
        if (c.then) c.then();
        const std::string table = readFile(out), hadRecord = exists(record) ? readFile(record) : "(none)";
        const RunResult r = inProcess(with(c.now, {"--out", out}));
        EXPECT_EQ(r.status, 1) << shown;
        EXPECT_EQ(r.err, out + " is not the table of this run (" + c.why +
                             "); give another --out or remove the file.\n");
        EXPECT_EQ(readFile(out), table);
        EXPECT_EQ(exists(record) ? readFile(record) : "(none)", hadRecord);
    }
}

// What changes no row resumes: the threads, a shard of one, a number written
// otherwise, the same files in another folder. A device is written, never
// resumed, and gets no record.
TEST(BatchResume, ResumesWhatChangesNoRow) {
    const Files f(tempDir());
    const std::string out = f.dir + "table.tsv";
    const std::string full = masked(table({"-HN", "--against", f.ref, f.a, f.b, "--time-limit", "60"}));
    const Files moved(tempDir("moved"));
    const std::vector<std::string> resumes[] = {
        {"-HN", "--against", f.ref, f.a, f.b, "--time-limit", "60.0", "--jobs", "3"},
        {"-HN", "--shard", "1/1", "--against", f.ref, f.a, f.b, "--time-limit", "6e1"},
        {"-HN", "--against", moved.ref, moved.a, moved.b, "--time-limit", "60"},
    };
    for (const std::vector<std::string>& args : resumes) {
        std::remove(out.c_str());
        ASSERT_EQ(inProcess({"-HN", "--against", f.ref, f.a, f.b, "--time-limit", "60", "--out", out}).status,
                  0);
        const std::string record = readFile(out + ".record");
        writeFile(out, firstRows(readFile(out), 3));
        std::vector<std::string> a = args;
        a.insert(a.end(), {"--out", out});
        const RunResult r = inProcess(a);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(masked(readFile(out)), full);
        EXPECT_EQ(readFile(out + ".record"), record);
    }
    EXPECT_EQ(inProcess({"-HN", "--against", f.ref, f.a, "--out", "/dev/null"}).status, 0);
}

// A table written into a directory of the collection is no tree file of it,
// nor is its record: the run that resumes it reads what the first one read.
TEST(BatchResume, ATableInsideTheCollectionIsNoTreeFile) {
    const std::string genes = tempDir("genes");
    const std::vector<std::string> t = lines(readFile(data("collection.newick")));
    for (size_t k = 0; k < 4; ++k) writeFile(genes + "g" + std::to_string(k) + ".nwk", t[k] + "\n");
    const std::string out = genes + "table.tsv";
    const std::vector<std::string> args{"-rSPRDist", "--pairwise", genes, "--out", out};
    ASSERT_EQ(inProcess(args).status, 0);
    const std::string full = readFile(out);
    ASSERT_EQ(lines(full).size(), 1u + 6u);
    writeFile(out, firstRows(full, 2));
    const RunResult r = inProcess(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(masked(readFile(out)), masked(full));
    // Named as the only input, the table is refused as no collection at all.
    EXPECT_EQ(inProcess({"-rSPRDist", "--pairwise", out, "--out", out}).err,
              "The collection holds no tree files besides this run's --out table.\n");
}

// One file per gene, as tree builders write them: a run killed after its
// first rows and run again writes the table and the record of a run that
// was never stopped.
TEST(BatchResume, AKilledRunOfManyFilesResumesToTheUninterruptedTable) {
    // Pairs of a few milliseconds each, so the run is still going at its first rows.
    const std::string genes = tempDir("genes");
    const std::vector<std::string> trees = randtree::randomCase(30, 12, 34, 20);
    std::string list;
    for (size_t k = 0; k < trees.size(); ++k) {
        const std::string name = "gene" + std::to_string(100 + k) + ".treefile";
        writeFile(genes + name, trees[k] + "\n");
        list += name + "\n";
    }
    // The list beside the folder, its paths relative to where it lies.
    const std::string folder = std::filesystem::path(temp("genes")).filename().string();
    std::string listed = "# the genes\n";
    for (const std::string& line : lines(list)) listed += folder + "/" + line + "\n";
    writeFile(temp("genes.txt"), listed);
    const std::string out = temp("killed.tsv");
    for (const std::string& collection : {genes, listArg(temp("genes.txt"))}) {
        SCOPED_TRACE(collection);
        std::remove(out.c_str());
        const std::vector<std::string> args{"-HN", "--pairwise", collection, "--jobs", "1", "--out", out};
        Child child(args);
        ASSERT_GT(child.pid, 0);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (lines(readFile(out)).size() < 4 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(child.pid, SIGKILL);
        ASSERT_EQ(child.wait(), 128 + SIGKILL) << "the run ended before the kill";
        const std::string killed = readFile(out);
        ASSERT_LT(lines(killed).size(), 190u);

        Child again(args);
        ASSERT_EQ(again.wait(), 0) << readFile(again.errFile);
        const std::string resumed = readFile(out);
        EXPECT_EQ(resumed.compare(0, killed.size(), killed), 0);
        const std::string record = readFile(out + ".record");
        const std::string whole = table({"-HN", "--pairwise", collection});
        EXPECT_EQ(masked(resumed), masked(whole));
        EXPECT_EQ(record, readFile(temp("table.tsv.record")));
        ASSERT_EQ(lines(whole).size(), 1u + 190u);
        EXPECT_EQ(fields(lines(whole)[190])[8], "gene118");
        EXPECT_EQ(fields(lines(whole)[190])[9], "gene119");
    }
}

} // namespace
