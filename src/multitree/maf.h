// The multi-tree search for maximum agreement forests of three or more trees
// (jobs rSPRDist, MAF and MAFs). Its results are effects: c.found, the
// solution blocks on standard output and, for MAFs, the memo entries.
#pragma once

#include "core/context.h"

namespace multi {

// Searches below the pair hpp with bound cuts left. The pair is reduced in
// place and stays with the caller. A caller starts every top-level search
// with beginMultiSearch (multitree/maaf.h).
void distanceMaf(Context& c, headPairType* hpp, int bound);

} // namespace multi
