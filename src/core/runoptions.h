// Settings of a single run that come from flags after the option. A run
// without flags keeps every default, and so prints what it always printed.
#pragma once

#include <string>
#include <vector>

// What happens to each tree before its labels are numbered (input/treeprep.h
// does it). The defaults leave every tree exactly as written.
struct TreePrep {
    enum class Root {
        AsWritten, // the root the file gives
        Outgroup,  // on the branch that splits the outgroup taxa from the rest
        Midpoint,  // halfway along the longest leaf-to-leaf path
        Best,      // two trees: every rooting of the second, the least value kept
    };
    bool collapse = false;
    double collapseBelow = 0; // with collapse: inner branches of lesser support are contracted
    Root root = Root::AsWritten;
    std::vector<std::string> outgroup; // labels as read (unquoted content)

    // Whether the trees go through input/treeprep at all.
    bool active() const { return collapse || root != Root::AsWritten; }
};

// Which engine finds the numbers and forests that the LP engine can give.
enum class Engine {
    Auto,   // the searches first within a fixed work budget, then the LP engine
    Search, // the branch-and-bound searches alone, as before the LP engine
    Lp,     // the LP engine first wherever it serves the job
};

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
    // --collapse-support, --root: gene trees as tree builders write them.
    TreePrep prep;
    // --time-limit: seconds after which the search stops and the bounds it
    // has are printed instead of the answer (0: no limit).
    double timeLimit = 0;
    // --soft-polytomies: a vertex with more than two children stands for
    // every way of resolving it, and the answer is the least over them.
    bool softPolytomies = false;
    // --engine
    Engine engine = Engine::Auto;
    // --json: the report as one JSON object in place of its text.
    bool json = false;
    // --max-solutions: -MAFs and -MAAFs list at most this many forests, then
    // one line says the list was cut (0: every forest).
    int maxSolutions = 0;
};
