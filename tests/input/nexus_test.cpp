// NEXUS tree files: the trees of the TREES blocks, translated, reach the
// Newick reader exactly as the same trees written in Newick; the errors of a
// NEXUS file end in one line.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "core/fatal.h"
#include "input/input.h"
#include "input/nexus.h"

namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VORNIX_TEST_DATA "/nexus/") + name, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture nexus/" << name;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Read {
    std::vector<std::string> words, numbered;
};

// What the loader gets from a file.
Read readFile(const std::string& fileText) {
    std::string text = treeFileText(fileText);
    Read r;
    r.words = readInNewickMulti(text, countTrees(text), r.numbered);
    return r;
}

std::string failureOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Failure& f) {
        return f.text;
    }
    return "(no failure)";
}

TEST(Nexus, FilesReadAsTheirNewickEquivalents) {
    const char* pairs[][2] = {
        {"consensus.con.tre", "consensus.newick"}, // TRANSLATE, annotated nodes and lengths, TAXA block
        {"posterior.trees", "posterior.newick"},   // [&R], [&lnP=...] before '=', per-node [&rate=...]
        {"mixed_case.nex", "mixed_case.newick"},   // keyword case, comments in TRANSLATE, other blocks
        {"no_translate.nex", "no_translate.newick"},
    };
    for (auto [nexus, newick] : pairs) {
        Read a = readFile(fixture(nexus)), b = readFile(fixture(newick));
        EXPECT_EQ(a.words, b.words) << nexus;
        EXPECT_EQ(a.numbered, b.numbered) << nexus;
        EXPECT_EQ(a.numbered.size(), 2u) << nexus;
    }
}

TEST(Nexus, SmallFiles) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
        std::vector<std::string> numbered;
    };
    const Case cases[] = {
        // several TREES blocks, each with its own table
        {"#NEXUS\nbegin trees; translate 1 A, 2 B, 3 C; tree a = ((1,2),3); end;\n"
         "begin trees; translate 7 C, 8 B, 9 A; tree b = (9,(8,7)); end;",
         {"A", "B", "C"},
         {"((1,2),3);", "(1,(2,3));"}},
        // a table's names may stand for themselves; tokens win over names
        {"#NEXUS\nbegin trees; translate 1 2, 2 1, x y; tree a = ((1,2),y); tree b = (2,(1,x)); end;",
         {"2", "1", "y"},
         {"((1,2),3);", "(2,(1,3));"}},
        // quoted tokens, names that need quotes, a last ',' in the table
        {"#NEXUS begin trees; translate 'a b' 'Homo sapiens', c \"O'Brien\", d dummy,; "
         "tree t = ('a b',c,d); tree u = (d,('a b',c)); end;",
         {"'Homo sapiens'", "'O''Brien'", "'dummy'"},
         {"(1,2,3);", "(3,(1,2));"}},
        // a tree before any table keeps its labels; inner labels are not translated
        {"#NEXUS begin trees; tree a = ((p,q)z,r); translate x p, y q, w r; tree b = ((w,x)y,y); end;",
         {"p", "q", "r"},
         {"((1,2),3);", "((3,1),2);"}},
        // byte-order mark, "#nexus", ENDBLOCK, tree * name, blanks around '='
        {"\xEF\xBB\xBF  #nexus\r\nBegin Trees;\r\n Tree * t1 =(A,B);\r\n TREE t2= (B,A);\r\nEndBlock;\r\n",
         {"A", "B"},
         {"(1,2);", "(2,1);"}},
        // a quoted word over two lines in a skipped block; END with no ';' at the end of the file
        {"#NEXUS\nbegin notes; text 'one\nmore line'; end;\nbegin trees; tree a=(A,B); tree b=(A,B); end",
         {"A", "B"},
         {"(1,2);", "(1,2);"}},
    };
    for (const Case& c : cases) {
        Read r;
        EXPECT_EQ(failureOf([&] { r = readFile(c.text); }), "(no failure)") << c.text;
        EXPECT_EQ(r.words, c.words) << c.text;
        EXPECT_EQ(r.numbered, c.numbered) << c.text;
    }
}

TEST(Nexus, OnlyAFileThatStartsWithTheWordIsNexus) {
    EXPECT_TRUE(isNexus("#NEXUS"));
    EXPECT_TRUE(isNexus("\n\t #Nexus[comment]\nbegin trees;"));
    EXPECT_FALSE(isNexus("#NEXUSfile"));
    EXPECT_FALSE(isNexus("[#NEXUS] (A,B);(A,B);"));
    EXPECT_FALSE(isNexus("(A,B);\n#NEXUS"));
    const std::string newick = "((A,B),C);\n(A,(B,C));\n";
    EXPECT_EQ(treeFileText(newick), newick);
}

