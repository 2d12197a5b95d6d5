// A tree is read into vertices that keep what the reader skips (inner labels,
// lengths, comments), contracted where support is weak, and, for a new root,
// turned into an unrooted tree: neighbour lists with the length of each
// branch. Everything is iterative, so trees of any depth are rewritten.
#include "input/treeprep.h"

#include <cctype>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/fatal.h"
#include "input/input.h"
#include "input/scanner.h"

namespace {

using newick::isDecimal;
using newick::isPlain;
using newick::Scanner;
using newick::Tok;

// Children are indices into RootedTree::v, not pointers, because the vector grows while the tree
// is parsed and its elements move.
struct Vertex {
    std::string label; // a leaf's label as read
    bool leaf = false;
    bool named = false; // an inner label was read
    bool gone = false;  // contracted into its parent
    std::vector<int> children;
    bool hasLength = false; // the branch above, as all the fields below
    double length = 0;
    bool hasLabelSupport = false;
    double labelSupport = 0;
    bool hasCommentSupport = false;
    double commentSupport = 0;

    // The value of support() means something only when this is true; with no value read, it
    // returns the default 0, which would look like very weak support.
    bool hasSupport() const { return hasLabelSupport || hasCommentSupport; }
    // A number written as the inner label wins over one from a comment, whatever their order in
    // the text.
    double support() const { return hasLabelSupport ? labelSupport : commentSupport; }
};

// Vertices in the order of their '(' or label, so a parent comes before its
// children; vertex 0 is the root.
struct RootedTree {
    std::vector<Vertex> v;
};

// strtod turns text it cannot read into 0, so supports and flag values pass isDecimal before they
// come here.
double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Strips blanks and then one pair of matching quotes, so ' "95" ' gives 95. On failure out keeps
// its old value, and the caller can try the next field.
bool supportValue(std::string value, double& out) {
    value = trimmed(value);
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    if (!isDecimal(value)) return false;
    out = number(value);
    return true;
}

// The support a comment body gives: [&&NHX:...:B=X] or a key support,
// posterior or prob (any case) among the key=value pairs of [&...].
bool supportInComment(const std::string& body, double& out) {
    // The body comes without its brackets. In "&&NHX:S=x:B=95" the fields from offset 5 are an
    // empty one, "S=x" and "B=95"; a B= field whose value is no decimal number is passed over.
    if (body.compare(0, 5, "&&NHX") == 0) {
        for (size_t from = 5; from < body.size();) {
            size_t to = body.find(':', from);
            if (to == std::string::npos) to = body.size();
            const std::string field = body.substr(from, to - from);
            if (field.compare(0, 2, "B=") == 0 && supportValue(field.substr(2), out)) return true;
            from = to + 1;
        }
        // An NHX comment without a usable B= ends here and is not searched for key=value pairs.
        return false;
    }
    if (body.empty() || body[0] != '&') return false;
    // Pairs end at a ',' outside braces and quotes: MrBayes writes
    // prob_range={0.9,1.0} and prob(percent)="95".
    for (size_t i = 1; i < body.size();) {
        size_t j = i;
        int depth = 0;
        char quote = 0;
        for (; j < body.size(); ++j) {
            const char ch = body[j];
            // Inside quotes only the same quote character counts, so commas, braces and the other
            // kind of quote are plain text there. A quote that is never closed makes the rest of
            // the body one pair.
            if (quote != 0) {
                if (ch == quote) quote = 0;
            } else if (ch == '"' || ch == '\'') {
                quote = ch;
            } else if (ch == '{') {
                ++depth;
            } else if (ch == '}') {
                // A stray '}' can take depth below 0; the test for <= 0 below still lets the next
                // ',' end the pair.
                --depth;
            } else if (ch == ',' && depth <= 0) {
                break;
            }
        }
        const std::string pair = body.substr(i, j - i);
        // The first '=' splits the pair, so a value may contain further ones. Pairs without '='
        // are passed over.
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            std::string key = trimmed(pair.substr(0, eq));
            // Only the key is lower-cased, and it must then match as a whole: "Prob" counts,
            // "prob_range" does not.
            for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if ((key == "support" || key == "posterior" || key == "prob") &&
                supportValue(pair.substr(eq + 1), out))
                return true;
        }
        i = j + 1;
    }
    return false;
}

