// The files of a -MAAF or -MAAFs run with network flags: the networks in
// extended Newick, their certificates and the picture of the first.
#pragma once

#include "core/context.h"

// Opens every file the flags name for writing, so that a path that cannot be
// written ends the run before the search. Throws Failure ("Cannot write F.").
void checkRunFiles(const RunOptions& o);

// The input trees as read, for the certificates; call right after loading.
void keepInputTrees(Context& c);

// Writes the files from c.networks. Certificates are found by the display
// search of display.h on each network and input tree.
void writeRunFiles(Context& c);

// Certificate file header; each row names a network and a tree (from 1, in
// file order), a reticulation as written (#H1) and the kept parent: which
// occurrence of that name in the network's line, counted from 1 from the left.
inline constexpr const char* kCertificateHeader = "network\ttree\treticulation\tparent";
