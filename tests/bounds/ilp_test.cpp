// The 0-1 program of the RH bound against a brute force over 0-1 vectors:
// the model read as plain rows (no solver), the solver's answers, the attempt
// loop and the closed formula for three trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <set>

#include "bounds/ilp.h"

namespace {

// Whether trees 1..K-1 can get vectors of r bits (tree 0 the zero vector) with
// every pair at Hamming distance at least its number.
bool feasibleByVectors(const PositionDistances& d, int r) {
    const int K = static_cast<int>(d.size());
    std::vector<unsigned> v(K, 0);
    auto place = [&](auto& self, int t) -> bool {
        if (t == K) return true;
        for (unsigned x = 0; x < (1u << r); ++x) {
            bool ok = true;
            for (int i = 0; i < t && ok; ++i) ok = std::popcount(v[i] ^ x) >= d[i][t];
            if (!ok) continue;
            v[t] = x;
            if (self(self, t + 1)) return true;
        }
        return false;
    };
    return place(place, 1);
}

int leastRByVectors(const PositionDistances& d) {
    int r = 1;
    while (!feasibleByVectors(d, r)) ++r;
    return r;
}

PositionDistances randomDistances(int K, int maxD, std::mt19937& rng) {
    std::uniform_int_distribution<int> pick(1, maxD);
    PositionDistances d(K, std::vector<int>(K, 0));
    for (int i = 0; i < K; ++i)
        for (int j = i + 1; j < K; ++j) d[i][j] = d[j][i] = pick(rng);
    return d;
}

// The model's rows hold for the tree values x (bit s-1 of x[t] is x(t, s))
// with every y at its least value: 1 exactly where the pair agrees.
bool rowsHold(const RhModel& m, const std::vector<unsigned>& x, int K, int r) {
    const int C = K * (K - 1) / 2;
    std::vector<int> value(m.numCols + 1, 0);
    int p = 0;
    for (int i = 0; i < K; ++i)
        for (int j = i + 1; j < K; ++j) {
            ++p;
            for (int s = 1; s <= r; ++s) {
                const int xi = (x[i] >> (s - 1)) & 1, xj = (x[j] >> (s - 1)) & 1;
                value[(p - 1) * r + s] = xi == xj ? 1 : 0;
                if (i > 0) value[r * C + (i - 1) * r + s] = xi;
                value[r * C + (j - 1) * r + s] = xj;
            }
        }
    std::vector<double> lhs(m.numRows + 1, 0.0);
    for (int k = 1; k <= m.nonzeros(); ++k) lhs[m.ia[k]] += m.ar[k] * value[m.ja[k]];
    for (int row = 1; row <= m.numRows; ++row) {
        if (m.rowUpper[row] ? lhs[row] > m.rowBound[row] : lhs[row] < m.rowBound[row]) return false;
    }
    return true;
}

TEST(RhModel, FourTreesTwoSlotsHasTheFixedShape) {
    PositionDistances d = {{0, 2, 1, 2}, {2, 0, 1, 1}, {1, 1, 0, 2}, {2, 1, 2, 0}};
    const RhModel m = buildRhModel(d, 2);
    EXPECT_EQ(m.numRows, 30);
    EXPECT_EQ(m.numCols, 18);
    EXPECT_EQ(m.nonzeros(), 72);
    int a = 0, b = 0, c = 0;
    std::set<int> row7;
    for (int k = 1; k <= m.nonzeros(); ++k) {
        ASSERT_TRUE(m.ar[k] == 1.0 || m.ar[k] == -1.0);
        (m.ia[k] <= 12 ? a : m.ia[k] <= 24 ? b : c)++;
        if (m.ia[k] == 7) {
            row7.insert(m.ja[k]);
            EXPECT_EQ(m.ar[k], 1.0);
        }
        if (k > 1) { // row by row, columns rising within a row
            EXPECT_TRUE(m.ia[k] > m.ia[k - 1] || (m.ia[k] == m.ia[k - 1] && m.ja[k] > m.ja[k - 1]));
        }
    }
    EXPECT_EQ(a, 30);
    EXPECT_EQ(b, 30);
    EXPECT_EQ(c, 12);
    EXPECT_EQ(row7, (std::set<int>{7, 13, 15})); // y(4,1) + x(1,1) + x(2,1) >= 1
    for (int row = 1; row <= 12; ++row) {
        EXPECT_FALSE(m.rowUpper[row]);
        EXPECT_EQ(m.rowBound[row], 1.0);
        EXPECT_FALSE(m.rowUpper[row + 12]);
        EXPECT_EQ(m.rowBound[row + 12], -1.0);
    }
    // block C in pair order (0,1) (0,2) (0,3) (1,2) (1,3) (2,3): r - d
    const double want[] = {0, 1, 0, 1, 1, 0};
    for (int p = 1; p <= 6; ++p) {
        EXPECT_TRUE(m.rowUpper[24 + p]);
        EXPECT_EQ(m.rowBound[24 + p], want[p - 1]) << p;
    }
}

// The rows alone, with y at its least values, say "feasible" for exactly the
// vector assignments that keep every pair far enough apart.
TEST(RhModel, RowsMeanTheVectorCondition) {
    std::mt19937 rng(11);
    for (int K : {3, 4, 5})
        for (int r = 1; r <= 3; ++r)
            for (int round = 0; round < 4; ++round) {
                PositionDistances d = randomDistances(K, r + 1, rng);
                const RhModel m = buildRhModel(d, r);
                const int C = K * (K - 1) / 2;
                ASSERT_EQ(m.numRows, C * (2 * r + 1));
                ASSERT_EQ(m.numCols, r * C + r * (K - 1));
                std::vector<unsigned> x(K, 0);
                const unsigned span = 1u << (r * (K - 1));
                for (unsigned code = 0; code < span; ++code) {
                    bool far = true;
                    for (int t = 1; t < K; ++t) x[t] = (code >> (r * (t - 1))) & ((1u << r) - 1);
                    for (int i = 0; i < K; ++i)
                        for (int j = i + 1; j < K; ++j) far = far && std::popcount(x[i] ^ x[j]) >= d[i][j];
                    ASSERT_EQ(rowsHold(m, x, K, r), far) << "K " << K << " r " << r << " code " << code;
                }
            }
}

TEST(RhModel, SolverAgreesWithVectors) {
    std::mt19937 rng(5);
    for (int K : {4, 5})
        for (int r = 1; r <= 4; ++r)
            for (int round = 0; round < 5; ++round) {
                PositionDistances d = randomDistances(K, r + 1, rng);
                const bool want = feasibleByVectors(d, r);
                const RhAnswer got = solveRhModel(buildRhModel(d, r), -1);
                EXPECT_EQ(got, want ? RhAnswer::Feasible : RhAnswer::Infeasible) << "K " << K << " r " << r;
            }
}

TEST(RhModel, AttemptLoopStopsAtTheLeastFeasibleR) {
    std::mt19937 rng(23);
    for (int round = 0; round < 6; ++round) {
        const int K = 4 + round % 2;
        PositionDistances d = randomDistances(K, 3, rng);
        int start = 0;
        for (auto& row : d) start = std::max(start, *std::max_element(row.begin(), row.end()));
        const int want = leastRByVectors(d);
        testing::internal::CaptureStdout();
        const int got = rhBound(d, start, -1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(got, want);
        std::string lines; // one line per infeasible r, nothing of the solver's own
        for (int r = start; r < want; ++r)
            lines += "*** RH bound so far: " + std::to_string(r + 1) + " ***\n";
        EXPECT_EQ(out, lines);
    }
}

TEST(RhModel, ThreeTreeFormulaIsTheLeastR) {
    for (int a = 1; a <= 5; ++a)
        for (int b = 1; b <= a; ++b)
            for (int c = 1; c <= a; ++c) {
                PositionDistances d = {{0, a, b}, {a, 0, c}, {b, c, 0}};
                EXPECT_EQ(rhBoundThree(a, b, c), leastRByVectors(d)) << a << " " << b << " " << c;
            }
    EXPECT_EQ(rhBoundThree(2, 2, 1), 3); // half of 5 rounds up
}

} // namespace
