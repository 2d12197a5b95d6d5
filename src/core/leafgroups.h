// A forest as leaf groups: the leaf numbers of each of its trees, one group
// per entry. The form in which the value searches, the upper bound and the
// engines hand a forest to what prints it.
#pragma once

#include <vector>

using LeafGroups = std::vector<std::vector<int>>;
