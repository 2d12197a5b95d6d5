// The pair search: its entry points, the thread's pool, and why its rules
// keep the number. The pieces: pair_state (the flat state and the steps
// that change it), pair_solver.h (the solver and its buffers), pair_bound
// (the greedy bound), pair_search (choice, branching, deepening),
// pair_cluster (common clusters), pair_forest (the forest of an answer) and
// pair_memo (the answers kept between questions).
//
// A node: reduce, bound, choose a cherry of tree 1, branch.
// - Bound: a greedy run that resolves cherries one round at a time; every
//   round cuts a set of edges of which some optimal forest cuts one and
//   leaves the rest one cut cheaper, so the number of rounds is a lower
//   bound and its cuts an upper bound.
// - Branching on a cherry (a, c) of tree 1 with counterparts a', c':
//   different components: cut a', or cut c' with a protected;
//   exactly one subtree b between them: cut b, one way only;
//   several subtrees between them: cut a', cut c' with a protected, or cut
//   them all with a and c protected.
//   A protected leaf may not end up alone; protection only prunes duplicates,
//   so dropping it is always safe.
// - Why one subtree b means cutting b: take any agreement forest F that does
//   not already separate b's part B' from the rest. Then a and c lie apart,
//   so one of them is alone. If a is alone and c shares a block C with B',
//   the forest with C - B' + a and B' in place of C and {a} agrees too (a
//   takes B''s place beside c in both trees) and is as large; the same with
//   a and c swapped. If both are alone, B' is a cluster of C in forest 2 and
//   so, C agreeing, in tree 1: {a, c}, B' and C - B' replace {a}, {c}, C.
//   Each case leaves an equally large forest that cuts b. This exchange may
//   leave a protected leaf alone, but only in the forest-2 component of a',
//   b and c' (the blocks it changes lie there), so the branch drops the
//   marks that could break there and keeps the others.
// - Common clusters of the pair are solved apart and the cluster's leaf is
//   deleted from the rest when some optimal forest of the cluster leaves its
//   root leaf alone (otherwise it stays), which keeps the sum exact.
//
// These rules keep one optimal forest, not every one: the search serves the
// number, never the enumeration.
#include "value/pair.h"

#include <algorithm>
#include <utility>

#include "value/pair_solver.h"

namespace value {

PairPool& pairPool() {
    thread_local PairPool pool;
    return pool;
}

int pairValue(const headPairType* hpp, int cap, PairValueStats* stats, Deadline* deadline, int* proven,
              Deepening deepening, PairForest* forest) {
    PairState s;
    PairBuildScratch b;
    if (!buildState(hpp, s, b)) return -1;
    PairPool& pool = pairPool();
    PairValueStats local;
    PairValueSolver solver(stats != nullptr ? stats : &local, deadline, pool.parts);
    solver.deepening(deepening);
    solver.reportProven(proven, 0);
    solver.recordForests(forest != nullptr);
    cap = std::min(cap, kCapMax);
    const int value = solver.exact(s, cap);
    if (forest != nullptr && value <= cap) toPairForest(s, b.leaves2, solver.forest(), pool.dense, forest);
    return value;
}

int pairValueWithin(const headPairType* hpp, int bound, PairValueStats* stats, Deadline* deadline,
                    PairForest* forest) {
    PairPool& w = pairPool();
    if (!buildState(hpp, w.state, w.build)) return -1;
    if (bound < 0) return 0;
    // (a known yes still needs the search when its forest is wanted)
    const int known = w.within.find(w.state, bound);
    if (known == 0 || (known == 1 && forest == nullptr)) return known;
    PairValueStats local;
    w.solver.reset(stats != nullptr ? stats : &local, deadline);
    w.solver.recordForests(forest != nullptr);
    const bool yes = w.solver.within(w.state, bound, forest != nullptr);
    w.within.store(bound, yes);
    if (yes && forest != nullptr) toPairForest(w.state, w.build.leaves2, w.solver.forest(), w.dense, forest);
    return yes ? 1 : 0;
}

int flatPairValue(const FlatTree& t1, const FlatTree& f2, int cap, bool onlyWithin, Deadline* deadline) {
    PairPool& w = pairPool();
    PairState& s = w.state;
    s.t1.resize(t1.size());
    s.t2.resize(f2.size());
    for (size_t v = 0; v < f2.size(); ++v) {
        const FlatVertex& x = f2[v];
        s.t2[v] = {x.p, x.l, x.r, kNone};
        if (x.l < 0) {
            if (static_cast<size_t>(x.label) >= w.at.size()) w.at.resize(x.label + 1, kNone);
            w.at[x.label] = static_cast<int>(v);
        }
    }
    for (size_t v = 0; v < t1.size(); ++v) {
        const FlatVertex& x = t1[v];
        s.t1[v] = {x.p, x.l, x.r, kNone};
        if (x.l < 0) {
            const int m = w.at[x.label];
            s.t1[v].m = m;
            s.t2[m].m = static_cast<int>(v);
        }
    }
    s.root1 = 0;
    s.prot.assign(s.t1.size(), 0);
    PairValueStats local;
    w.solver.reset(&local, deadline);
    if (onlyWithin) return cap < 0 ? 0 : w.solver.within(s, cap, false) ? 0 : cap + 1;
    return w.solver.exact(s, std::min(cap, kCapMax));
}

} // namespace value
