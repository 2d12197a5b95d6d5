// Independent checker for the tool's answers, written from the definitions
// alone and by brute force, so that it shares no idea with the searches.
//
// Trees get the dummy leaf rho (a new root whose children are rho and the old
// root) before they are compared; rho is called "dummy", as the tool prints it.
// Leaves are numbered 0..n-1 in order of first appearance in the first tree,
// rho last, and a block of a forest is a bit mask over them. Subset tables
// have 2^n entries, hence the small limit on the number of leaves.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace oracle {

using Mask = uint32_t;
using Forest = std::vector<Mask>; // blocks, kept sorted by canonical()

constexpr int kMaxLeaves = 14; // taxa plus rho
constexpr int kMaxTrees = 8;

// A parsed rooted tree (any degree); label empty at unlabelled vertices.
struct ParsedTree {
    std::vector<std::vector<int>> children;
    std::vector<std::string> label;
    int root = -1;
};

// Plain Newick: nested parentheses, labels plain or in single or double
// quotes, an optional ';'. Branch lengths are skipped. Throws std::runtime_error.
ParsedTree parseNewick(const std::string& text);

// The tree back in Newick, ended by ';'; a label with characters other than
// letters, digits and '_' goes in double quotes. mirrored: every vertex's
// children in the other order.
std::string writeNewick(const ParsedTree& tree, bool mirrored = false);

void canonical(Forest& forest);

// Two or more rooted binary trees on one taxon set, with rho added. An
// agreement forest is one of all the trees at once.
class Problem {
public:
    explicit Problem(const std::vector<std::string>& newicks); // throws std::runtime_error

    int leafCount() const { return n_; } // taxa plus rho
    int rho() const { return n_ - 1; }
    int treeCount() const { return static_cast<int>(trees_.size()); }
    const std::vector<std::string>& names() const { return names_; } // index -> name, rho is "dummy"

    // The restrictions of every tree to the leaf set are the same tree.
    bool consistent(Mask block) const { return consistent_[block]; }
    // Empty when forest is an agreement forest, else the first reason it is not.
    std::string agreementForestError(const Forest& forest) const;
    // Assumes an agreement forest: no directed cycle in the inheritance graph.
    bool acyclic(const Forest& forest) const;

    // Calls visit on every agreement forest (blocks in order of their least
    // leaf): the partitions are built block by block, each new block taken
    // consistent and vertex-disjoint in every tree from the blocks before it.
    void forEachAgreementForest(const std::function<void(const Forest&)>& visit) const;

    // Names (taxa and "dummy") to a forest; empty forest and a reason in
    // error when the groups are not a partition of the leaves.
    Forest forestFromNames(const std::vector<std::vector<std::string>>& groups, std::string& error) const;
    std::string format(const Forest& forest) const; // "{dummy c} {a b}" in leaf order

private:
    struct Tree {
        std::vector<Mask> cluster;  // leaves below each vertex
        std::vector<int> lca;       // per subset: vertex with the least cluster holding it
        std::vector<uint64_t> span; // per subset: vertices of the minimal subtree spanning it
    };
    void enumerate(Mask remaining, uint64_t* used, Forest& blocks,
                   const std::function<void(const Forest&)>& visit) const;

    int n_ = 0;
    std::vector<std::string> names_;
    std::map<std::string, int> index_;
    std::vector<Tree> trees_;
    std::vector<char> consistent_;
};

// A forest as sets of names, so that problems that number the leaves
// differently compare.
using NamedForest = std::set<std::set<std::string>>;
NamedForest byNames(const Problem& problem, const Forest& forest);
std::set<NamedForest> byNames(const Problem& problem, const std::vector<Forest>& forests);

// Everything the brute force knows about one problem.
struct Solutions {
    int rsprDistance = -1;        // min cuts over agreement forests
    std::vector<Forest> mafs;     // all agreement forests with rsprDistance + 1 blocks
    int hybridizationNumber = -1; // min cuts over acyclic agreement forests
    std::vector<Forest> maafs;    // all acyclic ones with hybridizationNumber + 1 blocks
    long forestsSeen = 0;         // agreement forests enumerated
    // Without the root leaf (the PACE 2026 definition): the fewest blocks of
    // a partition of the taxa that is an agreement forest once {rho} is
    // added as a block of its own.
    int paceSize = -1;
};
Solutions solve(const Problem& problem); // each list canonical and sorted

// A network in extended Newick as the tool prints it: a mark "#H<k>" after a
// label or a closing parenthesis names reticulation k; its occurrence with a
// subtree (or the taxon name) is the vertex, the others are extra incoming
// edges of it.
struct Network {
    std::vector<std::vector<int>> children;
    std::vector<int> parentCount;
    std::vector<std::string> label; // taxon name, or empty
    std::set<long> marks;           // distinct reticulation numbers
    int root = -1;
};
Network parseNetwork(const std::string& text); // throws std::runtime_error on a malformed or cyclic text

// Empty when some choice of one incoming edge per reticulation vertex gives
// `tree` (Newick, taxa only) after dead ends are pruned and unary vertices
// suppressed; otherwise a reason.
std::string displayError(const Network& network, const std::string& tree);

} // namespace oracle
