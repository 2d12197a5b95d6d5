// The loader: turns the reader's edge files into the input trees of the run
// context. Every tree gets one block of vertex records, its leaves are linked
// to the same leaves of the next tree (mates), its vertices are ranked in
// post-order, and the shared arrays and the memo store are sized for the leaf
// count. Bad input ends the run through inputError with the reader's or the
// loader's line; the reader's warnings are printed only once every tree is
// known to be good.
#pragma once

#include <string>
#include <vector>

#include "core/context.h"

// The whole file as text; a directory or a read error fails as
// "Failed to open %s".
std::string readWholeFile(const char* name);

// Reads the text of a tree file into the run context: counts the trees,
// numbers the labels, parses every tree and lays the trees out. With two
// trees, hq holds (first, second); with more, (last, first). Ends the run
// with the reader's and the loader's lines on bad input.
void loadTrees(Context& c, const std::string& text);

// Lays out the input trees from their edge files: per tree a block of total
// vertex records (direct, hqq), the next-tree mate links, the leaf ranks and
// the shared arrays. Ends the run with the loader's lines on a bad file.
void buildInputTrees(Context& c, const std::vector<std::string>& edgeFiles);

// The pair the engines start from: two trees (first, second), more (last,
// first).
void setHeadPair(Context& c);

// Takes the extra root leaf off every input tree: each tree's old root becomes
// its root, and the leaf and the vertex above both stay as unlinked records.
// Searches then find agreement forests whose trees need not reach the root.
void detachRootLeaf(Context& c);
