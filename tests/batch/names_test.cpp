// Collections of many files, directories and lists, and the names of the
// trees in the table's last two columns. The rows are those of the same
// trees in one file: i and j count over all trees of all files in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batchtest.h"

namespace {

using namespace batchtest;

// The name columns of every row of a table.
std::vector<std::pair<std::string, std::string>> names(const std::string& table) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& line : lines(table)) {
        const std::vector<std::string> f = fields(line);
        EXPECT_EQ(f.size(), 10u) << line;
        if (f.size() == 10 && f[0] != "i") out.emplace_back(f[8], f[9]);
    }
    return out;
}

TEST(BatchNames, ManyFilesGiveTheRowsOfTheirTreesInOneFile) {
    const std::vector<std::string> t = lines(readFile(data("collection.newick")));
    ASSERT_EQ(t.size(), 9u);
    const std::string dir = tempDir();
    writeFile(dir + "multi.newick", t[0] + "\n" + t[1] + "\n");
    writeFile(dir + "genes/g2.nwk", t[2] + "\n");
    writeFile(dir + "genes/g3.nwk", t[3] + "\n");
    writeFile(dir + "genes/g4.tre", t[4] + "\n");
    writeFile(dir + "genes/.notes", "not a tree\n");
    writeFile(dir + "named.nex",
              "#NEXUS\nbegin trees;\n tree gene_5 = " + t[5] + "\n tree = [&U] " + t[6] + "\nend;\n");
    writeFile(dir + "more/g7.nwk", t[7] + "\n");
    writeFile(dir + "more/g8.nwk", t[8] + "\n");
    writeFile(dir + "more/list.txt", "g7.nwk\n\n# the last one\ng8.nwk\n");
    const std::vector<std::string> files{dir + "multi.newick", dir + "genes", dir + "named.nex",
                                         listArg(dir + "more/list.txt")};
    const std::vector<std::string> want{"multi:1", "multi:2", "g2", "g3", "g4",
                                        "gene_5",  "named:2", "g7", "g8"};
    for (const char* option : {"-rSPRDist", "-HN"}) {
        SCOPED_TRACE(option);
        std::vector<std::string> args{option, "--pairwise"};
        args.insert(args.end(), files.begin(), files.end());
        const std::string pairwise = masked(table(args));
        EXPECT_EQ(withoutNames(pairwise),
                  withoutNames(masked(table({option, "--pairwise", data("collection.newick")}))));
        std::vector<std::pair<std::string, std::string>> pairs;
        for (size_t i = 0; i < want.size(); ++i)
            for (size_t j = i + 1; j < want.size(); ++j) pairs.emplace_back(want[i], want[j]);
        EXPECT_EQ(names(pairwise), pairs);

        // Against a reference: name_j is the reference's, its NEXUS name where it has one.
        writeFile(dir + "species.newick", t[0] + "\n");
        writeFile(dir + "species.nex", "#NEXUS\nbegin trees; tree 'species tree' = " + t[0] + "\nend;\n");
        for (const auto& [reference, name] :
             {std::pair{"species.newick", "species"}, std::pair{"species.nex", "species tree"}}) {
            args = {option, "--against", dir + reference};
            args.insert(args.end(), files.begin(), files.end());
            const std::string against = masked(table(args));
            EXPECT_EQ(withoutNames(against), withoutNames(masked(table({option, "--against", dir + reference,
                                                                        data("collection.newick")}))));
            pairs.clear();
            for (const std::string& n : want) pairs.emplace_back(n, name);
            EXPECT_EQ(names(against), pairs);
        }
    }
}

// A tab or a line break in a name would break the row: each becomes a blank,
// as in the status column.
TEST(BatchNames, NamesAreSafeInATable) {
    const std::string dir = tempDir();
    writeFile(dir + "tab\there.nwk", "((A,B),C);\n");
    writeFile(dir + "lines.nex", "#NEXUS\nbegin trees;\n tree 'two\nlines' = ((A,C),B);\n"
                                 " tree 'a\ttab' = (A,(B,C));\nend;\n");
    const std::string got =
        masked(table({"-rSPRDist", "--pairwise", dir + "tab\there.nwk", dir + "lines.nex"}));
    EXPECT_EQ(got, kHeader + "\n"
                             "0\t1\t3\t1\tok\t-\t0\t\ttab here\ttwo lines\n"
                             "0\t2\t3\t1\tok\t-\t0\t\ttab here\ta tab\n"
                             "1\t2\t3\t1\tok\t-\t0\t\ttwo lines\ta tab\n");
}

} // namespace
