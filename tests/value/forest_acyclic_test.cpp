// The forest value search in its acyclic mode against the brute force: the
// fewest trees of an acyclic agreement forest (the hybridization number plus
// one) and a forest of that many that agrees and is acyclic, on random sets of
// two to five trees, most with common clusters to split and join again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oracle/oracle.h"
#include "oracle/randtree.h"
#include "value/forest.h"
#include "value/instances.h"

namespace {

TEST(AcyclicValue, FewestTreesAndAnAcyclicForestOnRandomSets) {
    int cases = 0, split = 0;
    for (int numTrees = 2; numTrees <= 5; ++numTrees)
        for (int taxa = 4; taxa <= 10; ++taxa)
            for (int moves = 1; moves <= 4; ++moves)
                for (uint64_t seed = 1; seed <= 3; ++seed) {
                    const std::vector<std::string> trees = randtree::randomCase(
                        taxa, moves, 47000 + numTrees * 1000 + taxa * 100 + moves * 10 + seed, numTrees);
                    std::string shown;
                    for (const std::string& t : trees) shown += " " + t;
                    SCOPED_TRACE(shown);
                    const oracle::Problem p(trees);
                    const oracle::Solutions s = oracle::solve(p);
                    const value::ForestInstance in = valuetest::instanceOf(p, trees, true);
                    Context c;
                    value::Blocks forest;
                    const int got = value::fewestAcyclicOf(c, in, &forest);
                    ASSERT_EQ(got, s.hybridizationNumber + 1);
                    ASSERT_EQ(static_cast<int>(forest.size()), got);
                    EXPECT_EQ(valuetest::forestError(p, forest, true), "");
                    oracle::Forest f;
                    for (const std::vector<int>& b : forest) {
                        oracle::Mask m = 0;
                        for (int x : b) m |= oracle::Mask{1} << x;
                        f.push_back(m);
                    }
                    oracle::canonical(f);
                    EXPECT_TRUE(p.acyclic(f));
                    ++cases;
                    split += got > 1 && got < in.n ? 1 : 0;
                }
    EXPECT_GT(split, cases / 2);
}

} // namespace
