/*
 * Computes agreement forests of small binary trees by exhaustive search, and checks whether a
 * network written in extended Newick displays a given tree. Leaf sets are bit masks throughout:
 * one reader turns text into vertices numbered children first, and the Problem constructor turns
 * those into tables indexed by leaf set. solve walks the partitions these tables allow and keeps
 * the smallest. displayError expects a network that parseNetwork has accepted, since it relies on
 * an acyclic graph with distinct taxa. Malformed text throws, while the checking functions return
 * a message that is empty on success.
 */
#include "oracle/oracle.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <stdexcept>

namespace oracle {

namespace {

// One vertex as written in the text; a marked one may be written several times.
struct Occurrence {
    // Indices into Reader::occ, in text order; they are smaller than this vertex's own index.
    std::vector<int> kids;
    std::string label;
    // -1 means unmarked; a parsed mark is 0 or more, so #H0 is a usable mark.
    long mark = -1;
    bool hasParens = false;
};

// Recursive-descent reader shared by plain and extended Newick.
class Reader {
public:
    // The text is held by reference, so it must outlive the reader.
    Reader(const std::string& text, bool allowMarks) : s_(text), allowMarks_(allowMarks) {}

    // Reads the whole text; returns the occurrence of the top vertex.
    int readAll() {
        // The top vertex is stored last, so its index is occ.size() - 1. The closing semicolon is
        // optional, but anything after it except white space is an error.
        const int top = vertex(0);
        skip();
        if (i_ < s_.size() && s_[i_] == ';') ++i_;
        skip();
        if (i_ != s_.size()) fail("text after the tree");
        return top;
    }
    // Filled in post-order: "(a,(b,c));" gives a=0, b=1, c=2, the inner pair 3 and the top 4.
    // Later passes depend on this to handle children before parents in one forward loop.
    std::vector<Occurrence> occ;

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("bad Newick (" + what + ") at offset " + std::to_string(i_) + " of \"" + s_ +
                                 "\"");
    }
    void skip() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    // Moves past white space even when the answer is false, but leaves the matched character for
    // the caller to consume.
    bool peek(char c) {
        skip();
        return i_ < s_.size() && s_[i_] == c;
    }
    // Returns an empty string when no label stands here, which is normal after a closing
    // parenthesis; vertex decides whether that is allowed. An explicitly quoted empty label is an
    // error, so it can't be confused with a missing one.
    std::string label() {
        skip();
        std::string out;
        if (i_ < s_.size() && (s_[i_] == '\'' || s_[i_] == '"')) {
            const char quote = s_[i_];
            for (++i_;; ++i_) {
                if (i_ >= s_.size()) fail("unterminated quote");
                // A doubled quote stands for one quote character: 'a''b' reads as a'b. The index
                // steps to the second quote, which is then appended below.
                if (s_[i_] == quote) {
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == quote)
                        ++i_;
                    else
                        break;
                }
                out += s_[i_];
            }
            ++i_;
            if (out.empty()) fail("empty quoted label");
            return out;
        }
        static const std::string stops = "(),;:#'\"[]";
        while (i_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[i_])) &&
               stops.find(s_[i_]) == std::string::npos)
            out += s_[i_++];
        return out;
    }
    // Returns the number after #H, or -1 without a mark. No white space may stand inside the mark.
    long mark() {
        if (!peek('#')) return -1;
        if (!allowMarks_) fail("reticulation mark in a tree");
        ++i_;
        if (i_ >= s_.size() || s_[i_] != 'H') fail("mark other than #H");
        ++i_;
        long k = 0;
        const size_t from = i_;
        // Nine digits at most keep k within a 32-bit long. A tenth digit stays unread and makes
        // the caller fail, since it is neither a separator nor the end of the text.
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])) && i_ - from < 9)
            k = k * 10 + (s_[i_++] - '0');
        if (i_ == from) fail("mark without a number");
        return k;
    }
    // Lengths are skipped and not stored, as the results depend on topology alone. The characters
    // are not checked for forming a valid number.
    void branchLength() {
        if (!peek(':')) return;
        ++i_;
        skip();
        while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.' ||
                                  s_[i_] == 'e' || s_[i_] == 'E' || s_[i_] == '-' || s_[i_] == '+'))
            ++i_;
    }
    // Parses one vertex and, by recursion, everything below it. The depth limit turns extreme
    // nesting into an error before the recursion uses up the call stack.
    int vertex(int depth) {
        if (depth > 10000) fail("nesting too deep");
        Occurrence o;
        if (peek('(')) {
            ++i_;
            o.hasParens = true;
            for (;;) {
                o.kids.push_back(vertex(depth + 1));
                if (peek(',')) {
                    ++i_;
                    continue;
                }
                if (peek(')')) {
                    ++i_;
                    break;
                }
                fail("expected ',' or ')'");
            }
        }
        o.label = label();
        o.mark = mark();
        branchLength();
        if (o.hasParens && !o.label.empty()) fail("label on an internal vertex");
        // A bare mark such as #H1 is accepted without a label, because another occurrence of the
        // same mark can carry the label or the subtree.
        if (!o.hasParens && o.label.empty() && o.mark < 0) fail("empty leaf");
        // Stored after the recursion has stored the children, which is what gives the post-order
        // numbering.
        occ.push_back(std::move(o));
        return static_cast<int>(occ.size()) - 1;
    }

    const std::string& s_;
    bool allowMarks_;
    size_t i_ = 0;
};

