// Settings of a single run that come from flags after the option. A run
// without flags keeps every default, and so prints what it always printed.
#pragma once

#include <string>

struct RunOptions {
    // -MAF: print a smallest agreement forest without the extra root leaf,
    // one Newick tree per line, as the PACE 2026 challenge defines it.
    bool pace = false;
};
