// One failure path. Every failure of a run prints one fixed line on standard
// output and ends the process with status 1. The line travels to runMain as an
// exception so that tests can drive single operations and observe the stop;
// runMain prints the text exactly as carried, flushes and returns 1. Nothing
// prints between the throw and that point, so output order is unchanged.
//
// Input errors (the user's file or arguments) and internal stops (a broken
// invariant of the search) are raised through different functions so the two
// stay apart in the code; both end the run the same way.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

struct Failure {
    std::string text; // printed verbatim to standard output
    int status = 1;
};

namespace fatal_detail {
inline std::string vformat(const char* fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, ap);
    return s;
}
} // namespace fatal_detail

// A bad file, argument or label: prints line plus a newline (as puts does).
[[noreturn]] inline void inputError(const std::string& line) { throw Failure{line + "\n"}; }

// A broken invariant inside an operation: prints line plus a newline.
[[noreturn]] inline void internalStop(const std::string& line) { throw Failure{line + "\n"}; }

// The same with printf formatting; the format carries its own newline.
[[noreturn]] inline void internalStopf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] inline void internalStopf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = fatal_detail::vformat(fmt, ap);
    va_end(ap);
    throw Failure{s};
}
[[noreturn]] inline void inputErrorf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] inline void inputErrorf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = fatal_detail::vformat(fmt, ap);
    va_end(ap);
    throw Failure{s};
}

// An internal stop whose line (and any dump) has been printed already.
[[noreturn]] inline void stopPrinted() { throw Failure{""}; }

// An allocation failed: prints the site's numbered "Out of memory" line.
[[noreturn]] inline void outOfMemory(const char* line) { throw Failure{std::string(line) + "\n"}; }

// Allocates a record or ends the run with the site's line.
struct nodeType;
nodeType* newNode();
inline nodeType* newNodeOrDie(const char* line) {
    nodeType* p = newNode();
    if (p == nullptr) outOfMemory(line);
    return p;
}
