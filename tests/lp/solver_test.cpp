// The LP engine against the independent brute force (tests/oracle): the
// fewest blocks with the root leaf (the rSPR distance plus one) and without
// it (the PACE optimum), for two to four trees, on many small random sets.
// Every forest returned is checked from the definition by the oracle. The
// heuristics can be switched off, so that branch and price alone must find
// and prove the optimum, and the reduction too.
#include <gtest/gtest.h>

#include "lp/reduce.h"
#include "lp/solver.h"
#include "oracle/oracle.h"
#include "oracle/randtree.h"

namespace {

struct Variant {
    const char* name;
    bool mip, rounding, reduce, clusters, cuts, acyclic = false;
};

class LpSolverCheck : public testing::TestWithParam<Variant> {};

// The names the oracle gives: taxa as in the Newick text, rho "dummy".
oracle::Forest asOracleForest(const oracle::Problem& problem, const lp::Forest& forest,
                              const std::vector<std::string>& names, bool withRho, std::string& error) {
    std::vector<std::vector<std::string>> groups;
    for (const auto& b : forest) {
        groups.emplace_back();
        for (int a : b) groups.back().push_back(withRho && names[a] == "rho" ? "dummy" : names[a]);
    }
    if (!withRho) groups.push_back({"dummy"});
    return problem.forestFromNames(groups, error);
}

TEST_P(LpSolverCheck, AgreesWithBruteForce) {
    const Variant v = GetParam();
    const int cases = testing::FLAGS_gtest_repeat > 1 ? 60 : 120;
    for (int k = 0; k < cases; ++k) {
        const uint64_t seed = 1000 + k;
        const int trees = 2 + k % 3;
        const int taxa = 4 + k % 8;
        const int moves = 1 + k % 4;
        const auto newick = randtree::randomCase(taxa, moves, seed, trees);
        const oracle::Problem problem(newick);
        const oracle::Solutions truth = oracle::solve(problem);
        for (bool withRho : {true, false}) {
            std::vector<std::string> names;
            const lp::ForestInstance inst = lp::instanceFromNewick(newick, withRho, &names);
            lp::ForestLpConfig config;
            config.search.mip = v.mip;
            config.search.rounding = v.rounding;
            config.reduce = v.reduce;
            config.clusters = v.clusters;
            config.search.cuts = v.cuts;
            config.search.acyclic = v.acyclic;
            if (v.acyclic && !withRho) {
                continue; // the hybridization number has the root leaf
            }
            const lp::LpResult r = lp::solveForestLp(inst, config, {}, nullptr);
            const int want = v.acyclic ? truth.hybridizationNumber + 1 : withRho ? truth.rsprDistance + 1 : truth.paceSize;
            const std::string where = "seed " + std::to_string(seed) + (withRho ? " with rho" : " without rho");
            ASSERT_TRUE(r.optimal) << where;
            ASSERT_EQ(r.upperBound(), want) << where;
            ASSERT_EQ(r.lowerBound, want) << where;
            ASSERT_EQ(lp::forestError(inst, r.forest), "") << where;
            std::string error;
            const oracle::Forest f = asOracleForest(problem, r.forest, names, withRho, error);
            ASSERT_EQ(error, "") << where;
            EXPECT_EQ(problem.agreementForestError(f), "") << where;
            if (v.acyclic) {
                EXPECT_TRUE(problem.acyclic(f)) << where;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, LpSolverCheck,
                         testing::Values(Variant{"All", true, true, true, true, true},
                                         Variant{"BranchOnly", false, false, true, false, false},
                                         Variant{"BranchAndCut", false, false, true, false, true},
                                         Variant{"NoReduction", false, true, false, false, false},
                                         Variant{"ClustersOnly", false, true, false, true, false},
                                         Variant{"AcyclicClustersOnly", false, true, false, true, false, true},
                                         Variant{"Acyclic", true, true, true, true, false, true},
                                         Variant{"AcyclicBranchOnly", false, false, true, false, false, true}),
                         [](const testing::TestParamInfo<Variant>& i) { return std::string(i.param.name); });

// A start forest that is not one is ignored. (Two blocks cannot do: any two
// pairs meet at a root, and no three taxa agree.)
TEST(LpSolver, StartForestIsCheckedFirst) {
    const std::vector<std::string> newick = {"((a,b),(c,d));", "((a,c),(b,d));"};
    const lp::ForestInstance inst = lp::instanceFromNewick(newick, false);
    lp::ForestLpConfig config;
    const lp::LpResult bad = lp::solveForestLp(inst, config, {{0, 1, 2, 3}}, nullptr);
    EXPECT_TRUE(bad.optimal);
    EXPECT_EQ(bad.upperBound(), 3);
    EXPECT_EQ(lp::forestError(inst, bad.forest), "");
}

// Identical trees collapse to one taxon and need no search.
TEST(LpSolver, IdenticalTreesAreOneBlock) {
    const std::vector<std::string> newick = {"(((a,b),c),(d,e));", "((d,e),(c,(b,a)));", "((e,d),((a,b),c));"};
    for (bool rho : {true, false}) {
        const lp::ForestInstance inst = lp::instanceFromNewick(newick, rho);
        EXPECT_EQ(lp::collapseCommonSubtrees(inst).reduced.taxa(), 1);
        const lp::LpResult r = lp::solveForestLp(inst, {}, {}, nullptr);
        EXPECT_TRUE(r.optimal);
        EXPECT_EQ(r.upperBound(), 1);
    }
}

} // namespace
