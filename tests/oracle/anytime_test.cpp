// Runs stopped by --time-limit against the brute force: the greedy forest
// behind the upper bound, and whole runs whose limit has passed before the
// search begins, which then stop at its first search node (the greedy forest
// of so few leaves is built whole all the same); and SIGINT on a long run.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bounds/upperbound.h"
#include "core/context.h"
#include "input/loader.h"
#include "oracle/oracle.h"
#include "oracle/randtree.h"
#include "oracle/toolrun.h"

namespace {

using oracle::Forest;
using oracle::Problem;

std::string joined(const std::vector<std::string>& trees) {
    std::string text;
    for (const std::string& t : trees) text += t + "\n";
    return text;
}

// Small sets of two to four trees, few and many moves apart.
std::vector<std::vector<std::string>> smallSets() {
    std::vector<std::vector<std::string>> sets;
    uint64_t seed = 11;
    for (int trees = 2; trees <= 4; ++trees)
        for (int taxa : {5, 9, 12})
            for (int moves : {1, 3, 8})
                for (int k = 0; k < 3; ++k) sets.push_back(randtree::randomCase(taxa, moves, ++seed, trees));
    return sets;
}

// The forest of the printed (or built) groups; an empty error means a
// partition of the leaves.
Forest named(const Problem& p, const std::vector<std::vector<std::string>>& groups) {
    std::string error;
    Forest f = p.forestFromNames(groups, error);
    EXPECT_EQ(error, "");
    return f;
}

TEST(GreedyForest, IsAnAgreementForestAcyclicWhenAsked) {
    for (const auto& trees : smallSets()) {
        const Problem p(trees);
        for (bool acyclic : {false, true}) {
            Context c;
            loadTrees(c, joined(trees));
            const LeafGroups groups = greedyForest(c, acyclic, c.deadline);
            std::vector<std::vector<std::string>> names;
            for (const std::vector<int>& g : groups) {
                names.emplace_back();
                for (int x : g) names.back().push_back(x < c.leaves ? c.wordList[x - 1] : "dummy");
            }
            const Forest f = named(p, names);
            EXPECT_EQ(p.agreementForestError(f), "") << trees[0] << " " << trees[1];
            if (acyclic) {
                EXPECT_TRUE(p.acyclic(f)) << trees[0] << " " << trees[1];
            }
        }
    }
}

// "Lower bound: L" and the like; -1 when the line is missing.
int numberAfter(const oracle::ToolOutput& out, const std::string& prefix) {
    for (const std::string& line : out.lines)
        if (line.rfind(prefix, 0) == 0) return std::stoi(line.substr(prefix.size()));
    return -1;
}

TEST(TimeLimit, StoppedRunsBoundTheAnswerAndPrintAValidForest) {
    const std::vector<std::string> options = {"rSPRDist", "HN", "MAF", "MAAF", "MAFs", "MAAFs"};
    const std::vector<std::vector<std::string>> sets = smallSets();
    for (size_t s = 0; s < sets.size(); s += 3) {
        const std::vector<std::string>& trees = sets[s];
        const Problem p(trees);
        const oracle::Solutions best = oracle::solve(p);
        for (const std::string& option : options) {
            const oracle::ToolOutput out = oracle::runTool(VORNIX_EXE, option + " --time-limit 1e-9", trees);
            const std::string shown = option + " on " + joined(trees) + out.text;
            ASSERT_EQ(out.status, 0) << shown;
            const bool acyclic = option == "HN" || option == "MAAF" || option == "MAAFs";
            const int answer = acyclic ? best.hybridizationNumber : best.rsprDistance;
            // Bounds that meet at once (a greedy forest that is optimal) give
            // the answer as a finished run prints it.
            if (out.text.find("\nStopped at the time limit, but the bounds meet: the answer is proven.\n") !=
                std::string::npos) {
                EXPECT_NE(option, "MAFs");
                EXPECT_NE(option, "MAAFs");
                const std::string line = std::string("*** ") + (acyclic ? "Hybridization number: " : "rSPR distance: ") +
                                         std::to_string(answer) + " ***";
                EXPECT_NE(out.text.find(line), std::string::npos) << shown;
                EXPECT_TRUE(out.endsWithElapsed) << shown;
                if (option == "MAF" || option == "MAAF") {
                    ASSERT_EQ(out.solutions.size(), 1u) << shown;
                    EXPECT_EQ(p.agreementForestError(named(p, out.solutions[0].groups)), "") << shown;
                }
                continue;
            }
            // A limit already past stops the run at its first search node.
            ASSERT_NE(out.text.find("\nStopped at the time limit.\n"), std::string::npos) << shown;
            const int lower = numberAfter(out, "Lower bound: "), upper = numberAfter(out, "Upper bound: ");
            EXPECT_GE(lower, 0) << shown;
            EXPECT_LE(lower, answer) << shown;
            EXPECT_GE(upper, answer) << shown;
            EXPECT_TRUE(out.endsWithElapsed) << shown;
            if (option != "MAF" && option != "MAAF") {
                EXPECT_TRUE(out.solutions.empty()) << shown;
                continue;
            }
            ASSERT_EQ(out.solutions.size(), 1u) << shown;
            const oracle::ToolSolution& sol = out.solutions[0];
            const Forest f = named(p, sol.groups);
            EXPECT_EQ(static_cast<int>(f.size()), upper + 1) << shown;
            EXPECT_EQ(p.agreementForestError(f), "") << shown;
            if (option == "MAAF") {
                EXPECT_TRUE(p.acyclic(f)) << shown;
                ASSERT_TRUE(sol.network.has_value()) << shown;
                const oracle::Network net = oracle::parseNetwork(*sol.network);
                for (const std::string& t : trees) EXPECT_EQ(oracle::displayError(net, t), "") << shown;
            }
        }
    }
}

// Whether process pid catches SIGINT now (its handler is in place).
bool catchesInterrupt(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) & (1ULL << (SIGINT - 1))) != 0;
    return false;
}

