// Vornix64 --check-network NETWORKS TREES [--certificate FILE]: whether each
// network of an extended Newick file displays each tree of a tree file.
#pragma once

// argv[1] is --check-network. Prints one line per network and tree; returns
// 0 when every network displays every tree, 1 otherwise. Bad arguments and
// malformed files throw Failure with their one line.
int checkNetworkMain(int argc, char** argv);
