// A time limit on one run. Every search node copies its pair, so the copy
// calls tick(), and every so many calls the clock is read; past the limit the
// search is abandoned by throwing DeadlineReached, which the caller that set
// the limit catches. Off unless set, and then one untaken branch per copy.
#pragma once

#include <chrono>

struct DeadlineReached {};

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    void set(Clock::time_point at) {
        on_ = true;
        at_ = at;
        countdown_ = kCallsPerCheck;
    }
    bool on() const { return on_; }
    void tick() {
        if (on_ && --countdown_ <= 0) check();
    }

private:
    // A copy costs at least a microsecond or so: the clock is read a few
    // hundred times a second at most.
    static constexpr int kCallsPerCheck = 2048;

    void check() {
        countdown_ = kCallsPerCheck;
        if (Clock::now() >= at_) throw DeadlineReached{};
    }

    bool on_ = false;
    int countdown_ = kCallsPerCheck;
    Clock::time_point at_{};
};
