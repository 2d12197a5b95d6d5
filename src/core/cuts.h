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
