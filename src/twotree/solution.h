// Sub-problems of the two-tree engine and the forests their searches record,
// and the printed form of an agreement forest (the leaf-set line).
//
// A recorded forest is the list of its component roots as vertices of the
// second input tree: the forest is read back by cutting that tree above every
// entry, so a record costs one pointer per component whatever the forest's size.
#pragma once

#include "core/context.h"

namespace twotree {

struct solType {
    nodeType** solution = nullptr; // count component roots in the second input tree
    int count = 0;
    solType* next = nullptr;
};

struct probType {
    headPairType nodePair;      // the sub-problem's pair (tree 1, forest 2)
    int hybNum = 2147483647;    // the bound at which its search first succeeded
    solType* solHead = nullptr; // recorded forests, newest first
    probType* next = nullptr;
};

// A new problem holding the pair (the two head pointers).
probType* createProblem(const headPairType* hpp);

// What a search does on reaching an agreement forest whose leaf-set array is in
// intArray: sets found and hybNum (stopping on an inconsistent number with
// inconsistentLine), and tells whether the forest must be recorded (jobs 2, 3,
// 5, 6; for 3 and 6 only when its memo key is new).
bool acceptSolution(Context& c, const int* intArray, Job job, int* foundP, probType* prob, int gBound,
                    const char* inconsistentLine);
// Records the forest given by the origins of the isolated entries (newest first).
void recordIsolated(probType* prob, nodeType* isolated, int gBound);
// Records the forest given by n component roots.
void recordRoots(probType* prob, nodeType* const* roots, int n, int gBound);

// Prints every combination of one recorded forest per problem.
void outputSolutions(Context& c, probType* probP, int hybNum, Job job, int* intArray);
// The leaf-set line of the forest whose component roots are pp[0..size-1].
// Merges one forest per problem (array[i] for problem i) into the component
// tops of one forest of the whole pair, vertices of the second input tree;
// returns their number (at most hybNum + 1).
int mergeForest(const Context& c, solType* const* array, int numProb, int hybNum, nodeType** pp);
void disconnect(Context& c, nodeType** pp, int size, int* intArray, int* tempIntP);
void freeSolution(solType* solution);
void cleanProblems(probType* probHead);
// Product over the problems of their numbers of records (0 if any has none).
int numberOfSolutions(const probType* probHead);

} // namespace twotree
