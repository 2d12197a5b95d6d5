// Gene trees rewritten before reading: weak branches contracted and new
// roots (outgroup, midpoint, the best rooting of the second tree), against
// fixtures rooted by hand and against rootings tried one by one with the
// binary.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "input/input.h"
#include "input/treeprep.h"
#include "random_trees.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    // Reads the whole file as it stands; one that cannot be opened yields an empty string.
    ss << in.rdbuf();
    return ss.str();
}

std::string fixture(const std::string& name) {
    const fs::path p = fs::path(VORNIX_TEST_DATA) / "genetrees" / name;
    // Records the failure but goes on, since a fatal assertion cannot be used in a function that
    // returns a value.
    if (!fs::exists(p)) ADD_FAILURE() << "missing fixture " << p;
    return slurp(p);
}

// The trees of a fixture, each as prepareTree makes it.
std::vector<std::string> prepared(const std::string& name, const TreePrep& prep) {
    std::vector<std::string> out;
    for (const std::string& t : splitTrees(fixture(name))) out.push_back(prepareTree(t, 1, prep));
    return out;
}

// A rooted tree with every vertex's children sorted: two texts of one tree
// give the same string. Labels without quotes only.
std::string canonical(const std::string& newick) {
    // One list of finished children per open parenthesis, while last holds the latest label or
    // subtree. A comma or closing parenthesis files last in the innermost list; closing also sorts
    // that list and joins it into a new last. (B,(D,C)) first yields (C,D), then ((C,D),B), as '('
    // sorts before letters. No label or length may follow a closing parenthesis, because it would
    // replace the subtree held in last.
    std::vector<std::vector<std::string>> open;
    std::string last;
    for (size_t i = 0; i < newick.size(); ++i) {
        const char ch = newick[i];
        if (ch == '(') {
            open.emplace_back();
        } else if (ch == ',' || ch == ')') {
            open.back().push_back(last);
            if (ch == ')') {
                std::vector<std::string> kids = std::move(open.back());
                open.pop_back();
                std::sort(kids.begin(), kids.end());
                last = "(";
                for (size_t k = 0; k < kids.size(); ++k) last += (k ? "," : "") + kids[k];
                last += ")";
            }
        } else if (ch != ';') {
            last.clear();
            while (i < newick.size() && std::string("(),;").find(newick[i]) == std::string::npos)
                last += newick[i++];
            // The loop above stopped on the delimiter; stepping back lets the outer ++i land on
            // it, so it is still handled.
            --i;
        }
    }
    return last;
}

struct Outcome {
    // Stays -1 when the program did not exit by itself, for instance when a signal ended it.
    int status = -1;
    std::string out;
};

// The binary on a file of the given trees, with the given arguments before it.
Outcome run(const std::string& args, const std::string& trees) {
    // The process id keeps test processes that run at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("vornix_genetrees_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "trees.newick", out = dir / "out";
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // binary reads it.
    std::ofstream(file, std::ios::binary) << trees;
    // The arguments stay unquoted so that the shell splits them into separate options. Input comes
    // from /dev/null, so the binary cannot wait for a terminal, and error output joins the normal
    // output so that messages can be compared.
    const std::string cmd =
        "'" VORNIX_EXE "' " + args + " '" + file.string() + "' </dev/null >'" + out.string() + "' 2>&1";
    const int raw = std::system(cmd.c_str());
    // The output is read here, before the directory is removed.
    Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out)};
    fs::remove_all(dir);
    return r;
}

// The number of a two-tree -rSPRDist or -HN run, or -1.
long long numberIn(const std::string& out) {
    for (const char* key : {"*** rSPR distance: ", "*** Hybridization number: "}) {
        const size_t at = out.find(key);
        // std::stoll stops at the first character after the digits, so the rest of the output does
        // no harm.
        if (at != std::string::npos) return std::stoll(out.substr(at + std::string(key).size()));
    }
    return -1;
}

TreePrep rootedBy(const std::string& value) {
    TreePrep p;
    setRoot(p, value);
    return p;
}

// An outgroup names a branch, not an order of taxa: E,F,G and G,E,F are one side of it and A,B,C,D
// is the other, so all must give the same root.
TEST(GeneTrees, OutgroupAndMidpointGiveTheTreeRootedByHand) {
    const std::string hand = canonical(prepared("hand_rooted.newick", TreePrep{})[0]);
    // Makes sure of the fixture itself before it serves as the reference.
    ASSERT_EQ(hand, canonical("((E,(F,G)),((C,D),(A,B)));"));
    // Both writings of the unrooted tree, and the outgroup as its other side too.
    for (const char* root : {"midpoint", "outgroup:E,F,G", "outgroup:G,E,F", "outgroup:A,B,C,D"})
        for (const std::string& t : prepared("unrooted.newick", rootedBy(root)))
            EXPECT_EQ(canonical(t), hand) << root << ": " << t;
    // A single taxon roots on its own branch.
    EXPECT_EQ(canonical(prepared("unrooted.newick", rootedBy("outgroup:G"))[1]),
              canonical("(G,(F,(E,((C,D),(A,B)))));"));
}

