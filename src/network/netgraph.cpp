// The builder's records print a reticulation once per parent: the
// occurrence that holds its subtree, and stubs (an internal record without
// children, or a copy of a single leaf). Merging the occurrences by their
// number gives the network with one vertex per reticulation.
#include "network/netgraph.h"

#include <map>

#include "core/fatal.h"

namespace {

// "H" and the number, built by appending (GCC 12 warns falsely about "H" + s).
std::string hName(int k) {
    std::string s(1, 'H');
    s += std::to_string(k);
    return s;
}

struct RecordWalk {
    const Context& c;
    Network n;
    std::map<int, int> byNumber; // builder's reticulation number -> vertex

    // The vertex that p stands for, or -1 for a record that prints nothing.
    int build(const nodeType* p) {
        const bool inner = p->left != nullptr || p->right != nullptr;
        if (p->type > 0) {
            auto [it, fresh] = byNumber.emplace(p->type, 0);
            if (fresh) {
                it->second = n.add();
                n.v[it->second].mark = hName(p->type);
            }
            const int r = it->second;
            if (inner) {
                if (!n.v[r].children.empty()) internalStop("A reticulation of the network has two subtrees.");
                addChildren(r, p);
            } else if (p->id < c.leaves && n.v[r].children.empty()) {
                const int leaf = n.add();
                n.v[leaf].label = c.wordList[p->id - 1];
                n.link(r, leaf);
            }
            return r;
        }
        if (inner) {
            const int x = n.add();
            addChildren(x, p);
            return x;
        }
        if (p->id >= c.leaves) return -1;
        const int leaf = n.add();
        n.v[leaf].label = c.wordList[p->id - 1];
        return leaf;
    }

    // The children in the order printExtNewick prints them.
    void addChildren(int x, const nodeType* p) {
        for (const nodeType* q : {p->right, p->left}) {
            if (q == nullptr) continue;
            const int y = build(q);
            if (y >= 0) n.link(x, y);
        }
    }
};

void visitInTextOrder(Network& n, int u, std::vector<char>& seen, int& named) {
    for (int ch : n.v[u].children) {
        n.v[ch].parents.push_back(u);
        if (seen[ch]) continue;
        seen[ch] = 1;
        if (n.isReticulation(ch)) n.v[ch].mark = hName(++named);
        visitInTextOrder(n, ch, seen, named);
    }
}

void writeVertex(const Network& n, int u, std::vector<char>& written, std::string& out) {
    const NetVertex& x = n.v[u];
    if (x.children.empty()) {
        out += x.label;
        return;
    }
    out += '(';
    for (size_t i = 0; i < x.children.size(); ++i) {
        if (i > 0) out += ',';
        const int ch = x.children[i];
        if (n.isReticulation(ch)) {
            if (!written[ch]) {
                written[ch] = 1;
                writeVertex(n, ch, written, out);
            }
            out += '#';
            out += n.v[ch].mark;
        } else {
            writeVertex(n, ch, written, out);
        }
    }
    out += ')';
}

} // namespace

Network networkFromRecords(const Context& c, const nodeType* top) {
    RecordWalk w{c, {}, {}};
    w.n.root = w.build(top);
    return std::move(w.n);
}

Network treeFromRecords(const Context& c, const nodeType* root) {
    if (root->left != nullptr && root->left->id == c.leaves) root = root->right;
    return networkFromRecords(c, root);
}

void normalizeNetwork(Network& n) {
    for (NetVertex& x : n.v) x.parents.clear();
    std::vector<char> seen(n.v.size(), 0);
    seen[n.root] = 1;
    int named = 0;
    visitInTextOrder(n, n.root, seen, named);
}

std::string extendedNewick(const Network& n) {
    std::string out;
    std::vector<char> written(n.v.size(), 0);
    writeVertex(n, n.root, written, out);
    out += ';';
    return out;
}

Network binaryReticulations(const Network& n, std::vector<std::vector<int>>& kept) {
    Network b = n;
    const int count = static_cast<int>(n.v.size());
    for (std::vector<int>& k : kept) k.resize(count, -1);
    for (int r = 0; r < count; ++r) {
        const std::vector<int> ps = n.v[r].parents;
        const int p = static_cast<int>(ps.size());
        if (!n.isReticulation(r) || p <= 2) continue;
        // x[0..p-3] above r: x[0] takes ps[0] and ps[1], x[i] takes x[i-1]
        // and ps[i+1], r takes x[p-3] and ps[p-1].
        std::vector<int> x(p - 2);
        for (int i = 0; i < p - 2; ++i) {
            x[i] = b.add();
            b.v[x[i]].mark = hName(0); // named by normalizeNetwork
        }
        auto redirect = [&](int parent, int to) {
            for (int& ch : b.v[parent].children)
                if (ch == r) {
                    ch = to;
                    return;
                }
        };
        for (int i = 0; i < p - 1; ++i) redirect(ps[i], i == 0 ? x[0] : x[i - 1]);
        for (int i = 1; i < p - 2; ++i) b.v[x[i - 1]].children.push_back(x[i]);
        b.v[x[p - 3]].children.push_back(r);
        for (std::vector<int>& k : kept) {
            k.resize(b.v.size(), -1);
            int j = 0;
            while (j < p && ps[j] != k[r]) ++j;
            if (j == p) continue;
            // The chain keeps the path from ps[j] down to r; the links above
            // it lead nowhere once cut, so they keep their first parent.
            k[r] = j == p - 1 ? ps[p - 1] : x[p - 3];
            for (int i = p - 3; i >= 0; --i) {
                if (j == i + 1 || (i == 0 && j == 0))
                    k[x[i]] = ps[j];
                else if (j < i + 1)
                    k[x[i]] = x[i - 1];
                else
                    k[x[i]] = i == 0 ? ps[0] : x[i - 1];
            }
        }
    }
    normalizeNetwork(b);
    return b;
}
