#include "lp/from_context.h"

#include <utility>

namespace lp {

ForestInstance instanceOfRun(const Context& c, bool withRootLeaf) {
    const int taxa = withRootLeaf ? c.leaves : c.leaves - 1;
    std::vector<std::vector<int>> parents;
    for (int k = 0; k < c.numTrees; ++k) {
        const nodeType* top = c.hqq[k];
        if (!withRootLeaf) top = top->left != nullptr && top->left->id == c.leaves ? top->right : top->left;
        std::vector<int> par(2 * taxa - 1, -1);
        int next = taxa;
        // Children before parents: every vertex gets its number, then its
        // children are told.
        std::vector<std::pair<const nodeType*, int>> stack{{top, -1}};
        while (!stack.empty()) {
            const auto [v, parent] = stack.back();
            stack.pop_back();
            const bool leaf = v->left == nullptr || v->right == nullptr;
            const int id = leaf ? v->id - 1 : next++;
            if (parent >= 0) par[id] = parent;
            if (!leaf) {
                stack.push_back({v->left, id});
                stack.push_back({v->right, id});
            }
        }
        parents.push_back(std::move(par));
    }
    return ForestInstance(taxa, parents);
}

} // namespace lp
