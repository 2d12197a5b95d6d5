// What a user sees when the reader meets a file: the Vornix64 binary run on
// small files, its exit status and its whole output. Malformed trees are
// refused in one line and nothing else; NEXUS files answer exactly as their
// Newick equivalents.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "timemask.h"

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

// A scratch folder for the test, removed with it.
struct Scratch {
    fs::path dir;
    Scratch() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("vornix_input_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path write(const std::string& name, const std::string& text) const {
        fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
};

// Runs the binary on one file with no standard input.
Outcome runOn(const Scratch& scratch, const std::string& option, const fs::path& file) {
    if (!fs::exists(VORNIX_EXE)) ADD_FAILURE() << "build Vornix64 first: " << VORNIX_EXE << " is missing";
    const fs::path out = scratch.dir / "stdout", err = scratch.dir / "stderr";
    std::string cmd = "'" VORNIX_EXE "' " + option + " '" + file.string() + "' </dev/null >'" + out.string() +
                      "' 2>'" + err.string() + "'";
    Outcome r;
    int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

using testutil::maskTimes;

// The network line just above the "*** End of Solution 1" line, or "".
std::string networkBeforeEnd(const std::string& out) {
    const size_t at = out.find(" End of Solution 1");
    if (at == std::string::npos) return "";
    const size_t starsStart = out.rfind('\n', at);
    if (starsStart == std::string::npos || starsStart == 0 || at == starsStart + 1) return "";
    for (size_t i = starsStart + 1; i < at; ++i)
        if (out[i] != '*') return "";
    const size_t prev = out.rfind('\n', starsStart - 1);
    if (prev == std::string::npos) return "";
    std::string line = out.substr(prev + 1, starsStart - prev - 1);
    if (line.size() < 2 || line.front() != '(' || line.back() != ')') return "";
    return line;
}

TEST(WholeRun, MalformedTreesAreRefusedInOneLine) {
    struct Case {
        const char* tree1;
        const char* tree2;
        const char* line; // the one line printed, status 1
    };
    const Case cases[] = {
        {"(a,(b,c;", "(a,(b,c));", "Tree 1 ends before a group inside it is closed."},
        {"(a,b;", "(a,b));", "Bad expression 4."},
        {"(a,b;", "(a,,b);", "Bad expression 7."},
        {"(a,(b,c);", "((a,b)(c));", "Bad expression 6."},
        {"(a,b),;", "(a,b);", "Tree 1 ends with ',' and no label after it."},
        {"(a,b);", "(a,b)(;", "Bad expression 6."},
        {")(a,b;", "(a,b);", "Bad expression 4."},
        {",((a,b),c;", "((a,c),b);", "Bad expression 7."},
        {"(A,B,C);", "(A,(B,C)(();", "Bad expression 6."},
        {"((a,b),c);", "((a,c),(b;", "Tree 2 ends before a group inside it is closed."},
        {"((a,b),c);", "(a,(b,c)),;", "Tree 2 ends with ',' and no label after it."},
    };
    Scratch scratch;
    for (const Case& c : cases) {
        fs::path f = scratch.write("case.newick", std::string(c.tree1) + "\n" + c.tree2 + "\n");
        for (const char* option : {"-rSPRDist", "-MAAF"}) {
            Outcome r = runOn(scratch, option, f);
            EXPECT_EQ(r.status, 1) << c.tree1 << " " << c.tree2;
            EXPECT_EQ(r.out, std::string(c.line) + "\n") << c.tree1 << " " << c.tree2;
            EXPECT_EQ(r.err, "");
        }
    }
}

// Groups that hold the whole rest of the tree may lack their ')': the warning,
// then the answer of the closed tree.
TEST(WholeRun, MissingOutermostParenthesesOnlyWarn) {
    Scratch scratch;
    fs::path cut = scratch.write("cut.newick", "(((a,b),c),d;\n(((a,c),(b,d);\n");
    fs::path whole = scratch.write("whole.newick", "(((a,b),c),d);\n((a,c),(b,d));\n");
    Outcome warned = runOn(scratch, "-MAFs", cut);
    Outcome plain = runOn(scratch, "-MAFs", whole);
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(maskTimes(warned.out), "Bad expression 1.\nBad expression 1.\n" + maskTimes(plain.out));

    // the warning of tree 1 is not printed when tree 2 is refused
    fs::path inner = scratch.write("inner.newick", "(((a,b),c),d;\n((a,c),(b,d;\n");
    Outcome r = runOn(scratch, "-MAFs", inner);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Tree 2 ends before a group inside it is closed.\n");
}

TEST(WholeRun, TaxonNamedDummyIsPrintedQuoted) {
    Scratch scratch;
    fs::path f = scratch.write("dummy.newick", "((dummy,B),C);\n(dummy,(B,C));\n");
    Outcome mafs = runOn(scratch, "-MAFs", f);
    EXPECT_EQ(mafs.status, 0);
    EXPECT_NE(mafs.out.find("( 'dummy' ) ( dummy C B ) \n"), std::string::npos) << mafs.out;
    EXPECT_EQ(mafs.out.find(" dummy dummy"), std::string::npos) << mafs.out;

    // the network names it so that it reads back as the same taxon
    Outcome maaf = runOn(scratch, "-MAAF", f);
    const std::string network = networkBeforeEnd(maaf.out);
    ASSERT_FALSE(network.empty()) << maaf.out;
    EXPECT_NE(network.find("'dummy'"), std::string::npos) << network;
}

// Every time line the program prints is masked, wherever it stands, and
// nothing else is: two runs that differ in their seconds compare equal.
TEST(WholeRun, TimeMaskCoversEveryTimeLine) {
    const char* cases[][2] = {
        {"Elapsed time: 12\n", "Elapsed time: N\n"},
        {"Time so far: 3\n", "Time so far: N\n"},
        {"1 2 Time: 0\n", "1 2 Time: N\n"},
        {"*** Total time: 7 ***\n", "*** Total time: N ***\n"},
        {"Total time: 1(s)\n", "Total time: N(s)\n"},
        {"Time spent on computing the rMAAF bound: 1(s)\n",
         "Time spent on computing the rMAAF bound: N(s)\n"},
        {"*** rSPR distance: 4 ***\nsize of an MAF: 3\n", "*** rSPR distance: 4 ***\nsize of an MAF: 3\n"},
    };
    for (auto [text, masked] : cases) EXPECT_EQ(maskTimes(text), masked) << text;
}

// Each NEXUS and PACE fixture beside the Newick file that holds the same
// trees: every option answers alike.
TEST(WholeRun, NexusAndPaceFilesAnswerAsTheirNewickEquivalents) {
    const char* pairs[][3] = {
        {"nexus", "consensus.con.tre", "consensus.newick"},
        {"nexus", "posterior.trees", "posterior.newick"},
        {"nexus", "mixed_case.nex", "mixed_case.newick"},
        {"nexus", "no_translate.nex", "no_translate.newick"},
        {"pace", "tiny01.nw", "tiny01.newick"}, // two trees
        {"pace", "tiny03.nw", "tiny03.newick"}, // four trees, #x lines after them
    };
    Scratch scratch;
    for (auto [folder, file, newick] : pairs) {
        const fs::path dir = fs::path(VORNIX_TEST_DATA) / folder;
        ASSERT_TRUE(fs::exists(dir / file)) << "missing fixture " << file;
        ASSERT_TRUE(fs::exists(dir / newick)) << "missing fixture " << newick;
        for (const char* option : {"-HN", "-MAAF", "-MAAFs", "-rSPRDist", "-MAF", "-MAFs", "-LB"}) {
            Outcome a = runOn(scratch, option, dir / file);
            Outcome b = runOn(scratch, option, dir / newick);
            EXPECT_EQ(a.status, 0) << file << " " << option << "\n" << a.out;
            EXPECT_EQ(a.status, b.status) << file << " " << option;
            EXPECT_EQ(maskTimes(a.out), maskTimes(b.out)) << file << " " << option;
            EXPECT_EQ(a.err, b.err) << file << " " << option; // the same polytomy note, if any
        }
    }
}

} // namespace
