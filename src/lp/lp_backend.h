// The linear-programming library behind the master, reduced to what column
// generation asks of it: rows with bounds, columns appended with their
// objective and rows (every coefficient 1), column bounds switched between
// free and fixed at zero, a re-solve that starts from the last basis, and the
// primal values and row duals. One call per re-solve, never per vertex, so a
// virtual interface costs nothing and lets the library be chosen by
// measurement (GLPK was; see solver.h).
#pragma once

#include <memory>
#include <vector>

namespace lp {

enum class LpStatus { Optimal, Failed };

class LpBackend {
public:
    virtual ~LpBackend() = default;

    // Appends rows: upper-bounded by 1 (sum <= 1) or lower-bounded by 1
    // (sum >= 1). Returns the index of the first.
    virtual int addRows(int count, bool atMostOne) = 0;
    // Appends one row sum <= upper; returns its index.
    virtual int addRow(double upper) = 0;
    // A lower-bounded row made free of bounds, or bounded again.
    virtual void setRowFree(int row, bool free) = 0;
    // Appends a column: maximised objective, its rows. Returns its index.
    virtual int addColumn(double objective, const std::vector<int>& rows) = 0;
    // Replaces a column's rows (every coefficient 1).
    virtual void setColumn(int column, const std::vector<int>& rows) = 0;
    // Adds coefficient 1 in row for each of the columns (a new row's entries).
    virtual void setRow(int row, const std::vector<int>& columns) = 0;
    // Free (lower bound 0, no upper bound) or fixed at zero.
    virtual void setColumnAllowed(int column, bool allowed) = 0;

    // Re-solves from the last basis: with the dual simplex first when only
    // bounds changed since (the basis stays dual feasible), else the primal.
    virtual LpStatus solve(bool boundsChanged) = 0;
    virtual double objective() const = 0;
    virtual void primal(std::vector<double>& columnValues) const = 0;
    virtual void duals(std::vector<double>& rowDuals) const = 0;
    virtual int rows() const = 0;
    virtual int columns() const = 0;
};

std::unique_ptr<LpBackend> makeGlpkBackend();

} // namespace lp
