// The solver of the pair search (PairValueSolver), shared by its parts: the
// greedy bound (pair_bound.cpp), the branch-and-bound search with its
// deepening (pair_search.cpp), the splitting at common clusters
// (pair_cluster.cpp) and the forest of the answer (pair_forest.cpp). One
// object holds every buffer the parts use, so a search node allocates
// nothing: the states of the search live in pool_, kMaxKids per depth, and
// each walk reuses its own vector. What outlives one call (the answers of
// parts, the pruning test's buffers) is the thread's PairPool, at the end.
#pragma once

#include <utility>
#include <vector>

#include "core/deadline.h"
#include "value/pair.h"
#include "value/pair_memo.h"
#include "value/pair_state.h"

namespace value {

// The longest scan below one vertex: a subtree larger than this counts as
// holding a protected leaf, and a sibling as that large for the tie-break
// of the choice; a longer scan per node costs more than it decides.
constexpr int kScan = 64;

class PairValueSolver {
public:
    // parts: the answers of the parts split off, shared by every solver of
    // the thread (see PairPool).
    PairValueSolver(PairValueStats* stats, Deadline* deadline, PartMemo& parts)
        : stats_(stats), deadline_(deadline), partMemo_(parts) {}
    // How deepen() steps its budget (see Deepening).
    void deepening(Deepening d) { deepening_ = d; }
    // Where exact() keeps the least number it has proven so far, plus base
    // (the cuts of parts solved before this solver's part); may be null.
    void reportProven(int* proven, int base) {
        proven_ = proven;
        base_ = base;
    }

    // The exact number of further cuts, or cap + 1 when above cap.
    int exact(PairState s, int cap);
    // Whether at most k further cuts suffice: one search at k, stopping at
    // its first forest. With split, the greedy bound first, then the
    // clusters split off and solved exactly and the search only of the rest:
    // what the MAF search's questions want, as they share their clusters and
    // rests (see PartAnswer); the many small questions of the other searches
    // mostly end within a few nodes, fewer than a cluster's exact number
    // costs, and go without.
    bool within(const PairState& s, int k, bool split);
    // Points a kept solver at the counters and deadline of a new call.
    void reset(PairValueStats* stats, Deadline* deadline) {
        stats_ = stats;
        deadline_ = deadline;
        proven_ = nullptr;
        base_ = partBase_ = 0;
        record_ = false;
    }
    // With on, exact() and within() keep the forest of their answer.
    void recordForests(bool on) { record_ = on; }
    // After exact() within its cap or within() true, with recording on: a
    // block label per forest-2 vertex of the state they were given, equal
    // for two leaves exactly when they share a block (only the leaves'
    // labels mean anything).
    const std::vector<int>& forest() const { return forest_; }

private:
    // A node branches into at most three children: cut a', cut c', cut
    // everything between them.
    static constexpr int kMaxKids = 3;

    enum class Rule { SeparateComponents, CutOneB, CutAllB };
    struct Branching;
    struct Choice;
    enum class Eval { Dead, Done, Open };
    struct Kid {
        PairState* state;
        int cost, lb, ub;
    };
    struct Brood;
    struct GreedyRun;
    struct Cherry;

    PairValueStats* stats_;
    Deadline* deadline_; // may be null
    PartMemo& partMemo_;
    int* proven_ = nullptr;
    int base_ = 0;     // cuts of the parts solved before this solver's part
    int partBase_ = 0; // base_ plus the clusters this solver split off
    Deepening deepening_;
    int searchK_ = 0; // the budget of the current search at its root
    bool record_ = false;
    // The forest of the answer (pair_forest.cpp): forest 2 of the last
    // success of the search, and a part per cluster split off: its root in
    // forest 2 (q, kNone for whole components), whether the cluster's root
    // leaf shares a block with the rest, the label of that leaf in the
    // cluster's forest, and the cluster's leaves (vertices of this solver's
    // state when it was split off) with their labels there.
    struct Part {
        int q = kNone;
        bool joined = false;
        int rho = kNone;
        std::vector<int> members, labels;
    };
    std::vector<PairVx> final2_;
    std::vector<Part> parts_;
    std::vector<int> forest_;
    std::vector<int> owner_;         // composeForest: the nearest cluster leaf above a vertex
    std::vector<int> map2_, labels_; // splitOff: the cluster's numbering and forest
    int splits_ = 0;                 // clusters split off by the current call
    int found_ = 0;                  // the cuts of the forest the last successful search found

    std::vector<PairState> pool_; // kMaxKids states per depth of the search
    PairState scratch_;           // the bound's copy of the state it weighs
    std::vector<int> mark_;       // forest-2 vertices, ancestor marks for lca
    int stamp_ = 0;               // the two sides of an lca walk mark with stamp_ and stamp_ + 1
    std::vector<int> stack_;      // the bound's cherries to resolve; the walk of chooseCherry
    std::vector<int> pendants_;   // subtrees between two leaves (collectPendants)
    std::vector<int> deferred_;   // the bound's costlier rounds, for later
    std::vector<int> waiting_;    // rounds that would break the marks, for later
    std::vector<int> scan_;       // short walks below one vertex
    std::vector<int> depth_;      // tree-1 depths beside the walk of chooseCherry
    // A cluster: tree-1 vertex v, the forest-2 vertex q its leaves reach
    // through (kNone: whole components only), the components inside it
    // whole_[wholeBegin, wholeEnd).
    struct Cluster {
        int v, q, wholeBegin, wholeEnd;
    };
    // findClusters, indexed by tree-1 vertex: leaves below, leaves of the
    // components wholly below, the lca of the others (or kNoPart, kMixed),
    // the leaves of the components whose top is here, pre-order places.
    std::vector<int> count1_, complete_, part_, doneAt_, pre1_, end1_;
    // ... indexed by forest-2 vertex: leaves below, component root; and by
    // component root: its leaves in tree 1, the first in pre-order, the
    // last, the lowest tree-1 vertex above them.
    std::vector<int> count2_, comp2_, size2_, first2_, last2_, top2_;
    std::vector<int> order_;           // pre-order of tree 1 (findClusters), of forest 2 (countForest2)
    std::vector<unsigned char> below_; // findClusters: a cluster lies below
    std::vector<Cluster> clusters_;
    std::vector<int> whole_;

