// Laying out the input trees from their edge files: vertex arrays, roots,
// next-tree mate links and leaf ranks; and the stops on a bad edge file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fatal.h"
#include "core/mates.h"
#include "input/input.h"
#include "input/loader.h"
#include "testutil.h"

namespace {

// Fills c.wordList as well as returning the edge files, so the tests hand the same context on to
// buildInputTrees.
std::vector<std::string> edgeFilesOf(const std::string& text, Context& c) {
    std::vector<std::string> numbered;
    int n = countTrees(text);
    c.wordList = readInNewickMulti(text, n, numbered);
    std::vector<std::string> edges;
    for (auto& s : numbered) edges.push_back(readInData(s));
    return edges;
}

std::string failureOf(const std::vector<std::string>& edges) {
    // A fresh context for each call, so that what a stopped build left behind cannot reach the
    // next one. The result is empty when the build succeeds.
    Context c;
    try {
        buildInputTrees(c, edges);
    } catch (const Failure& f) {
        return f.text;
    }
    return "";
}

} // namespace

TEST(Loader, LaysOutTreesLikeTheReaderNumbersThem) {
    Context c;
    buildInputTrees(c, edgeFilesOf("((A,B),C);(A,(B,C));", c));
    testutil::TestTrees t({"((1,2),3);", "(1,(2,3));"});
    ASSERT_EQ(c.leaves, 4);
    // The leaves are the three taxa and the added one; a binary tree on 4 leaves has 2 * 4 - 1 = 7
    // vertices, and the array size is two more.
    EXPECT_EQ(c.total, 7);
    EXPECT_EQ(c.arraySize, 9);
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(c.hqq[j]->id, c.total);
        EXPECT_EQ(c.hqq[j]->type, -1);
        EXPECT_EQ(c.hqq[j]->isCuttable, 0);
        EXPECT_EQ(c.hqq[j]->next, c.hqq[j]);
        EXPECT_EQ(c.hqq[j]->left->id, c.leaves);
        for (int id = 1; id <= c.total; ++id) {
            // Vertices are found by number: id stands at index id - 1, so leaves take the first
            // c.leaves entries and inner vertices follow.
            nodeType* v = c.direct[j][id - 1];
            nodeType* w = t.v(j, id);
            EXPECT_EQ(v->id, id);
            EXPECT_EQ(v->origin, v);
            // Trees are compared by child numbers, with 0 for no child, since the two structures
            // hold different nodes and ids start at 1.
            EXPECT_EQ(v->left ? v->left->id : 0, w->left ? w->left->id : 0)
                << "tree " << j << " vertex " << id;
            EXPECT_EQ(v->right ? v->right->id : 0, w->right ? w->right->id : 0);
            EXPECT_EQ(v->postOrder, w->postOrder);
        }
        EXPECT_EQ(c.direct[j][c.leaves - 1]->postOrder, 1); // the dummy comes first
    }
    for (int i = 0; i < c.leaves; ++i) {
        EXPECT_EQ(c.direct[0][i]->mate, c.direct[1][i]);
        EXPECT_EQ(c.direct[1][i]->mate, c.direct[0][i]);
    }
    EXPECT_EQ(c.direct[0][c.leaves]->mate, nullptr); // internal vertices have none
    EXPECT_EQ(c.wordList, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(Loader, ThreeTreesLinkToTheNextAndTheFirstTwoPairUp) {
    Context c;
    buildInputTrees(c, edgeFilesOf("((A,B),C);(A,(B,C));((A,C),B);", c));
    EXPECT_EQ(c.hq.head[0], c.hqq[2]);
    EXPECT_EQ(c.hq.head[1], c.hqq[0]);
    // Mates run in a ring, from tree 0 to 1 to 2 and back to 0, so with three trees no link is
    // mutual yet.
    for (int i = 0; i < c.leaves; ++i) {
        EXPECT_EQ(c.direct[1][i]->mate, c.direct[2][i]); // LB keeps this link
        EXPECT_EQ(c.direct[2][i]->mate, c.direct[0][i]);
    }
    // Pairing redirects the leaves of tree 1 to tree 0 and leaves tree 2 alone, which still points
    // at tree 0 without an answering link.
    pairLeaves(c, 0, 1);
    for (int i = 0; i < c.leaves; ++i) {
        EXPECT_EQ(c.direct[0][i]->mate, c.direct[1][i]);
        EXPECT_EQ(c.direct[1][i]->mate, c.direct[0][i]);
        EXPECT_EQ(c.direct[2][i]->mate, c.direct[0][i]);
    }
}

TEST(Loader, OneTaxonGivesTheSmallestTrees) {
    Context c;
    buildInputTrees(c, edgeFilesOf("(A);(A);", c));
    EXPECT_EQ(c.leaves, 2);
    EXPECT_EQ(c.total, 3);
    EXPECT_EQ(c.arraySize, 5);
    EXPECT_EQ(c.hqq[0]->left->id, 2);
    EXPECT_EQ(c.hqq[0]->right->id, 1);
}

TEST(Loader, BadEdgeFilesStopTheRun) {
    // The edge file of (1,2). In the rows that use it, it comes first, so the fault sits in the
    // second file, the one the "2-th" message names.
    const std::string good = "3\n4 2\n4 1\n5 3\n5 4\n";
    struct Case {
        std::vector<std::string> edges;
        std::string line;
    } cases[] = {
        {{good, ""}, "The 2-th temporary file is empty\n"},
        {{good, "4\n5 2\n5 1\n6 3\n6 5\n7 4\n7 6\n"}, "The trees do not have the same leaf sets.\n"},
        {{good, "3\n4 2\n4 1\n5 3\n"}, "Error in a temporary file\n"},      // short record
        {{good, "3\n4 2\n5 1\n5 3\n5 4\n"}, "Error in a temporary file\n"}, // a differs from c
        {{good, "3\n4 2\n4 9\n5 3\n5 4\n"}, "Error in a temporary file\n"}, // out of range
        {{good, "3\n4 2\n4 2\n5 3\n5 4\n"}, "Error in a temporary file\n"}, // one child twice
        {{good, "3\n4 2\n4 1\n5 3\n5 2\n"}, "Error in a temporary file\n"}, // two parents
        {{"1\n2 1\n2 1\n", "1\n2 1\n2 1\n"}, "The trees hold no taxa.\n"},  // after "Empty expression."
    };
    for (const Case& k : cases) EXPECT_EQ(failureOf(k.edges), k.line);
}
