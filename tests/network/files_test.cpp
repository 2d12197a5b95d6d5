// Whole runs of the network files: what -MAAF and -MAAFs write with
// --network-out, --certificate and --draw, read back by --check-network.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "random_trees.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
};

Result run(const std::string& args) {
    Result r;
    std::FILE* p = popen((std::string(VORNIX_EXE) + " " + args + " </dev/null 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, got);
    const int w = pclose(p);
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return r;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class NetworkFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        char name[] = "/tmp/vornix-netfiles-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    std::string data(const std::string& name) const {
        return std::string(VORNIX_TEST_DATA) + "/network/" + name;
    }
};

// Every network of the run reads back and displays every input tree, found
// by the search and through its certificate.
void checkRoundTrip(const std::string& option, const std::string& trees, const std::string& net,
                    const std::string& cert, bool binary) {
    const Result solved = run(option + " " + trees + " --network-out " + net + " --certificate " + cert +
                              (binary ? " --binary-reticulations" : ""));
    ASSERT_EQ(solved.status, 0) << solved.out;
    const std::string written = slurp(net);
    ASSERT_FALSE(written.empty());
    for (const std::string& l : lines(written)) {
        EXPECT_EQ(l.back(), ';') << l;
        if (!binary) continue;
        for (int k = 1;
             occurrences(l, "#H" + std::to_string(k) + ")") + occurrences(l, "#H" + std::to_string(k) + ",") >
             0;
             ++k)
            EXPECT_EQ(occurrences(l, "#H" + std::to_string(k) + ")") +
                          occurrences(l, "#H" + std::to_string(k) + ","),
                      2u)
                << l;
    }
    for (const std::string& extra : {std::string(), " --certificate " + cert}) {
        const Result checked = run("--check-network " + net + " " + trees + extra);
        EXPECT_EQ(checked.status, 0) << trees << "\n" << written << checked.out;
        for (const std::string& l : lines(checked.out))
            EXPECT_NE(l.find(" displays tree "), std::string::npos) << l;
    }
}

TEST_F(NetworkFiles, RandomRunsReadBackAndDisplayEveryTree) {
    std::mt19937 rng(23);
    for (int round = 0; round < 8; ++round) {
        const int count = round < 4 ? 2 : 3;
        const int taxa = count == 2 ? 10 : 8;
        std::string text;
        for (int t = 0; t < count; ++t) text += testutil::randomNewick(taxa, rng) + ";\n";
        std::ofstream(at("trees.newick")) << text;
        for (const char* option : {"-MAAF", "-MAAFs"})
            for (bool binary : {false, true})
                checkRoundTrip(option, at("trees.newick"), at("net.enewick"), at("cert.tsv"), binary);
    }
}

// Three trees whose network has a reticulation with three parents.
TEST_F(NetworkFiles, ThreeParentReticulationsBecomeChains) {
    const std::string trees = std::string(VORNIX_TEST_DATA) + "/real/10_leaves_770_trees_3_trees_1.txt";
    for (bool binary : {false, true})
        checkRoundTrip("-MAAFs", trees, at("net.enewick"), at("cert.tsv"), binary);
}

TEST_F(NetworkFiles, AnEditedEdgeIsReported) {
    const std::string trees = std::string(VORNIX_TEST_DATA) + "/../../examples/two_trees.newick";
    ASSERT_EQ(run("-MAAF " + trees + " --network-out " + at("net") + " --certificate " + at("cert")).status,
              0);
    std::string net = slurp(at("net"));
    // Human moves from beside Chimp to beside Cat.
    const size_t human = net.find("Human,");
    ASSERT_NE(human, std::string::npos);
    net.erase(human, 6);
    net.replace(net.find("Cat"), 3, "Cat,Human");
    std::ofstream(at("edited")) << net;
    for (const std::string& extra : {std::string(), " --certificate " + at("cert")}) {
        const Result r = run("--check-network " + at("edited") + " " + trees + extra);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(occurrences(r.out, "Network 1 does not display tree"), 2u) << r.out;
    }
}

TEST_F(NetworkFiles, MalformedNetworkGivesOneLine) {
    for (const char* file : {"no_subtree.enewick", "unclosed.enewick"}) {
        const Result r = run("--check-network " + data(file) + " " + data("abc_trees.newick"));
        EXPECT_EQ(r.status, 1) << file;
        EXPECT_EQ(lines(r.out).size(), 1u) << r.out;
    }
    EXPECT_EQ(run("--check-network " + data("no_subtree.enewick") + " " + data("abc_trees.newick")).out,
              "Network 1: #H1 has no subtree.\n");
}

// Tags open and close in order, and every '&' starts an entity.
bool wellFormedXml(const std::string& s) {
    std::vector<std::string> open;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            const size_t semi = s.find(';', i);
            if (semi == std::string::npos || semi - i > 6) return false;
            continue;
        }
        if (s[i] != '<') continue;
        const size_t close = s.find('>', i);
        if (close == std::string::npos) return false;
        const std::string tag = s.substr(i + 1, close - i - 1);
        i = close;
        if (tag.empty() || tag[0] == '?') continue;
        if (tag[0] == '/') {
            if (open.empty() || open.back() != tag.substr(1)) return false;
            open.pop_back();
        } else if (tag.back() != '/') {
            open.push_back(tag.substr(0, tag.find(' ')));
        }
    }
    return open.empty();
}

TEST_F(NetworkFiles, DrawingOfTheExample) {
    const std::string trees = std::string(VORNIX_TEST_DATA) + "/../../examples/two_trees.newick";
    ASSERT_EQ(run("-MAAF " + trees + " --network-out " + at("net") + " --draw " + at("net.svg")).status, 0);
    const std::string svg = slurp(at("net.svg"));
    EXPECT_TRUE(wellFormedXml(svg));
    for (const char* taxon :
         {"Human", "Chimp", "Gorilla", "Mouse", "Rat", "Hamster", "Cow", "Sheep", "Pig", "Dog", "Cat"})
        EXPECT_NE(svg.find(std::string(">") + taxon + "<"), std::string::npos) << taxon;
    // one dashed line per reticulation edge, that is per '#' in the network
    EXPECT_EQ(occurrences(svg, "stroke-dasharray"), occurrences(slurp(at("net")), "#"));
    if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "rsvg-convert is not installed (Debian librsvg2-bin)";
    ASSERT_EQ(std::system(("rsvg-convert " + at("net.svg") + " -o " + at("net.png")).c_str()), 0);
    EXPECT_EQ(slurp(at("net.png")).substr(1, 3), "PNG");
}

TEST_F(NetworkFiles, AFileThatCannotBeWrittenStopsTheRun) {
    const std::string trees = std::string(VORNIX_TEST_DATA) + "/../../examples/two_trees.newick";
    const Result r = run("-MAAF " + trees + " --network-out " + at("missing/net"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Cannot write " + at("missing/net") + ".\n");
}

} // namespace
