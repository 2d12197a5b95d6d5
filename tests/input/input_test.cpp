/*
 * Feeds Newick text through the two steps that come before the trees are built: readInNewickMulti
 * replaces labels by numbers and returns the label table, and readInData turns one numbered tree
 * into an edge file. The helper load chains both and keeps what the second step prints, while
 * failureOf turns a thrown Failure into text to compare. The ReadNewick tests cover labels,
 * annotations and the full chain; the ParseNumbered tests call readInData directly. Stdout capture
 * is shared by the process, so a capture must be ended before the next begins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "core/fatal.h"
#include "input/input.h"

namespace {

// What the loader gets from a file: the label table, the numbered trees and
// their edge files, plus whatever the parser printed.
struct Loaded {
    std::vector<std::string> words;
    // One entry per tree, with labels replaced by their numbers in the table: label k stands at
    // words[k - 1].
    std::vector<std::string> numbered;
    // A first line with the leaf count, including the added root leaf, then one "parent child"
    // line per edge.
    std::vector<std::string> edges;
    std::string printed;
};

Loaded load(const std::string& text) {
    Loaded r;
    // countTrees gives 0 for text without a ';', and at least one tree is asked for so that the
    // reader itself reports such input. This call stands outside the capture: a Failure from it
    // leaves no capture open.
    r.words = readInNewickMulti(text, std::max(1, countTrees(text)), r.numbered);
    testing::internal::CaptureStdout();
    try {
        for (const std::string& t : r.numbered) r.edges.push_back(readInData(t));
    } catch (...) {
        // GoogleTest allows one stdout capture at a time, so the open one is closed before the
        // error goes on; otherwise the next CaptureStdout would abort the test program.
        testing::internal::GetCapturedStdout();
        throw;
    }
    r.printed = testing::internal::GetCapturedStdout();
    return r;
}

// The text of the Failure that fn throws, or "(no failure)".
std::string failureOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Failure& f) {
        EXPECT_EQ(f.status, 1);
        return f.text;
    }
    return "(no failure)";
}

std::string lines(std::initializer_list<const char*> ls) {
    std::string s;
    for (const char* l : ls) s += std::string(l) + "\n";
    return s;
}

TEST(ReadNewick, NumbersLabelsOfTheFirstTreeAndChecksTheOthers) {
    Loaded r = load("((A,B),C);(A,(B,C));");
    EXPECT_EQ(r.words, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(r.numbered, (std::vector<std::string>{"((1,2),3);", "(1,(2,3));"}));
    // Three taxa and the added leaf 4 make four leaves. Inner vertices are numbered from 5 as
    // their groups close, the later child listed first: 5 joins 1 and 2, 6 joins 5 and 3, and the
    // root 7 joins leaf 4 to the tree.
    EXPECT_EQ(r.edges[0], lines({"4", "5 2", "5 1", "6 3", "6 5", "7 4", "7 6"}));
    EXPECT_EQ(r.printed, "");
}

TEST(ReadNewick, WideVertexIsResolvedToTheLeft) {
    Loaded r = load("(A,B,C,D);");
    // The four children are joined from the left as (((1,2),3),4): 6 holds 1 and 2, 7 adds 3, 8
    // adds 4. Root 9 then adds the extra leaf 5.
    EXPECT_EQ(r.edges[0], lines({"5", "6 2", "6 1", "7 3", "7 6", "8 4", "8 7", "9 5", "9 8"}));
}

// Vertices with more than two children as written, in every tree: the ones
// the reader resolves to the left.
TEST(ReadNewick, CountsPolytomiesAsWritten) {
    // Counts add up over the trees of a text. In the third row the first tree has two wide
    // vertices and the second has its top vertex and (E,F,G), which gives 4.
    const std::pair<const char*, int> cases[] = {
        {"((A,B),C);(A,(B,C));", 0},
        {"(A,B,C);(A,(B,C));", 1},
        {"((A,B,C,D),(E,F,G));((A,B),(C,D),(E,F,G));", 4},
        {"((A,B)):0.1;", 0},                                     // a vertex of one child
        {"('x,y',B,C)'inner, label'[a,b,c]:1e-5;(A:1,B:2);", 1}, // commas in quotes and comments
        {"((A:0.1,B:0.2,C:0.3)90:0.5,D);", 1},                   // lengths and support values
    };
    for (auto [text, n] : cases) EXPECT_EQ(countPolytomies(text), n) << text;
}

TEST(ReadNewick, SingleTaxonTreesWork) {
    for (const char* text : {"(A);(A);", "A;A;", "((A));A;"}) {
        Loaded r = load(text);
        EXPECT_EQ(r.words, std::vector<std::string>{"A"}) << text;
        // Redundant parentheses add no vertex: leaf 1, the added leaf 2 and root 3 are the whole
        // tree.
        for (const std::string& e : r.edges) EXPECT_EQ(e, lines({"2", "3 2", "3 1"})) << text;
        EXPECT_EQ(r.printed, "") << text;
    }
}

// Each file's first tree, numbered, and its label table in printed form.
TEST(ReadNewick, LabelRules) {
    struct Case {
        const char* text;
        const char* numbered;
        // Labels that need no quotes lose them, so 'A' becomes A, while '(x)' keeps them.
        std::vector<std::string> words;
    };
    const Case cases[] = {
        // blanks, tabs and line breaks between tokens
        {" (\tA ,\r\n B\n)\n;", "(1,2);", {"A", "B"}},
        {"((b,a),c);", "((1,2),3);", {"b", "a", "c"}},
        {"(a,A);", "(1,2);", {"a", "A"}},
        // branch lengths
        {"((A:0.1,B:2):3e-2,C:-1.5E+3):0;", "((1,2),3);", {"A", "B", "C"}},
        {"(A: .5,B:+7.);", "(1,2);", {"A", "B"}},
        // comments, also holding structure characters and quotes
        {"[&R] ((A[x],B)[y; (z), it's],C)[&&NHX:S=1];", "((1,2),3);", {"A", "B", "C"}},
        {"(A[c]:1[d],B);", "(1,2);", {"A", "B"}},
        // names and support values of inner vertices
        {"((A,B)95:0.3,C)root;", "((1,2),3);", {"A", "B", "C"}},
        {"((A,B) 0.95,(C,D)'inner; (x)')'root';", "((1,2),(3,4));", {"A", "B", "C", "D"}},
        // quoted labels
        {"('Homo sapiens',\"E. coli; K-12\",'O''Brien');",
         "(1,2,3);",
         {"'Homo sapiens'", "'E. coli; K-12'", "'O''Brien'"}},
        {"('A',\"B\",'(x)');", "(1,2,3);", {"A", "B", "'(x)'"}},
        {"('',x);", "(1,2);", {"''", "x"}},
        // characters that the old letters-digits-underscore rule split on
        {"(E.coli,S.aureus-3,Burkholderia_sp._383,a/b|c);",
         "(1,2,3,4);",
         {"E.coli", "S.aureus-3", "Burkholderia_sp._383", "a/b|c"}},
        {"\xEF\xBB\xBF(A,B);", "(1,2);", {"A", "B"}}, // byte-order mark
    };
    for (const Case& c : cases) {
        std::vector<std::string> numbered;
        std::vector<std::string> words;
        // Wrapped in failureOf so that a rejected row is reported with its text and the remaining
        // rows still run.
        EXPECT_EQ(failureOf([&] { words = readInNewickMulti(c.text, 1, numbered); }), "(no failure)")
            << c.text;
        EXPECT_EQ(numbered, std::vector<std::string>{c.numbered}) << c.text;
        EXPECT_EQ(words, c.words) << c.text;
    }
}

TEST(ReadNewick, LaterTreesMatchLabelsAsStrings) {
    Loaded r = load("('A',\"B b\",'C''s');(\"C's\",('B b', A));");
    // Labels are compared with their quotes taken off: "C's" equals 'C''s', label 3, and 'B b'
    // equals "B b", label 2.
    EXPECT_EQ(r.numbered[1], "(3,(2,1));");
    EXPECT_EQ(r.words, (std::vector<std::string>{"A", "'B b'", "'C''s'"}));
}

TEST(ReadNewick, PrintedFormReadsBackAsTheSameLabel) {
    const std::pair<const char*, const char*> cases[] = {
        {"A", "A"},
        {"E.coli-K_12", "E.coli-K_12"},
        {"a b", "'a b'"},
        {"a\tb", "'a\tb'"},
        {"O'Brien", "'O''Brien'"},
        {"x;y", "'x;y'"},
        {"f(x)", "'f(x)'"},
        {"[c]", "'[c]'"},
        {"1:2", "'1:2'"},
        {"a,b", "'a,b'"},
        {"say \"hi\"", "'say \"hi\"'"},
        {"", "''"},
        {"dummy", "'dummy'"}, // not to be taken for the added root leaf
        {"Dummy", "Dummy"},
    };
    for (auto [label, shown] : cases) {
        EXPECT_EQ(printedLabel(label), shown);
        // Written in printed form in one tree and double-quoted or bare in the other.
        // Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + string.
        std::string other(shown);
        // A label with a double quote inside keeps its printed form here, as this plain wrapping
        // would end the string at that quote.
        if (std::string(label).find('"') == std::string::npos)
            other = std::string(1, '"').append(label).append(1, '"');
        std::string text(1, '(');
        text.append(shown).append(",z);(z,").append(other).append(");");
        std::vector<std::string> numbered;
        auto words = readInNewickMulti(text, 2, numbered);
        EXPECT_EQ(words, (std::vector<std::string>{shown, "z"})) << label;
        // The label is first in the first tree and z second, so a correct match in the second tree
        // gives 2 and then 1; a mismatch would stop the reader instead.
        EXPECT_EQ(numbered[1], "(2,1);") << label;
    }
}

TEST(ReadNewick, CountsTreesOutsideQuotesAndComments) {
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {"(A,B)", 0},
        {";", 1},
        {"(A,B);(A,B);", 2},
        {"(A,B);\n(A,B);\n(A,B)", 2}, // a last tree with no ';' does not count
        {"('a;b',\"c;\");", 1},
        {"[;;](A,B);[;]", 1},
    };
    for (auto [text, n] : cases) EXPECT_EQ(countTrees(text), n) << text;
}

// A reference of the letters-digits-underscore rule: every file that keeps to
// it must number exactly as that rule says.
TEST(ReadNewick, AgreesWithThePlainLabelRule) {
    auto plain = [](const std::string& text, std::vector<std::string>& words) {
        // The last element is the tree being read. Each ';' opens a new one, so the final empty
        // element is dropped after the loop.
        std::vector<std::string> out(1);
        std::map<std::string, int> num;
        for (size_t i = 0; i < text.size();) {
            char c = text[i];
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                size_t j = i;
                while (j < text.size() &&
                       (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
                    ++j;
                std::string w = text.substr(i, j - i);
                // New labels get numbers while the first tree is read; later trees only look them
                // up, which works because the generated trees share one label set.
                if (out.size() == 1 && !num.count(w)) {
                    // Since C++17 the right side is evaluated before num[w] inserts its entry, so
                    // the first label gets 0 + 1 = 1.
                    num[w] = static_cast<int>(num.size()) + 1;
                    words.push_back(w);
                }
                out.back() += std::to_string(num[w]);
                i = j;
                continue;
            }
            if (c == '(' || c == ')' || c == ',' || c == ';') out.back() += c;
            if (c == ';') out.emplace_back();
            ++i;
        }
        out.pop_back();
        return out;
    };
    // The fixed seed gives the same generator sequence on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    const char* blanks[] = {"", " ", "\n", "\t ", "\r\n"};
    for (int round = 0; round < 100; ++round) {
        int n = 2 + static_cast<int>(rng() % 12);
        std::vector<std::string> labels;
        // The running index at the end keeps labels distinct even when the random number repeats,
        // as in T5x0 and T5x1; a duplicate in the first tree would be refused.
        for (int i = 0; i < n; ++i)
            labels.push_back((rng() % 2 ? "t_" : "T") + std::to_string(rng() % 1000) + "x" +
                             std::to_string(i));
        std::string text;
        for (int t = 0; t < 3; ++t) {
            std::shuffle(labels.begin(), labels.end(), rng);
            // random binary tree by joining random neighbours
            std::vector<std::string> parts;
            for (auto& l : labels) parts.push_back(blanks[rng() % 5] + l + blanks[rng() % 5]);
            while (parts.size() > 1) {
                // k stops at the last but one part, so parts[k + 1] exists. A join shortens the
                // list by one, and n labels take n - 1 joins.
                size_t k = rng() % (parts.size() - 1);
                parts[k] = "(" + parts[k] + "," + parts[k + 1] + ")" + blanks[rng() % 5];
                parts.erase(parts.begin() + static_cast<long>(k) + 1);
            }
            text += parts[0] + ";" + blanks[rng() % 5];
        }
        std::vector<std::string> wantWords, numbered;
        std::vector<std::string> want = plain(text, wantWords);
        EXPECT_EQ(readInNewickMulti(text, countTrees(text), numbered), wantWords) << text;
        EXPECT_EQ(numbered, want) << text;
    }
}

TEST(ParseNumbered, WarningsLeaveAUsableEdgeFile) {
    struct Case {
        const char* text;
        const char* printed;
        std::string edges;
    };
    // An empty tree gives leaf count 1, the added leaf alone, and a root 2 that names it twice.
    // The loader refuses such files with "The trees hold no taxa."
    const Case cases[] = {
        {"((1,2),3;", "Bad expression 1.\n", lines({"4", "5 2", "5 1", "6 3", "6 5", "7 4", "7 6"})},
        {";", "Empty expression.\n", lines({"1", "2 1", "2 1"})},
        {"", "Empty expression.\n", lines({"1", "2 1", "2 1"})},
        {"(;", "Bad expression 2.\n", lines({"1", "2 1", "2 1"})},
        // only the ')' of the outermost groups left out
        {"(((1,2),3;", "Bad expression 1.\n", lines({"4", "5 2", "5 1", "6 3", "6 5", "7 4", "7 6"})},
        {"((1,2;", "Bad expression 1.\n", lines({"3", "4 2", "4 1", "5 3", "5 4"})},
        {"(1;", "Bad expression 1.\n", lines({"2", "3 2", "3 1"})},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        std::string edges;
        std::string fail = failureOf([&] { edges = readInData(c.text); });
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.text;
        EXPECT_EQ(fail, "(no failure)") << c.text;
        EXPECT_EQ(edges, c.edges) << c.text;
    }
    // the missing ')' of a file gives the same edge file as the whole tree
    Loaded cut = load("((A,B),C;(A,(B,C));");
    EXPECT_EQ(cut.printed, "Bad expression 1.\n");
    EXPECT_EQ(cut.edges[0], load("((A,B),C);").edges[0]);
}

TEST(ParseNumbered, FatalErrors) {
    // Where the unclosed group is a first child, as in "((1,2;", the parser warns and closes it;
    // after a ',' as in "(1,(2,3;" the same gap is fatal. The last row holds the largest 32-bit
    // int, which is refused although it would fit an int.
    const std::pair<const char*, const char*> cases[] = {
        {"(1,)", "Bad expression 4.\n"},
        {"(1,2));", "Bad expression 4.\n"},
        {"();", "Bad expression 4.\n"},
        {"(1,2)(3,4);", "Bad expression 6.\n"},
        {"1 2;", "Bad expression 6.\n"},
        {",1;", "Bad expression 7.\n"},
        // each token is checked as it comes, so nothing malformed is left
        // for the end of the tree to misread
        {")1;", "Bad expression 4.\n"},
        {")(1,2;", "Bad expression 4.\n"},
        {"(()(1,2));", "Bad expression 4.\n"},
        {"(1,2)(;", "Bad expression 6.\n"},
        {"(1,(2,3)(();", "Bad expression 6.\n"},
        {",((1,2),3;", "Bad expression 7.\n"},
        {"(1,,2);", "Bad expression 7.\n"},
        {"(,1);", "Bad expression 7.\n"},
        // cut short inside: refused, not read as something else
        {"(1,2),;", "A tree ends with ',' and no label after it.\n"},
        {"(1,(2,3;", "A tree ends before a group inside it is closed.\n"},
        {"1,(2;", "A tree ends before a group inside it is closed.\n"},
        {"(1,(;", "A tree ends before a group inside it is closed.\n"},
        {"(1,x);", "Unexpected character 'x' in a numbered tree.\n"},
        {"(1,2)\x01;", "Unexpected byte 0x01 in a numbered tree.\n"},
        {"(1,2147483647);", "A number in a numbered tree is too large.\n"},
    };
    for (auto [text, msg] : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(failureOf([&] { readInData(text); }), msg) << text;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << text;
    }
    // told which tree it reads, the parser names it
    ParseReport report{3, {}};
    // The first field of ParseReport is the tree number, and it replaces "A tree" by "Tree 3" in
    // the message.
    EXPECT_EQ(failureOf([&] { readInData("(1,(2,3;", report); }),
              "Tree 3 ends before a group inside it is closed.\n");
}

TEST(ParseNumbered, ReportKeepsTheWarningsForTheCaller) {
    testing::internal::CaptureStdout();
    ParseReport report{1, {}};
    std::string edges = readInData("((1,2),3;", report);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(report.warnings, "Bad expression 1.\n");
    EXPECT_EQ(edges, readInData("((1,2),3);"));
}

// Whole files that must end the run with one clear line.
TEST(ReadNewick, BadInputEndsWithOneLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "The first tree has no labels.\n"},
        {";;", "The first tree has no labels.\n"},
        {";(A,B);", "The first tree has no labels.\n"},
        {"(A,B);(A,C);", "The two trees do not have the same leaf sets.\n"},
        {"(A,B);(A,B,C);", "The two trees do not have the same leaf sets.\n"},
        {"(A,B,C);(A,B);", "The two trees do not have the same leaf sets.\n"},
        {"(A,B);(A,A);", "The two trees do not have the same leaf sets.\n"},
        {"(A,B);(B,A,A);", "The two trees do not have the same leaf sets.\n"},
        {"(A,B);;", "The two trees do not have the same leaf sets.\n"},
        {"(A,(B,A));(A,B);", "The label A appears more than once in the first tree.\n"},
        {"('x y',\"x y\");(A,B);", "The label 'x y' appears more than once in the first tree.\n"},
        {"(A,B));(A,B);", "Bad expression 4.\n"},
        {"(A,B)),C);(A,B,C);", "Bad expression 4.\n"},
        {"(A,B)(C,D);(A,B,C,D);", "Bad expression 6.\n"},
        {"(A B,C);(A,B,C);", "Missing ',' between the labels A and B on line 1.\n"},
        {"(A,\n'B' C);(A,B,C);", "Missing ',' between the labels B and C on line 2.\n"},
        {"(A:1 B,C);(A,B,C);", "Missing ',' between the labels A and B on line 1.\n"},
        {"((A,B)x y,C);(A,B,C);", "Missing ',' between the labels x and y on line 1.\n"},
        {"((A,B):1 C,D);(A,B,C,D);", "Missing ',' before the label C on line 1.\n"},
        {"(A:,B);(A,B);", "Bad branch length after ':' on line 1.\n"},
        {"(A,B:1x);(A,B);", "Bad branch length after ':' on line 1.\n"},
        {"(A,B:1e);(A,B);", "Bad branch length after ':' on line 1.\n"},
        {"(A,B]);(A,B);", "Unexpected ']' on line 1: no comment is open.\n"},
        {"(A,'B);(A,B);", "A quoted label that starts on line 1 is not closed.\n"},
        {"(A,B);\n(A,\"B);\n(A,B);", "A quoted label that starts on line 2 is not closed on its line.\n"},
        {"(A,B);(A,[B);(A,B);", "A comment that starts on line 1 is not closed.\n"},
        {"(A,\x01\x02);(A,B);", "Unexpected byte 0x01 on line 1: the tree file must be plain text.\n"},
        {"\x89PNG\r\n\x1a\n\0\0;;", "Unexpected byte 0x1A on line 2: the tree file must be plain text.\n"},
        {"(A,'B\x7f');(A,B);", "Unexpected byte 0x7F on line 1: the tree file must be plain text.\n"},
        {"(A,B)[\x03];(A,B);", "Unexpected byte 0x03 on line 1: the tree file must be plain text.\n"},
    };
    for (auto [text, msg] : cases) EXPECT_EQ(failureOf([&] { load(text); }), msg) << text;
    // an embedded NUL is caught as well, not taken as the end of the text
    EXPECT_EQ(failureOf([&] { load(std::string("(A,B);(A,\0B);", 13)); }),
              "Unexpected byte 0x00 on line 1: the tree file must be plain text.\n");
}

// Expected edge files of caterpillars on labels numbered 1..n in text order.
std::string leftCaterpillarEdges(int n) {
    std::string s = std::to_string(n + 1) + "\n";
    // k = 1 joins labels 1 and 2; after that vertex n + 1 + k adds label k + 1 to the vertex
    // before it. For n = 3 the lines are 5 2, 5 1, 6 3, 6 5, as for ((1,2),3).
    for (int k = 1; k < n; ++k) {
        int id = n + 1 + k;
        s += std::to_string(id) + " " + std::to_string(k + 1) + "\n";
        s += std::to_string(id) + " " + std::to_string(k == 1 ? 1 : id - 1) + "\n";
    }
    // The root 2n + 1 joins the added leaf n + 1 to the top vertex 2n; for n = 3 the lines are 7 4
    // and 7 6.
    return s + std::to_string(2 * n + 1) + " " + std::to_string(n + 1) + "\n" + std::to_string(2 * n + 1) +
           " " + std::to_string(2 * n) + "\n";
}

std::string rightCaterpillarEdges(int n) {
    std::string s = std::to_string(n + 1) + "\n";
    // The innermost pair closes first, so numbering runs from the right: for n = 3, vertex 5 holds
    // 3 and 2, then 6 holds 5 and 1.
    for (int k = 1; k < n; ++k) {
        int id = n + 1 + k;
        s += std::to_string(id) + " " + std::to_string(k == 1 ? n : id - 1) + "\n";
        s += std::to_string(id) + " " + std::to_string(n - k) + "\n";
    }
    return s + std::to_string(2 * n + 1) + " " + std::to_string(n + 1) + "\n" + std::to_string(2 * n + 1) +
           " " + std::to_string(2 * n) + "\n";
}

TEST(ReadNewick, DeepTreesLoadWithoutRecursion) {
    // A descent by recursion would need up to 100,000 nested calls here, which could exhaust an
    // ordinary stack.
    const int n = 100000;
    // There are n - 1 opening parentheses, one for each label from t2 on, which brings its own ')'
    // in the loop below.
    std::string left(n - 1, '('), right;
    left += "t1";
    for (int i = 2; i <= n; ++i) left += ",t" + std::to_string(i) + ":0.5)";
    for (int i = 1; i < n; ++i) right += "('t" + std::to_string(i) + "',";
    right += 't';
    right += std::to_string(n);
    right.append(n - 1, ')');
    Loaded r = load(left + ";\n" + right + ";\n");
    ASSERT_EQ(r.words.size(), static_cast<size_t>(n));
    EXPECT_EQ(r.words[n - 1], std::string("t").append(std::to_string(n)));
    EXPECT_EQ(r.edges[0], leftCaterpillarEdges(n));
    EXPECT_EQ(r.edges[1], rightCaterpillarEdges(n));
    EXPECT_EQ(r.printed, "");

    // 100,000 redundant parentheses around one cherry vanish
    std::string nest = std::string(n, '(') + "(A,B)" + std::string(n, ')') + ";";
    // Both copies are loaded, and the second is compared: leaf count 3, the cherry 4 and the root
    // 5.
    EXPECT_EQ(load(nest + nest).edges[1], lines({"3", "4 2", "4 1", "5 3", "5 4"}));
}

TEST(ReadNewick, AnnotatedFileOverSeveralLines) {
    std::ifstream in(VORNIX_TEST_DATA "/input/annotated.nwk", std::ios::binary);
    ASSERT_TRUE(in) << "missing fixture annotated.nwk";
    std::stringstream ss;
    ss << in.rdbuf();
    Loaded r = load(ss.str());
    EXPECT_EQ(r.words,
              (std::vector<std::string>{"Homo_sapiens", "'Pan troglodytes'", "'E. coli K-12'", "Gorilla"}));
    EXPECT_EQ(r.numbered, (std::vector<std::string>{"((1,2),(3,4));", "((2,4),(1,3));"}));
}

TEST(ReadNewick, RealFileWithQuotedLabels) {
    const char* path = VORNIX_TEST_DATA "/real/20_leaves_1684_trees_2_trees_1.txt";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing data file " << path;
    std::stringstream ss;
    ss << in.rdbuf();
    Loaded r = load(ss.str());
    ASSERT_EQ(r.words.size(), 20u);
    EXPECT_EQ(r.words[0], "Burkholderia_glumae_BGR1");
    EXPECT_NE(std::find(r.words.begin(), r.words.end(), "Burkholderia_sp._383"), r.words.end());
    EXPECT_NE(std::find(r.words.begin(), r.words.end(), "Burkholderia_cenocepacia_MC0-3"), r.words.end());
    ASSERT_EQ(r.edges.size(), 2u);
    // One count line and two edge lines for each inner vertex: 20 taxa and the added leaf are 21
    // leaves, and a binary tree on them has 20 inner vertices.
    for (const std::string& e : r.edges) EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1 + 2 * 20);
    EXPECT_EQ(r.edges[0].substr(0, 3), "21\n");
    EXPECT_EQ(r.printed, "");
}

} // namespace
