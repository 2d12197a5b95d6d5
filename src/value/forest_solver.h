// The solver of the forest value search (the value search over any number of
// trees; forest.h says what it answers) and its state. Its parts:
// forest_search.cpp (the rules, the node and the branchings, and why they
// keep a smallest forest), forest_cuts.cpp (the cuts every agreement forest
// makes), forest_bounds.cpp (the lower bounds, the pairwise ones by the pair
// value search), forest_split.cpp (pieces and common clusters solved apart) and
// forest_acyclic.cpp (the acyclic mode). One object holds every buffer, so
// that a node allocates nothing: the states of the search live in stack_,
// one per depth, and each walk reuses its own vector.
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
#include "value/flat.h"
#include "value/forest.h"

namespace value {

// A cap above any number of cuts.
inline constexpr int kNoCap = 1 << 29;
// The leaf added beside a cluster, in a kept forest of the cluster.
inline constexpr int kDLeaf = -3;
// The free cuts compare every ordered pair of forests at every node: up to
// this many trees they save more nodes than they cost.
inline constexpr int kFreeCutTrees = 8;

class ForestValueSolver : FlatWork {
public:
    // acyclic: the fewest trees of an acyclic agreement forest instead (then
    // only the rules that keep every agreement forest are used, and every
    // forest found is tested for cycles over the instance's trees).
    ForestValueSolver(Context& c, ForestValueStats* stats, bool reportProven, bool acyclic = false)
        : c_(c), stats_(stats), reportProven_(reportProven), acyclic_(acyclic) {}
    // The fewest trees, deepening from `from` (0: from the largest number of
    // any two of the trees), and one forest that attains it.
    int run(const ForestInstance& in, Blocks* forest, int from = 0);

private:
    // One search node: the flat forests (par the parents), each vertex's two
    // children in l and r (kGone once suppressed). Vertices 0..n-1 are the
    // leaves (by label), n.. the inner vertices.
    struct State : FlatForests {
        std::vector<int> l, r;
        // The acyclic mode's: per input tree and super-leaf, the lowest common
        // ancestor of its leaves there, and per super-leaf its number of leaves.
        std::vector<int> top, size;
    };
    // Views on forest j of a state.
    struct F {
        int* par;
        int* l;
        int* r;
        int sibling(int v) const {
            const int q = par[v];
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
            const int g = par[q];
            par[keep] = g;
            if (g != kNone) replaceChild(g, q, keep);
            par[q] = kNone;
            l[q] = kGone;
        }
    };
    F forest(State& s, int j) const {
        const size_t o = static_cast<size_t>(j) * V_;
        return {s.par.data() + o, s.l.data() + o, s.r.data() + o};
    }

    // The node, its rules and branchings (forest_search.cpp).
    void build(const ForestInstance& in);
    bool search(int depth, int k);
    bool settle(State& s);
    bool reduce(State& s);
    void finish(State& s, int x);
    void merge(State& s, int a, int c);
    bool singlePendant(State& s);
    void leavesBelow(const F& f, int v, std::vector<int>& out);
    void pendants(State& s, int j, int a, int c, std::vector<int>& out);
    bool cutSinglePendant(int depth, int k);
    bool branchAlone(int depth, int k, int& a, int& b);
    bool closestCherry(State& s, int& a, int& b);
    bool branchTogether(int depth, int k, int a, int b);
    const State& solvedState() const { return stack_[solved_]; }

    // The free cuts (forest_cuts.cpp).
    bool freeCuts(State& s);
    bool freeCutsOf(State& s, int i);
    bool wholeGroupsBelow(const F& f, int v, const int* rootJ, const int* size);

    // The bounds (forest_bounds.cpp).
    bool withinBounds(State& s, int k);
    int pairwiseBound(const ForestInstance& in);
    bool pairsExceed(State& s, int k);
    int knownPairValue(int cap, bool onlyWithin);
    int emitRestricted(const F& f, int v, int j);
    // The run's deadline for the pair searches, when one is set (a set one
    // makes them deepen one step at a time).
    Deadline* deadline() const { return c_.deadline.counting() ? &c_.deadline : nullptr; }

    // Pieces and common clusters solved apart (forest_split.cpp).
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

    // The acyclic mode (forest_acyclic.cpp).
    void startAcyclic(const ForestInstance& in);
    int plainCheck(State& s, int depth, int budget);
    int lcaIn(int j, int u, int w) const;
    int forcedSplits(const State& s);
    void buildTrees(const ForestInstance& in);
    bool acyclicForest(const State& s);
    bool acyclicBlocks(int blocks);
    void cycleOf(std::vector<int>& out);
    bool repairCycles(State& s, int budget);
    bool repairBlocks(std::vector<std::vector<int>>& blocks, int budget);
    bool takeAcyclic(State& s, const State& done);
    bool agreesWithin(const State& s, int k);
    int plainWithin(const State& s, int k);
    struct Witness;
    void keepWitness(const State& done, Witness& w);
    bool witnessFits(const State& s, const Witness& w, int k);

    Context& c_;
    ForestValueStats* stats_;
    bool reportProven_;
    bool acyclic_;
    // The instance's trees, for the cycle test: per tree the parent, depth
    // and preorder interval of each vertex, and the vertex of each leaf.
    struct Tree {
        std::vector<int> parent, depth, pre, post, leafAt, leaves;
    };
    std::vector<Tree> trees_; // the acyclic mode's, from here to witness_
    std::vector<int> blockOf_, low_, high_, blockRoot_, inArcs_, ready_, heads_;
    std::vector<unsigned char> onCycle_, repairMark_;
    std::vector<std::vector<int>> arcs_, arcsIn_;
    std::unordered_set<std::string> repairSeen_; // forests the repair of one forest has met
    std::unique_ptr<ForestValueSolver> plain_;   // the acyclic mode's plain search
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
    // What the two-tree searches of pairsExceed proved, by pair (knownPairValue).
    static constexpr size_t kPairMemoBytes = size_t{256} << 20;
    std::unordered_map<std::string, std::pair<int, int>> pairMemo_;
    size_t pairMemoBytes_ = 0;
    std::string pairKey_;
    std::deque<State> stack_; // one state per depth; a deque, so no state moves as it grows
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
    std::vector<int> parentOf_;       // scratch of pairsExceed's walk
    std::vector<FlatVertex> t1_, f2_; // a pair for the pair search
    std::vector<int> inC_;            // leaves of the component at hand, by stamp
    std::vector<int> tops_;
    int cMark_ = 0;                               // the stamp of the leaves in inC_
    std::vector<std::pair<int, int>> pendantCut_; // from singlePendant
    std::vector<int> refLeaves_, leavesHere_;
    int pendantX_ = kNone;
    int lastPruner_ = 1;
    unsigned nextPair_ = 0;
    int solved_ = -1; // the depth of the state that succeeded
};

} // namespace value
