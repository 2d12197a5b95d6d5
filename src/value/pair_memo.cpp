// The answer cache of the pruning test: open addressing without probing (a
// slot holds the last key that hashed to it), keys as flat 16-bit arrays so
// that a lookup is one hash and one compare of contiguous memory.
#include "value/pair_memo.h"

#include <algorithm>
#include <utility>

namespace value {

namespace {

// FNV-1a over the key's 16-bit words, from the 64-bit golden-ratio constant
// (any odd seed would do; this one spreads the first word).
constexpr uint64_t kHashSeed = 0x9e3779b97f4a7c15ULL;
constexpr uint64_t kFnvPrime = 0x100000001b3ULL;
// The final fold: the slot index takes the low bits, and FNV leaves the
// high bits better mixed.
constexpr int kHashFold = 29;

} // namespace

uint64_t stateKey(const PairState& s, std::vector<uint16_t>& key) {
    key.clear();
    key.push_back(static_cast<uint16_t>(s.t1.size()));
    for (const PairVx& x : s.t1) key.push_back(static_cast<uint16_t>(x.p));
    for (const PairVx& x : s.t1)
        if (leaf(x)) key.push_back(static_cast<uint16_t>(x.m));
    for (const PairVx& x : s.t2) key.push_back(static_cast<uint16_t>(x.p));
    uint64_t h = kHashSeed;
    for (uint16_t w : key) h = (h ^ w) * kFnvPrime;
    return h ^ (h >> kHashFold);
}

int WithinMemo::find(const PairState& s, int bound) {
    hash_ = stateKey(s, key_);
    if (slots_.empty()) slots_.resize(kSlotsFirst);
    const Slot& slot = slots_[hash_ & (slots_.size() - 1)];
    if (slot.hash != hash_ || slot.key != key_) return -1;
    if (bound >= slot.yes) return 1;
    if (bound <= slot.no) return 0;
    return -1;
}

void WithinMemo::store(int bound, bool yes) {
    Slot& slot = slots_[hash_ & (slots_.size() - 1)];
    if (slot.hash != hash_ || slot.key != key_) {
        if (bytes_ + key_.size() * sizeof(uint16_t) > kMemoBytes) {
            slots_.assign(slots_.size(), Slot{});
            bytes_ = 0;
            filled_ = 0;
        } else if (slot.key.empty() && ++filled_ * 2 > slots_.size() && slots_.size() < kSlotsMax) {
            grow();
        }
        Slot& fresh = slots_[hash_ & (slots_.size() - 1)];
        bytes_ -= fresh.key.size() * sizeof(uint16_t);
        fresh.hash = hash_;
        fresh.key = key_;
        fresh.yes = kCapMax;
        fresh.no = -1;
        bytes_ += key_.size() * sizeof(uint16_t);
    }
    Slot& cur = slots_[hash_ & (slots_.size() - 1)];
    if (yes)
        cur.yes = std::min(cur.yes, bound);
    else
        cur.no = std::max(cur.no, bound);
}

// Every entry keeps its place: its new index extends the old one by two bits.
void WithinMemo::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * kGrowth, Slot{});
    for (Slot& x : old)
        if (!x.key.empty()) slots_[x.hash & (slots_.size() - 1)] = std::move(x);
}

const PartAnswer* PartMemo::find(const std::vector<uint16_t>& key, uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[hash & (kSlots - 1)];
    return slot.hash == hash && slot.key == key ? &slot.answer : nullptr;
}

PartAnswer& PartMemo::put(const std::vector<uint16_t>& key, uint64_t hash) {
    if (slots_.empty()) slots_.resize(kSlots);
    Slot* slot = &slots_[hash & (kSlots - 1)];
    if (slot->hash == hash && slot->key == key) return slot->answer;
    const size_t size = key.size() * (sizeof(uint16_t) + sizeof(int));
    if (bytes_ + size > kMemoBytes) {
        slots_.assign(kSlots, Slot{});
        bytes_ = 0;
        slot = &slots_[hash & (kSlots - 1)];
    }
    bytes_ -= std::min(bytes_, slot->key.size() * (sizeof(uint16_t) + sizeof(int)));
    bytes_ += size;
    slot->hash = hash;
    slot->key = key;
    slot->answer = PartAnswer{};
    return slot->answer;
}

} // namespace value
