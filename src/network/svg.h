// A picture of a network as an SVG document, drawn here rather than through a
// graph layout library: a network from this tool is a tree with a few extra
// edges, which the rectangular layout of a phylogram draws well, and the
// whole drawing is a few pages of code with no dependency.
#pragma once

#include <string>

#include "core/network.h"

// A rectangular cladogram of a spanning tree of the network, root at the left
// and one row per taxon with its label at the right. The tree keeps one
// parent of every reticulation; which one, and the order of the children,
// are chosen by local search, first to keep the other reticulation edges
// short, then to keep the drawing's crossings few. Those edges are routed
// along the gaps between the rows, each on the path that crosses the fewest
// lines, and never through a vertex, a label or along another line. Every
// edge into a reticulation is dashed in the reticulation's colour, one
// <polyline> each; a reticulation's name stands on its row just before it,
// in a gap of its incoming line (or beside it where a route had to pass).
std::string networkSvg(const Network& n);
