// The labels and their checks are the tree reader's own: each tree goes
// through readInNewickMulti alone, whose numbered form holds nothing but
// parentheses, commas and leaf numbers. That form is parsed here with an
// explicit stack, so trees of any depth load.
#include "batch/genetree.h"

#include "core/fatal.h"
#include "input/input.h"

int TaxonTable::number(const std::string& printed) {
    auto [it, fresh] = numbers_.emplace(printed, size());
    if (fresh) labels_.push_back(printed);
    return it->second;
}

namespace {

// The reader calls each tree "the first tree"; here it is the only one.
std::string ownTreeWording(std::string message) {
    for (auto [from, to] :
         {std::pair{"The first tree", "The tree"}, std::pair{"the first tree", "the tree"}}) {
        size_t at = message.find(from);
        if (at != std::string::npos) message.replace(at, std::string(from).size(), to);
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message;
}

struct Builder {
    GeneTree& t;
    int add(int parent, int taxon) {
        const int v = static_cast<int>(t.taxon.size());
        t.taxon.push_back(taxon);
        t.firstChild.push_back(-1);
        t.nextSibling.push_back(-1);
        if (parent >= 0) {
            // Children are linked last-first while reading and reversed at the end.
            t.nextSibling[v] = t.firstChild[parent];
            t.firstChild[parent] = v;
        }
        return v;
    }
    void reverseChildren() {
        for (size_t v = 0; v < t.firstChild.size(); ++v) {
            int prev = -1, c = t.firstChild[v];
            while (c >= 0) {
                int nx = t.nextSibling[c];
                t.nextSibling[c] = prev;
                prev = c;
                c = nx;
            }
            t.firstChild[v] = prev;
        }
    }
};

// The numbered tree ("((1,2),3);") into vertices; a message when its shape is
// not a tree.
std::string parseNumbered(const std::string& s, const std::vector<int>& taxonOf, GeneTree& t) {
    Builder b{t};
    std::vector<int> open;  // inner vertices whose ')' is still to come
    bool expectItem = true; // after '(' or ',' (or at the start) a subtree must follow
    bool done = false;      // the root is complete
    for (size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch == ';') break;
        if (done) return ch == ')' ? "A ')' has no matching '('." : "Text follows the tree's last ')'.";
        const int parent = open.empty() ? -1 : open.back();
        if (ch == '(') {
            if (!expectItem) return "Missing ',' before a '('.";
            open.push_back(b.add(parent, -1));
            expectItem = true;
            continue;
        } else if (ch == ',') {
            if (expectItem) return "A leaf has no label.";
            if (open.empty()) return "A ',' stands outside every '('.";
            expectItem = true;
            continue;
        } else if (ch == ')') {
            if (open.empty()) return "A ')' has no matching '('.";
            if (expectItem) return "A leaf has no label.";
            open.pop_back();
            done = open.empty();
        } else if (ch >= '0' && ch <= '9') {
            int n = 0;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
            --i;
            if (!expectItem) return "Missing ',' before a label.";
            if (n < 1 || n > static_cast<int>(taxonOf.size())) return "The tree cannot be read.";
            const int v = b.add(parent, taxonOf[n - 1]);
            t.taxa.push_back(t.taxon[v]);
            done = open.empty();
        } else {
            return "The tree cannot be read.";
        }
        expectItem = false;
    }
    if (!open.empty()) return "A '(' is not closed.";
    if (t.taxon.empty()) return "The tree has no labels.";
    b.reverseChildren();
    return "";
}

} // namespace

GeneTree readGeneTree(const std::string& text, int firstLine, TaxonTable& taxa) {
    GeneTree t;
    std::vector<std::string> numbered;
    std::vector<std::string> labels;
    try {
        // Blank lines in front keep the reader's line numbers those of the file.
        labels = readInNewickMulti(std::string(firstLine > 1 ? firstLine - 1 : 0, '\n') + text, 1, numbered);
    } catch (const Failure& f) {
        t.error = ownTreeWording(f.text);
        return t;
    }
    std::vector<int> taxonOf(labels.size());
    for (size_t k = 0; k < labels.size(); ++k) taxonOf[k] = taxa.number(labels[k]);
    t.error = parseNumbered(numbered[0], taxonOf, t);
    if (!t.error.empty()) t = GeneTree{{}, {}, {}, {}, t.error};
    return t;
}

RestrictedTree restrictTree(const GeneTree& tree, const std::vector<char>& keep, const TaxonTable& taxa) {
    RestrictedTree r;
    const int n = static_cast<int>(tree.taxon.size());
    // kept[v]: the children of v whose subtrees hold a kept leaf (a leaf: 1 if kept).
    std::vector<int> kept(n, 0);
    // Children come after their parent, so a backward sweep is a post-order.
    std::vector<int> parent(n, -1);
    for (int v = 0; v < n; ++v)
        for (int c = tree.firstChild[v]; c >= 0; c = tree.nextSibling[c]) parent[c] = v;
    for (int v = n - 1; v >= 0; --v) {
        if (tree.taxon[v] >= 0 && keep[tree.taxon[v]]) kept[v] = 1;
        if (kept[v] > 0 && parent[v] >= 0) ++kept[parent[v]];
    }
    // A vertex with one kept child stands for that child.
    auto through = [&](int v) {
        while (tree.taxon[v] < 0 && kept[v] == 1) {
            int c = tree.firstChild[v];
            while (kept[c] == 0) c = tree.nextSibling[c];
            v = c;
        }
        return v;
    };
    auto nextKept = [&](int c) {
        while (c >= 0 && kept[c] == 0) c = tree.nextSibling[c];
        return c;
    };
    if (n == 0 || kept[0] == 0) {
        r.newick.push_back(';');
        return r;
    }
    // Iterative writing: the stack holds the child to write next at each open vertex.
    std::vector<int> stack;
    int v = through(0);
    for (;;) {
        if (tree.taxon[v] >= 0) {
            r.newick += taxa.printed(tree.taxon[v]);
            ++r.leaves;
        } else {
            if (kept[v] > 2) ++r.polytomies;
            r.newick += '(';
            const int first = nextKept(tree.firstChild[v]);
            stack.push_back(first);
            v = through(first);
            continue;
        }
        // Close every vertex whose last child is written, then go to the next child.
        for (;;) {
            if (stack.empty()) {
                r.newick += ';';
                return r;
            }
            const int next = nextKept(tree.nextSibling[stack.back()]);
            if (next >= 0) {
                stack.back() = next;
                r.newick += ',';
                v = through(next);
                break;
            }
            stack.pop_back();
            r.newick += ')';
        }
    }
}
