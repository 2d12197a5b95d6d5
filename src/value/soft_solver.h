// The search over forests of any degree (--soft-polytomies): the fewest
// blocks of a partition of the leaves that is an agreement forest of some
// binary resolution of every tree, and the forests that attain it.
//
// Which partitions those are, without resolving anything: every block's
// restrictions to the trees have a common refinement (their clusters are
// pairwise nested or disjoint), and in every tree the subtrees spanning the
// blocks share no edge (two blocks may meet at a polytomy, never on an
// edge). Such a partition is an agreement forest of the resolutions that
// group, at each polytomy, the children each block uses and follow the
// block's refinement inside; and every agreement forest of a resolution is
// one.
//
// The search keeps one forest per tree as flat arrays (parent, first child,
// siblings, degree) and changes all of them at each step by three kinds of
// operation: a leaf is finished (its block is what it holds), a set of
// children of a vertex is cut off as a component of its own (a new vertex
// holds them when there are two or more), and two leaves that are siblings
// in every forest join into one super-leaf. A polytomy is thereby resolved
// only as far as some block needs it; no resolution is ever listed.
// Why each rule and branching keeps what it must is in soft_search.cpp; the
// bound is in soft_bound.cpp, the view on one forest in soft_view.h. The
// parents, leaves and the steps that read only them are the flat-forest
// view the forest value search shares (flat.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "core/deadline.h"
#include "value/flat.h"
#include "value/polytree.h"

namespace value {

// A bound above any number of blocks: no forest of the node exists.
inline constexpr int kNoForest = 1 << 29;

// Two super-leaves that a rule (not a branch) joined, with the leaves of
// each at that moment. polytomy: they were siblings at a vertex of more than
// two children in every forest, so a forest may hold them in two blocks of
// which neither is alone; otherwise one of any two blocks apart was alone.
struct Join {
    std::vector<int> a, c;
    bool polytomy = false;
};

// A forest the search reached: its blocks, and the joins its path made.
struct Reached {
    Blocks blocks;
    std::vector<Join> joins;
};

struct SoftValueStats {
    long long nodes = 0; // search nodes entered
};

class SoftValueSolver : FlatWork {
public:
    // The trees share their leaves 0..n-1. deadline may be null.
    SoftValueSolver(const std::vector<PolyTree>& trees, Deadline* deadline, SoftValueStats* stats);

    // A lower bound on the blocks of any forest, from the rules and bounds
    // of the search's root.
    int rootBound();
    // Whether a forest of at most k blocks exists; the first one found goes
    // to *out when given. The rules keep some smallest forest only.
    bool within(int k, Blocks* out);
    // From now on a search gives up (within() false, gaveUp() true) once
    // the solver has entered more than nodes nodes in all; 0: never.
    void limitNodes(long long nodes) { nodeLimit_ = nodes; }
    bool gaveUp() const { return gaveUp_; }
    // Every forest of at most k blocks the search reaches, each handed to
    // visit with the joins of its path (visit returns true to stop). The
    // forests of at most k blocks are exactly those that the joins can
    // produce from a reached one (see closure in soft_partitions.h).
    void every(int k, const std::function<bool(const Reached&)>& visit);

private:
    // One search node: the flat forests (par the parents) with each
    // vertex's children as a list (first child, next and previous sibling)
    // and its degree.
    struct State : FlatForests {
        std::vector<int> fc, ns, ps, deg;
        std::vector<int> freeIds; // forest j: unused inner vertices, a stack from j * V
        std::vector<int> freeTop; // per forest: entries on that stack
        std::vector<int> members; // per super-leaf: its labels
        int joins = 0;            // entries of log_ that belong to this state
    };
    struct F; // a view on one forest of a state
    struct JoinRec {
        int a, lenA, lenC;
        bool polytomy;
    };
    // One child of a search node: what it changes, and which leaves it
    // keeps from ending alone (the earlier children hold every forest where
    // they do).
    struct Branch {
        enum Kind { Finish, Together, CutPath, CutAllBut, FinishAllBut, Group, OneB } kind;
        int j, a, c, w; // forest, leaves, vertex, as the kind reads them
        int prot1 = kNone, prot2 = kNone;
    };

    F forest(State& s, int j);
    void build(const std::vector<PolyTree>& trees);
    void finish(State& s, int x);
    void join(State& s, int a, int c, int kind);
    // The lowest common ancestor of a and c in forest j, kNone when they lie
    // in different components.
    int lca(const State& s, int j, int a, int c) { return meet(parentsOf(s, j), a, c); }
    void dropMarks(State& s, int j, int v);
    void cutPath(State& s, int j, int a, int top);
    bool reduce(State& s);
    bool joinSiblings(State& s);
    bool joinAt(State& s, int p);
    bool reduceDirty(State& s);
    bool settle(State& s);
    bool withinBounds(State& s, int k);
    int pathLength(State& s, int j, int a, int c);
    // The greedy bound (soft_bound.cpp; the steps declared inline are
    // defined there only, so that each folds into the bound as one function).
    // The rounds read forest ci (fi) and cut forest cj (fj) of g.
    struct Round;
    int greedyBound(const State& s, int ci, int cj, bool defer);
    inline bool spreadBelow(const F& fi, const F& fj, int v, int mark);
    inline int forcedRound(State& g, const F& fi, const F& fj, int cj);
    inline void chooseRound(State& g, const F& fi, const F& fj, int cj, bool defer, Round& r);
    inline void pairRound(const F& fi, const F& fj, int v, int mark, Round& r);
    inline int applyRound(State& g, const F& fi, F& fj, const Round& r);
    // The vertices of f whose children are all leaves, into out (soft_view.h).
    inline void leafParents(const State& s, const F& f, std::vector<int>& out);
    void chooseBranching(State& s, std::vector<Branch>& out);
    bool polytomyBranching(State& s, int b, int v, std::vector<Branch>& out);
    void apply(State& s, const Branch& b);
    bool search(int depth, int k);
    std::pair<uint64_t, uint64_t> stateKey(State& s);
    void leafReached(State& s);

    Deadline* deadline_;
    SoftValueStats* stats_;
    bool all_ = false; // every(): visit every forest, no prot across polytomy joins
    std::function<bool(const Reached&)> visit_;
    bool stop_ = false;
    Blocks* out_ = nullptr;
    std::deque<State> stack_;
    State greedy_; // the greedy bound's copy of the node it weighs
    std::vector<JoinRec> log_;
    std::vector<int> count_;
    std::vector<unsigned char> visited_;
    std::vector<int>* dirty_ = nullptr; // see F::dirty
    std::vector<int> dirtyList_;
    std::vector<std::vector<int>> plan_;
    // Nodes that failed, by their state's key: the budget left then.
    struct Seen {
        uint64_t a = 0, b = 0;
        int budget = -1;
    };
    static constexpr size_t kSeenSlots = size_t{1} << 18;
    static constexpr long long kSeenAfter = 4096; // nodes before the table is used
    long long searched_ = 0;
    long long entered_ = 0, nodeLimit_ = 0;
    bool gaveUp_ = false;
    std::vector<Seen> seen_;
    std::vector<uint64_t> hashA_, hashB_;
    std::vector<int> planAt_, group_, candidates_;
    std::deque<std::vector<Branch>> branches_; // per depth (a deque: no entry moves as it grows)
};

} // namespace value
