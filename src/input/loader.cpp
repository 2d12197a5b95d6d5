/*
 * Turns the text of a tree file into linked binary trees inside a Context. loadTrees drives the
 * work: it counts the trees, numbers their labels, makes an edge file for each and lets
 * buildInputTrees allocate, link and check the vertices, then sets the head pair. treeStore owns
 * the vertices, direct[j] finds them by number less one, and hqq[j] points to the root of tree j.
 * detachRootLeaf works on trees already built and takes off the extra leaf and root that the edge
 * files added.
 */
#include "input/loader.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "core/fatal.h"
#include "core/mates.h"
#include "core/output.h"
#include "core/traverse.h"
#include "input/input.h"

namespace {

// Reads the next integer of an edge file; false at its end.
bool nextInt(const std::string& s, size_t& pos, int& out) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\n' || s[pos] == '\t' || s[pos] == '\r')) ++pos;
    if (pos >= s.size()) return false;
    bool neg = false;
    if (s[pos] == '-') {
        neg = true;
        ++pos;
    }
    if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') return false;
    long v = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        v = v * 10 + (s[pos++] - '0');
        if (v > 2000000000L) return false;
    }
    out = static_cast<int>(neg ? -v : v);
    return true;
}

[[noreturn]] void badEdgeFile() { inputError("Error in a temporary file"); }

} // namespace

std::string readWholeFile(const char* name) {
    struct stat st;
    // Opening a directory for reading can succeed on Linux and fail at the first read, so it is
    // refused beforehand.
    if (stat(name, &st) == 0 && S_ISDIR(st.st_mode)) inputErrorf("Failed to open %s\n", name);
    FILE* fp = std::fopen(name, "rb");
    if (fp == nullptr) inputErrorf("Failed to open %s\n", name);
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
    // fread returns 0 at the end and on an error alike; the flag tells them apart and has to be
    // read before the stream is closed.
    bool bad = std::ferror(fp) != 0;
    std::fclose(fp);
    if (bad) inputErrorf("Failed to open %s\n", name);
    return text;
}

namespace {

// A block of total fresh vertices for tree j, numbered from 1, each its own
// origin; the last is the root.
void newTreeVertices(Context& c, int j) {
    // linkEdges relies on links that start out null to spot a vertex used twice, hence the
    // trailing ().
    c.treeStore.emplace_back(new (std::nothrow) nodeType[c.total]());
    nodeType* block = c.treeStore.back().get();
    if (block == nullptr) outOfMemory("Out of memory.");
    c.direct[j].resize(c.total);
    for (int i = 0; i < c.total; ++i) {
        nodeType* v = &block[i];
        v->id = i + 1;
        v->isCuttable = 1;
        v->origin = v;
        c.direct[j][i] = v;
    }
}

// Links tree j's vertices from its edge file, read on from pos: leaves - 1
// internal vertices, two lines each ("a b" then "a d").
void linkEdges(Context& c, int j, const std::string& s, size_t& pos) {
    for (int r = 0; r < c.leaves - 1; ++r) {
        int a, b, cc, d;
        if (!nextInt(s, pos, a) || !nextInt(s, pos, b) || !nextInt(s, pos, cc) || !nextInt(s, pos, d) ||
            a != cc)
            badEdgeFile();
        // The parser only ever numbers internal vertices above the leaves; anything
        // else (possible after a parse warning) cannot be laid out safely.
        if (a <= c.leaves || a > c.total || b < 1 || b > c.total || d < 1 || d > c.total || b == d ||
            b == a || d == a)
            badEdgeFile();
        nodeType* va = c.direct[j][a - 1];
        nodeType* vb = c.direct[j][b - 1];
        nodeType* vd = c.direct[j][d - 1];
        // A vertex may be split once and have one parent; links still null show that neither has
        // happened yet.
        if (va->left != nullptr || vb->up != nullptr || vd->up != nullptr) badEdgeFile();
        va->left = vb;
        va->right = vd;
        vb->up = va;
        vd->up = va;
    }
}

// Every vertex must hang below the root exactly once, leaves being the
// taxa and the dummy the root's left child.
void checkTreeShape(const Context& c, nodeType* root) {
    // Vertices in a cycle apart from the root pass linkEdges but are missed by this walk, so the
    // count at the end falls short; a cycle through the root runs past c.total and stops there.
    int reached = 0;
    std::vector<nodeType*> stack{root};
    while (!stack.empty()) {
        nodeType* v = stack.back();
        stack.pop_back();
        if (++reached > c.total) badEdgeFile();
        if ((v->left == nullptr) != (v->right == nullptr)) badEdgeFile();
        if (v->left != nullptr) {
            if (v->id <= c.leaves) badEdgeFile();
            stack.push_back(v->left);
            stack.push_back(v->right);
        } else if (v->id > c.leaves) {
            badEdgeFile();
        }
    }
    if (reached != c.total || root->left == nullptr || root->left->id != c.leaves) badEdgeFile();
}

} // namespace

