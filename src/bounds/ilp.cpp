#include "bounds/ilp.h"

#include <glpk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <climits>
#include <cstdio>
#include <new>

#include "core/fatal.h"
#include "core/output.h"

namespace {

[[noreturn]] void noMemory() { outOfMemory("Out of memory for ILP(38)."); }

} // namespace

RhModel buildRhModel(const PositionDistances& pos, int r) {
    const long long K = static_cast<long long>(pos.size());
    const long long C = K * (K - 1) / 2;
    const long long rows = C * (2LL * r + 1);
    const long long cols = r * C + r * (K - 1);
    // block A and B rows have 2 or 3 entries, block C rows r
    const long long entries = 2 * (r * (K - 1) * 2 + r * (C - (K - 1)) * 3) + C * r;
    if (r < 1 || K < 2 || rows > INT_MAX || cols > INT_MAX || entries >= INT_MAX) noMemory();

    RhModel m;
    m.numRows = static_cast<int>(rows);
    m.numCols = static_cast<int>(cols);
    try {
        m.rowUpper.assign(m.numRows + 1, 0);
        m.rowBound.assign(m.numRows + 1, 0.0);
        m.ia.reserve(entries + 1);
        m.ja.reserve(entries + 1);
        m.ar.reserve(entries + 1);
    } catch (const std::bad_alloc&) {
        noMemory();
    }
    m.ia.push_back(0);
    m.ja.push_back(0);
    m.ar.push_back(0.0);
    auto put = [&m](int row, int col, double v) {
        m.ia.push_back(row);
        m.ja.push_back(col);
        m.ar.push_back(v);
    };
    const int rr = r, CC = static_cast<int>(C);
    auto yCol = [rr](int p, int s) { return (p - 1) * rr + s; };
    auto xCol = [rr, CC](int t, int s) { return rr * CC + (t - 1) * rr + s; };

    // Rows in order: block A, block B, block C; each row's entries by column.
    for (int block = 0; block < 2; ++block) {
        const double sign = block == 0 ? 1.0 : -1.0;
        int p = 0;
        for (int i = 0; i < K; ++i)
            for (int j = i + 1; j < K; ++j) {
                ++p;
                for (int s = 1; s <= r; ++s) {
                    const int row = block * rr * CC + yCol(p, s);
                    m.rowBound[row] = block == 0 ? 1.0 : -1.0;
                    put(row, yCol(p, s), 1.0);
                    if (i > 0) put(row, xCol(i, s), sign);
                    put(row, xCol(j, s), sign);
                }
            }
    }
    int p = 0;
    for (int i = 0; i < K; ++i)
        for (int j = i + 1; j < K; ++j) {
            ++p;
            const int row = 2 * rr * CC + p;
            m.rowUpper[row] = 1;
            m.rowBound[row] = static_cast<double>(r - pos[i][j]);
            for (int s = 1; s <= r; ++s) put(row, yCol(p, s), 1.0);
        }
    return m;
}

RhAnswer solveRhModel(const RhModel& m, int timeBound) {
    glp_term_out(GLP_OFF); // the tool's output is its own lines only
    glp_prob* lp = glp_create_prob();
    glp_set_prob_name(lp, "ILP bound");
    glp_set_obj_dir(lp, GLP_MIN);
    glp_add_rows(lp, m.numRows);
    for (int i = 1; i <= m.numRows; ++i) {
        if (m.rowUpper[i])
            glp_set_row_bnds(lp, i, GLP_UP, 0.0, m.rowBound[i]);
        else
            glp_set_row_bnds(lp, i, GLP_LO, m.rowBound[i], 0.0);
    }
    glp_add_cols(lp, m.numCols);
    for (int j = 1; j <= m.numCols; ++j) {
        glp_set_col_kind(lp, j, GLP_IV);
        glp_set_col_bnds(lp, j, GLP_DB, 0.0, 1.0);
        glp_set_obj_coef(lp, j, 0.0); // a feasibility question
    }
    glp_load_matrix(lp, m.nonzeros(), m.ia.data(), m.ja.data(), m.ar.data());

    glp_iocp parm;
    glp_init_iocp(&parm);
    if (timeBound > 0) parm.tm_lim = timeBound < INT_MAX / 1000 ? timeBound * 1000 : INT_MAX;
    parm.presolve = GLP_ON;
    parm.msg_lev = GLP_MSG_OFF;
    const int ret = glp_intopt(lp, &parm);
    RhAnswer answer;
    if (ret == GLP_ETMLIM)
        answer = RhAnswer::TimedOut;
    else if (ret == GLP_ENOPFS)
        answer = RhAnswer::Infeasible; // the presolver's proof
    else if (ret != 0)
        answer = RhAnswer::Failed;
    else
        answer = glp_mip_status(lp) == GLP_NOFEAS ? RhAnswer::Infeasible : RhAnswer::Feasible;
    glp_delete_prob(lp);
    return answer;
}

int rhBoundThree(int a, int b, int c) { return std::max({a, b, c, (a + b + c + 1) / 2}); }

int rhBound(const PositionDistances& pos, int r, int timeBound, const Deadline* chain) {
    r = std::max(r, 1); // distinct trees never fit in zero slots
    for (;; ++r) {
        // Each call within the time bound, and within what the whole chain
        // has left of it.
        int seconds = timeBound; // 0 or less: no limit
        bool chainShorter = false;
        if (chain != nullptr && chain->on()) {
            const double left = std::chrono::duration<double>(chain->at() - Deadline::Clock::now()).count();
            if (seconds <= 0 || left < seconds) {
                seconds = left > 0 ? static_cast<int>(std::ceil(left)) : 0;
                chainShorter = true;
            }
        }
        RhAnswer answer = chainShorter && seconds == 0 ? RhAnswer::TimedOut
                                                       : solveRhModel(buildRhModel(pos, r), seconds);
        if (answer == RhAnswer::TimedOut) {
            if (chainShorter)
                out::printf("The time bound ran out for computing the RH bound; it stays at %d\n", r);
            else
                out::printf("%d seconds ran out for computing the RH bound\n", timeBound);
            break;
        }
        if (answer == RhAnswer::Failed) {
            // Not a proof of infeasibility: r stays a valid bound.
            out::printf("The solver failed on r = %d; the RH bound stays at %d\n", r, r);
            break;
        }
        if (answer == RhAnswer::Feasible) break;
        out::printf("*** RH bound so far: %d ***\n", r + 1);
        out::flush();
    }
    out::flush();
    glp_free_env(); // no solver memory outlives the bound
    return r;
}
