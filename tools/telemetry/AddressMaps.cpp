// tools/telemetry/AddressMaps.cpp
#include "tools/telemetry/AddressMaps.h"

#include "runtime/gc/FatalErrors.h"

#include <cstdlib>

namespace telemetry {

namespace {

// Keeps address-sized values in probed arrays, with the hash and equality test passed into lookups
// and updates, so plain addresses and stored stacks share one implementation. Lookups and removals
// go through findSlot and must check the key it lands on; put probes for itself so that it can
// reuse tombstones. rehash is where the array grows, shrinks or sheds tombstones, and it frees the
// old array, so no entry reference may be held across it. Keys 0 and 1 are reserved and must not
// be passed in as real keys.
constexpr uintptr_t kEmpty = 0;
constexpr uintptr_t kTombstone = 1;
constexpr uint32_t kSmallestShrunk = 16;

// What reset points at: four empty entries marked used, so that the next
// insertion rehashes into a fresh array of eight. Never written, never freed.
AddressEntry g_resetEntries[4] = {};

} // namespace

uint32_t hashAddress(uintptr_t address)
{
    // The low three bits, zero for 8-aligned addresses, move to the top so that neighbours spread:
    // 0x1018 gives 0x203, slot 3 of 16.
    return uint32_t((address >> 3) ^ (address << 29));
}

uint32_t StackIdMap::hashStack(uintptr_t key)
{
    const uint32_t* stack = reinterpret_cast<const uint32_t*>(key);
    const uint32_t depth = stack[0];
    uint32_t sum = 0;
    for (uint32_t i = 1; i <= depth; ++i)
        sum += stack[i];
    // The sum ignores frame order, so permuted stacks collide and sameStack tells them apart. For
    // depth 2 and ids 5, 7: 12 << 6 is 768, ^ 2 is 770, and the result is 0x40000060.
    const uint32_t h = (sum << 6) ^ depth;
    return (depth << 29) | (h >> 3);
}

bool StackIdMap::sameStack(uintptr_t a, uintptr_t b)
{
    if (a == b)
        return true;
    // Empty and tombstone keys are not pointers and must be turned away before the reads below.
    if (a <= kTombstone || b <= kTombstone)
        return false;
    const uint32_t* x = reinterpret_cast<const uint32_t*>(a);
    const uint32_t* y = reinterpret_cast<const uint32_t*>(b);
    if (x[0] != y[0])
        return false;
    // From the outermost frame in: stacks of one program share their
    // innermost frames least.
    for (uint32_t i = x[0]; i >= 1; --i)
        if (x[i] != y[i])
            return false;
    return true;
}

bool AddressTable::has(uintptr_t key, HashFn hash, EqualFn equal) const
{
    if (m_capacity == 0)
        return false;
    const AddressEntry& e = m_entries[findSlot(key, hash, equal)];
    return e.key > kTombstone && equal(e.key, key);
}

AddressTable::AddressTable(uint32_t capacity)
{
    // The capacity must be a power of two for the probe mask: 100 becomes 128, and 0 becomes 4.
    uint32_t c = 4;
    while (c < capacity)
        c <<= 1;
    m_entries = static_cast<AddressEntry*>(std::calloc(c, sizeof(AddressEntry)));
    if (!m_entries)
        VHgc::abortTooLargeAllocation();
    m_capacity = c;
}

AddressTable::~AddressTable()
{
    freeArray();
}

void AddressTable::freeArray()
{
    if (m_entries != g_resetEntries)
        std::free(m_entries);
    m_entries = nullptr;
}

void AddressTable::clear()
{
    freeArray();
    m_capacity = m_used = m_tombstones = 0;
}

void AddressTable::reset()
{
    freeArray();
    m_entries = g_resetEntries;
    m_capacity = 4;
    // Until the next insertion live() also reports 4, though no key is present; that count makes
    // rehash double 4 to 8.
    m_used = 4;
    m_tombstones = 0;
}

uint32_t AddressTable::findSlot(uintptr_t key, HashFn hash, EqualFn equal) const
{
    const uint32_t mask = m_capacity - 1;
    uint32_t index = hash(key) & mask;
    // Growing steps reach every slot of a power-of-two table: with capacity 8 and home 5 the order
    // is 5, 6, 0, 3, 7, 4, 2, 1. The capacity must not be 0 here.
    for (uint32_t step = 1;; ++step) {
        const uintptr_t k = m_entries[index].key;
        if (k == kEmpty || (k != kTombstone && equal(k, key)))
            return index;
        index = (index + step) & mask;
        // A table of used-but-empty entries (after reset) has no key.
        if (step > m_capacity)
            return index;
    }
}

uintptr_t AddressTable::find(uintptr_t key, HashFn hash, EqualFn equal) const
{
    if (m_capacity == 0)
        return 0;
    const AddressEntry& e = m_entries[findSlot(key, hash, equal)];
    return e.key > kTombstone && equal(e.key, key) ? e.value : 0;
}

void AddressTable::put(uintptr_t key, uintptr_t value, HashFn hash, EqualFn equal)
{
    if (m_capacity == 0)
        rehash(false, hash);
    const uint32_t mask = m_capacity - 1;
    uint32_t index = hash(key) & mask;
    int64_t firstTombstone = -1;
    for (uint32_t step = 1; step <= m_capacity; ++step) {
        const uintptr_t k = m_entries[index].key;
        if (k == kEmpty)
            break;
        if (k == kTombstone) {
            // The tombstone is only remembered, since the key may still sit further along and
            // inserting now would duplicate it.
            if (firstTombstone < 0)
                firstTombstone = index;
        } else if (equal(k, key)) {
            m_entries[index].value = value;
            return;
        }
        index = (index + step) & mask;
    }
    if (firstTombstone >= 0) {
        m_entries[firstTombstone] = { value, key };
        // m_used already counts the tombstone, so only this count changes and live() rises by one.
        --m_tombstones;
        return;
    }
    // With capacity 16 the thirteenth used entry triggers this, as 4 * 12 reaches 3 * 16.
    if (4 * uint64_t(m_used) >= 3 * uint64_t(m_capacity)) {
        rehash(false, hash);
        index = findSlot(key, hash, equal);
    }
    m_entries[index] = { value, key };
    ++m_used;
}

uintptr_t AddressTable::remove(uintptr_t key, bool shrink, HashFn hash, EqualFn equal)
{
    if (m_capacity == 0)
        return 0;
    AddressEntry& e = m_entries[findSlot(key, hash, equal)];
    if (e.key <= kTombstone || !equal(e.key, key))
        return 0;
    const uintptr_t old = e.value;
    // An empty key here would cut off entries that probed past this slot.
    e = { 0, kTombstone };
    ++m_tombstones;
    // At capacity 64 and 12 live entries, 60 < 64 halves the array to 32. At 16 or below, the
    // rehash only drops tombstones.
    if (shrink && 5 * uint64_t(live()) < m_capacity)
        rehash(true, hash);
    return old;
}

bool AddressTable::rehash(bool forRemoval, HashFn hash)
{
    const uint32_t liveCount = live();
    uint32_t capacity = m_capacity;
    if (capacity == 0)
        capacity = kSmallestShrunk;
    else if (capacity < 2 * liveCount)
        capacity *= 2;
    else if (capacity > kSmallestShrunk && 5 * uint64_t(liveCount) < capacity)
        capacity /= 2;
    auto* fresh = static_cast<AddressEntry*>(std::calloc(capacity, sizeof(AddressEntry)));
    if (!fresh) {
        if (forRemoval)
            return false;
        VHgc::abortTooLargeAllocation();
    }
    const uint32_t mask = capacity - 1;
    uint32_t entered = 0;
    for (uint32_t i = 0; i < m_capacity; ++i) {
        const AddressEntry& e = m_entries[i];
        if (e.key <= kTombstone)
            continue;
        // Stored keys are distinct, so the first empty slot will do and no equality test is
        // needed.
        uint32_t index = hash(e.key) & mask;
        for (uint32_t step = 1; fresh[index].key != kEmpty; ++step)
            index = (index + step) & mask;
        fresh[index] = e;
        ++entered;
    }
    freeArray();
    m_entries = fresh;
    m_capacity = capacity;
    // A reset table counts its empty entries as used: what was entered is
    // what is live.
    m_used = entered;
    m_tombstones = 0;
    return true;
}

} // namespace telemetry
