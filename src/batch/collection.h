// The trees of a batch run as read from their files: each tree on its own,
// its taxa numbered in the collection's one table, and the name the table
// gives it. The batch mode and the Python module's pairwise and against read
// collections through here.
#pragma once

#include <string>
#include <vector>

#include "batch/genetree.h"
#include "core/runoptions.h"

// The trees of a run and what the table calls them.
struct Collection {
    std::vector<GeneTree> trees;
    std::vector<std::string> names;
};

// Every tree of one file (bytes: its content; file names it in messages and
// names its trees), read on its own and rewritten as prep says when it is
// given, onto the end of out; a tree that cannot be read keeps its message
// and fails only its own pairs. Throws Failure for a file with no tree or
// with text after its last ';'.
void readTreeFile(const std::string& file, const std::string& bytes, TaxonTable& taxa, const TreePrep* prep,
                  Collection& out);

// The one tree of a reference file (--against), taken as written; name gets
// its name. Throws Failure when the file holds another number of trees or
// the tree cannot be read.
GeneTree readReferenceTree(const std::string& file, const std::string& bytes, TaxonTable& taxa,
                           std::string& name);
