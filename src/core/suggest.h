// The name a mistyped option or flag was probably meant to be, for the one
// line that refuses it.
#pragma once

#include <string>
#include <vector>

// The name of `names` nearest to `typed`, when it is near enough to be what
// was meant: the same but for case, or a letter or two dropped, added,
// changed or swapped (one for names of up to four letters after their
// dashes, two up to eight, three beyond). Leading dashes count as any other
// character. Empty when none is that near or typed is a name itself.
std::string nearestName(const std::string& typed, const std::vector<std::string>& names);

// " Did you mean NAME?" with the nearest name, or "" when there is none.
std::string didYouMean(const std::string& typed, const std::vector<std::string>& names);
