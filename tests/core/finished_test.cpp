// Disjoint cycles among finished components: the graph has an arc A -> B when
// A's root lies on or above B's root in some tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/finished.h"
#include "testutil.h"

using testutil::TestTrees;

namespace {

struct Case {
    const char* name;
    std::string tree1, tree2;
    std::vector<std::vector<int>> components; // leaf labels; the first `added` are new
    int added;
    int known;
    int cycles;
};

int cyclesFor(const Case& k) {
    TestTrees t({k.tree1, k.tree2});
    t.c.lca.build({t.c.hqq[0], t.c.hqq[1]}, t.c.total);
    const int trees[2] = {0, 1};
    std::vector<int> roots;
    for (const auto& leaves : k.components)
        for (int tree : trees) {
            int r = leaves[0];
            for (size_t i = 1; i < leaves.size(); ++i) r = t.c.lca_f(tree, r, leaves[i])->id;
            roots.push_back(r);
        }
    CycleScratch scratch;
    return finishedCycles(t.c, trees, 2, roots, static_cast<int>(k.components.size()), k.added, k.known,
                          scratch);
}

TEST(FinishedCycles, CountsDisjointCycles) {
    const std::vector<Case> cases = {
        // {1,2} sits above {3,4} in tree 1 and below it in tree 2
        {"two-cycle", "(((3,4),1),2);", "(((1,2),3),4);", {{1, 2}, {3, 4}}, 2, 0, 1},
        {"same trees, no cycle", "(((3,4),1),2);", "(((3,4),1),2);", {{1, 2}, {3, 4}}, 2, 0, 0},
        {"two disjoint two-cycles",
         "((((3,4),1),2),(((7,8),5),6));",
         "((((1,2),3),4),(((5,6),7),8));",
         {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
         4,
         0,
         2},
        // the new component {5,6} lies on no cycle: the known count stands
        {"known cycle, new component off it",
         "((((3,4),1),2),(5,6));",
         "((((1,2),3),4),(5,6));",
         {{5, 6}, {1, 2}, {3, 4}},
         1,
         1,
         1},
        {"new component closes a cycle",
         "((((3,4),1),2),(5,6));",
         "((((1,2),3),4),(5,6));",
         {{1, 2}, {3, 4}, {5, 6}},
         1,
         0,
         1},
    };
    for (const Case& k : cases) EXPECT_EQ(cyclesFor(k), k.cycles) << k.name;
}

} // namespace
