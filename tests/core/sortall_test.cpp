/*
 * Checks three sorts against independent references. sortAll takes groups of taxa, each closed by
 * 0 and the whole by -1, and must sort within the groups and then order the groups by their
 * smallest taxon. quickSort orders taxa by their postOrder rank in one chosen tree, while
 * quickSort2 orders plain ints by value. Both take inclusive bounds, so a range with its end
 * before its start is empty.
 */
#include "core/sortall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "random_trees.h"
#include "testutil.h"

namespace {

// Canonical form computed independently: sort groups, then order them.
std::vector<int> canonical(const std::vector<int>& arr) {
    // One group is open from the start and each 0 opens the next, so the last one is empty and is
    // popped below. {5, 3, 0, 1, 0, -1} gives {5, 3}, {1} and an empty group, and ends as {1, 0,
    // 3, 5, 0, -1}. The input needs its -1, a 0 after each group and no empty group, since the
    // ordering reads a[0].
    std::vector<std::vector<int>> groups(1);
    size_t i = 0;
    for (; arr[i] != -1; ++i) {
        if (arr[i] == 0)
            groups.emplace_back();
        else
            groups.back().push_back(arr[i]);
    }
    groups.pop_back();
    for (auto& g : groups) std::sort(g.begin(), g.end());
    // Each group is sorted by now, so a[0] is its smallest taxon.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
    std::vector<int> out;
    for (auto& g : groups) {
        out.insert(out.end(), g.begin(), g.end());
        out.push_back(0);
    }
    // Pads with -1 to the input's length, so that whole buffers can be compared.
    out.resize(arr.size(), -1);
    return out;
}

TEST(SortAll, Table) {
    struct Case {
        std::vector<int> in, out;
    };
    std::vector<Case> cases = {
        {{5, 3, 0, 2, 4, 0, 1, 0, -1}, {1, 0, 2, 4, 0, 3, 5, 0, -1}},
        {{4, 2, 3, 1, 0, -1, -1}, {1, 2, 3, 4, 0, -1, -1}}, // one group; entries after the end untouched
        {{7, 0, 6, 0, 5, 0, -1}, {5, 0, 6, 0, 7, 0, -1}},   // singletons reversed
        {{1, 9, 0, 2, 8, 0, -1}, {1, 9, 0, 2, 8, 0, -1}},   // already canonical
        {{9, 8, 7, 0, 3, 0, 6, 1, 0, -1}, {1, 6, 0, 3, 0, 7, 8, 9, 0, -1}},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        std::vector<int> a = cases[k].in;
        // With 10 leaves there are at most 9 taxa; as singletons they take 18 ints and the closing
        // -1, which fits in 21.
        a.resize(2 * 10 + 1, -1);
        std::vector<int> expect = cases[k].out;
        expect.resize(a.size(), -1);
        sortAll(a.data(), 10);
        EXPECT_EQ(a, expect);
    }
}

TEST(SortAll, RandomPartitionsMatchReference) {
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        // At least 2 leaves, so that taxa, which run from 1 to leaves - 1, are never empty.
        int leaves = 2 + static_cast<int>(rng() % 40);
        std::vector<int> taxa(leaves - 1);
        std::iota(taxa.begin(), taxa.end(), 1);
        std::shuffle(taxa.begin(), taxa.end(), rng);
        taxa.resize(1 + rng() % taxa.size());
        std::vector<int> a;
        for (size_t i = 0; i < taxa.size(); ++i) {
            a.push_back(taxa[i]);
            // The last taxon always closes its group, and a 0 follows only a taxon, so no group is
            // empty.
            if (i + 1 == taxa.size() || rng() % 3 == 0) a.push_back(0);
        }
        a.resize(2 * leaves + 1, -1);
        std::vector<int> expect = canonical(a);
        sortAll(a.data(), leaves);
        ASSERT_EQ(a, expect) << "round " << round;
    }
}