// Sorted distinct non-empty leaf sets below the vertices of a tree, over the
// taxon numbering `index`. Unlabelled leaves count as nothing.
std::vector<uint64_t> clusterMasks(const ParsedTree& t, const std::map<std::string, int>& index) {
    std::vector<uint64_t> below(t.children.size(), 0), out;
    // children come before their parents in the reader's numbering
    for (size_t v = 0; v < t.children.size(); ++v) {
        if (!t.label[v].empty()) below[v] |= uint64_t{1} << index.at(t.label[v]);
        for (int c : t.children[v]) below[v] |= below[c];
        if (below[v]) out.push_back(below[v]);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Lists leaves in text order: children are pushed in reverse, so the leftmost is popped first.
// Repeated labels are kept, which lets the callers detect them.
std::vector<std::string> leafLabels(const ParsedTree& t) {
    std::vector<std::string> out;
    std::vector<int> stack{t.root};
    while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        if (t.children[v].empty()) out.push_back(t.label[v]);
        for (auto it = t.children[v].rbegin(); it != t.children[v].rend(); ++it) stack.push_back(*it);
    }
    return out;
}

} // namespace

// Vertex numbers are the reader's occurrence numbers, so children keep smaller numbers than their
// parents. clusterMasks and the Problem constructor both need that order.
ParsedTree parseNewick(const std::string& text) {
    Reader r(text, false);
    ParsedTree t;
    t.root = r.readAll();
    for (const Occurrence& o : r.occ) {
        t.children.push_back(o.kids);
        t.label.push_back(o.label);
    }
    return t;
}

// Recursive writer; mirrored reverses the child order at each vertex, giving different text for
// the same topology.
std::string writeNewick(const ParsedTree& tree, bool mirrored) {
    std::string out;
    const std::function<void(int)> write = [&](int v) {
        const std::vector<int>& kids = tree.children[v];
        if (!kids.empty()) {
            out += '(';
            for (size_t i = 0; i < kids.size(); ++i) {
                if (i > 0) out += ',';
                write(mirrored ? kids[kids.size() - 1 - i] : kids[i]);
            }
            out += ')';
        }
        const std::string& name = tree.label[v];
        // An empty name counts as plain, so internal vertices get no quotes. Other names are
        // quoted with inner double quotes doubled, the form that Reader::label undoes.
        const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        });
        if (plain) {
            out += name;
            return;
        }
        out += '"';
        for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += '"';
    };
    write(tree.root);
    return out + ";";
}

// Sorts blocks by mask value, so that equal forests found in different orders compare equal.
void canonical(Forest& forest) { std::sort(forest.begin(), forest.end()); }

