// The bottom-up search against the brute force: on random sets of trees far
// apart (optima near the number of leaves), with and without the root leaf,
// it must give the fewest trees and a forest of that many that agrees; and
// it must give up, not guess, when its budget or the deadline stops it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oracle/oracle.h"
#include "oracle/randtree.h"
#include "value/forest_merges.h"
#include "value/instances.h"

using value::Blocks;
using value::fewestByMerging;
using value::ForestInstance;
using valuetest::forestError;
using valuetest::instanceOf;

namespace {

constexpr long long kBudget = 1LL << 40;

// From trees one move apart (large agreeing sets, where the search may give
// up) to trees far apart (optima near the number of leaves, where it must
// answer). Every answer must be exact.
TEST(Merges, FewestTreesAndAForestOnRandomSets) {
    int cases = 0, fewMerges = 0, gaveUp = 0;
    for (int numTrees = 2; numTrees <= 8; ++numTrees)
        for (int taxa = 4; taxa <= 11; ++taxa)
            for (int moves = 1; moves <= taxa; moves += 2)
                for (uint64_t seed = 1; seed <= 2; ++seed) {
                    const std::vector<std::string> trees = randtree::randomCase(
                        taxa, moves, 91000 + numTrees * 1000 + taxa * 100 + moves * 10 + seed, numTrees);
                    const oracle::Problem p(trees);
                    const oracle::Solutions s = oracle::solve(p);
                    for (bool withRoot : {true, false}) {
                        std::string shown = withRoot ? "root leaf:" : "no root leaf:";
                        for (const std::string& t : trees) shown += " " + t;
                        SCOPED_TRACE(shown);
                        const int want = withRoot ? s.rsprDistance + 1 : s.paceSize;
                        const ForestInstance in = instanceOf(p, trees, withRoot);
                        const bool few = want >= in.n - 3;
                        ++cases;
                        fewMerges += few;
                        Context c;
                        Blocks forest;
                        const int got = fewestByMerging(c, in, 1, kBudget, &forest);
                        if (got < 0 && !few) {
                            ++gaveUp;
                            continue;
                        }
                        ASSERT_EQ(got, want);
                        EXPECT_EQ(static_cast<int>(forest.size()), want);
                        EXPECT_EQ(forestError(p, forest, withRoot), "");
                        // Told the answer, it stops at the first forest that
                        // attains it.
                        EXPECT_EQ(fewestByMerging(c, in, want, kBudget, &forest), want);
                        EXPECT_EQ(forestError(p, forest, withRoot), "");
                    }
                }
    // Both regimes are met, and most sets are answered.
    EXPECT_GT(fewMerges, cases / 4);
    EXPECT_LT(gaveUp, cases / 10);
}

TEST(Merges, GivesUpWhenStopped) {
    const std::vector<std::string> trees = randtree::randomCase(9, 6, 4242, 4);
    const oracle::Problem p(trees);
    const ForestInstance in = instanceOf(p, trees, false);
    Context c;
    Blocks forest;
    value::MergeStats stats;
    ASSERT_GT(fewestByMerging(c, in, 1, kBudget, &forest, &stats), 0);
    EXPECT_EQ(fewestByMerging(c, in, 1, stats.steps / 2, &forest), -1);
    c.deadline.setAfter(1e-9);
    while (!c.deadline.expired()) {}
    EXPECT_EQ(fewestByMerging(c, in, 1, kBudget, &forest), -1);
}

} // namespace
