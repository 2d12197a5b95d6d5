// Exact pricing under clique cuts. A block pays the dual of a cut when it
// meets every member of it, which no dynamic program over the trees can
// charge as it goes. But a block that misses member M occupies none of M's
// vertices, and forbidding a vertex is cutting the two edges below it, which
// the programs do. So the best block is found by a best-first search over
// decisions, each state one run of the program:
//
//   the program's best score, less the duals of the cuts decided "pays", is an
//   upper bound on every block the state allows; if the best block meets
//   every member of no undecided cut, it reaches that bound; otherwise branch
//   on such a cut K: "pays K", or "misses member j of K" for every j.
//
// Every block is allowed by the state that matches it, so the best value
// over the states is the exact maximum. The search stops after a budget of
// runs; it then returns the largest bound left open, still an upper bound.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "lp/master.h"
#include "lp/weights.h"

namespace lp {

class CutPricer {
public:
    // The program: best score of a block of two or more taxa, and up to
    // limit candidates above threshold (best first).
    using Program = std::function<int64_t(const std::vector<TreeWeights>&, int64_t threshold, int limit,
                                          std::vector<PricedBlock>& out)>;

    explicit CutPricer(const ForestInstance& instance) : inst_(instance) {}

    // Blocks whose score less the cuts they pay is above threshold, best
    // first; returns the largest such score (or an upper bound on it).
    // cheap, when given, returns an upper bound on the program's best score
    // at a fraction of its cost: a state it proves worthless is not run.
    using Bound = std::function<int64_t(const std::vector<TreeWeights>&)>;
    int64_t price(const ForestMaster& master, const std::vector<TreeWeights>& weights, int64_t threshold, int limit,
                  int budget, const Program& program, std::vector<PricedBlock>& out, const Bound& cheap = {});

    long runs() const { return runs_; }

    // The duals of the cuts whose every member the block meets.
    int64_t charge(const ForestMaster& master, const std::vector<int>& taxa) {
        return penalty(master, taxa, nullptr, {});
    }

private:
    // What a block pays: the duals of the cuts whose every member it meets.
    int64_t penalty(const ForestMaster& master, const std::vector<int>& taxa, int* firstPaid,
                    const std::vector<char>& decided);

    const ForestInstance& inst_;
    long runs_ = 0;
};

} // namespace lp