// The comments in s[from, to), where the scanner skipped only blanks and
// comments: the first that gives a support value counts.
void readComments(const std::string& s, size_t from, size_t to, Vertex& v) {
    // The flag outlives one call, so a value found in an earlier gap stays: in
    // "(A,B)[&prob=0.9]:0.1[&prob=0.5]" the support is 0.9.
    while (from < to && !v.hasCommentSupport) {
        const size_t open = s.find('[', from);
        // find gives npos, the largest size_t, when there is no '[', so this one test also covers
        // that case.
        if (open >= to) return;
        const size_t close = s.find(']', open);
        if (close == std::string::npos || close > to) return;
        v.hasCommentSupport = supportInComment(s.substr(open + 1, close - open - 1), v.commentSupport);
        from = close + 1;
    }
}

// A state machine over the tokens: open holds the path of unclosed vertices, cur the vertex that a
// label, length or comment belongs to, and item whether a subtree is due. The scanner is told the
// line where the text starts, so that messages name lines of the file.
RootedTree parseTree(const std::string& text, int firstLine) {
    Scanner sc(text);
    sc.line = firstLine;
    RootedTree t;
    std::vector<int> open;    // inner vertices whose ')' is still to come
    int cur = -1;             // the latest vertex completed: a name, length or comment is its
    bool item = true;         // a subtree must come next
    bool lengthRead = false;  // cur has its length
    bool rootStarted = false; // the root vertex exists
    auto add = [&](bool leaf) {
        if (open.empty() && rootStarted) inputErrorf("Text follows the tree on line %d.\n", sc.tokLine);
        rootStarted = true;
        const int v = static_cast<int>(t.v.size());
        t.v.emplace_back();
        // Callers get an index, since a reference to a vertex would not survive the next
        // emplace_back.
        t.v[v].leaf = leaf;
        if (!open.empty()) t.v[open.back()].children.push_back(v);
        return v;
    };
    // prevEnd is where the last token, or the length after a ':', ended. What lies between it and
    // the next token is the gap searched for comments.
    for (size_t prevEnd = sc.i;; prevEnd = sc.i) {
        const Tok tok = sc.next();
        const size_t tokAt = tok == Tok::End ? text.size() : sc.tokStart;
        // This runs before the token is handled, while cur is still the vertex the gap follows;
        // the root's comments are thus read before the ';' returns. After '(' or ',' item is true
        // and the comment belongs to no vertex. Leaves are left out because their branches are not
        // contracted.
        if (cur >= 0 && !item && !t.v[cur].leaf) readComments(text, prevEnd, tokAt, t.v[cur]);
        switch (tok) {
        case Tok::End:
        case Tok::Semi:
            if (!open.empty()) inputError("A '(' is not closed.");
            if (t.v.empty()) inputError("The tree is empty.");
            // The first ';' ends the parse, and nothing after it is looked at.
            return t;
        case Tok::Open:
            if (!item) inputErrorf("Missing ',' before a '(' on line %d.\n", sc.tokLine);
            open.push_back(add(false));
            break;
        case Tok::Comma:
            if (item) inputErrorf("A leaf has no label on line %d.\n", sc.tokLine);
            if (open.empty()) inputErrorf("A ',' stands outside every '(' on line %d.\n", sc.tokLine);
            item = true;
            break;
        case Tok::Close:
            if (open.empty()) inputErrorf("A ')' has no matching '(' on line %d.\n", sc.tokLine);
            // item is still true when no subtree came after the last '(' or ',', so "()" and
            // "(A,)" both fail here.
            if (item) inputErrorf("A leaf has no label on line %d.\n", sc.tokLine);
            // The closed vertex becomes current, so in "(A,B)95:0.1" both 95 and 0.1 go to the
            // parent of A and B and not to B.
            cur = open.back();
            open.pop_back();
            lengthRead = false;
            break;
        case Tok::Colon: {
            // lengthRead stops a second length on one branch, as in "A:1:2".
            if (item || lengthRead) inputErrorf("A ':' with no branch before it on line %d.\n", sc.tokLine);
            const size_t colonEnd = sc.i;
            sc.skipBranchLength();
            // The scanner now stands at the end of the number. Walking back over plain characters
            // finds its start, and the text between the ':' and that start may hold comments, as
            // in ":[&prob=0.9]0.1".
            size_t start = sc.i;
            while (start > colonEnd && isPlain(static_cast<unsigned char>(text[start - 1]))) --start;
            Vertex& v = t.v[cur];
            if (!v.leaf) readComments(text, colonEnd, start, v);
            v.hasLength = true;
            v.length = number(text.substr(start, sc.i - start));
            lengthRead = true;
            break;
        }
        case Tok::Label:
            if (item) {
                cur = add(true);
                t.v[cur].label = sc.label;
                item = false;
                lengthRead = false;
            } else if (!t.v[cur].leaf && !t.v[cur].named && !lengthRead) {
                Vertex& v = t.v[cur];
                v.named = true;
                // Labels that are no decimal number are accepted but not stored, and leave the
                // vertex without label support.
                if (isDecimal(sc.label)) {
                    v.hasLabelSupport = true;
                    v.labelSupport = number(sc.label);
                }
            } else {
                inputErrorf("Missing ',' before the label %s on line %d.\n", printedLabel(sc.label).c_str(),
                            sc.tokLine);
            }
            break;
        case Tok::Equals:
            break;
        }
        if (tok == Tok::Open) item = true;
    }
}