// Builds, per tree, the cluster of each vertex, then fills tables for every non-empty leaf set.
// The cost grows with 2 to the power of the leaf count, hence the limit on leaves.
Problem::Problem(const std::vector<std::string>& newicks) {
    if (newicks.empty() || newicks.size() > kMaxTrees) throw std::runtime_error("need 1 to 8 trees");
    std::vector<ParsedTree> parsed;
    for (const std::string& text : newicks) parsed.push_back(parseNewick(text));

    // Leaf numbers follow the text order of the first tree and are shared by all the trees.
    names_ = leafLabels(parsed[0]);
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == "dummy" || !index_.emplace(names_[i], static_cast<int>(i)).second)
            throw std::runtime_error("taxon \"" + names_[i] + "\" repeated or reserved");
    // The extra leaf is "dummy", which gets the last number. With taxa a, b and c, n_ is 4 and the
    // full mask is 15. It is not put in index_, so lookups by name treat it separately.
    n_ = static_cast<int>(names_.size()) + 1;
    if (n_ > kMaxLeaves) throw std::runtime_error("too many taxa for the brute force");
    names_.push_back("dummy");
    const Mask full = (Mask{1} << n_) - 1;

    for (const ParsedTree& p : parsed) {
        std::vector<std::string> labels = leafLabels(p);
        std::sort(labels.begin(), labels.end());
        std::vector<std::string> want(names_.begin(), names_.end() - 1);
        std::sort(want.begin(), want.end());
        if (labels != want) throw std::runtime_error("trees differ in their taxa");
        Tree t;
        for (size_t v = 0; v < p.children.size(); ++v) {
            if (!p.children[v].empty() && p.children[v].size() != 2)
                throw std::runtime_error("tree not binary");
            // Children already have their clusters because of the post-order numbering, so one
            // pass is enough.
            Mask c = p.label[v].empty() ? 0 : Mask{1} << index_.at(p.label[v]);
            for (int k : p.children[v]) c |= t.cluster[k];
            t.cluster.push_back(c);
        }
        // Each tree is extended by a new root joining the old tree and the dummy leaf. These two
        // vertices come last, so the parsed vertex numbers stay valid.
        t.cluster.push_back(Mask{1} << rho()); // rho
        t.cluster.push_back(full);             // the new root
        trees_.push_back(std::move(t));
    }

    // The tables are indexed directly by mask. Entry 0 keeps its filler values, lca -1 among them,
    // so an empty block must not be looked up.
    consistent_.assign(full + 1, 0);
    for (Tree& t : trees_) {
        t.lca.assign(full + 1, -1);
        t.span.assign(full + 1, 0);
    }
    std::vector<Mask> first, other;
    for (Mask s = 1; s <= full; ++s) {
        bool same = true;
        for (size_t k = 0; k < trees_.size(); ++k) {
            Tree& t = trees_[k];
            const int vc = static_cast<int>(t.cluster.size());
            int best = -1;
            // Clusters that contain s are nested, so the one with fewest leaves is the lowest
            // common ancestor. The new root contains every leaf, so best is always found.
            for (int v = 0; v < vc; ++v)
                if ((t.cluster[v] & s) == s &&
                    (best < 0 || std::popcount(t.cluster[v]) < std::popcount(t.cluster[best])))
                    best = v;
            t.lca[s] = best;
            const Mask top = t.cluster[best];
            std::vector<Mask>& restricted = k == 0 ? first : other;
            restricted.clear();
            for (int v = 0; v < vc; ++v) {
                // Marks the vertices joining the leaves of s, from their common ancestor down. In
                // ((a,b),c) the parsed vertices are a=0, b=1, the pair 2, c=3 and the top 4. For
                // {a,c} the span has bits 0, 2, 3 and 4, or 29; block {b} has span 2, so the two
                // can coexist.
                if ((t.cluster[v] & s) && (t.cluster[v] & ~top) == 0) t.span[s] |= uint64_t{1} << v;
                // Clusters cut down to s describe the tree restricted to s. For {a,b,c}, ((a,b),c)
                // gives 1, 2, 3, 4, 7 but (a,(b,c)) gives 1, 2, 4, 6, 7, so these trees are not
                // consistent on that set.
                if (t.cluster[v] & s) restricted.push_back(t.cluster[v] & s);
            }
            std::sort(restricted.begin(), restricted.end());
            restricted.erase(std::unique(restricted.begin(), restricted.end()), restricted.end());
            if (k > 0 && other != first) same = false;
        }
        consistent_[s] = same;
    }
}

