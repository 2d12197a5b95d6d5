// The forest verifier of the benchmarks (tools/pacecheck), run as a script
// runs it on the fixtures of tests/data/pacecheck: every condition of an
// agreement forest broken once, each on the smallest instance that shows
// it, and the files it must refuse as unreadable rather than judge.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path fixture(const std::string& name) { return fs::path(VORNIX_TEST_DATA) / "pacecheck" / name; }

Outcome runCheck(const fs::path& instance, const fs::path& solution) {
    const fs::path dir = fs::temp_directory_path() / ("vornix_pacecheck_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path out = dir / "stdout", err = dir / "stderr";
    const std::string cmd = "'" PACECHECK_EXE "' '" + instance.string() + "' '" + solution.string() +
                            "' </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
    Outcome r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    fs::remove_all(dir);
    return r;
}

struct Row {
    const char* instance;
    const char* solution;
    int status;
    const char* out; // the whole standard output
};

TEST(PaceCheck, JudgesForestsFromTheDefinition) {
    const Row rows[] = {
        // child order and the comment and blank lines of the solution do not matter
        {"two.nw", "two_valid.sol", 0, "VALID 2\n"},
        // {1,2} and {3,4} agree with both trees, but cross in the first
        {"two.nw", "two_overlap.sol", 1,
         "INVALID: solution tree 1 and solution tree 2 overlap in input tree 1 (a vertex on the path from "
         "taxon "
         "'3' up)\n"},
        {"two.nw", "two_disagree.sol", 1,
         "INVALID: solution tree 1 differs from input tree 1 restricted to its 3 taxa\n"},
        {"two.nw", "two_missing.sol", 1, "INVALID: taxon '4' is in no solution tree\n"},
        {"two.nw", "two_duplicate.sol", 1,
         "INVALID: taxon '4' is in solution tree 2 and in solution tree 3\n"},
        {"two.nw", "two_unknown.sol", 1, "INVALID: taxon '5' of solution tree 3 is not in the instance\n"},
        {"two.nw", "two_unary.sol", 1, "INVALID: solution tree 1 has a vertex with one child\n"},
        {"three.nw", "three.sol", 0, "VALID 3\n"},
        // the first two trees accept the forest, the third does not
        {"three_crossed.nw", "three.sol", 1,
         "INVALID: solution tree 1 and solution tree 3 overlap in input tree 3 (a vertex on the path from "
         "taxon "
         "'4' up)\n"},
        // meeting in a vertex is overlapping, though no edge is shared
        {"star.nw", "star_meet.sol", 1,
         "INVALID: solution tree 1 and solution tree 2 overlap in input tree 1 (a vertex on the path from "
         "taxon "
         "'3' up)\n"},
        {"star.nw", "star_valid.sol", 0, "VALID 3\n"},
        // any labels; branch lengths skipped
        {"names.nw", "names.sol", 0, "VALID 1\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.instance) + " " + row.solution);
        const Outcome r = runCheck(fixture(row.instance), fixture(row.solution));
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST(PaceCheck, RefusesUnreadableFilesInOneLine) {
    const Row rows[] = {
        {"two.nw", "two_no_semicolon.sol", 2, "two_no_semicolon.sol:1: the tree does not end with ';'\n"},
        {"two.nw", "two_one_line.sol", 2, "two_one_line.sol:1: text after the end of the tree\n"},
        {"bad_taxa.nw", "two_valid.sol", 2, "bad_taxa.nw:2: taxon '4' is not in the first tree\n"},
        {"bad_header.nw", "two_valid.sol", 2,
         "bad_header.nw: the header announces 3 trees of 3 leaves, the file has 2 of 3\n"},
        {"bad_inner_label.nw", "two_valid.sol", 2, "bad_inner_label.nw:2: a label on an inner vertex\n"},
        {"no_such_instance.nw", "two_valid.sol", 2, "no_such_instance.nw: cannot be read\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.instance) + " " + row.solution);
        const Outcome r = runCheck(fixture(row.instance), fixture(row.solution));
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.out, "");
        // one line, naming the file by its path
        const std::string tail = row.out;
        ASSERT_GE(r.err.size(), tail.size());
        EXPECT_EQ(r.err.rfind("pacecheck: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
    }
}

} // namespace