// Contracts every inner non-root branch of support below `below`: the
// children of its lower end take its place, in order.
void collapseWeak(RootedTree& t, double below) {
    // Children come after their parent: a backward sweep meets them first.
    for (int u = static_cast<int>(t.v.size()) - 1; u >= 0; --u) {
        // For "((A,B)30,C)" and a limit of 50, the inner vertex is swept first and keeps A and B;
        // the root then takes them in its place, which gives "(A,B,C)". In a chain of weak
        // branches, the lower ones have already been spliced into the child seen here.
        std::vector<int> kids;
        for (int c : t.v[u].children) {
            Vertex& cv = t.v[c];
            // Support equal to the limit keeps the branch. The values are compared as written,
            // without scaling: 0.95 lies below a limit of 50.
            if (cv.leaf || !cv.hasSupport() || !(cv.support() < below)) {
                kids.push_back(c);
                continue;
            }
            // Stealing the vector saves a copy when nothing has been collected yet. The children
            // keep their own lengths; the length of the contracted branch is not added to them.
            if (kids.empty())
                kids = std::move(cv.children);
            else
                kids.insert(kids.end(), cv.children.begin(), cv.children.end());
            // The contracted vertex must not keep its children: UnrootedTree links every vertex to
            // the children it lists, and they would end up with two parents.
            cv.children.clear();
            cv.gone = true;
        }
        t.v[u].children = std::move(kids);
    }
}

// The rooted tree as Newick, leaf labels only.
std::string writeRooted(const RootedTree& t) {
    std::string out;
    struct Frame {
        int v;
        size_t next;
    };
    std::vector<Frame> stack;
    auto enter = [&](int v) {
        if (t.v[v].leaf) {
            out += printedLabel(t.v[v].label);
        } else {
            out += '(';
            stack.push_back({v, 0});
        }
    };
    // A lone leaf pushes no frame, so the loop is skipped and the result is just "A;".
    enter(0);
    while (!stack.empty()) {
        Frame& f = stack.back();
        const std::vector<int>& kids = t.v[f.v].children;
        if (f.next == kids.size()) {
            out += ')';
            stack.pop_back();
            continue;
        }
        if (f.next > 0) out += ',';
        // The index is read and f.next advanced before enter runs, so nothing touches f after the
        // push that can move it.
        enter(kids[f.next++]); // may move f
    }
    return out + ';';
}

// The tree as unrooted: vertices of degree 2 that are no leaves are
// suppressed (their two branches become one, lengths added), so every
// branch is one split of the leaves.
struct UnrootedTree {
    // Each branch is stored twice, once in the list of either end, with the same length. A change
    // must reach both copies.
    struct Neighbour {
        int to;
        bool hasLength;
        double length;
    };
    std::vector<std::vector<Neighbour>> adj;
    std::vector<char> leaf, alive;
    std::vector<std::string> label; // leaves: as read
    int leaves = 0;