// Returns the first rule broken, or an empty string. It checks independently of enumerate that the
// blocks partition all leaves, dummy included, that the trees agree on each block, and that spans
// are disjoint in every tree.
std::string Problem::agreementForestError(const Forest& forest) const {
    const Mask full = (Mask{1} << n_) - 1;
    Mask seen = 0;
    for (Mask b : forest) {
        // Comes first because b indexes consistent_ and the spans further down.
        if (b == 0 || (b & ~full)) return "empty or foreign block";
        if (seen & b) return "blocks overlap";
        seen |= b;
        if (!consistent_[b]) return "trees differ on block " + format({b});
    }
    if (seen != full) return "blocks miss leaves";
    for (size_t k = 0; k < trees_.size(); ++k) {
        uint64_t used = 0;
        for (Mask b : forest) {
            if (used & trees_[k].span[b])
                return "block " + format({b}) + " not vertex-disjoint in tree " + std::to_string(k + 1);
            used |= trees_[k].span[b];
        }
    }
    return "";
}

// Takes an agreement forest of non-empty blocks, at most 32 of them because the block sets are
// 32-bit masks. Builds a graph of which block's root lies above which in any tree, then looks for
// a cycle.
bool Problem::acyclic(const Forest& forest) const {
    const int k = static_cast<int>(forest.size());
    std::vector<uint32_t> in(k, 0); // in[j]: blocks whose root is above block j's root in some tree
    for (const Tree& t : trees_)
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) {
                // Strict containment of clusters means i's root is a proper ancestor of j's. If
                // tree 1 puts A above B and tree 2 puts B above A, both edges are set and neither
                // block can ever be removed below.
                const Mask above = t.cluster[t.lca[forest[i]]], below = t.cluster[t.lca[forest[j]]];
                if (i != j && (above & below) == below && above != below) in[j] |= uint32_t{1} << i;
            }
    // Shifting a 32-bit value by 32 is undefined, so a full set of blocks needs its own case.
    uint32_t left = k == 32 ? ~uint32_t{0} : (uint32_t{1} << k) - 1;
    // Repeatedly removes blocks with no remaining block above them. When a pass removes nothing,
    // whatever is left contains a cycle.
    for (bool progress = true; left && progress;) {
        progress = false;
        for (int j = 0; j < k; ++j)
            if ((left >> j & 1) && (in[j] & left) == 0) {
                left &= ~(uint32_t{1} << j);
                progress = true;
            }
    }
    return left == 0;
}

// Backtracking over partitions of the remaining leaves. used[k] holds the vertices of tree k taken
// by the blocks chosen so far; it and blocks are restored before returning. The visitor gets the
// working vector itself, so it must copy a forest it wants to keep.
void Problem::enumerate(Mask remaining, uint64_t* used, Forest& blocks,
                        const std::function<void(const Forest&)>& visit) const {
    if (remaining == 0) {
        visit(blocks);
        return;
    }
    // The lowest remaining leaf must be in the next block, so each partition is produced once and
    // not once per block order.
    const Mask low = remaining & (~remaining + 1);
    const Mask rest = remaining ^ low;
    const size_t m = trees_.size();
    // Walks all subsets of rest downwards, including the empty one. For remaining 22, low is 2 and
    // rest is 20, so sub runs 20, 16, 4, 0 and the blocks tried are 22, 18, 6 and 2. The exit test
    // is at the end of the body so that 0 is still tried.
    for (Mask sub = rest;; sub = (sub - 1) & rest) {
        const Mask b = low | sub;
        if (consistent_[b]) {
            size_t k = 0;
            while (k < m && (used[k] & trees_[k].span[b]) == 0) ++k;
            if (k == m) {
                for (k = 0; k < m; ++k) used[k] |= trees_[k].span[b];
                blocks.push_back(b);
                enumerate(remaining ^ b, used, blocks, visit);
                blocks.pop_back();
                // XOR removes exactly what was added, because the spans were found disjoint from
                // used beforehand.
                for (k = 0; k < m; ++k) used[k] ^= trees_[k].span[b];
            }
        }
        if (sub == 0) break;
    }
}