// Tree names are kept as the label reader reads them (quotes taken off),
// one per tree, empty where a TREE statement gives none; other formats have
// none.
TEST(Nexus, TreeNamesAreKept) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"#NEXUS\nbegin trees; tree gene_17 = (A,B); tree * 'gene 18' [&U] = (B,A); end;",
         {"gene_17", "gene 18"}},
        {"#NEXUS\nbegin trees; tree = (A,B); tree b = (A,B); end;\nbegin trees; tree c=(A,B); end;",
         {"", "b", "c"}},
        {"((A,B),C);\n(A,(B,C));\n", {}},
        {"#p 2 3\n((1,2),3)\n(1,(2,3))\n", {}},
    };
    for (const auto& [text, names] : cases) {
        std::vector<std::string> got{"left over"};
        const std::string trees = treeFileText(text, &got);
        EXPECT_EQ(got, names) << text;
        EXPECT_EQ(treeFileText(text), trees) << text; // the same trees with or without the names
    }
}

// The reader's messages name the lines of the NEXUS file.
TEST(Nexus, TreesKeepTheirLines) {
    const std::string file = "#NEXUS\n[a comment\nover lines]\nbegin trees;\n  translate 1 A, 2 B, 3 C;\n"
                             "  tree one = ((1,2),3);\n  tree two =\n   ((1 2),3);\nend;\n";
    EXPECT_EQ(failureOf([&] { readFile(file); }), "Missing ',' between the labels A and B on line 8.\n");
}

TEST(Nexus, ErrorsEndInOneLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"#NEXUS\nbegin taxa; dimensions ntax=2; taxlabels A B; end;\n",
         "The NEXUS file has no TREES block.\n"},
        {"#NEXUS\n", "The NEXUS file has no TREES block.\n"},
        {"#NEXUS\nbegin trees; translate 1 A, 2 B; end;\n",
         "The NEXUS file has no tree in its TREES block.\n"},
        {"#NEXUS\nbegin trees;\n translate 1 A,\n 1 B;\n tree t = (1,1);\nend;\n",
         "The TRANSLATE token 1 is given twice (lines 3 and 4).\n"},
        {"#NEXUS\nbegin trees;\n translate 1 A,\n 2 'A';\n tree t = (1,2);\nend;\n",
         "The TRANSLATE name A is given twice (lines 3 and 4).\n"},
        {"#NEXUS\nbegin trees; translate 1 A, 2 B; tree t = (1,2);\n tree u = (1,3); end;\n",
         "Tree 2 uses 3 on line 3, which its TRANSLATE table does not hold.\n"},
        {"#NEXUS\nbegin trees; translate 1 A, 2 B; tree t = (1,2); tree u = (2,1);\n",
         "The trees block that starts on line 2 is not closed: END; is missing.\n"},
        {"#NEXUS\nbegin data; matrix A ACGT B ACGT;\n",
         "The data block that starts on line 2 is not closed: END; is missing.\n"},
        {"#NEXUS\nbegin trees; tree t = (A,B); tree u = (A,B)\nend;\n",
         "The trees block that starts on line 2 is not closed: END; is missing.\n"},
        {"#NEXUS\nbegin trees; tree t = (A,B); [unclosed\n tree u = (A,B); end;\n",
         "A comment that starts on line 2 is not closed.\n"},
        {"#NEXUS\nbegin trees; tree t = (A,B); tree u = ('A,B); end;\n",
         "A quoted label that starts on line 2 is not closed on its line.\n"},
        {"#NEXUS\nbegin trees; translate 1 'A\nB'; tree t = (1); end;\n",
         "The TRANSLATE name on line 2 runs over a line break.\n"},
        {"#NEXUS\nbegin trees; translate 1 A 2 B; end;\n",
         "Missing ',' after the TRANSLATE entry of 1 on line 2.\n"},
        {"#NEXUS\nbegin trees; translate 1; end;\n",
         "Bad TRANSLATE entry on line 2: the token 1 has no name.\n"},
        {"#NEXUS\nbegin trees; translate , 1 A; end;\n",
         "Bad TRANSLATE entry on line 2: ',' where a token should stand.\n"},
        {"#NEXUS\nbegin trees; tree t (A,B); end;\n",
         "The TREE command on line 2 has no '=' after its name.\n"},
        {"#NEXUS\n(A,B);\n(A,B);\n",
         "Unexpected '(' on line 2 of the NEXUS file: blocks start with BEGIN.\n"},
        {"#NEXUS\n'two\nlines' x;\n",
         "Unexpected 'two lines' on line 2 of the NEXUS file: blocks start with BEGIN.\n"},
        {"#NEXUS\nbegin;\n", "The BEGIN on line 2 of the NEXUS file names no block.\n"},
        {"#NEXUS\nbegin trees\ntree t = (A,B);\nend;\n", "Missing ';' after BEGIN trees on line 2.\n"},
        {"#NEXUS\nbegin trees; tree t = (A,B); end x;\n", "Missing ';' after END on line 2.\n"},
        {"#NEXUS\nbegin trees; tree t = (A,B); ] end;\n", "Unexpected ']' on line 2: no comment is open.\n"},
        {"#NEXUS\nbegin trees; tree t = (A,\x01); end;\n",
         "Unexpected byte 0x01 on line 2: the tree file must be plain text.\n"},
    };
    for (auto [text, msg] : cases) EXPECT_EQ(failureOf([&] { readFile(text); }), msg) << text;
}

} // namespace
