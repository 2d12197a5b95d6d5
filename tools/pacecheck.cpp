// pacecheck INSTANCE SOLUTION: checks a PACE 2026 agreement forest (no root
// leaf) against its instance, from the definition alone. It includes nothing
// of the engine, so that a fault shared with the solver cannot hide here.
//
// Instance: `#` lines skipped, every other non-blank line one rooted tree in
// Newick (its closing `;` may be missing), leaf labels are the taxa; every
// tree has the same taxa. Solution: one tree per line ended by `;`, `#`
// lines and blank lines skipped. The forest is valid when
//   1. its trees partition the taxa,
//   2. each tree T_i, as a rooted tree on its leaves with the child order
//      ignored, equals every input tree restricted to those leaves (the
//      induced topology, vertices left with one child suppressed), and
//   3. in every input tree the spanning subtrees of the blocks (the paths
//      from a block's leaves up to their lowest common ancestor) are
//      vertex-disjoint.
// In binary trees 3 is the same as edge-disjointness; in a tree with a
// vertex of three or more children two blocks can meet in a vertex without
// sharing an edge, and that is not allowed.
//
// Prints `VALID k` (k trees) and exits 0, or `INVALID: reason` and exits 1;
// a file that cannot be read or parsed gets one line on standard error and
// status 2, so that a script tells a wrong forest from a broken file.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// A rooted tree. Vertices are numbered in preorder (the parser creates a
// vertex when it meets it), so every parent precedes its children.
struct Tree {
    std::vector<int> parent; // -1 at the root (vertex 0)
    std::vector<int> taxon;  // taxon index of a leaf, -1 at an inner vertex
    std::vector<std::string> label;
    std::vector<int> numChildren;
    int line = 0; // line of its file, for messages
};

struct Malformed {
    std::string message;
};

[[noreturn]] void malformed(const std::string& file, int line, const std::string& what) {
    throw Malformed{file + (line > 0 ? ":" + std::to_string(line) : "") + ": " + what};
}

bool isLabelChar(char ch) {
    return ch != '(' && ch != ')' && ch != ',' && ch != ':' && ch != ';' && ch != '[' && ch != ']' &&
           ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n';
}

// Parses one Newick tree from `text` (one line of `file`). Branch lengths are
// skipped; labels of inner vertices, comments and a second tree on the line
// are refused. Without `needSemicolon` a missing final `;` is supplied.
Tree parseNewick(const std::string& text, const std::string& file, int line, bool needSemicolon) {
    Tree t;
    t.line = line;
    std::vector<int> open; // inner vertices whose `)` is still to come
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
    };
    auto newVertex = [&](int taxonLabel, std::string name) {
        t.parent.push_back(open.empty() ? -1 : open.back());
        if (!open.empty()) ++t.numChildren[open.back()];
        t.taxon.push_back(taxonLabel);
        t.label.push_back(std::move(name));
        t.numChildren.push_back(0);
        return static_cast<int>(t.parent.size()) - 1;
    };
    auto skipLength = [&] {
        skipBlanks();
        if (i < text.size() && text[i] == ':') {
            ++i;
            skipBlanks();
            size_t start = i;
            while (i < text.size() && isLabelChar(text[i])) ++i;
            if (i == start) malformed(file, line, "a branch length is missing after ':'");
        }
    };
    bool done = false;
    while (!done) {
        // here a subtree starts: '(' or a leaf label
        skipBlanks();
        if (i >= text.size()) malformed(file, line, "the tree ends where a subtree should start");
        if (text[i] == '(') {
            open.push_back(newVertex(-1, ""));
            ++i;
            continue;
        }
        size_t start = i;
        while (i < text.size() && isLabelChar(text[i])) ++i;
        if (i == start)
            malformed(file, line, std::string("unexpected '") + text[i] + "' where a subtree should start");
        newVertex(0, text.substr(start, i - start));
        skipLength();
        // after a subtree: ',' (a sibling follows), ')' (closes), ';' or the end
        while (true) {
            skipBlanks();
            char ch = i < text.size() ? text[i] : '\0';
            if (ch == ',' && !open.empty()) {
                ++i;
                break;
            }
            if (ch == ')' && !open.empty()) {
                ++i;
                open.pop_back();
                skipBlanks();
                if (i < text.size() && isLabelChar(text[i]))
                    malformed(file, line, "a label on an inner vertex");
                skipLength();
                continue;
            }
            if (!open.empty()) malformed(file, line, "a '(' is not closed");
            if (ch == ';') {
                ++i;
            } else if (ch != '\0') {
                malformed(file, line, std::string("unexpected '") + ch + "'");
            } else if (needSemicolon) {
                malformed(file, line, "the tree does not end with ';'");
            }
            skipBlanks();
            if (i < text.size()) malformed(file, line, "text after the end of the tree");
            done = true;
            break;
        }
    }
    return t;
}