    void prove(int v) {
        if (proven_ != nullptr && v > *proven_) *proven_ = v;
    }

    // The steps declared inline are defined in their part's file only, so
    // that each folds into its one caller there (as in one function).

    // Forest-2 walks (pair_bound.cpp).
    int lca2(const PairState& s, int a, int b);
    void collectPendants(const PairState& s, int a, int c, int m);
    bool protectedBelow(const PairState& s, int w);

    // The greedy bound (pair_bound.cpp).
    int bound(const PairState& s, int* ub, int k);
    int approx(PairState& s, int* cuts, bool defer);
    inline bool pushCherries(const PairState& s);
    inline bool nextCherry(GreedyRun& g, int* v, bool* force);
    inline void pushParentIfCherry(const PairState& s, int v);
    inline void afterDeletion(const PairState& s, int at);
    inline bool resolve(PairState& s, GreedyRun& g, int v, bool mayDefer);
    inline bool dropAlone(PairState& s, GreedyRun& g, const Cherry& ch);
    inline void mergeCherry(PairState& s, const Cherry& ch);
    inline bool markedRound(PairState& s, GreedyRun& g, const Cherry& ch);
    inline bool markedApart(PairState& s, GreedyRun& g, const Cherry& ch);
    inline void plainRound(PairState& s, GreedyRun& g, const Cherry& ch);

    // The search (pair_search.cpp).
    int deepen(const PairState& s, int cap);
    inline int stepDown(const PairState& s, int failed);
    inline int nextBudget(int k, int top, long long cost) const;
    bool searchAt(int k);
    bool withinRest(int b);
    // One search node: reduce s, then bound it at budget k (*lb, *ub).
    Eval evaluate(PairState& s, int k, int* lb, int* ub);
    // Branches on the open (evaluated) state s at depth; its children go to
    // pool_[kMaxKids * (depth + 1) + i].
    bool expand(PairState& s, int depth, int k);
    inline bool chooseCherry(const PairState& s, Choice* best);
    inline void weighChoice(const PairState& s, int v, int dv, const Branching& b, double bestWeight,
                            Choice& ch);
    inline double tieBreak(const PairState& s, int v, int dv, double weight, double bestWeight);
    Branching branching(const PairState& s, int xm, int ym, bool px, bool py, const int* gone, int ng);
    double weigh(const PairState& s, int v, int xm, int ym, bool px, bool py, const Branching& b, int levels,
                 int* gone, int ng, bool* swap);
    inline PairState& child(Brood& br, int cost);
    inline bool open(Brood& br);
    inline bool branchCutOneB(Brood& br, const Choice& best);
    inline bool branchCutLeaves(Brood& br, const Choice& best);
    inline bool searchKids(Brood& br);
    void unmarkComponent(PairState& s, int w);
    void unmarkBelow(PairState& s, int w);

    // The forest of the answer (pair_forest.cpp).
    void keepFinal(const PairState& s) {
        if (record_) final2_ = s.t2;
    }
    void keepGreedy(const PairState& s, int k);
    void composeForest();
    void keepPart(const PairState& s, int q, bool joined, int rho);
    template <class Apart>
    int solveCluster(const PairState& c, int cap, int base, bool* alone, Apart apart);

    // Common clusters (pair_cluster.cpp).
    void countForest2(const PairState& s);
    void placeComponents(const PairState& s);
    inline bool insideOf(int k, int v) const;
    int partByScan(const PairState& s, int v);
    void findClusters(const PairState& s, std::vector<Cluster>& out);
    int splitOff(PairState& s, int cap);
};

// The one store of the pair search that outlives a call, one per thread
// (the batch mode solves pairs on worker threads, each with its own): the
// answers of the pruning test and of the parts that questions split off
// (the MAF and MAAF searches ask about pairs that differ by a few cuts, so
// most answers come back), and the buffers of the entries that other
// searches call once per branch or node, so that a question allocates
// nothing. Made on the thread's first question, freed with the thread.
struct PairPool {
    WithinMemo within;
    PartMemo parts;
    PairState state;
    PairBuildScratch build;
    PairValueSolver solver{nullptr, nullptr, parts};
    std::vector<int> at;                     // flatPairValue: forest-2 leaf by label
    std::vector<int> labels;                 // pairForestFits: block by forest-2 vertex
    std::vector<int> dense;                  // toPairForest: new block numbers
    std::vector<int> total, up, count, cuts; // the fit test's counts (labelsFit)
};
PairPool& pairPool();

} // namespace value
