/*
 * Wraps a caller's pricing program in a best-first search so that blocks are scored net of the
 * clique cut duals they pay. Each state runs the program on its own modified copy of the weights,
 * and penalty then charges the candidates their true dues. The states share bestTrue, which
 * prunes, and found, which gathers the output. The queue hands out the state with the largest
 * bound first, so one look at its top tells when to stop.
 */
#include "lp/pricing_cuts.h"

#include <algorithm>
#include <map>
#include <queue>

namespace lp {

// Despite its name, firstPaid gets the undecided paid cut with the largest dual, the lowest index
// on a tie: duals 5 and 8, both met and undecided, return 13 and set it to index 1. decided is
// read only when firstPaid is given, so charge can pass an empty vector.
int64_t CutPricer::penalty(const ForestMaster& master, const std::vector<int>& taxa, int* firstPaid,
                           const std::vector<char>& decided) {
    const LpColumn c = master.describe(taxa);
    const auto& cuts = master.cuts();
    const auto& sigma = master.cutPenalties();
    int64_t paid = 0;
    int64_t branchSigma = -1;
    if (firstPaid) *firstPaid = -1;
    for (size_t k = 0; k < cuts.size(); ++k) {
        if (sigma[k] <= 0 || cuts[k].kind != RowCut::Kind::Clique || !master.meetsAllMembers(c, cuts[k])) continue;
        paid += sigma[k];
        if (firstPaid && !decided[k] && sigma[k] > branchSigma) {
            branchSigma = sigma[k];
            *firstPaid = static_cast<int>(k);
        }
    }
    return paid;
}

int64_t CutPricer::price(const ForestMaster& master, const std::vector<TreeWeights>& weights, int64_t threshold,
                         int limit, int budget, const Program& program, std::vector<PricedBlock>& out,
                         const Bound& cheap) {
    const auto& cuts = master.cuts();
    const auto& sigma = master.cutPenalties();
    bool active = false;
    for (size_t k = 0; k < cuts.size(); ++k) active = active || (sigma[k] > 0 && cuts[k].kind == RowCut::Kind::Clique);
    ++runs_;
    if (!active) return program(weights, threshold, limit, out);

    struct State {
        std::vector<char> decided;                  // per cut: decided (pays or misses a member)
        std::vector<std::pair<int, int>> misses;    // (cut, member column) the blocks must miss
        int64_t paid = 0;                           // duals of the cuts decided "pays"
        int64_t bound = 0;
    };
    auto lower = [](const State& a, const State& b) { return a.bound < b.bound; };
    std::priority_queue<State, std::vector<State>, decltype(lower)> open(lower);
    std::map<std::vector<int>, int64_t> found; // candidates by taxa, their true score
    int64_t bestTrue = kNeg;
    std::vector<TreeWeights> w;
    std::vector<PricedBlock> cands;

    auto evaluate = [&](State st) {
        // Start from the caller's weights each time, since edges cut for one state's misses must
        // not leak into the next.
        w = weights;
        for (const auto& [k, j] : st.misses) {
            const LpColumn& m = master.column(j);
            for (int i = 0; i < inst_.trees(); ++i)
                for (int v : m.inner[i]) {
                    // No block may occupy v: neither edge below it is usable.
                    w[i].cut[inst_.tree(i).child0[v]] = 1;
                    w[i].cut[inst_.tree(i).child1[v]] = 1;
                }
        }
        for (int i = 0; i < inst_.trees(); ++i) w[i].prepare(inst_.tree(i));
        if (cheap && bestTrue > kNeg) {
            const int64_t ub = cheap(w);
            // With bestTrue 70, a state that has paid 20 and has a cheap bound of 90 can reach 70
            // at most, so its program run is skipped.
            if (ub == kNeg || ub - st.paid <= bestTrue) return;
        }
        const int64_t best = program(w, threshold, limit, cands);
        st.bound = best == kNeg ? kNeg : best - st.paid;
        int branchOn = -1;
        for (size_t c = 0; c < cands.size(); ++c) {
            int paidCut = -1;
            const int64_t pay = penalty(master, cands[c].taxa, c == 0 ? &paidCut : nullptr, st.decided);
            const int64_t score = cands[c].score - pay;
            if (c == 0) branchOn = paidCut;
            bestTrue = std::max(bestTrue, score);
            if (score > threshold) {
                auto [it, fresh] = found.emplace(cands[c].taxa, score);
                if (!fresh) it->second = std::max(it->second, score);
            }
        }
        // The best block of the state pays no undecided cut: it reaches the
        // state's bound, nothing is left to split.
        if (branchOn < 0 || st.bound <= bestTrue) return;
        // A cut with three members gives four children: one per missed member and a last one that
        // pays. If the program's best is 100 and that block pays only this dual of 30, its true
        // score is 70 while the bound stays 100, so a split is needed. Marking the cut decided
        // keeps it from being branched on again further down.
        for (size_t m = 0; m <= cuts[branchOn].members.size(); ++m) {
            State child = st;
            child.decided[branchOn] = 1;
            if (m == cuts[branchOn].members.size()) child.paid += sigma[branchOn];
            else child.misses.push_back({branchOn, cuts[branchOn].members[m]});
            child.bound = st.bound; // the parent's bound until evaluated
            open.push(std::move(child));
        }
    };

    State root;
    root.decided.assign(cuts.size(), 0);
    int runs = 0;
    evaluate(root);
    ++runs;
    int64_t result = bestTrue;
    while (!open.empty()) {
        if (open.top().bound <= bestTrue) break;
        if (runs >= budget) {
            // Out of budget: the top holds the largest bound still open, so no state left in the
            // queue can exceed this result.
            result = std::max(bestTrue, open.top().bound);
            break;
        }
        State st = open.top();
        open.pop();
        evaluate(std::move(st));
        ++runs;
    }
    runs_ += runs;
    if (open.empty() || open.top().bound <= bestTrue) result = bestTrue;
    out.clear();
    for (const auto& [taxa, score] : found) out.push_back({score, taxa});
    std::sort(out.begin(), out.end(), [](const PricedBlock& a, const PricedBlock& b) { return a.score > b.score; });
    if (static_cast<int>(out.size()) > limit) out.resize(limit);
    return result;
}

} // namespace lp
