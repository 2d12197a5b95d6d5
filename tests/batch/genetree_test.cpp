// Reading single gene trees and restricting them to a set of taxa.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/genetree.h"

namespace {

// The tree restricted to the named taxa (printed labels).
RestrictedTree restricted(const std::string& text, const std::vector<std::string>& keepLabels) {
    TaxonTable taxa;
    GeneTree t = readGeneTree(text, 1, taxa);
    EXPECT_EQ(t.error, "") << text;
    std::vector<char> keep(taxa.size(), 0);
    for (const std::string& label : keepLabels) keep[taxa.number(label)] = 1;
    return restrictTree(t, keep, taxa);
}

struct RestrictCase {
    std::string tree;
    std::vector<std::string> keep;
    std::string newick; // expected
    int polytomies;
};

TEST(RestrictTree, PrunesSuppressesAndCountsMultifurcations) {
    const RestrictCase cases[] = {
        {"((A,B),(C,D));", {"A", "B", "C", "D"}, "((A,B),(C,D));", 0},
        // unary vertices left by pruning vanish, also at the root
        {"((A,B),(C,(D,E)));", {"A", "C", "D"}, "(A,(C,D));", 0},
        {"((A,B),(C,D));", {"C", "D"}, "(C,D);", 0},
        {"(((A,B)),C);", {"A", "B", "C"}, "((A,B),C);", 0},
        // child order is kept: it decides how a multifurcation is resolved
        {"(D,(C,B),A);", {"A", "B", "C", "D"}, "(D,(C,B),A);", 1},
        {"(A,B,C,D);", {"A", "B", "C"}, "(A,B,C);", 1},
        {"(A,B,C,D);", {"B", "D"}, "(B,D);", 0},
        {"((A,B,C),D,(E,F,G));", {"A", "B", "D", "E", "F", "G"}, "((A,B),D,(E,F,G));", 2},
        {"A;", {"A"}, "A;", 0},
        {"(A,B);", {}, ";", 0},
        // branch lengths, support values and names go; labels come back in printed form
        {"('Homo sapiens':0.1,(B:0.2,\"C d\":0.3)95:0.1)root:0.0;",
         {"'Homo sapiens'", "B", "'C d'"},
         "('Homo sapiens',(B,'C d'));",
         0},
    };
    for (const RestrictCase& c : cases) {
        RestrictedTree r = restricted(c.tree, c.keep);
        EXPECT_EQ(r.newick, c.newick) << c.tree;
        EXPECT_EQ(r.polytomies, c.polytomies) << c.tree;
        EXPECT_EQ(r.leaves, static_cast<int>(c.keep.size())) << c.tree;
    }
}

TEST(RestrictTree, DeepTreesNeedNoRecursion) {
    const int n = 100000;
    std::string text;
    for (int k = 0; k < n - 1; ++k) text.append("(t").append(std::to_string(k)).append(",");
    text.append("t").append(std::to_string(n - 1)).append(n - 1, ')').append(";");
    TaxonTable taxa;
    GeneTree t = readGeneTree(text, 1, taxa);
    ASSERT_EQ(t.error, "");
    std::vector<char> keep(taxa.size(), 0);
    for (int k = 0; k < n; k += 2) keep[taxa.number(std::string("t").append(std::to_string(k)))] = 1;
    RestrictedTree r = restrictTree(t, keep, taxa);
    EXPECT_EQ(r.leaves, n / 2);
    EXPECT_EQ(r.newick.substr(0, 12), "(t0,(t2,(t4,");
}

TEST(ReadGeneTree, SharesTaxaAcrossTrees) {
    TaxonTable taxa;
    GeneTree a = readGeneTree("((A,'B c'),C);", 1, taxa);
    GeneTree b = readGeneTree("(C,(\"B c\",D));", 1, taxa);
    EXPECT_EQ(a.taxa, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(b.taxa, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(taxa.printed(1), "'B c'");
}

TEST(ReadGeneTree, ReportsWhyATreeCannotBeRead) {
    const std::pair<std::string, std::string> cases[] = {
        {"(A,A);", "The label A appears more than once in the tree."},
        {";", "The tree has no labels."},
        {"(A,,B);", "A leaf has no label."},
        {"();", "The tree has no labels."},
        {"((A,B);", "A '(' is not closed."},
        {"(A,B));", "A ')' has no matching '('."},
        {"(A,B)C,D;", "Text follows the tree's last ')'."},
        {"(A,B)(C,D);", "Text follows the tree's last ')'."},
        {"(A B);", "Missing ',' between the labels A and B on line 1."},
        {"(A,B:x);", "Bad branch length after ':' on line 1."},
    };
    for (const auto& [text, message] : cases) {
        TaxonTable taxa;
        GeneTree t = readGeneTree(text, 1, taxa);
        EXPECT_EQ(t.error, message) << text;
        EXPECT_TRUE(t.taxon.empty()) << text;
    }
    // Line numbers are those of the file the tree came from.
    TaxonTable taxa;
    EXPECT_EQ(readGeneTree("\n(A B);", 7, taxa).error, "Missing ',' between the labels A and B on line 8.");
}

} // namespace
