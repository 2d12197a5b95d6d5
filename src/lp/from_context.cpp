#include "lp/from_context.h"

#include <algorithm>
#include <utility>

namespace lp {

namespace {

// Parent array of one tree of records; taxon(v) numbers its leaves.
template <class Taxon>
std::vector<int> parentsOf(const nodeType* top, int taxa, Taxon taxon) {
    std::vector<int> par(2 * taxa - 1, -1);
    int next = taxa;
    std::vector<std::pair<const nodeType*, int>> stack{{top, -1}};
    while (!stack.empty()) {
        const auto [v, parent] = stack.back();
        stack.pop_back();
        const bool leaf = v->left == nullptr || v->right == nullptr;
        const int id = leaf ? taxon(v) : next++;
        if (parent >= 0) par[id] = parent;
        if (!leaf) {
            stack.push_back({v->left, id});
            stack.push_back({v->right, id});
        }
    }
    return par;
}

} // namespace

ForestInstance instanceOfRun(const Context& c, bool withRootLeaf) {
    const int taxa = withRootLeaf ? c.leaves : c.leaves - 1;
    std::vector<std::vector<int>> parents;
    for (int k = 0; k < c.numTrees; ++k) {
        const nodeType* top = c.hqq[k];
        // Without the root leaf: below the root that holds it (a run for the
        // PACE form has taken it off already).
        if (!withRootLeaf && top->left != nullptr && top->right != nullptr) {
            if (top->left->id == c.leaves)
                top = top->right;
            else if (top->right->id == c.leaves)
                top = top->left;
        }
        parents.push_back(parentsOf(top, taxa, [](const nodeType* v) { return v->id - 1; }));
    }
    return ForestInstance(taxa, parents);
}

ForestInstance instanceOfPair(const headPairType& pair, std::vector<int>* ids) {
    // Number side 1's leaves in the order met; side 2 reads the number of
    // its leaf's mate, kept in the side-1 leaf's scratch until the end.
    std::vector<const nodeType*> leaves1;
    std::vector<const nodeType*> stack{pair.head[0]};
    while (!stack.empty()) {
        const nodeType* v = stack.back();
        stack.pop_back();
        if (v->left == nullptr || v->right == nullptr)
            leaves1.push_back(v);
        else {
            stack.push_back(v->left);
            stack.push_back(v->right);
        }
    }
    const int taxa = static_cast<int>(leaves1.size());
    // Leaf records to taxa, on each side: sorted (record, taxon) lists.
    std::vector<std::pair<const nodeType*, int>> number1, number2;
    ids->assign(taxa, 0);
    for (int a = 0; a < taxa; ++a) {
        number1.push_back({leaves1[a], a});
        number2.push_back({leaves1[a]->mate, a});
        const nodeType* m = leaves1[a]->mate;
        // A leaf that stands for a collapsed subtree keeps the id of one of
        // its taxa; its origin is the subtree's root.
        (*ids)[a] = m->origin != nullptr ? m->origin->id : m->id;
    }
    std::sort(number1.begin(), number1.end());
    std::sort(number2.begin(), number2.end());
    auto lookup = [](const std::vector<std::pair<const nodeType*, int>>& list) {
        return [&list](const nodeType* v) {
            return std::lower_bound(list.begin(), list.end(), std::pair<const nodeType*, int>{v, -1})->second;
        };
    };
    std::vector<std::vector<int>> parents;
    parents.push_back(parentsOf(pair.head[0], taxa, lookup(number1)));
    parents.push_back(parentsOf(pair.head[1], taxa, lookup(number2)));
    return ForestInstance(taxa, parents);
}

} // namespace lp
