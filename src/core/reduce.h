// Forest reduction: every subtree that the two forests of a pair have in
// common (same leaves, same shape) collapses to one leaf on both sides, since
// no cut inside it can help. Matching is bottom-up by pointer comparisons
// through mate and up, so a reduction is four linear passes.
#pragma once

#include "core/context.h"

// 1 if at least one common subtree was collapsed. Works in place.
int reduceForest(headPairType* hpp);
void clearFields(nodeType* p);
void matchNodes(nodeType* p);
int highMatchNodes(nodeType* p);
void cutOffIdentical(nodeType* p);
