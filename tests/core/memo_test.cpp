/*
 * Checks a store of integer keys kept as a red-black tree, where a key is an int array closed by
 * -1 and ordered lexicographically. The tests call init first, then search and insert, and compare
 * the answers with known keys or with a std::set. checkStore then walks the nodes from root() down
 * to the shared sentinel and verifies colours, order, count and height.
 */
#include "core/memo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace {

// A key array owned by the test (closed by -1).
struct Key {
    // Both constructors append the -1, so callers give only the ints, and Key{} is a lone -1, the
    // empty key.
    std::vector<int> v;
    Key(std::initializer_list<int> ints) : v(ints) { v.push_back(-1); }
    explicit Key(std::vector<int> ints) : v(std::move(ints)) { v.push_back(-1); }
    // Points into v without a copy, so the Key must outlive each use of the result.
    keyType k() { return keyType{v.data()}; }
};

// A datum whose array the store takes over on insert.
dataType ownedDatum(const std::vector<int>& ints) {
    int* a = new int[ints.size() + 1];
    for (size_t i = 0; i < ints.size(); ++i) a[i] = ints[i];
    a[ints.size()] = -1;
    dataType d;
    d.key.array = a;
    return d;
}

// ASSERT_EQ leaves only this helper, so a calling loop has to look at HasFatalFailure() to stop as
// well.
void insertOrFail(MemoStore& s, const std::vector<int>& ints) {
    dataType d = ownedDatum(ints);
    ASSERT_EQ(s.insert(&d), 1);
}

// Checks order and colour rules below p; returns the black height, and the
// height in nodes through *height.
int checkRb(const MemoStore::rbNode* p, const MemoStore::rbNode* sentry, int* height) {
    // The sentinel ends every path; it counts as one black node but adds nothing to the height.
    if (p == sentry) {
        *height = 0;
        return 1;
    }
    EXPECT_TRUE(p->color == 'r' || p->color == 'b');
    if (p->color == 'r') {
        // A red vertex may not have a red child. The sentinel is black, so missing children need
        // no case of their own.
        EXPECT_EQ(p->left->color, 'b');
        EXPECT_EQ(p->right->color, 'b');
    }
    // Only parent and child are compared here; a key misplaced deeper down is caught by the
    // in-order walk in checkStore.
    if (p->left != sentry) {
        EXPECT_EQ(less(p->left->data.key, p->data.key), 1);
    }
    if (p->right != sentry) {
        EXPECT_EQ(less(p->right->data.key, p->data.key), 0);
    }
    int hl = 0, hr = 0;
    int bl = checkRb(p->left, sentry, &hl);
    int br = checkRb(p->right, sentry, &hr);
    // Every path down to the sentinel must pass the same number of black nodes, which is what
    // keeps the tree balanced.
    EXPECT_EQ(bl, br);
    *height = 1 + std::max(hl, hr);
    return bl + (p->color == 'b' ? 1 : 0);
}

void collectInOrder(const MemoStore::rbNode* p, const MemoStore::rbNode* sentry,
                    std::vector<const int*>& out) {
    if (p == sentry) return;
    collectInOrder(p->left, sentry, out);
    out.push_back(p->data.key.array);
    collectInOrder(p->right, sentry, out);
}

// Checks the red-black rules, in-order sortedness and the height bound.
void checkStore(const MemoStore& s, size_t count) {
    const MemoStore::rbNode* sentry = s.sentinel();
    ASSERT_EQ(sentry->color, 'b');
    ASSERT_EQ(sentry->left, sentry);
    ASSERT_EQ(sentry->right, sentry);
    ASSERT_EQ(s.root()->color, 'b');
    int height = 0;
    checkRb(s.root(), sentry, &height);
    // The red-black bound: for 100000 keys 2 * log2(100001) is about 33.2, so at most 33 levels.
    EXPECT_LE(height, 2 * std::log2(static_cast<double>(count) + 1));
    std::vector<const int*> keys;
    collectInOrder(s.root(), sentry, keys);
    ASSERT_EQ(keys.size(), count);
    // Each neighbour must be strictly less than the next, so a key stored twice fails too.
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_EQ(less(keyType{const_cast<int*>(keys[i - 1])}, keyType{const_cast<int*>(keys[i])}), 1);
}

