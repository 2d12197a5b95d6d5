// The pruning test of the two-tree MAF search: a greedy approximation that
// resolves the cherries of tree 1 one at a time against forest 2, cutting at
// most three edges per counted step. Answers whether the greedy run finishes
// within bound steps; a run that needs more proves that no agreement forest
// within the budget lies below the search node.
#pragma once

#include "core/context.h"

namespace twotree {

struct TipType {
    nodeType* tip;
    TipType* next;
};

// 1 when tree 1 is reduced to a leaf or a cherry within bound counted steps,
// else 0. Consumes the pair: both heads are released and left empty.
int approxMaf(const Context& c, headPairType* hpp, int bound);
void clearRoots(nodeType* root1);
void clearRoot(nodeType* p);
void findAllTips(nodeType* p, TipType** tipHead);
void findNextTip(nodeType* tip, TipType** tipHead);

} // namespace twotree
