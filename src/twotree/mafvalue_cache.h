// The answer cache of the pruning test (mafValueWithin), kept per thread.
// The acyclic search asks about the same pair again and again (from other
// branches and at every bound of its deepening), so most questions are
// answered here. The key is the whole flat state (parents in both trees and
// the leaves' counterparts, 16 bits each), compared in full: the answer
// depends on nothing else. A slot is overwritten by a later pair that hashes
// to it; the table is cleared when its keys pass kMemoBytes. The acyclic
// search on a hard pair asks about some hundred thousand pairs in turn, and
// a miss costs a search: a table that keeps them (2^18 slots, 10 MB) misses
// one question in 300 where 2^14 slots missed one in 60. It grows to that
// size only when asked that much.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "twotree/mafvalue_state.h"

namespace twotree {

class WithinMemo {
public:
    // Sets the key of s; returns 1 or 0 when the answer for bound is known,
    // -1 otherwise.
    int find(const ValueState& s, int bound);
    // Records the answer for the key set by the last find.
    void store(int bound, bool yes);

private:
    // A small table first (a small pair asks little), kGrowth times larger
    // whenever half is filled, up to kSlotsMax.
    static constexpr size_t kSlotsFirst = 1 << 14;
    static constexpr size_t kSlotsMax = 1 << 18;
    static constexpr size_t kGrowth = 4;
    static constexpr size_t kMemoBytes = size_t{128} << 20;
    struct Slot {
        uint64_t hash = 0;
        std::vector<uint16_t> key;
        int yes = kCapMax; // at most this many cuts suffice
        int no = -1;       // this many do not
    };
    std::vector<Slot> slots_;
    std::vector<uint16_t> key_;
    uint64_t hash_ = 0;
    size_t bytes_ = 0;
    size_t filled_ = 0; // slots holding a key
    void grow();
};

} // namespace twotree
