// The master on GLPK: primal simplex without presolve, so that a re-solve
// after new columns starts from the previous basis (new columns come in
// non-basic at zero and keep it primal feasible).
#include <glpk.h>

#include <stdexcept>

#include "lp/lp_backend.h"

namespace lp {

namespace {

// Callers count rows and columns from 0 and GLPK from 1, so indices shift by one on the way in and
// out. Rows and columns are never deleted, which keeps returned indices good for the life of the
// object. It owns prob_, hence no copying. ind_ and val_ are scratch arrays whose slot 0 GLPK
// ignores.
class GlpkBackend final : public LpBackend {
public:
    GlpkBackend() {
        prob_ = glp_create_prob();
        glp_set_obj_dir(prob_, GLP_MAX);
        glp_init_smcp(&parm_);
        parm_.msg_lev = GLP_MSG_OFF;
        parm_.presolve = GLP_OFF;
        parm_.meth = GLP_PRIMAL;
    }
    ~GlpkBackend() override { glp_delete_prob(prob_); }
    GlpkBackend(const GlpkBackend&) = delete;
    GlpkBackend& operator=(const GlpkBackend&) = delete;

    // count must be at least 1, since GLPK rejects an empty request.
    int addRows(int count, bool atMostOne) override {
        const int first = glp_add_rows(prob_, count);
        for (int r = first; r < first + count; ++r) {
            if (atMostOne) glp_set_row_bnds(prob_, r, GLP_UP, 0.0, 1.0);
            else glp_set_row_bnds(prob_, r, GLP_LO, 1.0, 0.0);
        }
        return first - 1;
    }
    int addRow(double upper) override {
        const int r = glp_add_rows(prob_, 1);
        glp_set_row_bnds(prob_, r, GLP_UP, 0.0, upper);
        return r - 1;
    }
    // Bounding again restores sum >= 1, so this suits only rows made with atMostOne false.
    void setRowFree(int row, bool free) override {
        if (free) glp_set_row_bnds(prob_, row + 1, GLP_FR, 0.0, 0.0);
        else glp_set_row_bnds(prob_, row + 1, GLP_LO, 1.0, 0.0);
    }
    int addColumn(double objective, const std::vector<int>& rows) override {
        const int j = glp_add_cols(prob_, 1);
        ind_.assign(1, 0);
        val_.assign(1, 0.0);
        for (int r : rows) {
            ind_.push_back(r + 1);
            val_.push_back(1.0);
        }
        glp_set_mat_col(prob_, j, static_cast<int>(rows.size()), ind_.data(), val_.data());
        // GLPK creates a column fixed at zero; without this bound it could never take a positive
        // value.
        glp_set_col_bnds(prob_, j, GLP_LO, 0.0, 0.0);
        glp_set_obj_coef(prob_, j, objective);
        return j - 1;
    }
    void setColumn(int column, const std::vector<int>& rows) override {
        ind_.assign(1, 0);
        val_.assign(1, 0.0);
        for (int r : rows) {
            ind_.push_back(r + 1);
            val_.push_back(1.0);
        }
        glp_set_mat_col(prob_, column + 1, static_cast<int>(rows.size()), ind_.data(), val_.data());
    }
    // Replaces the row's whole contents, so an entry already there and not listed is lost.
    void setRow(int row, const std::vector<int>& columns) override {
        ind_.assign(1, 0);
        val_.assign(1, 0.0);
        for (int c : columns) {
            ind_.push_back(c + 1);
            val_.push_back(1.0);
        }
        glp_set_mat_row(prob_, row + 1, static_cast<int>(columns.size()), ind_.data(), val_.data());
    }
    void setColumnAllowed(int column, bool allowed) override {
        if (allowed) glp_set_col_bnds(prob_, column + 1, GLP_LO, 0.0, 0.0);
        else glp_set_col_bnds(prob_, column + 1, GLP_FX, 0.0, 0.0);
    }
    LpStatus solve(bool boundsChanged) override {
        // GLPK's basis routines print even with messages off.
        const int term = glp_term_out(GLP_OFF);
        // Changed bounds leave the reduced costs alone, so the dual simplex can go on from the old
        // basis; GLP_DUALP falls back to the primal when the dual fails.
        parm_.meth = boundsChanged ? GLP_DUALP : GLP_PRIMAL;
        const LpStatus st = solveQuietly();
        glp_term_out(term);
        return st;
    }
    // Makes up to three attempts: from the current basis, from an advanced basis if GLPK calls the
    // current one invalid, singular or ill-conditioned, and from the all-slack basis if there is
    // still no optimum. A zero return is not enough, as an infeasible or unbounded problem also
    // returns zero, so the status is checked too.
    LpStatus solveQuietly() {
        int ret = glp_simplex(prob_, &parm_);
        if (ret == GLP_EBADB || ret == GLP_ESING || ret == GLP_ECOND) {
            glp_adv_basis(prob_, 0);
            ret = glp_simplex(prob_, &parm_);
        }
        if (ret != 0 || glp_get_status(prob_) != GLP_OPT) {
            // One more try from the standard basis.
            glp_std_basis(prob_);
            ret = glp_simplex(prob_, &parm_);
            if (ret != 0 || glp_get_status(prob_) != GLP_OPT) return LpStatus::Failed;
        }
        return LpStatus::Optimal;
    }
    double objective() const override { return glp_get_obj_val(prob_); }
    void primal(std::vector<double>& values) const override {
        const int n = glp_get_num_cols(prob_);
        values.resize(n);
        for (int j = 1; j <= n; ++j) values[j - 1] = glp_get_col_prim(prob_, j);
    }
    // Under maximisation a <= row has a dual of zero or more and a >= row one of zero or less, up
    // to rounding; ForestMaster flips the latter.
    void duals(std::vector<double>& rowDuals) const override {
        const int m = glp_get_num_rows(prob_);
        rowDuals.resize(m);
        for (int r = 1; r <= m; ++r) rowDuals[r - 1] = glp_get_row_dual(prob_, r);
    }
    int rows() const override { return glp_get_num_rows(prob_); }
    int columns() const override { return glp_get_num_cols(prob_); }

private:
    glp_prob* prob_;
    glp_smcp parm_;
    std::vector<int> ind_;
    std::vector<double> val_;
};

} // namespace

std::unique_ptr<LpBackend> makeGlpkBackend() { return std::make_unique<GlpkBackend>(); }

} // namespace lp
