// Gene trees as tree builders write them: support values on the branches and
// a root put wherever the file happened to put it. Before the reader numbers
// the labels, each tree may have its weak branches contracted and be rooted
// again (TreePrep, core/runoptions.h). What comes out is plain Newick, leaf
// labels only, that the reader takes as before; lengths, inner labels and
// comments have done their work by then.
//
// Support of a branch is read, in this order, from the number written after
// its ')' (an inner label that is a decimal number: "(A,B)95" or
// "(A,B)0.95") or from a comment after the ')' that gives it as
// [&support=X], [&posterior=X], [&prob=X] (among other key=value pairs) or
// [&&NHX:...:B=X]. A branch with no such value has no support and is kept.
// A leaf's branch is never contracted.
//
// Rooting treats the tree as unrooted: a root with two children is removed
// and its two branches become one. The new root sits on one branch, so it
// has two children.
#pragma once

#include <memory>
#include <string>

#include "core/runoptions.h"

// The values of the flags, shared by single runs and the batch mode. Both
// throw Failure with one line when the value is not one they take.
void setCollapseSupport(TreePrep& prep, const std::string& value);
void setRoot(TreePrep& prep, const std::string& value);

// One tree's text, as splitTrees gives it (up to its ';'), rewritten as prep
// says: weak branches contracted, then rooted again. firstLine is the file's
// line where the text starts. Returns "(...);" on one line. Throws Failure
// with one line that does not name the tree ("The outgroup ...").
std::string prepareTree(const std::string& text, int firstLine, const TreePrep& prep);

// Every tree of a Newick file text rewritten by prepareTree, each on the line
// where it started, so that later messages name the file's lines. A failure
// is prefixed with the tree's place ("Tree 2: ").
std::string prepareTrees(const std::string& text, const TreePrep& prep);

// A tree read as unrooted (plain Newick with leaf labels), to be rooted on
// each of its branches in turn.
class Rootings {
public:
    explicit Rootings(const std::string& newick);
    ~Rootings();
    // Branches of the unrooted tree: 2n - 3 for a binary tree on n >= 2 leaves
    // (1 for a tree of one leaf, whose only rooting is itself).
    int count() const;
    // The tree rooted on branch k, as "(...);".
    std::string rootedOn(int k) const;

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
};
