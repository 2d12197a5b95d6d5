// Reading extended Newick: networks as this tool writes them and as other
// programs do. A '#' after a label or a group's ')' marks a reticulation
// (A#H1, (B,C)#H1, #H1); the occurrences with the same name are one vertex,
// one parent per occurrence, and exactly one of them holds its subtree (a
// leaf label repeated at every occurrence, as the run report prints it, is
// read as one subtree). Branch lengths and other ':' fields, comments [...]
// and names of inner vertices are skipped. Labels are kept in printed form
// (input/input.h), so they compare equal to the labels of a tree file.
#pragma once

#include <string>
#include <vector>

#include "core/network.h"

// Every network of text, each ended by ';'. Throws Failure with one line
// ("Network 2: ...") on the first malformed one: a syntax error, a leaf
// without a label, a taxon twice, a reticulation without a subtree or with
// two, a reticulation at the root, a cycle.
std::vector<Network> readNetworks(const std::string& text);

// One tree (with its ';'); a '#' is part of a label here. Throws Failure with
// "Tree <number>: ..." when it is malformed.
Network readTree(const std::string& text, int number);
