// Gene trees of a batch run: each tree of a collection read on its own, its
// taxa numbered in one table shared by the whole collection, so that a pair
// of trees can be restricted to the taxa both hold and written back as the
// two-tree Newick text that the engine reads.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// Taxa of a collection, numbered from 0 in order of first appearance. A taxon
// is known by its label in printed form, which is one string per label.
class TaxonTable {
public:
    int number(const std::string& printed);
    const std::string& printed(int taxon) const { return labels_[taxon]; }
    int size() const { return static_cast<int>(labels_.size()); }

private:
    std::unordered_map<std::string, int> numbers_;
    std::vector<std::string> labels_;
};

// One rooted tree of any degree. Vertex 0 is the root; children keep the
// order of the text, which decides how a multifurcation is resolved.
struct GeneTree {
    std::vector<int> taxon;       // per vertex: its taxon at a leaf, -1 at an inner vertex
    std::vector<int> firstChild;  // per vertex: -1 at a leaf
    std::vector<int> nextSibling; // per vertex: -1 for the last child
    std::vector<int> taxa;        // taxa of the leaves, in text order
    std::string error;            // why the tree could not be read; empty when it was
};

// Reads one tree (the text of one tree up to its ';'). firstLine is the line
// of the file on which the text starts, so that messages name file lines.
// A tree that cannot be read comes back with error set and no vertices.
GeneTree readGeneTree(const std::string& text, int firstLine, TaxonTable& taxa);

// The tree restricted to the taxa whose entry in keep is set (indexed by
// taxon): leaves of other taxa are pruned and vertices left with one child are
// suppressed.
struct RestrictedTree {
    std::string newick; // ending in ';', labels in printed form
    int leaves = 0;     // taxa kept
    int polytomies = 0; // vertices with more than two children
};
RestrictedTree restrictTree(const GeneTree& tree, const std::vector<char>& keep, const TaxonTable& taxa);
