/*
 * Shrinks an instance by merging each subtree shared by all trees into one taxon, and maps forests
 * of the smaller instance back. A postorder pass over tree 0 marks the shared subtrees, the
 * topmost become groups, and each tree is rebuilt as a parent array. A group's index is its taxon
 * number in the reduced instance, which expand relies on.
 */
#include "lp/reduce.h"

#include <algorithm>

namespace lp {

Reduction collapseCommonSubtrees(const ForestInstance& instance) {
    const int n = instance.taxa();
    const int t = instance.trees();
    const LpTree& t0 = instance.tree(0);
    const int m = t0.vertices();
    // image[i][v]: the lca in tree i of the taxa below v in tree 0.
    std::vector<std::vector<int>> image(t, std::vector<int>(m, -1));
    std::vector<char> pendant(m, 0);
    for (int v : t0.postorder) {
        if (v < n) {
            for (int i = 0; i < t; ++i) image[i][v] = v;
            pendant[v] = 1;
            continue;
        }
        // Equal leaf counts show only that the same taxa lie below; requiring both children
        // pendant makes the shapes agree too.
        bool common = pendant[t0.child0[v]] && pendant[t0.child1[v]];
        for (int i = 0; i < t; ++i) {
            image[i][v] = i == 0 ? v : instance.lca(i, image[i][t0.child0[v]], image[i][t0.child1[v]]);
            // The lca covers at least v's taxa, so equal counts mean equal sets: {1,2} against
            // ((1,3),2) gives 3, not 2, and v fails.
            if (instance.tree(i).leafCount[image[i][v]] != t0.leafCount[v]) common = false;
        }
        pendant[v] = common ? 1 : 0;
    }
    Reduction r;
    std::vector<int> tops; // maximal pendant vertices of tree 0, in preorder
    for (int k = 0; k < m; ++k) {
        const int v = t0.byPre[k];
        if (pendant[v] && (v == t0.root || !pendant[t0.parent[v]])) tops.push_back(v);
    }
    const int groups = static_cast<int>(tops.size());
    r.groups.resize(groups);
    for (int g = 0; g < groups; ++g)
        for (int k = t0.pre[tops[g]]; k <= t0.last[tops[g]]; ++k)
            if (t0.byPre[k] < n) r.groups[g].push_back(t0.byPre[k]);
    for (auto& g : r.groups) std::sort(g.begin(), g.end());
    // Groups follow tree 0's preorder, so they are reset to the identity to match the instance's
    // own numbering.
    if (groups == n) { // nothing to collapse: every taxon stands for itself
        r.reduced = instance;
        for (int a = 0; a < n; ++a) r.groups[a] = {a};
        return r;
    }
    std::vector<std::vector<int>> parents;
    for (int i = 0; i < t; ++i) {
        const LpTree& ti = instance.tree(i);
        std::vector<int> id(ti.vertices(), -1);
        for (int g = 0; g < groups; ++g) id[image[i][tops[g]]] = g;
        // Vertices at or below a group's top leave; the others keep their shape.
        std::vector<char> inside(ti.vertices(), 0);
        int next = groups;
        // Preorder settles inside[p] before any child of p reads it.
        for (int k = 0; k < ti.vertices(); ++k) {
            const int x = ti.byPre[k];
            const int p = ti.parent[x];
            inside[x] = (p >= 0 && inside[p]) || id[x] >= 0;
            if (!inside[x]) id[x] = next++;
        }
        // Binary tree on the groups: 4 groups give 7 vertices, taxa 0 to 3 and inner 4 to 6; the
        // root keeps -1.
        std::vector<int> par(2 * groups - 1, -1);
        for (int x = 0; x < ti.vertices(); ++x) {
            if (id[x] < 0 || (inside[x] && !(ti.parent[x] < 0 || !inside[ti.parent[x]]))) continue;
            if (ti.parent[x] >= 0) par[id[x]] = id[ti.parent[x]];
        }
        parents.push_back(std::move(par));
    }
    r.reduced = ForestInstance(groups, parents);
    return r;
}

Forest Reduction::expand(const Forest& forest) const {
    Forest out;
    for (const auto& block : forest) {
        std::vector<int> taxa;
        for (int g : block) taxa.insert(taxa.end(), groups[g].begin(), groups[g].end());
        std::sort(taxa.begin(), taxa.end());
        out.push_back(std::move(taxa));
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace lp