void Problem::forEachAgreementForest(const std::function<void(const Forest&)>& visit) const {
    uint64_t used[kMaxTrees] = {};
    Forest blocks;
    enumerate((Mask{1} << n_) - 1, used, blocks, visit);
}

// On failure sets error and returns an empty forest; on success error is empty and the blocks are
// in canonical order. Only names and coverage are checked here; agreementForestError tests the
// rest.
Forest Problem::forestFromNames(const std::vector<std::vector<std::string>>& groups,
                                std::string& error) const {
    Forest f;
    Mask seen = 0;
    error.clear();
    for (const auto& g : groups) {
        Mask b = 0;
        for (const std::string& name : g) {
            const int leaf = name == "dummy" ? rho() : index_.count(name) ? index_.at(name) : -1;
            if (leaf < 0) {
                error = "unknown name \"" + name + "\"";
                return {};
            }
            // Testing seen together with b catches a repeat within one group as well as across
            // groups.
            if ((seen | b) >> leaf & 1) {
                error = "name \"" + name + "\" listed twice";
                return {};
            }
            b |= Mask{1} << leaf;
        }
        if (b == 0) {
            error = "empty group";
            return {};
        }
        seen |= b;
        f.push_back(b);
    }
    if (seen != (Mask{1} << n_) - 1) {
        error = "not every leaf listed";
        return {};
    }
    canonical(f);
    return f;
}

// With taxa a, b, c, the masks 3 and 12 print as "{a b} {c dummy}".
std::string Problem::format(const Forest& forest) const {
    std::string out;
    for (Mask b : forest) {
        out += out.empty() ? "{" : " {";
        bool first = true;
        for (int i = 0; i < n_; ++i)
            if (b >> i & 1) {
                out += (first ? "" : " ") + names_[i];
                first = false;
            }
        out += "}";
    }
    return out;
}

// Leaf numbers depend on the first tree's text, so forests from differently ordered problems must
// be compared by name, not by mask.
NamedForest byNames(const Problem& problem, const Forest& forest) {
    NamedForest out;
    for (Mask b : forest) {
        std::set<std::string> block;
        for (int i = 0; i < problem.leafCount(); ++i)
            if (b >> i & 1) block.insert(problem.names()[i]);
        out.insert(block);
    }
    return out;
}

std::set<NamedForest> byNames(const Problem& problem, const std::vector<Forest>& forests) {
    std::set<NamedForest> out;
    for (const Forest& f : forests) out.insert(byNames(problem, f));
    return out;
}

// Makes one pass over all agreement forests and tracks three minima. The forest of single leaves
// passes every test, so none of the minima is still SIZE_MAX at the end.
Solutions solve(const Problem& problem) {
    Solutions s;
    size_t bestAll = SIZE_MAX, bestAcyclic = SIZE_MAX, bestRhoAlone = SIZE_MAX;
    const Mask rhoAlone = Mask{1} << problem.rho();
    problem.forEachAgreementForest([&](const Forest& f) {
        ++s.forestsSeen;
        const size_t k = f.size();
        // Considers forests in which the dummy is a block of its own. Where all trees agree on
        // taxa a, b and c, the best forest is {15}, giving rsprDistance 0, while the best here is
        // {7, 8}, giving paceSize 1.
        if (k < bestRhoAlone && std::find(f.begin(), f.end(), rhoAlone) != f.end()) bestRhoAlone = k;
        if (k < bestAll) {
            bestAll = k;
            s.mafs.clear();
        }
        if (k == bestAll) s.mafs.push_back(f);
        // The size test comes first so that the costlier cycle test is skipped for forests already
        // too large. Ties are kept, so the list ends with every acyclic forest of minimum size.
        if (k <= bestAcyclic && problem.acyclic(f)) {
            if (k < bestAcyclic) {
                bestAcyclic = k;
                s.maafs.clear();
            }
            s.maafs.push_back(f);
        }
    });
    // enumerate orders blocks by their lowest leaf, not by mask value, so both the blocks and the
    // lists are sorted for comparison.
    for (auto* list : {&s.mafs, &s.maafs}) {
        for (Forest& f : *list) canonical(f);
        std::sort(list->begin(), list->end());
    }
    s.rsprDistance = static_cast<int>(bestAll) - 1;
    s.hybridizationNumber = static_cast<int>(bestAcyclic) - 1;
    // Subtracting one drops the dummy's own block, leaving the number of blocks over the real
    // taxa.
    s.paceSize = static_cast<int>(bestRhoAlone) - 1;
    return s;
}

