// The multi-tree value search's solver and its problems: the pieces that
// value.cpp (problems, clusters) and value_solver.cpp (the search) share.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/context.h"
#include "multitree/value.h"
#include "twotree/mafvalue.h"

namespace multi::flat {

inline constexpr int kNone = -1;
// A cap above any number of cuts.
inline constexpr int kNoCap = 1 << 29;
// The l field of a vertex that a cut suppressed or a finished leaf.
inline constexpr int kGone = -2;
// The leaf added beside a cluster, in a kept forest of the cluster.
inline constexpr int kDLeaf = -3;
// The free cuts compare every ordered pair of forests at every node: up to
// this many trees they save more nodes than they cost.
inline constexpr int kFreeCutTrees = 8;

// One search node: every forest as flat arrays, forest j at [j * V, (j+1) * V).
// Vertices 0..n-1 are the leaves (by label), n.. the inner vertices.
struct State {
    std::vector<int> p, l, r;
    std::vector<unsigned char> alive; // a leaf still in the forests (a super-leaf's first label)
    std::vector<unsigned char> prot;  // a leaf that may not end up alone
    std::vector<unsigned char> first; // the first label of a super-leaf, alive or finished
    std::vector<int> nextMember;      // the labels of a super-leaf, as a list from its first
    std::vector<int> lastMember;
    std::vector<int> live; // per forest: components that still hold leaves
    // The acyclic mode's: per input tree and super-leaf, the lowest common
    // ancestor of its leaves there, and per super-leaf its number of leaves.
    std::vector<int> top, size;
    int finished = 0; // blocks done (leaves cut off everywhere)
    int aliveCount = 0;
};

// A problem for the solver: trees on leaves 0..n-1, each as flat arrays with
// its root at index 0 (a leaf's label field is its number), and what each
// leaf stands for in the caller's problem (kNone: a leaf added for a split).
struct Instance {
    int n = 0;
    std::vector<std::vector<twotree::FlatVertex>> trees;
    std::vector<int> names;
};

// The input trees as laid out in c (with or without their root leaf); the
// names are the leaves' vertex numbers.
Instance fromContext(const Context& c);

// Blocks of a forest, as lists of leaf numbers.
using Blocks = std::vector<std::vector<int>>;

class FlatSolver {
public:
    // acyclic: the fewest trees of an acyclic agreement forest instead (then
    // only the rules that keep every agreement forest are used, and every
    // forest found is tested for cycles over the instance's trees).
    FlatSolver(Context& c, ValueStats* stats, bool reportProven, bool acyclic = false)
        : c_(c), stats_(stats), reportProven_(reportProven), acyclic_(acyclic) {}
    // The fewest trees, deepening from `from` (0: from the largest number of
    // any two of the trees), and one forest that attains it.
    int run(const Instance& in, Blocks* forest, int from = 0);

private:
    // Views on forest j of a state.
    struct F {
        int* p;
        int* l;
        int* r;
        int sibling(int v) const {
            const int q = p[v];
            return l[q] == v ? r[q] : l[q];
        }
        void replaceChild(int q, int from, int to) const {
            if (l[q] == from)
                l[q] = to;
            else
                r[q] = to;
        }
        // q loses its other child; keep takes its place.
        void suppress(int q, int keep) const {
            const int g = p[q];
            p[keep] = g;
            if (g != kNone) replaceChild(g, q, keep);
            p[q] = kNone;
            l[q] = kGone;
        }
    };
    F forest(State& s, int j) const {
        const size_t o = static_cast<size_t>(j) * V_;
        return {s.p.data() + o, s.l.data() + o, s.r.data() + o};
    }

    void build(const Instance& in);
    bool reduce(State& s);
    bool freeCuts(State& s);
    bool freeCutsOf(State& s, int i);
    bool wholeGroupsBelow(const F& f, int v, const int* rootJ, const int* size);
    int classify(State& s);
    bool singlePendant(State& s);
    void finish(State& s, int x);
    void merge(State& s, int a, int c);
    int lcaIn(int j, int u, int w) const;
    int forcedSplits(const State& s);
    bool search(int depth, int k);
    int findPieces(State& s);
    void isolatePiece(int depth, const std::vector<int>& piece, int q);
    bool solvePieces(int depth, int k, int pieces);
    bool findCluster(State& s);
    bool confirmCluster(State& s, int v);
    void clusterProblem(const State& s, State& sub, int d);
    int fewestOf(int depth, const State& sub, int from, int cap, Blocks& out);
    void finishBlocks(State& s, const Blocks& blocks);
    bool splitCluster(int depth, int k);
    void dropSubtree(const F& f, int top);
    void clusterKey(const State& s, std::vector<int>& key);
    void blocksToHeads(const State& s, const Blocks& blocks, int d, Blocks& out);
    void headsToBlocks(const State& s, const Blocks& heads, int d, Blocks& out);
    bool settle(State& s);
    void buildTrees(const Instance& in);
    bool acyclicForest(const State& s);
    bool withinBounds(State& s, int k);
    bool cutSinglePendant(int depth, int k);
    bool branchAlone(int depth, int k, int& a, int& b);
    bool closestCherry(State& s, int& a, int& b);
    bool acyclicBlocks(int blocks);
    bool repairCycles(State& s, int budget);
    bool agreesWithin(const State& s, int k);
    int plainWithin(const State& s, int k);
    struct Witness;
    void keepWitness(const State& done, Witness& w);
    bool witnessFits(const State& s, const Witness& w, int k);
    const State& solvedState() const { return stack_[solved_]; }
    bool takeAcyclic(State& s, const State& done);
    bool repairBlocks(std::vector<std::vector<int>>& blocks, int budget);
    void cycleOf(std::vector<int>& out);
    bool branchTogether(int depth, int k, int a, int b);
    void computeRoots(State& s);
    void computeRootsOf(State& s, int j);
    void pendants(State& s, int j, int a, int c, std::vector<int>& out);
    int pairwiseBound(const Instance& in);
    // The run's deadline for the two-tree searches, when one is set (a set
    // one makes them deepen one step at a time).
    Deadline* deadline() const { return c_.deadline.on() ? &c_.deadline : nullptr; }
    bool pairsExceed(State& s, int k);
    int pairValue(int cap, bool onlyWithin);
    int emitRestricted(const F& f, int v, int j);

