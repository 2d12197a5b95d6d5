#include "driver/paceforest.h"

#include <cstdio>
#include <string>

#include "core/output.h"

namespace {

// Marked leaves below each vertex of an input tree, by vertex number.
int countMarked(const nodeType* v, std::vector<int>& below) {
    if (isLeaf(v)) return below[v->id];
    return below[v->id] = countMarked(v->left, below) + countMarked(v->right, below);
}

// Appends the Newick of the subtree at v restricted to the marked leaves;
// unary vertices are suppressed by going down to the one child with marks.
void writeRestricted(const Context& c, const nodeType* v, const std::vector<int>& below, std::string& out) {
    for (;;) {
        if (isLeaf(v)) {
            out += c.wordList[v->id - 1];
            return;
        }
        if (below[v->left->id] == 0) {
            v = v->right;
        } else if (below[v->right->id] == 0) {
            v = v->left;
        } else {
            // left holds the later subtree of the Newick text: written second
            out += '(';
            writeRestricted(c, v->right, below, out);
            out += ',';
            writeRestricted(c, v->left, below, out);
            out += ')';
            return;
        }
    }
}

} // namespace

void printPaceForest(const Context& c, const LeafGroups& groups) {
    std::vector<int> below(c.arraySize, 0);
    std::string line;
    for (const std::vector<int>& g : groups) {
        for (int id : g) below[id] = 1;
        countMarked(c.hqq[0], below);
        line.clear();
        writeRestricted(c, c.hqq[0], below, line);
        out::printf("%s;\n", line.c_str());
        for (int id : g) below[id] = 0;
    }
    out::flush();
}
