// The steps that the multi-tree MAF and MAAF searches take alike.
//
// Both cut a working copy of tree 0 (forest 2) until it agrees with tree 1,
// then carry the cuts to a fresh copy of tree 0 against tree 2, and so on. A
// tree level's settled components sit on s.isolated, newest first; each
// level starts its own list, so the last level's list is the whole forest.
// Every branch works on its own copy and is first put to a pruning test: the
// greedy bound while later trees remain, the exact pairwise distance against
// the last tree.
#pragma once

#include "core/common.h"
#include "multitree/search.h"

namespace multi {

// Starts the next tree level: the input leaves of trees 0 and s.nextTree are
// paired, a fresh pair (tree s.nextTree, tree 0) is copied and every cut of
// the finished level is replayed on it. Stops the run when the number of
// components does not match the cuts spent (gBound - bound).
headPairType carryCutsToNextTree(Search& s, int bound);

// Whether a branch with budget b can still succeed: the test runs on a
// throw-away plain copy of hp.
bool pruningTestPasses(Search& s, headPairType& hp, int b);

// The leaf-set array in s.leafSets brought into canonical order; true when
// it was not seen before (and is now remembered).
bool rememberForest(Search& s);

// True when the same forest was met at this tree level and bound before;
// otherwise it is remembered and false returned. The forest is the
// components on s.isolated plus, when hpp is given, those of its forest 2.
// Everything below a search node depends on that forest alone (the budget
// left is the bound less its cuts), so a forest met again was explored.
bool exploredBefore(Search& s, headPairType* hpp = nullptr);

// A search pops every entry it pushed on s.isolated; a faulty one leaves
// some, which are named on one "error in isolated" line and released.
void releaseLeftovers(Search& s);

// A forest of the node agrees with the current tree: past the last tree it
// is one of all the trees (done()); otherwise its cuts are carried to the
// next tree and searched on (recurse(hp, bound)), unless the same forest
// was carried at this level and bound before.
template <class Done, class Recurse>
void nextTreeOrDone(Search& s, int bound, Done done, Recurse recurse) {
    if (exploredBefore(s)) return;
    if (s.nextTree >= s.c.numTrees) {
        done();
        return;
    }
    headPairType hp = carryCutsToNextTree(s, bound);
    nodeType* isolated2 = s.isolated;
    s.isolated = nullptr;
    ++s.nextTree;
    recurse(hp, bound);
    --s.nextTree;
    freeIsolated(&s.isolated, nullptr);
    s.isolated = isolated2;
    cleanUp(&hp);
}

// The copies of one search node's branches: each branch cuts a fresh
// tip-choosing copy of the node's pair (r1, r2), and when it is done the copy
// is released and the isolated list popped back to what the node found.
struct NodeCopies {
    Search& s;
    nodeType* r1;
    nodeType* r2;
    nodeType* oldIsolated;

    // The copy's tip goes to s.tip.
    headPairType fresh() { return copyForestPairM(s.c, r1, r2, s.tip, s.job, s.nextTree); }
    void finish(headPairType& hp) {
        cleanUp(&hp);
        freeIsolated(&s.isolated, oldIsolated);
    }
};

// Whether the forest at hand, a new one of an enumerating job, is one more
// than --max-solutions lets the list hold: the list is then cut (its line
// printed once) and the search stops.
bool listCutHere(Search& s);

// "\n********** Start of Solution %d *********\n" and its closing line.
void startSolution(const Search& s);
void endSolution(Search& s);

// The leaf-set line of the forest on s.isolated (each component's leaves in
// the order of tree 0), through s.leafSets as scratch.
void printLeafSets(Search& s);

} // namespace multi
