// Settings of a single run that come from flags after the option. A run
// without flags keeps every default, and so prints what it always printed.
#pragma once

#include <string>

struct RunOptions {
    // -MAF: print a smallest agreement forest without the extra root leaf,
    // one Newick tree per line, as the PACE 2026 challenge defines it.
    bool pace = false;
    // -MAAF, -MAAFs: files written at the end of the run (empty: none).
    std::string networkOut;     // every network printed, extended Newick, one a line
    std::string drawOut;        // the first network as an SVG picture
    std::string certificateOut; // per network and input tree, the parent kept at each reticulation
    // Those files hold two-parent reticulations only.
    bool binaryReticulations = false;

    bool wantsNetworks() const { return !networkOut.empty() || !drawOut.empty(); }
};