// Waits (a minute at most) until caught(pid) is as wanted.
bool waitFor(pid_t pid, bool wanted) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (catchesInterrupt(pid) != wanted)
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// A run on a pair that needs hours, interrupted once or twice.
TEST(TimeLimit, FirstInterruptStopsLikeTheLimitSecondEndsTheRun) {
    const std::string trees = testing::TempDir() + "anytime_hard.newick",
                      out = testing::TempDir() + "anytime.out";
    {
        std::ofstream f(trees);
        f << joined(randtree::randomCase(200, 150, 7));
    }
    for (int interrupts : {1, 2}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            execl(VORNIX_EXE, VORNIX_EXE, "-rSPRDist", trees.c_str(), "--time-limit", "3600",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_TRUE(waitFor(pid, true));
        kill(pid, SIGINT);
        if (interrupts == 2) {
            ASSERT_TRUE(waitFor(pid, false)); // the handler gave way to the default action
            kill(pid, SIGINT);
        }
        int ws = 0;
        waitpid(pid, &ws, 0);
        std::stringstream text;
        text << std::ifstream(out).rdbuf();
        const bool stopped =
            WIFEXITED(ws) && WEXITSTATUS(ws) == 0 &&
            text.str().find("\nStopped at the time limit.\nLower bound: ") != std::string::npos &&
            text.str().find("\nUpper bound: ") != std::string::npos;
        if (interrupts == 1) {
            EXPECT_TRUE(stopped) << text.str();
        } else {
            // Ended by the second one, unless the run had already printed
            // its bounds and ended in the moment between the two.
            EXPECT_TRUE((WIFSIGNALED(ws) && WTERMSIG(ws) == SIGINT) || stopped) << text.str();
        }
    }
}

} // namespace
