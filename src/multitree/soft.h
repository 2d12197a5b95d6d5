// --soft-polytomies: a vertex with more than two children stands for every
// way of resolving it. Each job's answer is the least over all binary
// resolutions of every tree, found by one search over the trees as written
// (soft_solver.h) rather than by trying resolutions; every forest printed
// comes with the binary resolutions of the input trees in which it is an
// agreement forest (acyclic for the acyclic jobs), and the networks are
// built from those, so each displays a resolution of every input tree.
//
// A run whose trees are all binary never comes here: it prints what a run
// without the flag prints.
#pragma once

#include <vector>

#include "core/context.h"
#include "value/polytree.h"

namespace soft {

// The context's input trees as written (loaded with the flag set): leaf i of
// every tree is the engines' vertex i + 1, the root leaf the last.
std::vector<value::PolyTree> contextTrees(const Context& c);

// Whether some input tree has a vertex of more than two children.
bool anyPolytomy(const Context& c);

// The job on the context's trees, printed in the form of the engine for that
// number of trees. A deadline set in c stops it by DeadlineReached, with
// c.provenCurrent the number the search had proven.
void runJob(Context& c, Job job);

// The job's number alone: rSPR distance or hybridization number (kHN and
// kLB), the cuts of a smallest (acyclic) forest of all the trees at once.
long long number(Context& c, Job job);

// Two trees: number() when a tree has a polytomy, else the two-tree engine's
// number (what a run without the flag finds).
long long pairNumber(Context& c, Job job);

} // namespace soft