    explicit UnrootedTree(const RootedTree& t) {
        const int n = static_cast<int>(t.v.size());
        adj.resize(n);
        leaf.resize(n);
        alive.assign(n, 1);
        label.resize(n);
        for (int u = 0; u < n; ++u) {
            // Contracted vertices keep their index but are not alive, and with their children
            // cleared they get no neighbours.
            alive[u] = !t.v[u].gone;
            leaf[u] = t.v[u].leaf;
            label[u] = t.v[u].label;
            leaves += leaf[u];
            for (int c : t.v[u].children) {
                const Vertex& cv = t.v[c];
                adj[u].push_back({c, cv.hasLength, cv.length});
                adj[c].push_back({u, cv.hasLength, cv.length});
            }
        }
        std::vector<int> work;
        for (int u = 0; u < n; ++u)
            if (alive[u] && !leaf[u] && adj[u].size() <= 2) work.push_back(u);
        // Vertices can be queued twice, so the state is checked again when one is taken out.
        // Joining two branches leaves the degree of both neighbours as it was, so only the removal
        // of a dead end can bring in new work.
        while (!work.empty()) {
            const int u = work.back();
            work.pop_back();
            if (!alive[u] || adj[u].size() > 2) continue;
            alive[u] = 0;
            if (adj[u].size() == 2) {
                const Neighbour x = adj[u][0], y = adj[u][1];
                // The joined length counts as known only if both parts were; midpointBranch
                // refuses the branch otherwise. In "((A:1,B:1):2,C:3)" the root goes and C gets a
                // branch of length 5.
                const bool has = x.hasLength && y.hasLength;
                replace(x.to, u, {y.to, has, x.length + y.length});
                replace(y.to, u, {x.to, has, x.length + y.length});
            } else if (adj[u].size() == 1) {
                // A dead end, such as a root with one child: its neighbour loses a branch and may
                // now have to be suppressed as well.
                const int x = adj[u][0].to;
                std::erase_if(adj[x], [u](const Neighbour& nb) { return nb.to == u; });
                if (!leaf[x] && adj[x].size() <= 2) work.push_back(x);
            }
            adj[u].clear();
        }
    }

    // Overwrites the entry where it stands, so the order of the neighbours, which writeSide
    // follows, does not change.
    void replace(int at, int from, Neighbour to) {
        for (Neighbour& nb : adj[at])
            if (nb.to == from) nb = to;
    }

    int firstLeaf() const {
        for (size_t v = 0; v < leaf.size(); ++v)
            if (leaf[v] && alive[v]) return static_cast<int>(v);
        return -1;
    }

    // Vertices in pre-order from s, with the neighbour each was reached from
    // and its distance from s (lengths taken as 0 where missing).
    void walk(int s, std::vector<int>& order, std::vector<int>& parent, std::vector<double>& dist) const {
        // All three outputs are set afresh, so callers can reuse their vectors. s must be a valid
        // vertex; the -1 that firstLeaf gives for no leaf would index out of range.
        parent.assign(adj.size(), -1);
        dist.assign(adj.size(), 0);
        order.clear();
        std::vector<int> stack{s};
        while (!stack.empty()) {
            const int v = stack.back();
            stack.pop_back();
            order.push_back(v);
            // Pushed in reverse, so the neighbours are popped in the order of the list. A tree has
            // no cycles, so leaving out the parent is enough to visit each vertex once.
            for (auto it = adj[v].rbegin(); it != adj[v].rend(); ++it)
                if (it->to != parent[v]) {
                    parent[it->to] = v;
                    dist[it->to] = dist[v] + it->length;
                    stack.push_back(it->to);
                }
        }
    }

