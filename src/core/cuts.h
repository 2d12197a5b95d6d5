// Cuts and isolated leaves. A cut leaves a vertex with one child, which is
// suppressed at once: the parent record stays where it is (its up, its slot
// under its own parent and its place on the component list) and absorbs the
// remaining child's id, children, origin and, for a leaf, mate. Every cut is
// constant time.
#pragma once

#include "core/context.h"

// Suppresses p over its child s (the other child has gone); releases s.
void splice(nodeType* p, nodeType* s);

// Deletes leaf temq from the first forest and releases it.
void cutLeafInTree1(const Context& c, nodeType* temq, Job job);
// Cuts leaf temq off the second forest and pushes it on the isolated list.
void cutLeafInTree2(const Context& c, nodeType* temq, Job job, nodeType** isolatedP);
// The same without the dummy test, for the agreement-forest jobs of two trees.
void cutLeafInTree2Maf(nodeType* temq, nodeType** isolatedP);
// Cuts the edge above temq and makes it a new component right after head.
// Returns 0 (nothing changed) when asked to cut the dummy in an acyclic job.
int cutNodeInTree2(const Context& c, nodeType* head, nodeType* temq, Job job, int moveToNext);
// Releases isolated entries from *firstP up to, not including, last.
void freeIsolated(nodeType** firstP, nodeType* last);
// Acyclic jobs: moves lone-leaf components other than p to the isolated list
// and deletes their mates from the first forest. 1 moved, 0 none, -1 dummy alone.
int moveIsolated(const Context& c, nodeType* p, nodeType** isolatedP, Job job);
// Agreement-forest jobs: the same on a pair; -1 when the pair has been emptied.
int moveIsolatedMaf(const Context& c, headPairType* hpp, nodeType** isolatedP, Job job);

// Forest 1 is one cherry: forest 2's named root must be that cherry too. A
// childless record standing for it is pushed on *isolatedP (the caller
// still owns and releases the pair). Stops the run when forest 2 differs.
void pushLastComponent(const headPairType* hpp, nodeType** isolatedP);

// Replays a finished level's cuts on a fresh copy whose forest 2 (named by
// head2) descends from tree 0: for every entry of the isolated list `list`,
// the copy of the vertex its origin stands for (found through the copy
// links) is cut off as a new component, unless it is a root already.
void replayCuts(const Context& c, nodeType* head2, nodeType* list, Job job);

// The lowest common ancestor in forest 2 of the leaves f1 and f2 of one
// component: climbs from the shallower one (dist labels) until input tree
// `tree`'s oracle says its origin lies above the other's.
nodeType* lcaInForest2(const Context& c, nodeType* f1, nodeType* f2, int tree);

// Cuts every subtree hanging between the forest-2 leaves f1 and f2 below
// their lowest common ancestor a, so that they become siblings; returns the
// number of cuts. Stops the run if a cut is refused (the dummy, acyclic jobs).
int cutPathBelow(const Context& c, headPairType* hp, nodeType* f1, nodeType* f2, nodeType* a, Job job);
// The same below the ancestor that lcaInForest2 finds with tree `tree`.
inline int cutPathBetween(const Context& c, headPairType* hp, nodeType* f1, nodeType* f2, Job job, int tree) {
    return cutPathBelow(c, hp, f1, f2, lcaInForest2(c, f1, f2, tree), job);
}
