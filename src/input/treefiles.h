// Collections of tree files, as tree builders leave them (one file per gene,
// gene0001.treefile, ...), and what a table calls each tree. A collection is
// named on the command line by files, directories of them and list files;
// the trees keep the order of the files and, inside a file, their own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The files that the arguments name, in order:
//  - "@LIST": the paths written in the file LIST, one a line, each taken as
//    an argument here is but for the '@' (a file or a directory); a relative
//    path is relative to LIST's folder. Blanks around a path are dropped;
//    blank lines and lines whose first non-blank is '#' are skipped.
//  - a directory: its entries that are regular files (links followed) and
//    whose names do not start with '.', in byte order of their names; its
//    subdirectories are not entered.
//  - anything else: itself (a missing file fails when it is read).
// Throws Failure with one line for a list that cannot be read or names no
// path, and for a directory that cannot be listed or holds no such file.
std::vector<std::string> treeFilePaths(const std::vector<std::string>& args);

// The file's name without its folders and its extension (from its last '.',
// unless that '.' starts the name): "genes/gene0001.treefile" gives
// "gene0001", ".hidden" stays ".hidden".
std::string fileStem(const std::string& path);

// The names of the trees of one file: a tree's NEXUS name where it has one
// (nexusNames as treeFileText gives them, possibly empty), else the file's
// stem when it holds one tree and "stem:k" (k from 1) when it holds more.
std::vector<std::string> treeNames(const std::string& path, size_t trees,
                                   const std::vector<std::string>& nexusNames);
