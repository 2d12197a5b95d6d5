// The quick pruning test of the multi-tree searches: a greedy agreement-forest
// construction over the tree currently compared and every later input tree.
// It resolves one cherry per counted step with one to three cuts. Every
// agreement forest of the trees that refines the forest so far cuts one edge
// of each step (also inside subtrees the reduction collapsed: the argument
// holds for the subtrees the leaves stand for), and a step's edges are then
// cut, so the steps count distinct edges of any such forest: a run that needs
// more steps than the budget proves the node hopeless. When the forest agrees
// with the current tree, all its cuts, the last component's included, are
// carried to a fresh copy of tree 0 against the next tree at no cost.
#pragma once

#include "core/context.h"
#include "core/copy.h"

namespace multi {

// 1 when the greedy run makes forest 2 agree with input trees nextTree - 1 to
// numTrees - 1 within bound counted steps, else 0 (at once for a negative
// bound). Consumes the pair (both heads end empty) and releases every entry
// it pushed on its copy of the isolated list; the caller's entries stay. Its
// first forest descends from input tree nextTree - 1, its second from tree 0.
int approxMaf(Context& c, headPairType* hpp, int bound, nodeType* isolated, int nextTree);

// Post-order over the first forest below p: writes max (leaves below) on every
// vertex, chooses the cherry to resolve and its kind into tip (empty at the
// start).
void findEasyTip(const Context& c, nodeType* p, TipChoice& tip, int nextTree);
// 1: mates in one component; 2: mates in different components; 3: against the
// last tree, mates three edges apart.
int newTipType(const Context& c, nodeType* t, int nextTree);
// For a first-forest vertex with a leaf child and a cherry child: the forest-2
// cherry of kind -3 that pairs the leaf with a leaf of the cherry, or nullptr.
nodeType* newTipType2(nodeType* t);

} // namespace multi
