// A picture of a network as an SVG document, drawn here rather than through a
// graph layout library: a network from this tool is a tree with a few extra
// edges, which a layered layout with barycentre ordering draws well, and the
// whole drawing is a page of code with no dependency.
#pragma once

#include <string>

#include "core/network.h"

// Layers by longest path from the root, every leaf on the bottom layer with
// its taxon below it; an edge across several layers bends at a point on each
// layer between. Orders within layers come from barycentre sweeps, keeping
// the order with the fewest crossings. Tree edges are solid, reticulation
// edges (those into a reticulation) red and dashed, one <polyline> each.
std::string networkSvg(const Network& n);
