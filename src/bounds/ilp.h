// The RH bound: the least r for which K trees can be given 0-1 vectors of
// length r (the tree at position 0 the zero vector) such that every pair of
// trees differs in at least as many places as its hybridization number. Each
// slot stands for one reticulation edge, on or off in a tree's history.
//
// Three trees have a closed formula. Four or more go to a 0-1 program solved
// by GLPK, one program per candidate r, raised while the solver proves the
// program infeasible. The model is built here as plain data (its nonzero
// entries only: a dense matrix grows to gigabytes on ten trees) so that tests
// can read it without the solver.
#pragma once

#include "core/deadline.h"

#include <vector>

// pos[i][j], i != j: the pairwise number of the trees at positions i and j.
using PositionDistances = std::vector<std::vector<int>>;

// Columns: y(p, s) = (p-1)r + s for pair p = 1..C and slot s = 1..r, forced to
// 1 when the two trees of p agree in slot s; x(t, s) = rC + (t-1)r + s for the
// tree at position t = 1..K-1. Rows: block A y + x_i + x_j >= 1 at
// (p-1)r + s, block B y - x_i - x_j >= -1 at rC + (p-1)r + s, block C
// sum_s y(p, s) <= r - d(p) at 2rC + p. Pairs (i, j), i < j, are numbered
// lexicographically from 1; x(0, s) is absent (fixed 0).
struct RhModel {
    int numRows = 0;
    int numCols = 0;
    std::vector<char> rowUpper;   // 1-based: 1 for an upper bound (block C), 0 for a lower one
    std::vector<double> rowBound; // 1-based: the bound's value
    // The nonzero entries, 1-based (entry 0 unused), row by row and by
    // column within a row: the order glp_load_matrix gets them in.
    std::vector<int> ia, ja;
    std::vector<double> ar;
    int nonzeros() const { return static_cast<int>(ia.size()) - 1; }
};

// The model for the K trees of pos and r >= 1 slots. Ends the run with
// "Out of memory for ILP(38)." when it does not fit.
RhModel buildRhModel(const PositionDistances& pos, int r);

enum class RhAnswer { Feasible, Infeasible, TimedOut, Failed };

// Solves the model once, quietly. timeBound > 0 limits the call to that many
// seconds; otherwise it runs without limit.
RhAnswer solveRhModel(const RhModel& model, int timeBound);

// Three trees, a = d(0,1) the largest: max(a, ceil((a + b + c) / 2)).
int rhBoundThree(int a, int b, int c);

// The attempt loop from r upward, printing a line per infeasible r and one
// when a call ran out of time; returns the last r tried (every smaller one was
// proven infeasible or is the caller's own bound). chain, when on, is the
// time the whole lower-bound chain has left: no call outlasts it.
int rhBound(const PositionDistances& pos, int r, int timeBound, const Deadline* chain = nullptr);
