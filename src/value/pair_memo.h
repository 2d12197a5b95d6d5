// The answer cache of the pruning test (pairValueWithin), kept per thread.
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

#include "value/pair_state.h"

namespace value {

// The key of a flat state as WithinMemo compares it (parents in both trees
// and the leaves' counterparts) into key; returns its hash.
uint64_t stateKey(const PairState& s, std::vector<uint16_t>& key);

class WithinMemo {
public:
    // Sets the key of s; returns 1 or 0 when the answer for bound is known,
    // -1 otherwise.
    int find(const PairState& s, int bound);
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

// What is known of one part of a pair that the pair search solves apart:
// a cluster split off, or what is left once they are. The MAF search asks
// about pairs that differ by a few cuts, so every question splits off the
// same clusters again and often leaves the same rest. Kept per thread like
// WithinMemo (see PairPool), by the part's whole pair as key.
struct PartAnswer {
    int value = -1;          // the exact number of cuts (-1: not known)
    int tooFew = -1;         // a number of cuts known not to suffice
    int enough = -1;         // a number of cuts known to suffice, by the forest in labels
    bool alone = false;      // with value: some optimal forest leaves the root leaf alone
    std::vector<int> labels; // with value, such a forest, or one with the root leaf joined
                             // when there is none; with enough only, that forest (may be empty)
};

class PartMemo {
public:
    // The answer kept for key (made by stateKey, with its hash), or null.
    const PartAnswer* find(const std::vector<uint16_t>& key, uint64_t hash) const;
    // The entry for key, made empty when the slot held another.
    PartAnswer& put(const std::vector<uint16_t>& key, uint64_t hash);

private:
    static constexpr size_t kSlots = 1 << 12;
    static constexpr size_t kMemoBytes = size_t{32} << 20;
    struct Slot {
        uint64_t hash = 0;
        std::vector<uint16_t> key;
        PartAnswer answer;
    };
    std::vector<Slot> slots_;
    size_t bytes_ = 0;
};

} // namespace value
