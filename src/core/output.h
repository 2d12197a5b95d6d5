// Where a run's report goes. Every line the tool prints on standard output
// passes through here, so that a run can be told to print into a buffer of
// its own instead (the JSON report, the Python module) or nowhere, per
// thread: batch workers and callers in other threads never mix their text.
// Failures and the help text go the same way; standard error is not touched.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace out {

// This thread's sink; null: standard output.
inline thread_local std::FILE* sink = nullptr;

inline std::FILE* stream() { return sink != nullptr ? sink : stdout; }

inline int printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline int printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vfprintf(stream(), fmt, ap);
    va_end(ap);
    return n;
}
// As std::puts: the text and a newline.
inline int puts(const char* text) {
    if (std::fputs(text, stream()) < 0) return EOF;
    return std::fputc('\n', stream());
}
inline int putchar(int ch) { return std::fputc(ch, stream()); }
inline int flush() { return std::fflush(stream()); }
inline int write(const char* text) { return std::fputs(text, stream()); }

// Sends this thread's report to another stream for as long as it lives.
class Redirect {
public:
    explicit Redirect(std::FILE* to) : saved_(sink) { sink = to; }
    ~Redirect() { sink = saved_; }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

private:
    std::FILE* saved_;
};

} // namespace out
