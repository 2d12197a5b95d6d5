/*
 * Checks rooted binary trees given as parent arrays, lays them out for constant-time ancestor
 * queries, and converts them from and to Newick text. The constructor runs build on each tree,
 * which validates it and fills the preorder data, and then buildLca, which needs the children and
 * depths that build left. lca answers from those tables without changing them. On the text side,
 * parse yields a loose tree with arbitrary child counts, and instanceFromNewick matches labels
 * across trees, numbers the vertices and hands parent arrays to the same constructor.
 */
#include "lp/instance.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

namespace lp {

ForestInstance::ForestInstance(int taxa, const std::vector<std::vector<int>>& parents) : n_(taxa) {
    if (taxa < 1) throw std::invalid_argument("no taxa");
    for (const auto& par : parents) {
        // A binary tree with n leaves has n - 1 inner vertices, so 3 taxa need 5 entries.
        if (static_cast<int>(par.size()) != 2 * taxa - 1) throw std::invalid_argument("tree size");
        LpTree t;
        t.parent = par;
        build(t);
        trees_.push_back(std::move(t));
    }
    euler_.resize(trees_.size());
    for (int i = 0; i < trees(); ++i) buildLca(i);
}

void ForestInstance::build(LpTree& t) {
    const int m = t.vertices();
    t.child0.assign(m, -1);
    t.child1.assign(m, -1);
    for (int v = 0; v < m; ++v) {
        const int p = t.parent[v];
        if (p < 0) {
            if (t.root >= 0) throw std::invalid_argument("two roots");
            t.root = v;
            continue;
        }
        if (p < n_ || p >= m) throw std::invalid_argument("parent is a leaf");
        // Children are met in increasing vertex number, so child0 is the lower-numbered one and a
        // leaf comes before an inner sibling.
        if (t.child0[p] < 0) t.child0[p] = v;
        else if (t.child1[p] < 0) t.child1[p] = v;
        else throw std::invalid_argument("not binary");
    }
    for (int v = n_; v < m; ++v)
        if (t.child1[v] < 0) throw std::invalid_argument("inner vertex without two children");
    if (t.root < 0) throw std::invalid_argument("no root");
    t.pre.assign(m, -1);
    t.last.assign(m, -1);
    t.depth.assign(m, 0);
    t.leafCount.assign(m, 0);
    t.byPre.assign(m, -1);
    t.postorder.clear();
    // Iterative walk: preorder on the way down, postorder on the way up.
    std::vector<std::pair<int, int>> stack{{t.root, 0}};
    // state counts the steps done at v: 0 on entry, 1 after the first child, 2 after the second.
    // It is a reference into the stack, so it must be written before push_back, which may move the
    // elements.
    int counter = 0;
    while (!stack.empty()) {
        auto& [v, state] = stack.back();
        if (state == 0) {
            t.pre[v] = counter;
            t.byPre[counter++] = v;
            state = 1;
            if (t.child0[v] >= 0) {
                t.depth[t.child0[v]] = t.depth[v] + 1;
                stack.push_back({t.child0[v], 0});
            }
        } else if (state == 1) {
            state = 2;
            if (t.child1[v] >= 0) {
                t.depth[t.child1[v]] = t.depth[v] + 1;
                stack.push_back({t.child1[v], 0});
            }
        } else {
            // By now the whole subtree of v has been numbered, so the latest number given is its
            // last. At a leaf that is its own preorder number.
            t.last[v] = counter - 1;
            t.leafCount[v] = v < n_ ? 1 : t.leafCount[t.child0[v]] + t.leafCount[t.child1[v]];
            t.postorder.push_back(v);
            stack.pop_back();
        }
    }
    // Parent links can satisfy the checks above and still hold a loop. With 3 taxa and parents {3,
    // 4, 4, 3, -1}, vertex 3 is its own child, and the walk from root 4 numbers only 3 of 5
    // vertices.
    if (counter != m) throw std::invalid_argument("not connected");
}

// Writes the Euler tour of tree i and builds a sparse table over it: row k holds the shallowest
// vertex of each window of 2^k tour positions. A leaf enters the tour once and an inner vertex
// three times, which gives 4n - 3 entries.
void ForestInstance::buildLca(int i) {
    const LpTree& t = trees_[i];
    Euler& e = euler_[i];
    const int m = t.vertices();
    std::vector<int> tour;
    tour.reserve(2 * m);
    e.first.assign(m, -1);
    std::vector<std::pair<int, int>> stack{{t.root, 0}};
    while (!stack.empty()) {
        auto& [v, state] = stack.back();
        if (e.first[v] < 0) e.first[v] = static_cast<int>(tour.size());
        tour.push_back(v);
        if (v >= n_ && state < 2) {
            const int c = state == 0 ? t.child0[v] : t.child1[v];
            ++state;
            stack.push_back({c, 0});
        } else {
            stack.pop_back();
        }
    }
    const int len = static_cast<int>(tour.size());
    // Rows are added while their span fits the tour. Two taxa give the tour 2, 0, 2, 1, 2 of
    // length 5, hence 3 rows with spans 1, 2 and 4.
    int levels = 1;
    while ((1 << levels) <= len) ++levels;
    e.minimum.assign(levels, {});
    e.minimum[0] = tour;
    for (int k = 1; k < levels; ++k) {
        const auto& prev = e.minimum[k - 1];
        auto& cur = e.minimum[k];
        const int span = 1 << k;
        cur.resize(len - span + 1);
        for (int p = 0; p + span <= len; ++p) {
            // A window is the union of its two halves, both already in the row before. Two
            // different vertices of equal least depth cannot share a window, since the tour would
            // pass a shallower one between them, so a tie is the same vertex.
            const int a = prev[p], b = prev[p + span / 2];
            cur[p] = t.depth[a] <= t.depth[b] ? a : b;
        }
    }
}

int ForestInstance::lca(int i, int x, int y) const {
    const LpTree& t = trees_[i];
    // Covers x == y as well as one vertex above the other; the table is needed only for separate
    // subtrees.
    if (t.below(x, y)) return y;
    if (t.below(y, x)) return x;
    const Euler& e = euler_[i];
    int l = e.first[x], r = e.first[y];
    if (l > r) std::swap(l, r);
    // k is the largest power with 2^k <= r - l + 1. Two windows of that span, one from l and one
    // ending at r, cover the range and may overlap, which does no harm to a minimum. For l = 1 and
    // r = 5, k = 2 and the windows are [1, 4] and [2, 5].
    int k = 31 - __builtin_clz(static_cast<unsigned>(r - l + 1));
    const int a = e.minimum[k][l], b = e.minimum[k][r - (1 << k) + 1];
    return t.depth[a] <= t.depth[b] ? a : b;
}

std::string toNewick(const ForestInstance& instance, int i, const std::vector<std::string>& names) {
    const LpTree& t = instance.tree(i);
    std::string out;
    std::vector<std::pair<int, int>> stack{{t.root, 0}};
    while (!stack.empty()) {
        auto& [v, state] = stack.back();
        if (v < instance.taxa()) {
            // Without names, taxon a is written as a + 1. If names are given, there must be one
            // for each taxon.
            out += names.empty() ? std::to_string(v + 1) : names[v];
            stack.pop_back();
        } else if (state == 0) {
            out += '(';
            state = 1;
            stack.push_back({t.child0[v], 0});
        } else if (state == 1) {
            out += ',';
            state = 2;
            stack.push_back({t.child1[v], 0});
        } else {
            out += ')';
            stack.pop_back();
        }
    }
    return out + ";";
}

namespace {

// A tree as read, before its taxa are matched: vertices are numbered in the order their text
// begins, and inner ones keep an empty label.
struct Parsed {
    std::vector<std::vector<int>> children;
    std::vector<std::string> label;
    int root = -1;
};

Parsed parse(const std::string& s) {
    Parsed p;
    // Vertices whose ')' is still to come, innermost last; a new vertex becomes a child of the
    // last one, or the root if there is none.
    std::vector<int> open;
    size_t i = 0;
    auto newVertex = [&]() {
        p.children.emplace_back();
        p.label.emplace_back();
        return static_cast<int>(p.children.size()) - 1;
    };
    auto attach = [&](int v) {
        if (open.empty()) {
            if (p.root >= 0) throw std::invalid_argument("two roots in a Newick string");
            p.root = v;
        } else {
            p.children[open.back()].push_back(v);
        }
    };
    auto skipLength = [&]() {
        if (i < s.size() && s[i] == ':') {
            ++i;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                                    s[i] == '-' || s[i] == '+'))
                ++i;
        }
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '(') {
            const int v = newVertex();
            attach(v);
            open.push_back(v);
            ++i;
        } else if (c == ')') {
            if (open.empty()) throw std::invalid_argument("unbalanced ')'");
            // A label after ')' is skipped up to the next delimiter, so names or support values on
            // inner vertices have no effect.
            open.pop_back();
            ++i;
            while (i < s.size() && s[i] != ':' && s[i] != ',' && s[i] != ')' && s[i] != ';') ++i;
            skipLength();
        } else if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == ';') {
            break;
        } else {
            std::string name;
            while (i < s.size() && s[i] != ':' && s[i] != ',' && s[i] != ')' && s[i] != '(' &&
                   s[i] != ';' && !std::isspace(static_cast<unsigned char>(s[i])))
                name += s[i++];
            const int v = newVertex();
            p.label[v] = name;
            attach(v);
            skipLength();
        }
    }
    if (!open.empty() || p.root < 0) throw std::invalid_argument("unbalanced Newick string");
    return p;
}

} // namespace