// Merges occurrences with the same mark into one vertex, then checks the labels, the root and the
// absence of cycles. Throws on any violation.
Network parseNetwork(const std::string& text) {
    Reader r(text, true);
    const int top = r.readAll();
    Network net;
    std::vector<int> vertexOf(r.occ.size(), -1);
    std::map<long, int> markVertex;
    std::map<std::string, int> taxon;
    std::vector<char> hasKids;
    auto fail = [&](const std::string& what) {
        throw std::runtime_error("bad network (" + what + "): " + text);
    };
    auto newVertex = [&]() {
        net.children.emplace_back();
        net.parentCount.push_back(0);
        net.label.emplace_back();
        hasKids.push_back(0);
        return static_cast<int>(net.children.size()) - 1;
    };
    for (size_t o = 0; o < r.occ.size(); ++o) {
        const Occurrence& oc = r.occ[o];
        int v;
        if (oc.mark >= 0) {
            auto it = markVertex.find(oc.mark);
            // The first occurrence of a mark creates the vertex and later ones reuse it, whether
            // they are stubs or carry the subtree.
            v = it != markVertex.end() ? it->second : markVertex[oc.mark] = newVertex();
            net.marks.insert(oc.mark);
        } else {
            v = newVertex();
        }
        vertexOf[o] = v;
        if (!oc.label.empty()) {
            if (!net.label[v].empty() && net.label[v] != oc.label) fail("two names on one vertex");
            // A marked leaf may repeat its name at each occurrence, since they all lead to the
            // same vertex; the same name on two vertices is an error.
            auto [it, added] = taxon.emplace(oc.label, v);
            if (!added && it->second != v) fail("taxon \"" + oc.label + "\" twice");
            net.label[v] = oc.label;
        }
        if (oc.hasParens) {
            if (hasKids[v]) fail("two subtrees for one reticulation");
            hasKids[v] = 1;
            // kids were read before their parent, so their vertices exist
            for (int kid : oc.kids) {
                net.children[v].push_back(vertexOf[kid]);
                // Counts edges, so two edges from the same parent count twice.
                ++net.parentCount[vertexOf[kid]];
            }
        }
    }
    // Checked after all occurrences are merged, because a stub may be read before the occurrence
    // that supplies its name or subtree.
    for (size_t v = 0; v < net.children.size(); ++v) {
        if (hasKids[v] && !net.label[v].empty()) fail("name on an internal vertex");
        if (!hasKids[v] && net.label[v].empty()) fail("reticulation with stubs only");
    }
    net.root = vertexOf[top];
    for (size_t v = 0; v < net.children.size(); ++v)
        if (net.parentCount[v] == 0 && static_cast<int>(v) != net.root) fail("vertex unreachable");
    // Happens when the top vertex's mark also appears below it, as in "(a,#H1)#H1;".
    if (net.parentCount[net.root] != 0) fail("root has a parent");
    // colour DFS: 1 on the current path, 2 done
    std::vector<char> colour(net.children.size(), 0);
    // Each entry is a vertex and the position of its next child. In "(a,(b,#H1)#H1);" the marked
    // vertex is its own child, so it is met again with colour 1 and rejected.
    std::vector<std::pair<int, size_t>> stack{{net.root, 0}};
    colour[net.root] = 1;
    while (!stack.empty()) {
        // These names refer into the stack, and push_back may move its storage, so next is
        // advanced before the push and neither name is used after it.
        auto& [v, next] = stack.back();
        if (next == net.children[v].size()) {
            colour[v] = 2;
            stack.pop_back();
            continue;
        }
        const int c = net.children[v][next++];
        if (colour[c] == 1) fail("directed cycle");
        if (colour[c] == 0) {
            colour[c] = 1;
            stack.push_back({c, 0});
        }
    }
    return net;
}