// Leaves of the first tree read 3, 1, 2 from left to right (after the dummy).
TEST(QuickSort, OrdersByPositionNotValue) {
    testutil::TestTrees t({"(2,(1,3))", "(1,(2,3))"});
    // Confirms the ranks that the expected order below rests on, so a change in tree reading shows
    // here and not as a sorting error.
    ASSERT_LT(t.v(0, 3)->postOrder, t.v(0, 1)->postOrder);
    ASSERT_LT(t.v(0, 1)->postOrder, t.v(0, 2)->postOrder);
    std::vector<int> a = {1, 2, 3};
    quickSort(a.data(), 0, 2, 0, t.c.direct);
    EXPECT_EQ(a, (std::vector<int>{3, 1, 2}));
    // The 9s are no taxa of these trees; they stand outside the ranges and must stay untouched.
    std::vector<int> b = {9, 2, 1, 9};
    quickSort(b.data(), 1, 1, 0, t.c.direct); // one element: nothing to do
    quickSort(b.data(), 2, 1, 0, t.c.direct); // empty range
    EXPECT_EQ(b, (std::vector<int>{9, 2, 1, 9}));
    quickSort(b.data(), 1, 2, 0, t.c.direct); // only the range moves
    EXPECT_EQ(b, (std::vector<int>{9, 1, 2, 9}));
}

TEST(QuickSort, RandomLeafSetsSortByRank) {
    std::mt19937 rng(17);
    const int n = 60;
    testutil::TestTrees t({testutil::randomNewick(n, rng), testutil::randomNewick(n, rng)});
    for (int round = 0; round < 100; ++round) {
        int j = round % 2;
        std::vector<int> a(n);
        std::iota(a.begin(), a.end(), 1);
        std::shuffle(a.begin(), a.end(), rng);
        a.resize(1 + rng() % n);
        auto rank = [&](int x) { return t.v(j, x)->postOrder; };
        std::vector<int> expect = a;
        // Each leaf has its own rank, so there is just one right order and the arrays can be
        // compared exactly.
        std::sort(expect.begin(), expect.end(), [&](int x, int y) { return rank(x) < rank(y); });
        quickSort(a.data(), 0, static_cast<int>(a.size()) - 1, j, t.c.direct);
        ASSERT_EQ(a, expect) << "round " << round;
    }
}

TEST(QuickSort2, MatchesStdSortIncludingDuplicates) {
    std::mt19937 rng(3);
    std::vector<std::vector<int>> inputs = {
        {}, {4}, {2, 1}, {5, 5, 5, 5}, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}};
    for (int round = 0; round < 100; ++round) {
        std::vector<int> a(1 + rng() % 50);
        // Up to 50 values from -2 to 7, so negatives occur and duplicates are frequent.
        for (int& x : a) x = static_cast<int>(rng() % 10) - 2;
        inputs.push_back(a);
    }
    std::vector<int> big(5000); // sorted input: the last-element pivot is at its worst
    std::iota(big.begin(), big.end(), 0);
    inputs.push_back(big);
    for (size_t k = 0; k < inputs.size(); ++k) {
        std::vector<int> a = inputs[k], expect = inputs[k];
        std::sort(expect.begin(), expect.end());
        // The empty input calls with bounds 0 and -1, which must return without touching the
        // array.
        quickSort2(a.data(), 0, static_cast<int>(a.size()) - 1);
        ASSERT_EQ(a, expect) << "input " << k;
    }
}

TEST(QuickSort2, PartitionPlacesThePivot) {
    std::vector<int> a = {7, 2, 9, 4, 4, 1, 5};
    // The pivot is the last element, 5. Four values are smaller (2, 4, 4, 1), so it must land at
    // index 4, with its neighbours in any order on the right side of it.
    int p = partition2(a.data(), 0, 6);
    ASSERT_EQ(a[p], 5);
    for (int i = 0; i < p; ++i) EXPECT_LE(a[i], 5);
    for (int i = p + 1; i < 7; ++i) EXPECT_GE(a[i], 5);
    std::vector<int> b = {3, 1, 2, 0};
    EXPECT_EQ(partition2(b.data(), 0, 3), 0); // smallest pivot goes first
    EXPECT_EQ(b[0], 0);
}

} // namespace