    // The side of x away from y, as Newick.
    void writeSide(std::string& out, int x, int y) const {
        struct Frame {
            int v, from;
            size_t next;
            // The neighbour we came from may be first in the list, so next > 0 does not tell
            // whether a comma is due; any does.
            bool any;
        };
        if (leaf[x]) {
            out += printedLabel(label[x]);
            return;
        }
        out += '(';
        std::vector<Frame> stack{{x, y, 0, false}};
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next == adj[f.v].size()) {
                out += ')';
                stack.pop_back();
                continue;
            }
            const int w = adj[f.v][f.next++].to;
            if (w == f.from) continue;
            if (f.any) out += ',';
            f.any = true;
            if (leaf[w]) {
                out += printedLabel(label[w]);
            } else {
                out += '(';
                stack.push_back({w, f.v, 0, false}); // f is not used past this
            }
        }
    }

    // x and y must be the two ends of one branch. Its length is not written, and x's side comes
    // first.
    std::string rootedOn(int x, int y) const {
        std::string out = "(";
        writeSide(out, x, y);
        out += ',';
        writeSide(out, y, x);
        return out + ");";
    }

    // The branch one side of which holds exactly the outgroup taxa the tree
    // holds, as (outgroup side, other side).
    std::pair<int, int> outgroupBranch(const std::vector<std::string>& outgroup) const {
        std::vector<char> in(adj.size(), 0);
        int k = 0;
        for (size_t v = 0; v < adj.size(); ++v)
            if (leaf[v] && alive[v])
                for (const std::string& o : outgroup)
                    if (label[v] == o) {
                        in[v] = 1;
                        // k counts leaves of this tree, so outgroup names it lacks are ignored.
                        // The break keeps a name given twice from counting twice.
                        ++k;
                        break;
                    }
        if (k == 0) inputError("The tree holds none of the outgroup taxa.");
        if (k == leaves) inputError("The tree holds nothing but outgroup taxa.");
        std::vector<int> order, parent;
        std::vector<double> dist;
        walk(firstLeaf(), order, parent, dist);
        std::vector<int> below(adj.size(), 0), belowIn(adj.size(), 0);
        // In reverse pre-order a vertex comes after everything beyond it, so its sums are complete
        // when they are added to its parent. below counts the leaves on the side away from the
        // start leaf, belowIn those of the outgroup.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            const int v = *it;
            below[v] += leaf[v];
            belowIn[v] += in[v];
            if (parent[v] >= 0) {
                below[parent[v]] += below[v];
                belowIn[parent[v]] += belowIn[v];
            }
        }
        for (int v : order) {
            if (parent[v] < 0) continue;
            // Two tests are needed because the start leaf may be in the outgroup, which then never
            // lies wholly below a vertex. With "((A,B),(C,D))" and outgroup A,B the walk starts at
            // A; the vertex over C and D has belowIn 0 and below 2 = 4 - 2, so its parent is the
            // outgroup side.
            if (belowIn[v] == k && below[v] == k) return {v, parent[v]};
            if (belowIn[v] == 0 && below[v] == leaves - k) return {parent[v], v};
        }
        inputError("The outgroup is not a clade of the tree, wherever it is rooted.");
    }

    // The branch that holds the middle of a longest path between two leaves;
    // a middle on a vertex takes the branch before it, seen from the path's
    // end found first.
    std::pair<int, int> midpointBranch() const {
        for (size_t v = 0; v < adj.size(); ++v)
            for (const Neighbour& nb : adj[v]) {
                // Checked before any walk, because walk would silently count a missing length as
                // 0. A length written after the root's own ')' is not in adj and is not asked for.
                if (!nb.hasLength) inputError("A branch has no length; --root midpoint needs every length.");
                if (nb.length < 0)
                    inputError("A branch length is negative; --root midpoint needs lengths of 0 or more.");
            }
        std::vector<int> order, parent;
        std::vector<double> dist;
        // order, parent and dist are overwritten by each call and afterwards describe the walk
        // from the latest start.
        auto farthestLeaf = [&](int from) {
            walk(from, order, parent, dist);
            int best = from;
            for (int v : order)
                if (leaf[v] && dist[v] > dist[best]) best = v;
            return best;
        };
        // With no negative length, the leaf farthest from any start is one end of a longest path,
        // and the leaf farthest from that end is the other. The second call must come last: the
        // code below needs distances from a.
        const int a = farthestLeaf(firstLeaf());
        const int b = farthestLeaf(a);
        const double half = dist[b] / 2;
        std::vector<int> path; // from b back to a
        for (int v = b; v >= 0; v = parent[v]) path.push_back(v);
        // The path is followed from a, where dist is 0, to the first vertex at or past the middle.
        // For "((A:1,B:3):1,C:1)" a is B, b is C and half is 2.5; the inner vertex lies at 3, so
        // the root goes on B's branch.
        for (size_t i = path.size() - 1; i > 0; --i)
            if (dist[path[i - 1]] >= half) return {path[i], path[i - 1]};
        return {path[1], path[0]};
    }
};

} // namespace

// The header declares Tree as a nested type without naming UnrootedTree, which is local to this
// source. Deriving from it and inheriting its constructor joins the two.
struct Rootings::Tree : UnrootedTree {
    using UnrootedTree::UnrootedTree;
};

void setCollapseSupport(TreePrep& prep, const std::string& value) {
    // Tested before prep is touched, so a refused value leaves the settings unchanged.
    if (!isDecimal(value)) inputErrorf("--collapse-support takes a number, not '%s'.\n", value.c_str());
    prep.collapse = true;
    prep.collapseBelow = number(value);
}

