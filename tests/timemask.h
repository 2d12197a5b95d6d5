// The one mask of elapsed-time figures for the tests that compare whole runs:
// a run's times are whole seconds and differ between two runs of the same
// input (a loaded machine turns 0 into 1), so no comparison may read them.
// Every time line the program prints is listed here, and nowhere else.
// (No std::regex: GCC's sanitizer build warns inside it.)
#pragma once

#include <cctype>
#include <cstring>
#include <string>

namespace testutil {

// The texts that come right before a time figure, wherever they stand in a
// line ("Time: " also follows the progress figures of -HN on one line).
inline constexpr const char* kTimePrefixes[] = {
    "Elapsed time: ",
    "Time so far: ",
    "*** Total time: ",
    "Total time: ",
    "Time spent on computing the rMAAF bound: ",
    "Time: ",
};

// text with the digits after every time prefix replaced by placeholder.
// The earliest match counts (the longer of two at one place), so "Total
// time: " never splits "*** Total time: ".
inline std::string maskTimes(const std::string& text, const std::string& placeholder = "N") {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t next = std::string::npos, len = 0;
        for (const char* p : kTimePrefixes) {
            const size_t at = text.find(p, i);
            if (at == std::string::npos) continue;
            const size_t plen = std::strlen(p);
            if (next == std::string::npos || at < next || (at == next && plen > len)) {
                next = at;
                len = plen;
            }
        }
        if (next == std::string::npos) break;
        size_t end = next + len;
        out.append(text, i, end - i);
        if (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            out += placeholder;
        }
        i = end;
    }
    out.append(text, i, std::string::npos);
    return out;
}

} // namespace testutil