    Context& c_;
    ValueStats* stats_;
    bool reportProven_;
    bool acyclic_;
    // The instance's trees, for the cycle test: per tree the parent, depth
    // and preorder interval of each vertex, and the vertex of each leaf.
    struct Tree {
        std::vector<int> parent, depth, pre, post, leafAt, leaves;
    };
    std::vector<Tree> trees_;
    std::vector<int> blockOf_, low_, high_, blockRoot_, inArcs_, ready_, classOf_, heads_;
    std::vector<unsigned char> onCycle_, repairMark_;
    std::vector<std::vector<int>> arcs_, arcsIn_;
    std::unordered_set<std::string> repairSeen_; // forests the repair of one forest has met
    std::unique_ptr<FlatSolver> plain_;          // the acyclic mode's plain search
    // The acyclic mode's record of the plain search below a node, by a hash
    // of the node's forests: the least number of trees it found. The
    // deepening meets the same nodes at every level.
    struct PlainRange {
        int hi = kNoCap;
        long long cost = 0; // nodes of the search that found hi
    };
    // Successes of at most this many nodes are searched again (plainWithin).
    static constexpr long long kPlainRerun = 200;
    struct PairHash {
        size_t operator()(const std::pair<uint64_t, uint64_t>& h) const {
            return static_cast<size_t>(h.first);
        }
    };
    // The acyclic mode's forest per depth that the plain check last found
    // (or took from the depth above): its block (first leaf) by leaf and
    // block sizes; trees 0 when there is none. A child that it fits passes
    // the check without a search.
    struct Witness {
        std::vector<int> blockOf, blockSize;
        int trees = 0;
    };
    std::vector<Witness> witness_;
    static constexpr size_t kPlainMemoEntries = size_t{1} << 18;
    std::unordered_map<std::pair<uint64_t, uint64_t>, PlainRange, PairHash> plainMemo_;
    // What the two-tree searches of pairsExceed proved, by pair (pairValue).
    static constexpr size_t kPairMemoBytes = size_t{256} << 20;
    std::unordered_map<std::string, std::pair<int, int>> pairMemo_;
    size_t pairMemoBytes_ = 0;
    std::string pairKey_;
    int n_ = 0, t_ = 0, V_ = 0;
    std::deque<State> stack_; // one state per depth; a deque, so no state moves as it grows
    std::vector<int> root_;   // t * V: component root of a leaf, from computeRoots
    std::vector<int> stamp_;  // scratch marks by vertex
    int stampNow_ = 0;
    std::vector<int> scratch_;
    std::vector<int> cuts_;
    std::vector<int> count_, countStamp_; // scratch counts by vertex
    // The free cuts' groups (by the vertex of their component in the other
    // forest) and weights: a random key per leaf, a weight per vertex.
    std::vector<uint64_t> groupSum_, key_, weight_;
    std::vector<int> groupSize_, groupLast_, visit_;
    std::vector<int> unionOf_, piece_; // pieces: union-find, piece of a leaf
    // Common clusters: subtree keys and sizes by forest and vertex, a hash
    // table of keys, forest 0 bottom-up, the cluster found.
    std::vector<uint64_t> subHash_, tableKey_;
    std::vector<int> subSize_, tableMark_, tableCount_, post0_, clusterAt_, clusterLeaves_;
    int tableStamp_ = 0;
    std::vector<int> least_; // least leaf below a vertex, for cluster keys
    // What a cluster's problem needs: the least number not ruled out and,
    // once solved, its number, whether d's block joins C's stand-in, and
    // the blocks (of the cluster's super-leaves, kDLeaf for d) of C or C+d.
    struct ClusterAnswer {
        int least = 1;
        bool solved = false;
        int trees = 0;
        bool joined = false;
        Blocks heads;
    };
    struct KeyHash {
        size_t operator()(const std::vector<int>& key) const {
            uint64_t h = 0xcbf29ce484222325ULL;
            for (int x : key) h = (h ^ static_cast<uint32_t>(x)) * 0x100000001b3ULL;
            return static_cast<size_t>(h);
        }
    };
    std::unordered_map<std::vector<int>, ClusterAnswer, KeyHash> clusterMemo_;
    std::vector<int> parentOf_;                // scratch of pairsExceed's walk
    std::vector<twotree::FlatVertex> t1_, f2_; // a pair for the two-tree value search
    std::vector<int> inC_;                     // leaves of the component at hand, by stamp
    std::vector<int> tops_;
    int cMark_ = 0; // the stamp of the leaves in inC_
    std::vector<int> order_, lone_;
    int classes_ = 0;                          // from classify
    std::vector<std::pair<int, int>> hitting_; // split cherries of the node
    std::vector<unsigned char> used_;
    std::vector<std::pair<int, int>> pendantCut_; // from singlePendant
    std::vector<int> refLeaves_, leavesHere_;
    int pendantX_ = kNone;
    int splitX_ = kNone, splitY_ = kNone; // from withinBounds
    int lastPruner_ = 1;
    unsigned nextPair_ = 0;
    int solved_ = -1; // the depth of the state that succeeded
};

} // namespace multi::flat