void setRoot(TreePrep& prep, const std::string& value) {
    if (value == "midpoint") {
        prep.root = TreePrep::Root::Midpoint;
        return;
    }
    if (value == "best") {
        prep.root = TreePrep::Root::Best;
        return;
    }
    if (value.compare(0, 9, "outgroup:") == 0) {
        std::vector<std::string> taxa;
        for (size_t from = 9;;) {
            size_t to = value.find(',', from);
            if (to == std::string::npos) to = value.size();
            // An empty name ends the loop and leads to the error below, so "outgroup:",
            // "outgroup:A,,B" and "outgroup:A," are all refused. prep is written only after the
            // whole list has been read.
            if (to == from) break;
            taxa.push_back(value.substr(from, to - from));
            if (to == value.size()) {
                prep.root = TreePrep::Root::Outgroup;
                prep.outgroup = std::move(taxa);
                return;
            }
            from = to + 1;
        }
    }
    inputErrorf("--root takes outgroup:TAXON,TAXON,..., midpoint or best, not '%s'.\n", value.c_str());
}

std::string prepareTree(const std::string& text, int firstLine, const TreePrep& prep) {
    RootedTree t = parseTree(text, firstLine);
    // Contraction must come before rooting, since the unrooted tree no longer carries support
    // values.
    if (prep.collapse) collapseWeak(t, prep.collapseBelow);
    // Root::Best is not acted on here; such a tree keeps the root it was written with.
    if (prep.root != TreePrep::Root::Outgroup && prep.root != TreePrep::Root::Midpoint) return writeRooted(t);
    const UnrootedTree u(t);
    // With a single leaf there is no branch to put a root on.
    if (u.leaves < 2) return writeRooted(t);
    const auto [x, y] =
        prep.root == TreePrep::Root::Outgroup ? u.outgroupBranch(prep.outgroup) : u.midpointBranch();
    return u.rootedOn(x, y);
}

std::string prepareTrees(const std::string& text, const TreePrep& prep) {
    std::string out;
    size_t pos = 0;
    int line = 1, tree = 0;
    for (const std::string& t : splitTrees(text)) {
        // Line breaks before the tree's first token stay before it, the rest after it.
        int lead = 0, all = 0;
        bool started = false;
        for (size_t i = 0; i < t.size(); ++i) {
            const char ch = t[i];
            if (ch == '\n') {
                ++all;
                lead += !started;
            } else if (ch == '[' && !started) {
                const size_t close = t.find(']', i);
                for (; i < close; ++i) lead += t[i] == '\n', all += t[i] == '\n';
            } else if (ch != ' ' && ch != '\t' && ch != '\r') {
                started = true;
            }
        }
        ++tree;
        try {
            // prepareTree returns one line, so the breaks are put back around it: "\n(A,\nB);" has
            // lead 1 and all 2 and becomes "\n(A,B);\n".
            out.append(lead, '\n');
            out += prepareTree(t, line, prep);
            out.append(all - lead, '\n');
        } catch (const Failure& f) {
            throw Failure{"Tree " + std::to_string(tree) + ": " + f.text};
        }
        // line is the line where the next piece of text starts, not its first token; the scanner
        // counts the breaks in front of the token itself.
        line += all;
        pos += t.size();
    }
    // What follows the last tree is copied unchanged.
    return out + text.substr(pos);
}

Rootings::Rootings(const std::string& newick) : tree_(std::make_unique<Tree>(parseTree(newick, 1))) {}

// Defined here because unique_ptr needs the complete Tree to destroy it, and the header only
// declares that type.
Rootings::~Rootings() = default;

int Rootings::count() const {
    if (tree_->leaves < 2) return 1;
    int n = 0;
    // Each branch is in two lists, hence the half. A binary tree on 4 leaves has degrees 4 * 1 + 2
    // * 3 = 10, so 5 branches.
    for (size_t v = 0; v < tree_->adj.size(); ++v) n += static_cast<int>(tree_->adj[v].size());
    return n / 2;
}

std::string Rootings::rootedOn(int k) const {
    const Tree& t = *tree_;
    if (t.leaves < 2) {
        const int v = t.firstLeaf();
        return (v >= 0 ? printedLabel(t.label[v]) : std::string()) + ";";
    }
    // Numbers each branch once, at its lower-numbered end; k is counted down only for those
    // entries. For "(A,B,C)" k = 1 is the branch to B and gives "((A,C),B);". A k outside 0 to
    // count() - 1 runs through to the stop below.
    for (size_t v = 0; v < t.adj.size(); ++v)
        for (const UnrootedTree::Neighbour& nb : t.adj[v])
            if (nb.to > static_cast<int>(v) && k-- == 0) return t.rootedOn(static_cast<int>(v), nb.to);
    internalStop("No such rooting.");
}
