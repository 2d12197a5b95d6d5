// PACE 2026 instance files: '#' lines (the "#p t n" header, "#s" and "#x"
// lines, comments) and one Newick tree per other non-blank line, leaves
// labelled 1..n.
#pragma once

#include <string>

// Whether the text is a PACE instance: its first non-blank line starts with
// '#' (a NEXUS file, "#NEXUS", is told apart before this is asked).
bool isPace(const std::string& text);

// The trees of a PACE instance as Newick for the reader: every '#' line is
// emptied, so the reader's messages keep the file's line numbers, and a
// tree line without its closing ';' gets one (each line is one tree).
std::string paceTrees(const std::string& text);