// The tree lines of a file: (line number, text), `#` and blank lines left out.
// Also returns the `#p t n` header when there is one.
struct Lines {
    std::vector<std::pair<int, std::string>> trees;
    std::optional<std::pair<long, long>> header;
};

Lines readLines(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) malformed(file, 0, "cannot be read");
    Lines out;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        size_t first = text.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        if (text[first] == '#') {
            long t = 0, n = 0;
            char rest = 0;
            if (text.compare(first, 3, "#p ") == 0) {
                if (std::sscanf(text.c_str() + first, "#p %ld %ld %c", &t, &n, &rest) != 2 || t < 1 || n < 1)
                    malformed(file, line, "the header is not '#p <trees> <leaves>'");
                out.header = {t, n};
            }
            continue;
        }
        out.trees.emplace_back(line, text);
    }
    if (in.bad()) malformed(file, 0, "read error");
    return out;
}

// The instance: its trees with leaves numbered as taxa 0..n-1 (in the order
// of the first tree), and the names.
struct Instance {
    std::vector<Tree> trees;
    std::vector<std::string> names;
    std::unordered_map<std::string, int> index;
};

Instance readInstance(const std::string& file) {
    Lines lines = readLines(file);
    Instance inst;
    if (lines.trees.empty()) malformed(file, 0, "no tree");
    for (const auto& [line, text] : lines.trees) inst.trees.push_back(parseNewick(text, file, line, false));
    for (Tree& t : inst.trees) {
        std::vector<char> seen(inst.names.size(), 0);
        size_t count = 0;
        for (size_t v = 0; v < t.taxon.size(); ++v) {
            if (t.taxon[v] < 0) continue;
            auto it = inst.index.find(t.label[v]);
            if (it == inst.index.end()) {
                if (&t != &inst.trees.front())
                    malformed(file, t.line, "taxon '" + t.label[v] + "' is not in the first tree");
                it = inst.index.emplace(t.label[v], static_cast<int>(inst.names.size())).first;
                inst.names.push_back(t.label[v]);
                seen.push_back(0);
            }
            if (seen[it->second]++) malformed(file, t.line, "taxon '" + t.label[v] + "' occurs twice");
            t.taxon[v] = it->second;
            ++count;
        }
        if (count != inst.names.size()) malformed(file, t.line, "the tree lacks taxa of the first tree");
    }
    if (lines.header && (lines.header->first != static_cast<long>(inst.trees.size()) ||
                         lines.header->second != static_cast<long>(inst.names.size())))
        malformed(file, 0,
                  "the header announces " + std::to_string(lines.header->first) + " trees of " +
                      std::to_string(lines.header->second) + " leaves, the file has " +
                      std::to_string(inst.trees.size()) + " of " + std::to_string(inst.names.size()));
    return inst;
}

// Preorder intervals and binary lifting over one input tree: ancestor tests
// in O(1), lowest common ancestors in O(log n).
struct Ancestry {
    std::vector<int> last; // the last vertex (in preorder) of v's subtree
    std::vector<int> depth;
    std::vector<std::vector<int>> jump; // jump[j][v]: the 2^j-th ancestor (the root at most)

