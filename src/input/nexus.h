// NEXUS tree files, as tree samplers and consensus programs write them: a
// "#NEXUS" header, then BEGIN ... END; blocks. The TREE (and UTREE)
// statements of every TREES block become the input trees, in file order;
// other blocks are skipped whole. Keywords are case-insensitive and comments
// [...] may stand anywhere. A TRANSLATE table maps tokens to taxon names:
// once a block has one, every leaf label of its later trees must be one of
// its tokens (or one of its names) and is replaced by the name.
//
// The result is plain Newick for the ordinary reader. Each tree keeps the
// text it had in the file (lengths, comments and inner labels included),
// only its leaf labels replaced, and starts on the line where it stood, so
// the reader's messages name the lines of the NEXUS file.
#pragma once

#include <string>
#include <vector>

// True when the first word of the text (after a byte-order mark and blanks)
// is #NEXUS, in any case.
bool isNexus(const std::string& text);

// The trees of a NEXUS file as Newick text. Throws Failure with one line for
// a file with no TREES block or no tree, a block or comment that is not
// closed, a TRANSLATE token or name given twice, and a leaf label that the
// block's TRANSLATE table does not hold. names, when given, gets the name of
// every tree in order (TREE name = ...), as the label reader reads it; empty
// for a tree written without one.
std::string nexusTrees(const std::string& text, std::vector<std::string>* names = nullptr);
