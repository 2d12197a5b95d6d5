/*
 * Turns columns of the master into whole forests in two ways: greedily by LP value, and by a 0-1
 * program solved with GLPK. Both reduce to a list of column indices that goes through forestOf,
 * which fills in the singletons. A list is valid when no inner vertex of a tree is occupied twice;
 * the greedy path tracks this with marks, the program with one row per vertex.
 */
#include "lp/integer.h"

#include <glpk.h>

#include <algorithm>
#include <numeric>

namespace lp {

// Does not test the chosen columns for overlap; the callers must. With 5 taxa and the one column
// {1,3} the result is {1,3}, {0}, {2}, {4}.
Forest forestOf(const ForestInstance& instance, const ForestMaster& master, const std::vector<int>& chosen) {
    Forest forest;
    std::vector<char> covered(instance.taxa(), 0);
    for (int j : chosen) {
        forest.push_back(master.column(j).taxa);
        for (int a : master.column(j).taxa) covered[a] = 1;
    }
    for (int a = 0; a < instance.taxa(); ++a)
        if (!covered[a]) forest.push_back({a});
    return forest;
}

Forest roundForest(const ForestInstance& instance, const ForestMaster& master, const std::vector<double>& values) {
    std::vector<int> order;
    for (int j = 0; j < master.columns(); ++j)
        if (master.allowed(j) && values[j] > 1e-9) order.push_back(j);
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        if (values[x] != values[y]) return values[x] > values[y];
        return master.column(x).taxa.size() > master.column(y).taxa.size();
    });
    std::vector<std::vector<char>> used(instance.trees());
    for (int i = 0; i < instance.trees(); ++i) used[i].assign(instance.tree(i).vertices(), 0);
    std::vector<int> chosen;
    for (int j : order) {
        const LpColumn& c = master.column(j);
        bool free = true;
        // The trees are tested before anything is marked, so a rejected column leaves no trace
        // that could block a later one.
        for (int i = 0; i < instance.trees() && free; ++i)
            for (int v : c.inner[i])
                if (used[i][v]) {
                    free = false;
                    break;
                }
        if (!free) continue;
        for (int i = 0; i < instance.trees(); ++i)
            for (int v : c.inner[i]) used[i][v] = 1;
        chosen.push_back(j);
    }
    return forestOf(instance, master, chosen);
}

namespace {

// Stops GLPK's search after so many nodes.
void nodeLimit(glp_tree* tree, void* info) {
    if (glp_ios_reason(tree) != GLP_ISELECT) return;
    int active = 0, current = 0, total = 0;
    // total includes nodes already removed, so it never falls as the search goes on.
    glp_ios_tree_size(tree, &active, &current, &total);
    if (total > *static_cast<const long*>(info)) glp_ios_terminate(tree);
}

} // namespace

Forest packColumns(const ForestInstance& instance, const ForestMaster& master, const std::vector<int>& pool,
                   double seconds, long nodes, bool& optimal) {
    optimal = false;
    if (pool.empty()) return {};
    const int n = instance.taxa();
    const int rows = instance.trees() * (n - 1);
    glp_prob* p = glp_create_prob();
    glp_set_obj_dir(p, GLP_MAX);
    glp_add_rows(p, rows);
    for (int r = 1; r <= rows; ++r) glp_set_row_bnds(p, r, GLP_UP, 0.0, 1.0);
    glp_add_cols(p, static_cast<int>(pool.size()));
    std::vector<int> ind(1);
    std::vector<double> val(1);
    for (size_t k = 0; k < pool.size(); ++k) {
        const LpColumn& c = master.column(pool[k]);
        ind.assign(1, 0);
        val.assign(1, 0.0);
        for (int i = 0; i < instance.trees(); ++i)
            for (int v : c.inner[i]) {
                // Inner vertices run from n to 2n-2 and GLPK rows from 1: with n = 5, vertex 7 of
                // tree 1 is row 1*4 + 2 + 1 = 7.
                ind.push_back(i * (n - 1) + (v - n) + 1);
                val.push_back(1.0);
            }
        const int col = static_cast<int>(k) + 1;
        glp_set_mat_col(p, col, static_cast<int>(ind.size()) - 1, ind.data(), val.data());
        glp_set_col_kind(p, col, GLP_BV);
        glp_set_obj_coef(p, col, static_cast<double>(c.taxa.size() - 1));
    }
    glp_iocp parm;
    glp_init_iocp(&parm);
    parm.msg_lev = GLP_MSG_OFF;
    // Without the presolver glp_intopt would need an optimal basis of the relaxation already in
    // place.
    parm.presolve = GLP_ON;
    parm.tm_lim = std::max(1, static_cast<int>(seconds * 1000));
    parm.cb_func = nodeLimit;
    parm.cb_info = &nodes;
    const int term = glp_term_out(GLP_OFF);
    const int ret = glp_intopt(p, &parm);
    glp_term_out(term);
    Forest forest;
    const int status = glp_mip_status(p);
    // A search stopped by time or by nodeLimit may still hold a feasible packing, which is kept
    // but not reported as optimal.
    if ((ret == 0 || ret == GLP_ETMLIM || ret == GLP_ESTOP) && (status == GLP_OPT || status == GLP_FEAS)) {
        std::vector<int> chosen;
        for (size_t k = 0; k < pool.size(); ++k)
            if (glp_mip_col_val(p, static_cast<int>(k) + 1) > 0.5) chosen.push_back(pool[k]);
        forest = forestOf(instance, master, chosen);
        optimal = ret == 0 && status == GLP_OPT;
    }
    glp_delete_prob(p);
    return forest;
}

} // namespace lp
