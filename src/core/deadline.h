// A time limit on one run. Every search node copies its pair, so the copy
// calls tick(), and every so many calls the clock is read; past the limit the
// search is abandoned by throwing DeadlineReached, which the caller that set
// the limit catches. Off unless set, and then one untaken branch per copy.
// A single run also stops early when asked to (SIGINT): the handler only sets
// stopRequested, which the next clock reading sees.
#pragma once

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>

// Set from a signal handler; never cleared.
inline volatile std::sig_atomic_t stopRequested = 0;

struct DeadlineReached {};
// A work budget ran out (see Deadline::setBudget): the search is abandoned so
// that another engine can take over; not a stop of the run.
struct BudgetSpent {};

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    // firstCheck: ticks before the clock is first read; every: ticks between
    // later readings. A single run reads it at once, so that a limit already
    // past stops any search, and often, since a node of some searches costs
    // far more than a copy; the batch mode lets every pair make some
    // progress first.
    void set(Clock::time_point at, int firstCheck = kCallsPerCheck, int every = kCallsPerCheck) {
        on_ = true;
        at_ = at;
        countdown_ = firstCheck;
        every_ = every;
    }
    // From now, seconds later.
    void setAfter(double seconds, int firstCheck = kCallsPerCheck, int every = kCallsPerCheck) {
        set(Clock::now() +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
            firstCheck, every);
    }
    bool on() const { return on_; }
    // A budget of ticks (search nodes), counted whether or not a time limit
    // is on, after which tick() throws BudgetSpent: the engines give a search
    // so much work, a figure that does not depend on the machine, before
    // another engine takes over. Negative: none. It does not make on() true,
    // so the searches search as they do without it.
    void setBudget(long long ticks) { budget_ = ticks; }
    long long budget() const { return budget_; }
    // Whether a search should tick this at all: a time limit or a budget.
    bool counting() const { return on_ || budget_ >= 0; }
    Clock::time_point at() const { return at_; } // meaningful when on()
    void tick() {
        if (budget_ >= 0 && --budget_ < 0) throw BudgetSpent{};
        if (on_ && --countdown_ <= 0) check();
    }
    // Reads the clock now: for steps that cost far more than a search node.
    void checkNow() {
        if (on_) check();
    }
    // Whether the limit has passed (or a stop was asked for), without throwing.
    bool expired() const { return on_ && (stopRequested != 0 || Clock::now() >= at_); }

private:
    // A copy costs at least a microsecond or so: the clock is read a few
    // hundred times a second at most.
    static constexpr int kCallsPerCheck = 2048;

    void check() {
        countdown_ = every_;
        if (stopRequested != 0 || Clock::now() >= at_) throw DeadlineReached{};
    }

    bool on_ = false;
    long long budget_ = -1;
    int countdown_ = kCallsPerCheck;
    int every_ = kCallsPerCheck;
    Clock::time_point at_{};
};

// Runs work under a budget of ticks (negative: none), the deadline's own
// budget restored after; false when the budget ran out first and the work
// was abandoned. Another engine takes over then.
template <class Work>
bool withinBudget(Deadline& deadline, long long ticks, Work work) {
    const long long saved = deadline.budget();
    deadline.setBudget(ticks);
    try {
        work();
    } catch (const BudgetSpent&) {
        deadline.setBudget(saved);
        return false;
    }
    deadline.setBudget(saved);
    return true;
}

// The value of --time-limit: seconds above 0 (decimals allowed, at most 1e9,
// so that the clock cannot overflow), the whole text taken; false otherwise.
inline bool secondsFromText(const std::string& text, double* out) {
    errno = 0;
    char* end = nullptr;
    const double s = std::strtod(text.c_str(), &end);
    if (text.empty() || errno != 0 || *end != '\0' || !std::isfinite(s) || s <= 0 || s > 1e9) return false;
    *out = s;
    return true;
}
