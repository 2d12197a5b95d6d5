// Test helper: builds a run context from Newick texts whose labels are the
// integers 1..n, laid out exactly as the driver lays out input trees (the
// later subtree of the text is `left`, a vertex with more children is resolved
// to the left, internal vertices are numbered in the order their groups close,
// the dummy leaf n+1 is the left child of a new root numbered total). It has a
// parser of its own so that tests of the reader compare against it.
#pragma once

#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/mates.h"
#include "core/traverse.h"

namespace testutil {

struct MiniParser {
    const std::string& s;
    size_t i = 0;
    std::vector<std::pair<int, std::pair<int, int>>> joins; // id -> (left, right)
    int nextId = 0;
    explicit MiniParser(const std::string& text) : s(text) {}
    void skip() {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    int subtree() {
        skip();
        if (s[i] == '(') {
            ++i;
            int acc = subtree();
            skip();
            while (s[i] == ',') {
                ++i;
                int b = subtree();
                int id = ++nextId;
                joins.push_back({id, {b, acc}});
                acc = id;
                skip();
            }
            if (s[i] != ')') throw std::runtime_error("testutil: expected )");
            ++i;
            return acc;
        }
        int v = 0;
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) throw std::runtime_error("testutil: label");
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
        return v;
    }
};

inline int maxLabel(const std::string& s) {
    int best = 0, cur = -1;
    for (char ch : s) {
        if (std::isdigit(static_cast<unsigned char>(ch)))
            cur = (cur < 0 ? 0 : cur * 10) + (ch - '0');
        else {
            if (cur > best) best = cur;
            cur = -1;
        }
    }
    return cur > best ? cur : best;
}

// Lays out the trees in c (numTrees, leaves, total, arraySize, direct, hqq,
// hq, mates, postOrder, treeArray) and creates the memo
// store. Internal ids are assigned from leaves+1 on.
inline void buildContext(Context& c, const std::vector<std::string>& texts) {
    c.numTrees = static_cast<int>(texts.size());
    int dummy = maxLabel(texts[0]) + 1;
    c.leaves = dummy;
    c.total = 2 * dummy - 1;
    c.arraySize = 2 * dummy + 1;
    c.direct.assign(c.numTrees, {});
    c.hqq.assign(c.numTrees, nullptr);
    c.treeStore.clear();
    for (int j = 0; j < c.numTrees; ++j) {
        MiniParser mp(texts[j]);
        mp.nextId = dummy;
        int top = mp.subtree();
        c.treeStore.emplace_back(new nodeType[c.total]());
        nodeType* block = c.treeStore.back().get();
        c.direct[j].resize(c.total);
        for (int i = 0; i < c.total; ++i) {
            nodeType* v = &block[i];
            v->id = i + 1;
            v->isCuttable = 1;
            v->origin = v;
            c.direct[j][i] = v;
        }
        auto V = [&](int id) { return c.direct[j][id - 1]; };
        for (auto& jn : mp.joins) {
            V(jn.first)->left = V(jn.second.first);
            V(jn.first)->right = V(jn.second.second);
            V(jn.second.first)->up = V(jn.first);
            V(jn.second.second)->up = V(jn.first);
        }
        nodeType* root = V(c.total);
        root->left = V(dummy);
        root->right = V(top);
        V(dummy)->up = root;
        V(top)->up = root;
        root->up = nullptr;
        root->isCuttable = 0;
        root->type = -1;
        root->next = root->prev = root;
        c.hqq[j] = root;
    }
    linkLeavesToNextTree(c, c.numTrees);
    for (int j = 0; j < c.numTrees; ++j) postOrder2(c.hqq[j], 1);
    if (c.numTrees == 2) {
        c.hq.head[0] = c.hqq[0];
        c.hq.head[1] = c.hqq[1];
    } else {
        c.hq.head[0] = c.hqq[c.numTrees - 1];
        c.hq.head[1] = c.hqq[0];
    }
    c.treeArray.clear();
    for (int j = 0; j < c.numTrees; ++j) c.treeArray.push_back(j);
    c.memo.init(c.arraySize);
    for (int j = 0; j < c.numTrees; ++j) c.wordList.clear();
    for (int i = 1; i < c.leaves; ++i) c.wordList.push_back(std::to_string(i));
}

struct TestTrees {
    Context c;
    explicit TestTrees(const std::vector<std::string>& texts) { buildContext(c, texts); }
    nodeType* v(int tree, int id) { return c.direct[tree][id - 1]; }
};

} // namespace testutil