    explicit Ancestry(const Tree& t) {
        const int size = static_cast<int>(t.parent.size());
        last.resize(size);
        depth.assign(size, 0);
        for (int v = 0; v < size; ++v) last[v] = v;
        for (int v = size - 1; v > 0; --v) last[t.parent[v]] = std::max(last[t.parent[v]], last[v]);
        for (int v = 1; v < size; ++v) depth[v] = depth[t.parent[v]] + 1;
        jump.emplace_back(size);
        for (int v = 0; v < size; ++v) jump[0][v] = v == 0 ? 0 : t.parent[v];
        for (int reach = 2; reach < size; reach *= 2) {
            const std::vector<int>& prev = jump.back();
            std::vector<int> next(size);
            for (int v = 0; v < size; ++v) next[v] = prev[prev[v]];
            jump.push_back(std::move(next));
        }
    }
    bool isAncestor(int a, int v) const { return a <= v && v <= last[a]; }
    int lca(int a, int b) const {
        if (isAncestor(a, b)) return a;
        if (isAncestor(b, a)) return b;
        for (int j = static_cast<int>(jump.size()) - 1; j >= 0; --j)
            if (!isAncestor(jump[j][a], b)) a = jump[j][a];
        return jump[0][a];
    }
};

// Canonical names of rooted trees with labelled leaves: a leaf is its taxon,
// an inner vertex the sorted list of its children's names, numbered as they
// first occur. Two trees named through one Canon are equal (child order
// ignored) exactly when their roots get the same number.
class Canon {
public:
    explicit Canon(int taxa) : next_(taxa) {}
    // children[v]: the children of v; vertices in preorder (parents first).
    int root(const std::vector<std::vector<int>>& children, const std::vector<int>& taxon) {
        std::vector<int> name(children.size());
        for (size_t v = children.size(); v-- > 0;) {
            if (children[v].empty()) {
                name[v] = taxon[v];
                continue;
            }
            std::vector<int> key;
            for (int c : children[v]) key.push_back(name[c]);
            std::sort(key.begin(), key.end());
            auto [it, added] = ids_.emplace(std::move(key), next_);
            if (added) ++next_;
            name[v] = it->second;
        }
        return name[0];
    }

private:
    int next_;
    std::map<std::vector<int>, int> ids_;
};

// The input tree t restricted to `leaves` (vertices of t, at least one): the
// leaves with the lowest common ancestors of neighbours in preorder, which
// is closed under lowest common ancestors and leaves no vertex with one
// child. Returns the children lists (preorder, root first) and the taxa.
void restrictTo(const Tree& t, const Ancestry& anc, std::vector<int> leaves,
                std::vector<std::vector<int>>& children, std::vector<int>& taxon) {
    std::sort(leaves.begin(), leaves.end());
    std::vector<int> kept = leaves;
    for (size_t i = 0; i + 1 < leaves.size(); ++i) kept.push_back(anc.lca(leaves[i], leaves[i + 1]));
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    children.assign(kept.size(), {});
    taxon.assign(kept.size(), -1);
    std::vector<int> stack; // positions in kept: the current root-to-vertex chain
    for (size_t p = 0; p < kept.size(); ++p) {
        while (!stack.empty() && !anc.isAncestor(kept[stack.back()], kept[p])) stack.pop_back();
        if (!stack.empty()) children[stack.back()].push_back(static_cast<int>(p));
        stack.push_back(static_cast<int>(p));
        taxon[p] = t.taxon[kept[p]];
    }
}

std::string blockName(size_t i) { return "solution tree " + std::to_string(i + 1); }

struct Verdict {
    bool valid = true;
    std::string reason;
};

Verdict invalid(std::string reason) { return {false, std::move(reason)}; }

