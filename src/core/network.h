// A rooted phylogenetic network as plain data, for the files a run writes and
// for the network checks. Vertices are numbered from 0; a vertex with a mark
// is a reticulation, every other vertex is a tree vertex (a leaf when it has
// no children). Parents stand in the order their edges occur in the extended
// Newick text, which is how a certificate names them. Trees use the same
// record, without marks.
#pragma once

#include <string>
#include <vector>

struct NetVertex {
    std::vector<int> children; // in text order
    std::vector<int> parents;  // in text order of the edges (a reticulation has one per #-occurrence)
    std::string label;         // leaves: the taxon in printed form (quoted where it needs to be)
    std::string mark;          // reticulations: the name after '#', e.g. "H2"; empty otherwise
};

struct Network {
    std::vector<NetVertex> v;
    int root = -1;

    bool isReticulation(int x) const { return !v[x].mark.empty(); }
    int add() {
        v.emplace_back();
        return static_cast<int>(v.size()) - 1;
    }
    void link(int parent, int child) {
        v[parent].children.push_back(child);
        v[child].parents.push_back(parent);
    }
};