ForestInstance instanceFromNewick(const std::vector<std::string>& newicks, bool withRho,
                                  std::vector<std::string>* names) {
    std::vector<Parsed> parsed;
    for (const auto& s : newicks) parsed.push_back(parse(s));
    std::map<std::string, int> index;
    std::vector<std::string> order;
    // The first tree fixes the numbering, so newicks must not be empty. Childless vertices come in
    // text order: "((b,a),c);" makes b taxon 0, a taxon 1 and c taxon 2.
    for (size_t v = 0; v < parsed[0].label.size(); ++v)
        if (parsed[0].children[v].empty()) {
            if (index.count(parsed[0].label[v])) throw std::invalid_argument("a taxon twice");
            index[parsed[0].label[v]] = static_cast<int>(order.size());
            order.push_back(parsed[0].label[v]);
        }
    if (withRho) {
        index["rho"] = static_cast<int>(order.size());
        order.push_back("rho");
    }
    const int n = static_cast<int>(order.size());
    std::vector<std::vector<int>> parents;
    for (const Parsed& p : parsed) {
        std::vector<int> par(2 * n - 1, -1);
        std::vector<char> seen(n, 0);
        int nextInner = n;
        // Postorder numbering of inner vertices; polytomies are refused.
        std::vector<int> id(p.children.size(), -1);
        std::vector<std::pair<int, int>> stack{{p.root, 0}};
        while (!stack.empty()) {
            auto& [v, state] = stack.back();
            if (p.children[v].empty()) {
                auto it = index.find(p.label[v]);
                if (it == index.end() || seen[it->second]) throw std::invalid_argument("taxa differ");
                seen[it->second] = 1;
                id[v] = it->second;
                stack.pop_back();
            } else if (state < static_cast<int>(p.children[v].size())) {
                stack.push_back({p.children[v][state++], 0});
            } else {
                if (p.children[v].size() != 2) throw std::invalid_argument("not binary");
                // Both children have their ids by now, since a vertex is numbered only after its
                // children.
                id[v] = nextInner++;
                for (int c : p.children[v]) par[id[c]] = id[v];
                stack.pop_back();
            }
        }
        int root = id[p.root];
        if (withRho) {
            // rho is the last taxon, n - 1, and joins the old root under a new vertex that takes
            // the next inner number.
            const int top = nextInner++;
            par[root] = top;
            par[n - 1] = top;
            root = top;
        }
        // Repeated and unknown labels were refused above; this catches missing ones. A binary tree
        // with L leaves uses L - 1 inner numbers, so the count falls short when a taxon is absent.
        if (nextInner != 2 * n - 1) throw std::invalid_argument("taxa differ");
        parents.push_back(std::move(par));
    }
    if (names) *names = order;
    return ForestInstance(n, parents);
}

} // namespace lp
