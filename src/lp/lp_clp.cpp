// The master on COIN-OR Clp: primal simplex from the last basis, presolve
// off (it would not keep the basis), log off.
#include <ClpSimplex.hpp>

#include "lp/lp_backend.h"

namespace lp {

namespace {

class ClpBackend final : public LpBackend {
public:
    ClpBackend() {
        model_.setLogLevel(0);
        model_.setOptimizationDirection(-1); // maximise
    }

    int addRows(int count, bool atMostOne) override {
        const int first = model_.numberRows();
        std::vector<double> lo(count, atMostOne ? -COIN_DBL_MAX : 1.0);
        std::vector<double> up(count, atMostOne ? 1.0 : COIN_DBL_MAX);
        std::vector<CoinBigIndex> starts(count + 1, 0);
        model_.addRows(count, lo.data(), up.data(), starts.data(), nullptr, nullptr);
        return first;
    }
    void truncateRows(int first) override {
        const int m = model_.numberRows();
        if (first >= m) return;
        std::vector<int> which;
        for (int r = first; r < m; ++r) which.push_back(r);
        model_.deleteRows(static_cast<int>(which.size()), which.data());
    }
    int addColumn(double objective, const std::vector<int>& rows) override {
        ones_.assign(rows.size(), 1.0);
        model_.addColumn(static_cast<int>(rows.size()), rows.data(), ones_.data(), 0.0, COIN_DBL_MAX, objective);
        return model_.numberColumns() - 1;
    }
    void setColumn(int column, const std::vector<int>& rows) override {
        // Clp has no call that replaces a column's rows: clear its entries
        // and write the new ones coefficient by coefficient.
        const CoinPackedMatrix* m = model_.matrix();
        const CoinBigIndex start = m->getVectorStarts()[column];
        const int len = m->getVectorLengths()[column];
        std::vector<int> old(m->getIndices() + start, m->getIndices() + start + len);
        for (int r : old) model_.modifyCoefficient(r, column, 0.0, false);
        for (int r : rows) model_.modifyCoefficient(r, column, 1.0, false);
    }
    void setRow(int row, const std::vector<int>& columns) override {
        for (int c : columns) model_.modifyCoefficient(row, c, 1.0, false);
    }
    void setColumnAllowed(int column, bool allowed) override {
        model_.setColumnBounds(column, 0.0, allowed ? COIN_DBL_MAX : 0.0);
    }
    void truncateColumns(int first) override {
        const int n = model_.numberColumns();
        if (first >= n) return;
        std::vector<int> which;
        for (int j = first; j < n; ++j) which.push_back(j);
        model_.deleteColumns(static_cast<int>(which.size()), which.data());
    }

    LpStatus solve() override {
        model_.primal(0, 0);
        if (model_.status() != 0) {
            model_.allSlackBasis(true);
            model_.primal(0, 0);
            if (model_.status() != 0) return LpStatus::Failed;
        }
        return LpStatus::Optimal;
    }
    double objective() const override { return model_.objectiveValue(); }
    void primal(std::vector<double>& values) const override {
        const double* x = model_.primalColumnSolution();
        values.assign(x, x + model_.numberColumns());
    }
    void duals(std::vector<double>& rowDuals) const override {
        // Clp reports duals for the minimisation it solves internally only
        // up to the direction: with direction -1 a <= row of a maximisation
        // has a non-negative dual here, as with GLPK.
        const double* y = model_.dualRowSolution();
        rowDuals.assign(y, y + model_.numberRows());
    }
    int rows() const override { return model_.numberRows(); }
    int columns() const override { return model_.numberColumns(); }

private:
    ClpSimplex model_;
    std::vector<double> ones_;
};

} // namespace

std::unique_ptr<LpBackend> makeClpBackend() { return std::make_unique<ClpBackend>(); }

} // namespace lp
