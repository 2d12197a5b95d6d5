/*
 * Measures a typed word against a list of names by edit distance and words a hint around the
 * nearest. nearestName runs edits twice per name, in lower case and as typed, and drops names that
 * need more edits than allowed grants; didYouMean wraps its result. No state is kept between
 * calls.
 */
#include "core/suggest.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower(const std::string& s) {
    std::string out = s;
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// Edits between a and b: a character dropped, added or changed, or two
// neighbours swapped, each one edit.
size_t edits(const std::string& a, const std::string& b) {
    const size_t n = a.size(), m = b.size();
    // d[i][j] is the least number of edits between the first i characters of a and the first j of
    // b. A swap looks back two rows: ab against ba costs d[0][0] + 1 = 1, not 2.
    std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1, 0));
    for (size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

size_t allowed(const std::string& name) {
    // A name of dashes alone gives npos, which min turns into zero letters. --root has 6 - 2 = 4
    // letters, so one edit.
    const size_t letters = name.size() - std::min(name.find_first_not_of('-'), name.size());
    return letters <= 4 ? 1 : letters <= 8 ? 2 : 3;
}

} // namespace

std::string nearestName(const std::string& typed, const std::vector<std::string>& names) {
    // Arguments longer than any name are file names or values, not slips.
    if (typed.empty() || typed.size() > 64) return "";
    std::string best;
    size_t bestEdits = 0, bestExact = 0;
    for (const std::string& name : names) {
        if (name == typed) return "";
        const size_t e = edits(lower(typed), lower(name)), exact = edits(typed, name);
        if (e > allowed(name)) continue;
        // Differences in case only break ties in e; on a full tie the earlier name stays.
        if (best.empty() || e < bestEdits || (e == bestEdits && exact < bestExact)) {
            best = name;
            bestEdits = e;
            bestExact = exact;
        }
    }
    return best;
}

std::string didYouMean(const std::string& typed, const std::vector<std::string>& names) {
    const std::string name = nearestName(typed, names);
    return name.empty() ? "" : " Did you mean " + name + "?";
}
