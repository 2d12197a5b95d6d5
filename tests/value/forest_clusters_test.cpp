// The order in which common clusters are split off, against the way it was
// defined: after each split, the smallest common cluster of 3 to n - 2
// leaves of the instance left (the first in tree 0's preorder among equals),
// found from the leaf sets, with the instance laid out afresh. Each cluster
// in turn becomes its least leaf or leaves the instance, at random, so that
// removals, which can make new common clusters, are met too. The clusters,
// the instances cut out for them and what is left must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "oracle/oracle.h"
#include "oracle/randtree.h"
#include "value/forest_clusters.h"

using value::FlatTree;
using value::ForestInstance;
using value::kNone;

namespace {

// Trees laid out as the engine lays out its input: root first, a parent
// before its children, left child first; leaves numbered as tree 0 meets
// them.
ForestInstance instanceOf(const std::vector<std::string>& newicks) {
    ForestInstance in;
    std::vector<std::string> labels;
    for (const std::string& text : newicks) {
        const oracle::ParsedTree t = oracle::parseNewick(text);
        FlatTree& out = in.trees.emplace_back();
        std::vector<std::pair<int, int>> todo{{t.root, kNone}};
        while (!todo.empty()) {
            auto [v, parent] = todo.back();
            todo.pop_back();
            const int id = static_cast<int>(out.size());
            out.push_back({parent, kNone, kNone, kNone});
            if (parent != kNone) (out[parent].l == kNone ? out[parent].l : out[parent].r) = id;
            if (t.children[v].empty()) {
                auto it = std::find(labels.begin(), labels.end(), t.label[v]);
                if (it == labels.end()) it = labels.insert(labels.end(), t.label[v]);
                out[id].label = static_cast<int>(it - labels.begin());
                continue;
            }
            todo.push_back({t.children[v][1], id});
            todo.push_back({t.children[v][0], id});
        }
    }
    in.n = static_cast<int>(labels.size());
    for (int x = 0; x < in.n; ++x) in.names.push_back(x);
    return in;
}

// The instance restricted to the leaves kept (unary vertices suppressed),
// numbered in order, with addLeaf one more leaf beside each root; names are
// carried through to the caller's numbers.
ForestInstance restrictTo(const ForestInstance& in, const std::vector<char>& keep, bool addLeaf) {
    ForestInstance out;
    std::vector<int> renum(in.n, kNone);
    for (int x = 0; x < in.n; ++x)
        if (keep[x]) {
            renum[x] = out.n++;
            out.names.push_back(in.names[x]);
        }
    const int added = out.n;
    if (addLeaf) {
        ++out.n;
        out.names.push_back(kNone);
    }
    for (const FlatTree& tree : in.trees) {
        std::vector<int> below(tree.size(), 0);
        for (size_t v = tree.size(); v-- > 0;)
            below[v] = tree[v].l < 0 ? keep[tree[v].label] : below[tree[v].l] + below[tree[v].r];
        FlatTree& t = out.trees.emplace_back();
        if (addLeaf) t.push_back({kNone, kNone, kNone, kNone});
        std::vector<std::pair<int, int>> todo{{0, addLeaf ? 0 : kNone}};
        while (!todo.empty()) {
            auto [v, parent] = todo.back();
            todo.pop_back();
            while (tree[v].l >= 0 && (below[tree[v].l] == 0 || below[tree[v].r] == 0))
                v = below[tree[v].l] == 0 ? tree[v].r : tree[v].l;
            const int id = static_cast<int>(t.size());
            t.push_back({parent, kNone, kNone, kNone});
            if (parent != kNone) (t[parent].l == kNone ? t[parent].l : t[parent].r) = id;
            if (tree[v].l < 0) {
                t[id].label = renum[tree[v].label];
                continue;
            }
            todo.push_back({tree[v].r, id});
            todo.push_back({tree[v].l, id});
        }
        if (addLeaf) {
            t.push_back({0, kNone, kNone, added});
            t[0].r = static_cast<int>(t.size()) - 1;
        }
    }
    return out;
}

// The leaves below each vertex, sorted.
std::vector<std::vector<int>> leafSets(const FlatTree& tree) {
    std::vector<std::vector<int>> sets(tree.size());
    for (size_t v = tree.size(); v-- > 0;) {
        if (tree[v].l < 0) {
            sets[v] = {tree[v].label};
            continue;
        }
        sets[v] = sets[tree[v].l];
        sets[v].insert(sets[v].end(), sets[tree[v].r].begin(), sets[tree[v].r].end());
        std::sort(sets[v].begin(), sets[v].end());
    }
    return sets;
}

// The smallest cluster of 3 to n - 2 leaves below a non-root vertex of
// every tree, the first in tree 0's array order among equals; empty when
// there is none.
std::vector<int> smallestCommon(const ForestInstance& in) {
    std::vector<std::vector<std::vector<int>>> sets;
    for (const FlatTree& t : in.trees) sets.push_back(leafSets(t));
    std::vector<int> best;
    for (size_t v = 1; v < sets[0].size(); ++v) {
        const std::vector<int>& s = sets[0][v];
        const int size = static_cast<int>(s.size());
        if (size < 3 || size > in.n - 2 || (!best.empty() && s.size() >= best.size())) continue;
        bool common = true;
        for (size_t j = 1; j < sets.size() && common; ++j)
            common = std::find(sets[j].begin() + 1, sets[j].end(), s) != sets[j].end();
        if (common) best = s;
    }
    return best;
}

// The instance as one list of numbers: n, names, each tree's vertices.
std::vector<int> flatten(const ForestInstance& in) {
    std::vector<int> out{in.n};
    out.insert(out.end(), in.names.begin(), in.names.end());
    for (const FlatTree& t : in.trees) {
        out.push_back(-9);
        for (const value::FlatVertex& v : t) out.insert(out.end(), {v.p, v.l, v.r, v.label});
    }
    return out;
}

// Follows one instance to the end with both; counts the splits of each kind.
void followSplits(const ForestInstance& in, uint64_t seed, int& standIns, int& removals) {
    std::mt19937_64 rng(seed);
    value::CommonClusters clusters(in);
    ForestInstance left = in;
    for (;;) {
        const std::vector<int> expect = smallestCommon(left);
        ASSERT_EQ(clusters.next(), !expect.empty());
        if (expect.empty()) {
            EXPECT_EQ(flatten(clusters.rest()), flatten(left));
            return;
        }
        std::vector<int> named;
        for (int x : expect) named.push_back(left.names[x]);
        ASSERT_EQ(clusters.cluster(), named);
        std::vector<char> inC(left.n, 0), rest(left.n, 1);
        for (int x : expect) inC[x] = 1, rest[x] = 0;
        for (bool addLeaf : {false, true})
            EXPECT_EQ(flatten(clusters.clusterInstance(addLeaf)), flatten(restrictTo(left, inC, addLeaf)));
        if (randtree::uniformBelow(rng, 3) == 0) {
            ++removals;
            clusters.remove();
        } else {
            ++standIns;
            rest[expect[0]] = 1;
            clusters.standIn();
        }
        left = restrictTo(left, rest, false);
    }
}

TEST(CommonClusters, SplitInTheOrderOfTheSmallestLeft) {
    int standIns = 0, removals = 0, cases = 0;
    for (int trees = 2; trees <= 5; ++trees)
        for (int taxa = 5; taxa <= 40; taxa += 5)
            for (int moves = 0; moves <= 4; ++moves)
                for (int r = 0; r < 4; ++r) {
                    const uint64_t seed = trees * 100000 + taxa * 1000 + moves * 10 + r;
                    SCOPED_TRACE(seed);
                    followSplits(instanceOf(randtree::randomCase(taxa, moves, seed, trees)), seed, standIns,
                                 removals);
                    ++cases;
                }
    // Caterpillars: every cluster common, each one's turn right after the one below it.
    for (int taxa : {5, 12, 33}) {
        std::string cat = "t1";
        for (int i = 2; i <= taxa; ++i) {
            cat.insert(0, 1, '(');
            cat.append(",t").append(std::to_string(i)).append(")");
        }
        cat += ';';
        followSplits(instanceOf({cat, cat, cat}), taxa, standIns, removals);
        ++cases;
    }
    // Both kinds of split are met often.
    EXPECT_GT(standIns, cases);
    EXPECT_GT(removals, cases / 2);
}

} // namespace