// Returns an empty string if keeping one incoming edge per reticulation can turn the network into
// the tree. It tries every such choice and compares cluster sets, so child order doesn't matter.
std::string displayError(const Network& net, const std::string& treeText) {
    const ParsedTree tree = parseNewick(treeText);
    std::vector<std::string> taxa = leafLabels(tree);
    if (taxa.size() > 64) return "too many taxa";
    std::map<std::string, int> index;
    for (size_t i = 0; i < taxa.size(); ++i)
        if (!index.emplace(taxa[i], static_cast<int>(i)).second) return "taxon twice in the tree";
    const std::vector<uint64_t> want = clusterMasks(tree, index);

    const int vc = static_cast<int>(net.children.size());
    std::vector<uint64_t> own(vc, 0);
    size_t named = 0;
    for (int v = 0; v < vc; ++v)
        if (!net.label[v].empty()) {
            auto it = index.find(net.label[v]);
            if (it == index.end()) return "network taxon \"" + net.label[v] + "\" not in the tree";
            own[v] = uint64_t{1} << it->second;
            ++named;
        }
    // Taxa are distinct on both sides and each network taxon was found in the tree, so equal
    // counts mean equal sets.
    if (named != taxa.size()) return "network lacks taxa of the tree";

    // children before parents
    std::vector<int> order, pending(net.parentCount.begin(), net.parentCount.end()), ready{net.root};
    while (!ready.empty()) {
        const int v = ready.back();
        ready.pop_back();
        order.push_back(v);
        for (int c : net.children[v])
            if (--pending[c] == 0) ready.push_back(c);
    }
    std::reverse(order.begin(), order.end());

    // inIndex[v][e]: which incoming edge of its child the e-th child edge of v is
    std::vector<std::vector<int>> inIndex(vc);
    std::vector<int> seenIn(vc, 0);
    // Numbering edges instead of parents keeps two parallel edges apart, so a choice selects just
    // one of them.
    for (int v = 0; v < vc; ++v)
        for (int c : net.children[v]) inIndex[v].push_back(seenIn[c]++);
    std::vector<int> reticulations;
    uint64_t combos = 1;
    for (int v = 0; v < vc; ++v)
        if (net.parentCount[v] > 1) {
            reticulations.push_back(v);
            combos *= static_cast<uint64_t>(net.parentCount[v]);
            // Checked after each factor, so the product is stopped long before it could overflow
            // 64 bits.
            if (combos > (uint64_t{1} << 22)) return "too many reticulation edges to try";
        }
    // Stays 0 for vertices with one parent, whose sole incoming edge is number 0 and is therefore
    // always kept.
    std::vector<int> chosen(vc, 0);
    std::vector<uint64_t> below(vc), got;
    for (uint64_t code = 0; code < combos; ++code) {
        uint64_t rest = code;
        // Reads code as a mixed-radix number with one digit per reticulation. With 2 and 3 parents
        // there are 6 codes; code 5 gives 5 % 2 = 1, then 2 % 3 = 2.
        for (int v : reticulations) {
            chosen[v] = static_cast<int>(rest % net.parentCount[v]);
            rest /= net.parentCount[v];
        }
        got.clear();
        for (int v : order) {
            below[v] = own[v];
            for (size_t e = 0; e < net.children[v].size(); ++e) {
                const int c = net.children[v][e];
                if (inIndex[v][e] == chosen[c]) below[v] |= below[c];
            }
            // Vertices left without taxa are dropped here, and those left with one useful child
            // repeat its mask and vanish in unique. That has the effect of suppressing them, so
            // got can equal the tree's clusters.
            if (below[v]) got.push_back(below[v]);
        }
        std::sort(got.begin(), got.end());
        got.erase(std::unique(got.begin(), got.end()), got.end());
        if (got == want) return "";
    }
    return "no choice of reticulation edges gives " + treeText;
}

} // namespace oracle
