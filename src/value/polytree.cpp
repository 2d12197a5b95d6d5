/*
 * Parses numbered tree text into a PolyTree and derives counts, orders and restricted copies from
 * it. Vertices are plain indices: leaves take the first n, and addInner appends the others, so the
 * leaf slots must exist before the first inner vertex. Restriction relies on the bottom-up order,
 * since a vertex is built from what its children became.
 */
#include "value/polytree.h"

#include <algorithm>

#include "core/fatal.h"

namespace value {

PolyTree treeFromNumbered(const std::string& text, int leaves) {
    PolyTree t;
    t.n = leaves;
    t.parent.assign(leaves, -1);
    t.kids.assign(leaves, {});
    // Open groups, each the members read so far; the bottom one is the
    // text outside every parenthesis.
    std::vector<std::vector<int>> open(1);
    std::vector<char> seen(leaves, 0);
    // Needs a group below the one it closes, because the result is handed to that group. With
    // leaves = 4, "((1,2),3)" makes vertex 4 over 0 and 1, vertex 5 over 4 and 2, then root 6 over
    // 3 and 5.
    auto close = [&]() {
        std::vector<int> members = std::move(open.back());
        open.pop_back();
        if (members.empty()) internalStop("Error in a temporary file");
        int v = members[0];
        if (members.size() > 1) {
            v = t.addInner();
            for (int m : members) t.link(v, m);
        }
        open.back().push_back(v);
    };
    for (size_t i = 0; i < text.size();) {
        const char ch = text[i];
        if (ch >= '0' && ch <= '9') {
            long label = 0;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                label = label * 10 + (text[i++] - '0');
                // Checked after each digit, so a long run of digits stops before label can grow
                // far past leaves.
                if (label >= leaves) internalStop("Error in a temporary file");
            }
            if (label < 1 || seen[label - 1]) internalStop("Error in a temporary file");
            seen[label - 1] = 1;
            open.back().push_back(static_cast<int>(label - 1));
            continue;
        }
        ++i;
        if (ch == ';') break;
        if (ch == '(') {
            open.emplace_back();
        } else if (ch == ')') {
            if (open.size() < 2) internalStop("Error in a temporary file");
            close();
        }
    }
    while (open.size() > 1) close();
    // One tree must remain outside the parentheses, and each label from 1 to leaves-1 must have
    // been seen.
    if (open[0].size() != 1 || std::count(seen.begin(), seen.end(), 1) != leaves - 1)
        internalStop("Error in a temporary file");
    t.root = t.addInner();
    t.link(t.root, leaves - 1);
    t.link(t.root, open[0][0]);
    return t;
}

int polytomies(const PolyTree& t) {
    int k = 0;
    for (const std::vector<int>& c : t.kids) k += c.size() > 2;
    return k;
}

std::vector<int> bottomUp(const PolyTree& t) {
    std::vector<int> order{t.root};
    // Indexed because order grows during the loop; reversing this breadth-first order puts
    // children before parents.
    for (size_t i = 0; i < order.size(); ++i)
        for (int c : t.kids[order[i]]) order.push_back(c);
    std::reverse(order.begin(), order.end());
    return order;
}

PolyTree restrictTree(const PolyTree& t, const std::vector<char>& keep) {
    std::vector<int> renum(t.n, -1);
    int m = 0;
    for (int x = 0; x < t.n; ++x)
        if (keep[x]) renum[x] = m++;
    PolyTree out;
    out.n = m;
    out.parent.assign(m, -1);
    out.kids.assign(m, {});
    // The kept vertex each vertex becomes (-1: nothing kept below it).
    std::vector<int> image(t.size(), -1);
    for (int v : bottomUp(t)) {
        if (t.leaf(v)) {
            image[v] = renum[v];
            continue;
        }
        std::vector<int> below;
        for (int c : t.kids[v])
            if (image[c] >= 0) below.push_back(image[c]);
        if (below.empty()) continue;
        // A single surviving child stands in for v, so chains of such vertices collapse.
        if (below.size() == 1) {
            image[v] = below[0];
            continue;
        }
        const int u = out.addInner();
        for (int c : below) out.link(u, c);
        image[v] = u;
    }
    // Is -1 when no leaf is kept, and the leaf itself when just one is.
    out.root = image[t.root];
    return out;
}

} // namespace value
