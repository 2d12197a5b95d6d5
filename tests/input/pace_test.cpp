// PACE instance files: '#' lines are skipped and every other non-blank line
// is one tree; the reader's messages keep the file's line numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fatal.h"
#include "input/input.h"
#include "input/pace.h"

namespace {

TEST(Pace, TellsInstancesApart) {
    const std::pair<const char*, bool> cases[] = {
        {"#p 2 3\n(1,(2,3));\n((1,2),3);\n", true},
        {"\n  \n#s name \"x\"\n#p 2 3\n", true},    // blank lines before the header
        {"\xEF\xBB\xBF#p 2 3\n(1,(2,3));\n", true}, // a byte-order mark
        {"(1,(2,3));\n#p 2 3\n", false},            // a tree first: plain Newick
        {"", false},
    };
    for (auto [text, pace] : cases) EXPECT_EQ(isPace(text), pace) << text;
}

TEST(Pace, TreeLinesStayWhereTheyStood) {
    const std::pair<std::string, std::string> cases[] = {
        {"#p 2 3\n(1,(2,3));\n((1,2),3);\n", "\n(1,(2,3));\n((1,2),3);\n"},
        // a tree line without its ';', comments after the trees, no final newline
        {"#s a\n#p 2 3\n(1,(2,3))\n((1,2),3);\n#x treedecomp [1]", "\n\n(1,(2,3));\n((1,2),3);\n"},
        {"\xEF\xBB\xBF#p 2 3\r\n(1,(2,3));\r\n  # indented comment\r\n((1,2),3);\r\n",
         "\n(1,(2,3));\r\n\n((1,2),3);\r\n"},
    };
    for (const auto& [text, trees] : cases) {
        EXPECT_EQ(paceTrees(text), trees) << text;
        EXPECT_EQ(treeFileText(text), trees) << text;
        EXPECT_EQ(splitTrees(treeFileText(text)).size(), 2u) << text; // as the batch mode reads them
    }
}

TEST(Pace, NexusIsNotTakenForPace) {
    const std::string nexus = "#NEXUS\nbegin trees;\ntree a = (1,(2,3));\ntree b = ((1,2),3);\nend;\n";
    EXPECT_EQ(splitTrees(treeFileText(nexus)).size(), 2u);
}

TEST(Pace, MessagesNameTheFileLine) {
    const std::string text = "#p 2 3\n#s name \"x\"\n(1 2,3);\n((1,2),3);\n";
    const std::string trees = treeFileText(text);
    std::vector<std::string> numbered;
    try {
        readInNewickMulti(trees, countTrees(trees), numbered);
        FAIL() << "a missing ',' went through";
    } catch (const Failure& f) {
        EXPECT_EQ(f.text, "Missing ',' between the labels 1 and 2 on line 3.\n");
    }
}

} // namespace
