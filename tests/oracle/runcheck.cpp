/*
 * Compares what the tool prints with answers computed here by solve, and turns each difference
 * into a line of text. solveAll must come first: it gives one Expected per case, and runAll pairs
 * the two lists by index. runAll picks a check through checkFor, starts the tool on two cases at a
 * time and passes each parsed ToolOutput to that check. The checks append to a vector of fault
 * strings instead of stopping at the first one, so an empty vector means the run passed. RunStats
 * collects figures that are reported but fail nothing, and the test sees at most one failure per
 * runAll call.
 */
#include "oracle/runcheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <set>
#include <sstream>

namespace oracle {

namespace {

// Limits only the reports written out in full; failing cases beyond it still count in the totals.
constexpr size_t kShownFailures = 4;

// The sanitized tool starts about fifteen times slower; there only every
// eighth pair of cases (both child orders) is run.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kPairStride = 8;
#else
// The stride is applied to i / 2, so a pair of cases is kept or dropped as a whole. With 1 all of
// them run; with 8 the indexes 0, 1, 16, 17, 32, 33 and so on are left.
constexpr size_t kPairStride = 1;
#endif

// Runs that time out or crash cost up to the time limit each, so after this
// many the rest is skipped; wrong answers cost nothing more, and every case
// is still run so that the count of failing ones is complete.
constexpr size_t kStopAfterBrokenRuns = 10;

// Decides which of the two output forms is expected: result lines for two trees, or size lines for
// more.
bool multi(const Expected& e) { return e.problem.treeCount() > 2; }

// For fault messages only: {{t1, t2}, {t3}} becomes "( t1 t2 ) ( t3 ) ", with a space left at the
// end.
std::string names(const std::vector<std::vector<std::string>>& groups) {
    std::string out;
    for (const auto& g : groups) {
        out += "(";
        for (const auto& n : g) out += " " + n;
        out += " ) ";
    }
    return out;
}

std::string tail(const std::string& text, size_t lines) {
    size_t pos = text.size();
    for (size_t k = 0; k <= lines && pos > 0; ++k) pos = text.rfind('\n', pos - 1);
    return pos == std::string::npos ? text : text.substr(pos + 1);
}

// Keeps a missing line apart from a wrong number, so the message tells whether the tool printed
// nothing or miscounted, as in "rSPR distance 3, want 2".
void expectNumber(const std::optional<int>& got, int want, const std::string& what,
                  std::vector<std::string>& faults) {
    if (!got)
        faults.push_back("no " + what + " line");
    else if (*got != want)
        faults.push_back(what + " " + std::to_string(*got) + ", want " + std::to_string(want));
}

// The result lines of the other form must not show up.
void expectNoForeignLines(const ToolOutput& out, bool multiTrees, std::vector<std::string>& faults) {
    if (multiTrees) {
        if (out.rsprDistance || out.hybridizationNumber) faults.push_back("two-tree result line");
        if (out.solutionCount) faults.push_back("\"Number of solutions\" line");
    } else if (out.mafSize || out.maafSize) {
        faults.push_back("\"size of an ...\" line");
    }
}

// The MAAF size opens the output (it is printed at the first success); the
// MAF size closes it, after the blocks.
void expectSizeLine(const ToolOutput& out, bool acyclic, int want, std::vector<std::string>& faults) {
    // Built from the wanted number, not the printed one, so the position test below compares the
    // whole line, text and number together.
    const std::string line =
        std::string(acyclic ? "size of an MAAF: " : "size of an MAF: ") + std::to_string(want);
    const size_t n = out.lines.size();
    // The length tests come first because n is unsigned: n - 2 would wrap around for an output of
    // fewer than two lines. In an output of 9 lines the MAF size has to be lines[7], with the
    // elapsed time in lines[8].
    const bool placed = acyclic ? n >= 1 && out.lines[0] == line : n >= 2 && out.lines[n - 2] == line;
    expectNumber(acyclic ? out.maafSize : out.mafSize, want, acyclic ? "MAAF size" : "MAF size", faults);
    // Position is reported only when the number itself is right. A missing or wrong number has
    // already been reported by expectNumber, and an empty optional compares unequal to want.
    if (!placed && (acyclic ? out.maafSize : out.mafSize) == want)
        faults.push_back("\"" + line + "\" not " +
                         (acyclic ? "the first line" : "just above the elapsed time"));
}

// The result number in the form of the tree count, and no line of the other form.
void expectResult(const ToolOutput& out, const Expected& e, bool acyclic, std::vector<std::string>& faults) {
    const int want = acyclic ? e.solutions.hybridizationNumber : e.solutions.rsprDistance;
    expectNoForeignLines(out, multi(e), faults);
    if (multi(e))
        expectSizeLine(out, acyclic, want, faults);
    else if (acyclic)
        expectNumber(out.hybridizationNumber, want, "hybridization number", faults);
    else
        expectNumber(out.rsprDistance, want, "rSPR distance", faults);
}

// Faults of the network beyond display: distinct marks numbering the size,
// each mark under a parent once and on a vertex with two parents or more.
// tag ends in "has ".
void checkMarks(const Network& n, int hybridization, std::vector<std::string>& faults,
                const std::string& tag) {
    if (static_cast<int>(n.marks.size()) != hybridization)
        faults.push_back(tag + std::to_string(n.marks.size()) + " reticulations");
    // Counts the vertices with more than one parent; the comparison after the loop needs this
    // total to equal the number of marks.
    size_t shared = 0;
    for (size_t v = 0; v < n.children.size(); ++v) {
        shared += n.parentCount[v] > 1;
        // Sorts a copy, because adjacent_find sees only neighbouring duplicates and the network
        // must keep its child order. Children 5, 2, 5 become 2, 5, 5 and the double edge shows.
        std::vector<int> kids = n.children[v];
        std::sort(kids.begin(), kids.end());
        if (std::adjacent_find(kids.begin(), kids.end()) != kids.end())
            faults.push_back(tag + "two edges from one parent into one reticulation");
    }
    // only a marked vertex can have two parents
    if (shared != n.marks.size()) faults.push_back(tag + "a mark on a vertex with one parent");
}

// The printed solutions as forests, with every fault of form or validity.
std::vector<Forest> checkSolutions(const ToolOutput& out, const Expected& e, size_t blocks, bool acyclic,
                                   const std::vector<std::string>& trees, std::vector<std::string>& faults,
                                   RunStats* stats) {
    const Problem& p = e.problem;
    const bool many = multi(e);
    std::vector<Forest> printed;
    // The count line belongs to the two-tree form; with more trees expectNoForeignLines reports it
    // as a fault instead.
    if (!many) {
        if (!out.solutionCount)
            faults.push_back("no \"Number of solutions\" line");
        else if (*out.solutionCount != static_cast<int>(out.solutions.size()))
            faults.push_back("\"Number of solutions: " + std::to_string(*out.solutionCount) + "\" but " +
                             std::to_string(out.solutions.size()) + " blocks printed");
    }
    // The heading depends on both choices: "in an MAF:" for two trees, "in an MAF are:" for more,
    // and likewise with MAAF.
    const std::string heading = std::string("The leaf sets of the trees in an ") +
                                (acyclic ? "MAAF" : "MAF") + (many ? " are:" : ":");
    std::set<Forest> seen;
    for (const ToolSolution& sol : out.solutions) {
        const std::string tag = "solution " + std::to_string(sol.number) + " " + names(sol.groups) + ": ";
        if (sol.heading != heading) faults.push_back(tag + "heading \"" + sol.heading + "\"");
        std::string error;
        const Forest f = p.forestFromNames(sol.groups, error);
        // Groups that don't make a forest are dropped here, so such a block is missing from the
        // returned vector and none of the later tests run on it.
        if (!error.empty()) {
            faults.push_back(tag + error);
            continue;
        }
        // The cycle test is asked only of a forest that passed as an agreement forest, so a block
        // gets one of these two faults at most.
        if (std::string why = p.agreementForestError(f); !why.empty())
            faults.push_back(tag + why);
        else if (acyclic && !p.acyclic(f))
            faults.push_back(tag + "cyclic");
        if (f.size() != blocks)
            faults.push_back(tag + std::to_string(f.size()) + " components, want " + std::to_string(blocks));
        if (!seen.insert(f).second) faults.push_back(tag + "printed twice");
        // A forest is kept even if a test above found a fault in it, so callers may take the
        // vector as valid and free of duplicates only while faults is empty.
        printed.push_back(f);
        if (!acyclic) {
            if (sol.network) faults.push_back(tag + "a network in an MAF block");
            continue;
        }
        if (!sol.network) {
            faults.push_back(tag + "no network");
            continue;
        }
        if (stats) stats->adjoining += sol.networkHeadingAdjoins;
        // An exception while reading or testing the network becomes a fault of this solution, and
        // the remaining solutions are still checked.
        try {
            const Network n = parseNetwork(*sol.network);
            checkMarks(n, e.solutions.hybridizationNumber, faults, tag + "network " + *sol.network + " has ");
            // The network must display each input tree, not just the first; a network that fails
            // for two trees gives two faults.
            for (const std::string& t : trees)
                if (std::string why = displayError(n, t); !why.empty())
                    faults.push_back(tag + "network " + *sol.network + ": " + why);
        } catch (const std::exception& ex) {
            faults.push_back(tag + ex.what());
        }
    }
    return printed;
}

} // namespace

std::vector<Expected> solveAll(const std::vector<randtree::Case>& cases, SolveSummary& summary) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<Expected> out;
    // Clears whatever the caller's summary held, so the figures cover this call alone.
    summary = {};
    for (const randtree::Case& c : cases) {
        Problem p(c.trees);
        Solutions s = solve(p);
        // Counts the cases where demanding acyclicity costs more than the plain distance; the
        // comparison adds 0 or 1.
        summary.cyclicGap += s.hybridizationNumber > s.rsprDistance;
        summary.maxDistance = std::max(summary.maxDistance, s.rsprDistance);
        summary.maxHybridization = std::max(summary.maxHybridization, s.hybridizationNumber);
        // The problem is moved only after solve has used it. One entry is pushed per case, in
        // order, which keeps expected[i] the answer to cases[i].
        out.push_back({std::move(p), std::move(s)});
    }
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

// EXPECT_EQ records a failure but doesn't end the test, so the forest is returned even when the
// names were wrong.
Forest forestOf(const Problem& p, const std::vector<std::vector<std::string>>& groups) {
    std::string error;
    Forest f = p.forestFromNames(groups, error);
    EXPECT_EQ(error, "");
    return f;
}

std::vector<std::string> checkDistance(const ToolOutput& out, const Expected& e) {
    std::vector<std::string> faults;
    expectResult(out, e, false, faults);
    if (!out.solutions.empty()) faults.push_back("solution blocks printed");
    return faults;
}

std::vector<std::string> checkHybridization(const ToolOutput& out, const Expected& e) {
    std::vector<std::string> faults;
    expectResult(out, e, true, faults);
    if (!out.solutions.empty()) faults.push_back("solution blocks printed");
    return faults;
}

std::vector<std::string> checkMaf(const ToolOutput& out, const randtree::Case& c, const Expected& e,
                                  bool all) {
    std::vector<std::string> faults;
    const Solutions& s = e.solutions;
    expectResult(out, e, false, faults);
    // Cutting d edges leaves d + 1 components, so a distance of 2 asks for 3 groups in each block.
    // No stats are passed because MAF blocks carry no network.
    std::vector<Forest> printed = checkSolutions(out, e, s.rsprDistance + 1, false, c.trees, faults, nullptr);
    if (!all) {
        if (out.solutions.size() != 1)
            faults.push_back(std::to_string(out.solutions.size()) + " solutions, want 1");
        return faults;
    }
    // a valid printed forest is a MAF, so only missing ones are left to find
    std::sort(printed.begin(), printed.end());
    // missing grows only when the search fails, since && skips the increment otherwise. With 5
    // missing, three are named and the total line still says 5.
    size_t missing = 0;
    for (const Forest& f : s.mafs)
        if (!std::binary_search(printed.begin(), printed.end(), f) && ++missing <= 3)
            faults.push_back("missing MAF " + e.problem.format(f));
    if (missing > 0)
        faults.push_back(std::to_string(missing) + " of " + std::to_string(s.mafs.size()) + " MAFs missing");
    return faults;
}

namespace {

// The clusters of a tree restricted to the names in keep: equal sets for
// equal restrictions, whatever the order of children.
std::set<std::set<std::string>> clustersOn(const ParsedTree& t, const std::set<std::string>& keep) {
    std::set<std::set<std::string>> out;
    // A std::function so that the lambda can call itself. It returns the kept names below v and
    // records them as a cluster on the way up. A vertex left with one kept branch repeats that
    // branch's set, and the outer set merges the two: ((t1,t2),t3) on {t1, t3} gives {t1}, {t3},
    // {t1, t3}, the same as (t1,t3).
    std::function<std::set<std::string>(int)> below = [&](int v) {
        std::set<std::string> names;
        if (t.children[v].empty() && keep.count(t.label[v])) names.insert(t.label[v]);
        for (int w : t.children[v]) {
            std::set<std::string> sub = below(w);
            names.insert(sub.begin(), sub.end());
        }
        // Subtrees without a kept name must leave no trace, or an empty cluster would make equal
        // restrictions differ.
        if (!names.empty()) out.insert(names);
        return names;
    };
    below(t.root);
    return out;
}

} // namespace

std::vector<std::string> checkPace(const ToolOutput& out, const randtree::Case& c, const Expected& e) {
    std::vector<std::string> faults;
    if (out.status != 0) faults.push_back("exit status " + std::to_string(out.status));
    const ParsedTree first = parseNewick(c.trees[0]);
    std::vector<std::vector<std::string>> groups;
    std::istringstream in(out.text);
    for (std::string line; std::getline(in, line);) {
        // Lines starting with # are skipped without being checked; an empty line, though, is a
        // fault.
        if (!line.empty() && line[0] == '#') continue;
        if (line.empty() || line.back() != ';') {
            faults.push_back("not a tree line: \"" + line + "\"");
            continue;
        }
        ParsedTree t;
        try {
            t = parseNewick(line);
        } catch (const std::exception& x) {
            faults.push_back(std::string("unreadable tree: ") + x.what());
            continue;
        }
        std::set<std::string> names;
        for (size_t v = 0; v < t.children.size(); ++v)
            if (t.children[v].empty()) names.insert(t.label[v]);
        // Only the shape against the first tree is compared here; the other input trees come in
        // through agreementForestError below. A leaf name unknown to the first tree also makes the
        // sets differ.
        if (clustersOn(t, names) != clustersOn(first, names))
            faults.push_back("\"" + line + "\" is not the first tree restricted to its leaves");
        groups.emplace_back(names.begin(), names.end());
    }
    // Counted before the dummy group is added, because that group is not a printed line: three
    // tree lines give trees 3 but a forest of four groups, and paceSize is compared with the 3.
    const size_t trees = groups.size();
    groups.push_back({"dummy"});
    std::string error;
    const Forest f = e.problem.forestFromNames(groups, error);
    if (!error.empty())
        faults.push_back("forest: " + error);
    else if (const std::string why = e.problem.agreementForestError(f); !why.empty())
        faults.push_back("not an agreement forest: " + why);
    if (static_cast<int>(trees) != e.solutions.paceSize)
        faults.push_back(std::to_string(trees) + " trees, want " + std::to_string(e.solutions.paceSize));
    return faults;
}

std::vector<std::string> checkMaaf(const ToolOutput& out, const randtree::Case& c, const Expected& e,
                                   bool all, RunStats* stats) {
    std::vector<std::string> faults;
    const Solutions& s = e.solutions;
    expectResult(out, e, true, faults);
    // Collected apart from the caller's stats, since checkSolutions adds to it before all faults
    // are known; a case with faults found here then contributes nothing.
    RunStats local;
    const std::vector<Forest> printed =
        checkSolutions(out, e, s.hybridizationNumber + 1, true, c.trees, faults, &local);
    if (!all && out.solutions.size() != 1)
        faults.push_back(std::to_string(out.solutions.size()) + " solutions, want 1");
    // Fewer MAAFs than expected is not a fault, but printing none is.
    if (all && out.solutions.empty()) faults.push_back("no solution printed");
    if (stats && faults.empty()) {
        stats->printed += printed.size();
        stats->expected += s.maafs.size();
        // Comparing sizes is enough here: without faults the printed forests are distinct, acyclic
        // and of the right size.
        stats->completeCases += printed.size() == s.maafs.size();
        stats->adjoining += local.adjoining;
    }
    return faults;
}

std::vector<std::string> runFaults(const ToolOutput& out, const randtree::Case& c, const Expected& e,
                                   const RunCheck& check) {
    std::vector<std::string> faults;
    if (out.status != 0) faults.push_back("exit status " + std::to_string(out.status));
    if (!out.endsWithElapsed) faults.push_back("last line is not \"Elapsed time: <n>\"");
    faults.insert(faults.end(), out.faults.begin(), out.faults.end());
    // The check runs even after a bad exit status, so one report can show both the crash and what
    // was wrong in the output.
    const std::vector<std::string> wrong = check(out, c, e);
    faults.insert(faults.end(), wrong.begin(), wrong.end());
    return faults;
}

std::string report(const std::string& option, const randtree::Case& c, const ToolOutput& out,
                   const std::vector<std::string>& faults) {
    std::string r = "-" + option + " on " + c.describe() + "\n";
    for (size_t f = 0; f < faults.size() && f < 6; ++f) r += "  " + faults[f] + "\n";
    return r + "  output ends:\n" + tail(out.text, 6);
}

RunCheck checkFor(const std::string& spelled, RunStats* stats) {
    // Without a space, find returns npos and substr keeps the whole string.
    const std::string option = spelled.substr(0, spelled.find(' ')); // the flags after it check alike
    if (option == "rSPRDist")
        return [](const ToolOutput& out, const randtree::Case&, const Expected& e) {
            return checkDistance(out, e);
        };
    if (option == "HN")
        return [](const ToolOutput& out, const randtree::Case&, const Expected& e) {
            return checkHybridization(out, e);
        };
    if (option == "MAF" || option == "MAFs")
        return [all = option == "MAFs"](const ToolOutput& out, const randtree::Case& c, const Expected& e) {
            return checkMaf(out, c, e, all);
        };
    // Any option not matched above ends up here, and only the exact word "MAAFs" asks for all
    // solutions. The lambda keeps the stats pointer, so the object must outlive the returned
    // check.
    return [all = option == "MAAFs", stats](const ToolOutput& out, const randtree::Case& c,
                                            const Expected& e) { return checkMaaf(out, c, e, all, stats); };
}

void runAll(const std::string& option, const std::vector<randtree::Case>& cases,
            const std::vector<Expected>& expected) {
    RunStats stats;
    // The PACE form has its own lines: no result lines, no elapsed time.
    const bool pace = option.find("--pace") != std::string::npos;
    // Left empty for the PACE form, which calls checkPace directly; calling an empty check would
    // throw.
    const RunCheck check = pace ? RunCheck{} : checkFor(option, &stats);
    std::vector<size_t> todo;
    for (size_t i = 0; i < cases.size(); ++i)
        if (i / 2 % kPairStride == 0) todo.push_back(i);
    std::vector<std::string> reports;
    size_t failing = 0, broken = 0, ran = 0;
    // two runs at a time: the machine has two cores and a run is mostly start-up
    for (size_t t = 0; t < todo.size() && broken < kStopAfterBrokenRuns; t += 2) {
        // Stays invalid when the number of runs is odd and the last one has no partner, which
        // valid() tests below.
        std::future<ToolOutput> second;
        if (t + 1 < todo.size())
            second = std::async(std::launch::async,
                                [&] { return runTool(VORNIX_EXE, option, cases[todo[t + 1]].trees); });
        // Elements in braces are evaluated left to right, so the first run goes on this thread
        // while the second is already under way, and only then does get() wait for it. The lambda
        // refers to t, so it must finish before t moves on.
        ToolOutput outs[2] = {runTool(VORNIX_EXE, option, cases[todo[t]].trees),
                              second.valid() ? second.get() : ToolOutput{}};
        for (size_t k = 0; k < 2 && t + k < todo.size(); ++k) {
            const size_t i = todo[t + k];
            const randtree::Case& c = cases[i];
            const ToolOutput& out = outs[k];
            ++ran;
            // The limit is tested between pairs, so the count can end one above it: 9 broken runs
            // and a pair that both break make 11.
            broken += out.status != 0;
            const std::vector<std::string> faults =
                pace ? checkPace(out, c, expected[i]) : runFaults(out, c, expected[i], check);
            if (faults.empty()) continue;
            // The increment sits in the condition so that each failing case is counted, whether or
            // not its report is kept.
            if (++failing <= kShownFailures) reports.push_back(report(option, c, out, faults));
        }
    }
    std::printf("[ oracle ] -%s: %zu cases run, %zu failing\n", option.c_str(), ran, failing);
    // Tests for a prefix, so the option still matches when flags follow it.
    if (option.rfind("MAAFs", 0) == 0) {
        // Splitting at common clusters may drop MAAFs that cross a cluster,
        // so fewer than all is reported, not failed.
        std::printf(
            "[ oracle ] MAAFs completeness: %zu of %zu MAAFs printed (%.1f%%), complete in %zu of the "
            "%zu cases without faults; %zu networks headed right after their leaf sets\n",
            stats.printed, stats.expected, stats.expected ? 100.0 * stats.printed / stats.expected : 0.0,
            stats.completeCases, ran - failing, stats.adjoining);
        ::testing::Test::RecordProperty("maafs_printed", static_cast<int>(stats.printed));
        ::testing::Test::RecordProperty("maafs_expected", static_cast<int>(stats.expected));
    }
    if (failing == 0) return;
    std::string msg = std::to_string(failing) + " failing of " + std::to_string(ran) + " cases run";
    if (broken >= kStopAfterBrokenRuns)
        msg += " (stopped early: " + std::to_string(broken) + " runs ended badly)";
    for (const std::string& r : reports) msg += "\n" + r;
    // One failure for the whole batch, raised after all runs, with the kept reports in its
    // message.
    ADD_FAILURE() << msg;
}

} // namespace oracle
