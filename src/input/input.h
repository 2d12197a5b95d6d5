// Tree input: the Newick tree file becomes one numbered tree per input tree
// (labels replaced by their numbers in the first tree's label table), and each
// numbered tree becomes an edge file with a dummy leaf and a new root.
//
// Labels: an unquoted label is a maximal run of characters other than blanks,
// tabs, line breaks and ( ) [ ] ' " : ; , ; a quoted label is '...' (with ''
// for one quote) or "...". Branch lengths (':' and a number), comments [...]
// and the name or support value written after ')' are skipped. Everything
// works on memory buffers and without recursion, so trees of any depth load.
// Every failure throws Failure (core/fatal.h) with its one-line message.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Number of trees: the ';' outside quoted labels and comments. Throws Failure
// when the text is not plain text or a quoted label or comment is left open,
// since the count would mean nothing then.
int countTrees(const std::string& text);

// The text of every complete tree (up to and including its ';'), in file
// order; what follows the last ';' is not a tree. Fails as countTrees does.
std::vector<std::string> splitTrees(const std::string& text);

// Vertices with more than two children over all trees of a Newick text, as
// written (the reader resolves each to the left). Meant for text the reader
// has taken; fails as countTrees does.
int countPolytomies(const std::string& text);

// The tree file as the Newick text the reader takes. Plain Newick comes back
// unchanged. A NEXUS file (first word #NEXUS) becomes its trees as Newick, one
// per TREE statement of its TREES blocks, with TRANSLATE tokens replaced by
// their names, each tree on the line where it stood so that messages name the
// file's own lines (see nexus.h). A PACE instance (first non-blank line
// starts with '#') becomes its tree lines, one tree each (see pace.h).
// names, when given, gets the NEXUS name of every tree (empty for one
// without), and is emptied for the other formats, whose trees have none.
std::string treeFileText(const std::string& fileText, std::vector<std::string>* names = nullptr);

// Reads numTrees trees: numbers the first tree's labels 1, 2, ... in order of
// appearance, checks the other trees against that table and writes tree t as
// numbered Newick into numbered[t] (only '(' ')' ',' ';' and numbers). Returns
// the label table: entry i is the label of leaf i+1 in printed form.
std::vector<std::string> readInNewickMulti(const std::string& text, int numTrees,
                                           std::vector<std::string>& numbered);

// What readInData tells its caller besides the edge file.
struct ParseReport {
    int tree = 0;         // in: the tree's 1-based place in the file, for messages (0: not known)
    std::string warnings; // out: the warning lines, each ended by a newline
};

// Parses one numbered tree and returns its edge file: the dummy leaf's number
// ("%d\n"), then two "%d %d\n" lines per internal vertex, parent first, the
// child that becomes `left` on the first line. A tree cut short at its end
// only by the ')' of groups that hold everything before them, "((1,2),3;",
// reads as if they were there, with the warning "Bad expression 1."; every
// other malformed tree fails. The warnings (also "Empty expression." and
// "Bad expression 2." for a tree with no label) go to standard output and the
// file is completed all the same.
std::string readInData(const std::string& numbered);

// The same, with the warnings kept in report.warnings instead of printed, so
// that a caller can leave them out when a later check refuses the file.
std::string readInData(const std::string& numbered, ParseReport& report);

// How a label is printed: quoted (with inner quotes doubled) when it holds a
// blank or one of ( ) [ ] ' " : ; , so that it reads back as the same label,
// and "dummy" as 'dummy', which the added root leaf's name cannot be mistaken
// for.
std::string printedLabel(const std::string& label);

union valueType {
    int dValue;  // a number or, once joined, a vertex number
    char cValue; // a structure character
};

struct tokenType {
    char type; // 1 a number, 0 a single character
    valueType value;
};

// The token that starts at buffer[*ip] (after blanks and tabs); *ip moves past
// it. The end of the buffer reads as the character '\0' and is not passed.
// The token comes from malloc and is the caller's to free; nullptr when it
// cannot be allocated.
tokenType* nextToken(const std::string& buffer, std::size_t* ip);
