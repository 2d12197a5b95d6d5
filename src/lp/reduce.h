// Common pendant subtrees: a cluster below which every tree is the same tree
// becomes one taxon. Some smallest forest keeps such a subtree whole (any
// block that meets it can take all of it, and blocks inside it can merge into
// one), so the fewest blocks do not change; this holds for any number of
// trees, with or without the root leaf (which is a taxon like the others).
// Found exactly in O(t n): the lca of a tree-0 cluster in tree i is folded up
// from its children, and the cluster is one of tree i when that lca has as
// many taxa below it.
#pragma once

#include <vector>

#include "lp/instance.h"
#include "lp/integer.h"

namespace lp {

struct Reduction {
    ForestInstance reduced;
    std::vector<std::vector<int>> groups; // per taxon of reduced, the original taxa it stands for

    // A forest of the reduced instance as one of the original.
    Forest expand(const Forest& forest) const;
};

Reduction collapseCommonSubtrees(const ForestInstance& instance);

} // namespace lp
