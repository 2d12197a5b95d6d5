// A single run with --time-limit: when the limit passes (or SIGINT arrives)
// the search is abandoned and, in place of the answer, the run prints what it
// has proven and the forest it built before the search as the upper bound.
#pragma once

#include "core/context.h"
#include "driver/paceforest.h"

// The first SIGINT asks the search to stop (through the deadline); a second
// one ends the run at once, as SIGINT does by default.
void stopOnInterrupt();

// The three bound lines and, for -MAF and -MAAF, the forest block (with its
// network for -MAAF). upper is a forest of every input tree, acyclic for the
// acyclic jobs. The engines' records are left as the search dropped them.
void reportStop(Context& c, const LeafGroups& upper);

// -MAF --pace stopped: the forest alone in the PACE form, the dummy left out.
void reportStopPace(const Context& c, LeafGroups upper);