TEST(MemoKeys, LexicographicOrderAndEquality) {
    struct Case {
        Key a, b;
        int aLess, bLess, same;
    };
    // The numbers are less(a, b), less(b, a) and equal. A prefix sorts first because its closing
    // -1 is below any entry of a key: {1, 2} comes before {1, 2, 3}.
    std::vector<Case> cases = {
        {Key{}, Key{0}, 1, 0, 0},
        {Key{}, Key{}, 0, 0, 1},
        {Key{1, 2}, Key{1, 2, 3}, 1, 0, 0},
        {Key{1, 3}, Key{1, 2, 9}, 0, 1, 0},
        {Key{1, 2, 3}, Key{1, 2, 3}, 0, 0, 1},
        {Key{0, 5}, Key{1}, 1, 0, 0},
        {Key{7, 0}, Key{7}, 0, 1, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Case& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(less(c.a.k(), c.b.k()), c.aLess);
        EXPECT_EQ(less(c.b.k(), c.a.k()), c.bLess);
        EXPECT_EQ(equal(c.a.k(), c.b.k()), c.same);
        EXPECT_EQ(equal(c.b.k(), c.a.k()), c.same);
    }
}

TEST(MemoKeys, SetKeyStopsAtFirstNegativeAndCloses) {
    int target[6] = {9, 9, 9, 9, 9, 9};
    dataType d;
    d.key.array = target;
    int src[] = {4, 0, 5, -3, 7, -1};
    setKey(&d, keyType{src});
    // The -3 ends the copy and is written as -1; the 7 behind it is not copied, and target[4]
    // keeps its 9.
    EXPECT_EQ(std::vector<int>(target, target + 5), (std::vector<int>{4, 0, 5, -1, 9}));
    int empty[] = {-1};
    setKey(&d, keyType{empty});
    EXPECT_EQ(target[0], -1);
    // setKey writes through the array already in the datum and leaves the pointer as it was, so
    // that array must have room for the key and its -1.
    EXPECT_EQ(key(&d).array, target);
}

TEST(MemoStore, EmptyStoreFindsNothing) {
    MemoStore s;
    ASSERT_EQ(s.init(8), 1);
    EXPECT_EQ(s.root(), s.sentinel());
    Key k{1, 2};
    EXPECT_EQ(s.search(k.k()), 0);
    Key e{};
    EXPECT_EQ(s.search(e.k()), 0);
    s.clear();
    EXPECT_FALSE(s.alive());
}

TEST(MemoStore, IncreasingInsertsStayBalanced) {
    const int n = 100000;
    MemoStore s;
    ASSERT_EQ(s.init(8), 1);
    for (int i = 0; i < n; ++i) {
        // Splitting i keeps the keys increasing: 1000 becomes {3, 232}. Without rebalancing, this
        // order would grow a chain of n nodes.
        insertOrFail(s, {i >> 8, i & 255});
        if (HasFatalFailure()) return;
    }
    checkStore(s, n);
    for (int i = 0; i < n; ++i) {
        Key k{i >> 8, i & 255};
        ASSERT_EQ(s.search(k.k()), 1) << i;
    }
    // The last key stored is {390, 159}, so {390, 256} lies beyond the largest one.
    Key past{n >> 8, 256};
    EXPECT_EQ(s.search(past.k()), 0);
    // {5} begins many stored keys such as {5, 0}, but a prefix must not count as a match.
    Key prefix{5};
    EXPECT_EQ(s.search(prefix.k()), 0);
}

TEST(MemoStore, RandomKeysAgreeWithOrderedSet) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> len(0, 5), val(0, 4);
    MemoStore s;
    ASSERT_EQ(s.init(8), 1);
    std::set<std::vector<int>> model; // lexicographic order of vectors matches less()
    for (int round = 0; round < 3000; ++round) {
        // The length may be 0, so the empty key takes part, and short keys over five values repeat
        // often enough to test hits.
        std::vector<int> k(len(rng));
        for (int& x : k) x = val(rng);
        Key probe(k);
        int seen = s.search(probe.k());
        ASSERT_EQ(seen, model.count(k) ? 1 : 0);
        // Only absent keys go in, so the store and the model hold the same distinct keys.
        if (!seen) {
            insertOrFail(s, k);
            if (HasFatalFailure()) return;
            model.insert(k);
        }
    }
    checkStore(s, model.size());
    std::vector<const int*> keys;
    collectInOrder(s.root(), s.sentinel(), keys);
    size_t i = 0;
    for (const std::vector<int>& k : model) {
        Key expect(k);
        EXPECT_EQ(equal(keyType{const_cast<int*>(keys[i++])}, expect.k()), 1);
    }
}

TEST(MemoStore, ClearAndReinitStartEmpty) {
    MemoStore s;
    ASSERT_EQ(s.init(4), 1);
    s.clear(); // empty store: only the sentinel goes
    ASSERT_EQ(s.init(4), 1);
    insertOrFail(s, {1, 2});
    insertOrFail(s, {3});
    ASSERT_EQ(s.init(4), 1); // a live store is released, not leaked
    Key k{1, 2};
    EXPECT_EQ(s.search(k.k()), 0);
    insertOrFail(s, {1, 2});
    EXPECT_EQ(s.search(k.k()), 1);
    s.clear();
    ASSERT_EQ(s.init(4), 1);
    EXPECT_EQ(s.search(k.k()), 0);
    insertOrFail(s, {2});
    // the destructor releases what is left
}

} // namespace
