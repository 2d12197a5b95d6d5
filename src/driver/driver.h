// The run driver: reads the command line and the tree file, lays out the
// input trees in the run context, hands the job to the engine that fits the
// number of trees and reports the elapsed time.
#pragma once

#include <string>
#include <vector>

#include "core/context.h"

// The whole run; returns the exit status. Output goes to standard output.
int runMain(int argc, char** argv);

// The same on a thread whose stack is large enough for recursion as deep as
// the input trees (caterpillars of 100,000 taxa).
int runMainWithLargeStack(int argc, char** argv);

// The whole file as text; a directory or a read error fails as
// "Failed to open %s".
std::string readWholeFile(const char* name);

// Reads the text of a tree file into the run context: counts the trees,
// numbers the labels, parses every tree and lays the trees out. With two
// trees, hq holds (first, second); with more, (last, first). Ends the run
// with the reader's and the driver's lines on bad input.
void loadTrees(Context& c, const std::string& text);

// Lays out the input trees from their edge files: per tree a block of total
// vertex records (direct, hqq), the next-tree mate links, the leaf ranks and
// the shared arrays. Ends the run with the driver's lines on a bad file.
void buildInputTrees(Context& c, const std::vector<std::string>& edgeFiles);

// Three or more trees, every job but LB: the first two trees' leaves become
// each other's mates (replacing the link of the second tree to the third).
void pairFirstTwoTrees(Context& c);
