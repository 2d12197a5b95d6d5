// --help and --version. The help lists every option and flag, one line each,
// in groups; the tests hold it against the parsers' tables of flags and
// against the man page (docs/Vornix64.1), so that none of the three can
// drift from the others.
#pragma once

#include <span>
#include <string>
#include <vector>

struct HelpEntry {
    const char* group; // heading of the group it is listed under
    const char* name;  // the option or flag as typed
    const char* value; // what follows it ("FILE"), or ""
    const char* text;  // what it does, in a few words
};

// Every entry, in the order of the help text.
std::span<const HelpEntry> helpEntries();

// The whole text of --help and -h, ended by a newline.
std::string helpText();

// "Vornix64 X.Y.Z", the project's version as the build sets it.
std::string versionText();

// Every job option, as typed ("-HN", ...), and the other words that may
// stand first (--check-network, --help, --version): the names a mistyped
// first argument is matched against.
std::vector<std::string> firstArguments();