void buildInputTrees(Context& c, const std::vector<std::string>& edgeFiles) {
    const int numTrees = static_cast<int>(edgeFiles.size());
    std::vector<int> num_leaves(numTrees);
    std::vector<size_t> pos(numTrees, 0);
    for (int j = 0; j < numTrees; ++j)
        if (!nextInt(edgeFiles[j], pos[j], num_leaves[j]))
            inputErrorf("The %d-th temporary file is empty\n", j + 1);
    for (int j = 1; j < numTrees; ++j)
        if (num_leaves[j] != num_leaves[0]) inputError("The trees do not have the same leaf sets.");
    c.numTrees = numTrees;
    c.leaves = num_leaves[0];
    // A tree with no taxa has nothing to compare; the parse warnings said why.
    if (c.leaves < 2) inputError("The trees hold no taxa.");
    c.arraySize = 2 * c.leaves + 1;
    // A binary tree with L leaves has L - 1 inner vertices. Three taxa and the dummy give 4
    // leaves, 7 vertices and an arraySize of 9, enough to index by vertex number from 1.
    c.total = 2 * c.leaves - 1;
    c.hqq.assign(numTrees, nullptr);
    c.direct.assign(numTrees, {});
    c.treeStore.clear();
    for (int j = 0; j < numTrees; ++j) {
        newTreeVertices(c, j);
        nodeType* root = c.direct[j][c.total - 1];
        c.hqq[j] = root;
        root->next = root->prev = root;
        linkEdges(c, j, edgeFiles[j], pos[j]);
        root->up = nullptr;
        root->isCuttable = 0;
        root->type = -1;
        checkTreeShape(c, root);
    }
    c.treeArray.resize(numTrees);
    for (int j = 0; j < numTrees; ++j) c.treeArray[j] = j;
    // Last and first tree even when there are two; loadTrees later calls setHeadPair, which puts
    // two trees in file order.
    c.hq.head[0] = c.hqq[numTrees - 1];
    c.hq.head[1] = c.hqq[0];
    linkLeavesToNextTree(c, numTrees);
    for (int j = 0; j < numTrees; ++j) postOrder2(c.hqq[j], 1);
    if (c.memo.init(2 * c.leaves + 1) == 0) outOfMemory("Out of memory.");
}

void loadTrees(Context& c, const std::string& text) {
    // Trees are counted by their ';', so a file of two trees whose second lacks it counts as one
    // and is refused.
    int numTrees = countTrees(text);
    if (numTrees < 2) inputError("At least two trees are necessary.");
    std::vector<std::string> numbered;
    c.wordList = readInNewickMulti(text, numTrees, numbered);
    if (c.options.softPolytomies) c.numbered = numbered;
    std::vector<std::string> edgeFiles(numTrees);
    std::string warnings; // printed only once every tree is known to be good
    for (int j = 0; j < numTrees; ++j) {
        ParseReport report{j + 1, {}};
        edgeFiles[j] = readInData(numbered[j], report);
        warnings += report.warnings;
        // Swapping with an empty string gives the memory back at once, so the copy for
        // softPolytomies has to be taken before this loop.
        std::string().swap(numbered[j]);
    }
    buildInputTrees(c, edgeFiles);
    out::write(warnings.c_str());
    setHeadPair(c);
}

void detachRootLeaf(Context& c) {
    for (int j = 0; j < c.numTrees; ++j) {
        nodeType* top = c.hqq[j];
        nodeType* dummy = c.direct[j][c.leaves - 1];
        // Has to be found before the links of top are cut below. This works once per load, since
        // afterwards hqq[j] is no longer the dummy's parent.
        nodeType* root = otherChild(top, dummy);
        root->up = nullptr;
        root->next = root->prev = root;
        root->isCuttable = 0;
        root->type = -1;
        dummy->up = nullptr;
        top->left = top->right = nullptr;
        top->next = top->prev = top;
        c.hqq[j] = root;
    }
    // The head pair still points to the old roots until this call.
    setHeadPair(c);
    for (int j = 0; j < c.numTrees; ++j) postOrder2(c.hqq[j], 1);
}

void setHeadPair(Context& c) {
    if (c.numTrees == 2) {
        c.hq.head[0] = c.hqq[0];
        c.hq.head[1] = c.hqq[1];
    } else {
        c.hq.head[0] = c.hqq[c.numTrees - 1];
        c.hq.head[1] = c.hqq[0];
    }
}
