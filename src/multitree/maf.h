// The multi-tree search for maximum agreement forests of three or more trees
// (jobs MAF and MAFs; the number alone comes from the forest value search of
// value/forest.h). Its results are effects: s.found, the solution blocks on
// standard output and, for MAFs, the memo entries.
#pragma once

#include "multitree/search.h"

namespace multi {

// Searches below the pair hpp with bound cuts left. The pair is reduced in
// place and stays with the caller. A caller starts every top-level search
// with s.begin.
void distanceMaf(Search& s, headPairType* hpp, int bound);

} // namespace multi