// Condition 1, with each tree's leaves as taxa; also refuses a vertex with
// one child, which no tree on its leaves has.
Verdict checkPartition(const Instance& inst, std::vector<Tree>& forest) {
    std::vector<int> owner(inst.names.size(), -1);
    for (size_t i = 0; i < forest.size(); ++i) {
        Tree& t = forest[i];
        for (size_t v = 0; v < t.taxon.size(); ++v) {
            if (t.taxon[v] < 0) {
                if (t.numChildren[v] == 1) return invalid(blockName(i) + " has a vertex with one child");
                continue;
            }
            auto it = inst.index.find(t.label[v]);
            if (it == inst.index.end())
                return invalid("taxon '" + t.label[v] + "' of " + blockName(i) + " is not in the instance");
            if (owner[it->second] >= 0)
                return invalid(
                    "taxon '" + t.label[v] + "' is in " + blockName(owner[it->second]) +
                    (owner[it->second] == static_cast<int>(i) ? " twice" : " and in " + blockName(i)));
            owner[it->second] = static_cast<int>(i);
            t.taxon[v] = it->second;
        }
    }
    size_t missing = 0, first = 0;
    for (size_t x = 0; x < owner.size(); ++x)
        if (owner[x] < 0 && missing++ == 0) first = x;
    if (missing > 0)
        return invalid("taxon '" + inst.names[first] + "'" +
                       (missing > 1 ? " and " + std::to_string(missing - 1) + " more are" : " is") +
                       " in no solution tree");
    return {};
}

// Conditions 2 and 3 in input tree number `which`.
Verdict checkAgainst(const Instance& inst, size_t which, const std::vector<Tree>& forest, Canon& canon) {
    const Tree& t = inst.trees[which];
    const Ancestry anc(t);
    const std::string inTree = "input tree " + std::to_string(which + 1);
    std::vector<int> leafOf(inst.names.size());
    for (size_t v = 0; v < t.taxon.size(); ++v)
        if (t.taxon[v] >= 0) leafOf[t.taxon[v]] = static_cast<int>(v);
    std::vector<int> usedBy(t.parent.size(), -1);
    std::vector<std::vector<int>> children;
    std::vector<int> taxon;
    for (size_t i = 0; i < forest.size(); ++i) {
        const Tree& s = forest[i];
        std::vector<int> leaves;
        std::vector<std::vector<int>> own(s.parent.size());
        for (size_t v = 0; v < s.parent.size(); ++v) {
            if (s.taxon[v] >= 0) leaves.push_back(leafOf[s.taxon[v]]);
            if (v > 0) own[s.parent[v]].push_back(static_cast<int>(v));
        }
        restrictTo(t, anc, leaves, children, taxon);
        if (canon.root(children, taxon) != canon.root(own, s.taxon))
            return invalid(blockName(i) + " differs from " + inTree + " restricted to its " +
                           std::to_string(leaves.size()) + " taxa");
        // Mark the paths from the leaves up to their lowest common ancestor;
        // a path stops early where an earlier leaf's path of this block runs.
        int top = leaves.front();
        for (int v : leaves) top = anc.lca(top, v);
        for (int leaf : leaves) {
            for (int v = leaf;; v = t.parent[v]) {
                if (usedBy[v] == static_cast<int>(i)) break;
                if (usedBy[v] >= 0)
                    return invalid(blockName(usedBy[v]) + " and " + blockName(i) + " overlap in " + inTree +
                                   " (a vertex on the path from taxon '" + t.label[leaf] + "' up)");
                usedBy[v] = static_cast<int>(i);
                if (v == top) break;
            }
        }
    }
    return {};
}

int check(const std::string& instanceFile, const std::string& solutionFile) {
    const Instance inst = readInstance(instanceFile);
    std::vector<Tree> forest;
    for (const auto& [line, text] : readLines(solutionFile).trees)
        forest.push_back(parseNewick(text, solutionFile, line, true));
    Verdict verdict = checkPartition(inst, forest);
    Canon canon(static_cast<int>(inst.names.size()));
    for (size_t j = 0; verdict.valid && j < inst.trees.size(); ++j)
        verdict = checkAgainst(inst, j, forest, canon);
    if (!verdict.valid) {
        std::printf("INVALID: %s\n", verdict.reason.c_str());
        return 1;
    }
    std::printf("VALID %zu\n", forest.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pacecheck INSTANCE SOLUTION\n");
        return 2;
    }
    try {
        return check(argv[1], argv[2]);
    } catch (const Malformed& e) {
        std::fprintf(stderr, "pacecheck: %s\n", e.message.c_str());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "pacecheck: out of memory\n");
        return 2;
    }
}