TEST(GeneTrees, CollapseContractsBranchesBelowTheThresholdOnly) {
    TreePrep p;
    // The texts are compared as written, not in canonical form, so the order of children must
    // survive the contraction as well. At 0.5 the groups (E,F), (G,H), (I,J) and (M,N) remain; at
    // 25 only (G,H) does, and the children of a contracted vertex take its place in the parent.
    setCollapseSupport(p, "0.5");
    EXPECT_EQ(prepared("support.newick", p)[0], "(A,B,C,D,(E,F),(G,H),(I,J),K,L,(M,N));");
    setCollapseSupport(p, "25");
    EXPECT_EQ(prepared("support.newick", p)[0], "(A,B,C,D,E,F,(G,H),I,J,K,L,M,N);");
    // Contraction comes first: the outgroup is a side of what is left.
    setRoot(p, "outgroup:G,H");
    EXPECT_EQ(canonical(prepared("support.newick", p)[0]), canonical("((G,H),(A,B,C,D,E,F,I,J,K,L,M,N));"));
}

TEST(GeneTrees, RootingsThatCannotBeMadeAreRefusedInOneLine) {
    const std::string unrooted = fixture("unrooted.newick");
    // The first tree has no lengths at all and the second has them only on its inner branches; the
    // refusal is expected at the first.
    const std::string noLengths = "((A,B),(C,D));\n((A,C):1,(B,D):1);\n";
    struct Case {
        std::string args, trees, line;
    };
    // Rows about the contents of a tree expect its number in front; rows about an option's value
    // or use do not. The last row joins the fixture to itself, which makes four trees.
    const Case cases[] = {
        {"-rSPRDist --root outgroup:A,C", unrooted,
         "Tree 1: The outgroup is not a clade of the tree, wherever it is rooted."},
        {"-HN --root outgroup:X", unrooted, "Tree 1: The tree holds none of the outgroup taxa."},
        {"-MAF --root midpoint", noLengths,
         "Tree 1: A branch has no length; --root midpoint needs every length."},
        {"-rSPRDist --root middle", unrooted,
         "--root takes outgroup:TAXON,TAXON,..., midpoint or best, not 'middle'."},
        {"-rSPRDist --collapse-support high", unrooted, "--collapse-support takes a number, not 'high'."},
        {"-MAF --root best", unrooted, "--root best works only with -rSPRDist and -HN."},
        {"-HN --root best", unrooted + unrooted, "--root best compares two trees; the file holds 4."},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args, c.trees);
        EXPECT_EQ(r.status, 1) << c.args;
        // Compares the entire output, so any further line, on either stream, fails the test.
        EXPECT_EQ(r.out, c.line + "\n") << c.args;
    }
}

// Rooted at E,F,G, the different writings become one tree, so the reported size must be 0; a tree
// the flag had missed would keep its own root and could raise it.
TEST(GeneTrees, TheFlagsApplyToEveryTreeOfTheFile) {
    const std::string trees = fixture("unrooted.newick") + fixture("hand_rooted.newick");
    const Outcome rooted = run("-MAF --root outgroup:E,F,G --collapse-support 50", trees);
    EXPECT_EQ(rooted.status, 0) << rooted.out;
    EXPECT_NE(rooted.out.find("size of an MAF: 0"), std::string::npos) << rooted.out;
}

TEST(GeneTrees, BestRootingIsTheLeastOverRootingsTriedOneByOne) {
    std::mt19937 rng(22);
    for (int round = 0; round < 6; ++round) {
        // Each branch of the second tree costs a run of the binary, so the trees stay at 4 to 7
        // taxa.
        const int n = 4 + round % 4;
        const std::string first = testutil::randomNewick(n, rng) + ";";
        const std::string second = testutil::randomNewick(n, rng) + ";";
        const char* option = round % 2 ? "-HN" : "-rSPRDist";
        SCOPED_TRACE(first + " " + second + " " + option);
        // Every cluster of the second tree is a side of one of its branches.
        long long least = -1;
        // One text per open parenthesis, gathering all that lies inside it without the
        // parentheses, which is the comma list an outgroup needs. In ((1,2),3) the inner text
        // closes as 1,2 and the outer one as 1,2,3.
        std::vector<std::string> open;
        for (char ch : second) {
            if (ch == '(') open.emplace_back();
            for (std::string& o : open)
                if (ch != '(' && ch != ')') o += ch;
            if (ch != ')') continue;
            const std::string side = open.back();
            open.pop_back();
            // The outermost cluster holds all the taxa, so it has no branch above it to root on.
            if (open.empty()) break;
            const std::string rooted = prepareTree(second, 1, rootedBy("outgroup:" + side));
            const long long v = numberIn(run(option, first + "\n" + rooted + "\n").out);
            ASSERT_GE(v, 0);
            // The first result replaces the -1; later ones only lower it.
            least = least < 0 ? v : std::min(least, v);
        }
        // The clusters above come from parentheses, so the branches of single taxa are tried here.
        for (int leaf = 1; leaf <= n; ++leaf) {
            const std::string rooted = prepareTree(second, 1, rootedBy("outgroup:" + std::to_string(leaf)));
            // A run that printed no number gives -1, which becomes the least and then cannot equal
            // a real distance.
            least = std::min(least, numberIn(run(option, first + "\n" + rooted + "\n").out));
        }
        // The same two trees, but now the binary picks the root of the second itself and must
        // reach the least value found by hand.
        const Outcome best = run(std::string(option) + " --root best", first + "\n" + second + "\n");
        EXPECT_EQ(best.status, 0);
        EXPECT_EQ(numberIn(best.out), least) << best.out;
    }
}

} // namespace
