// runtime/vm/core/StringInternTable.h
//
// StringInternTable: the core's one String per distinct text. Names are
// compared by pointer throughout the VM; that works because every name
// passes through here.
//
// Open addressing in a power-of-two array outside the collected heap. Slot
// values: 0 empty, 1 deleted marker, else a String with the interned flag
// and one counted reference from the table. Each live slot also keeps its
// string's hash, so a probe compares text only when the hashes agree.
//
// Invariants:
//  1. Entries are weak: the slot array is not traced, so an entry survives
//     a collection only when something traced refers to its String, and the
//     core's presweep (before every sweep) turns the entries the collector
//     did not mark into deleted markers. The table's counted reference keeps
//     an entry out of reaps: only a collection removes it.
//  2. live + deleted stays below 80% of the slots (checked before every
//     probe), so every probe ends at an empty slot.
//  3. A probe from hash h starts at the top log2(size) bits of
//     h * 0x9E3779B1, then steps 7, 8, 9, ...; the triangular steps visit
//     every slot of a power-of-two table. The start mixes the hash because
//     its low bits come from the last few units alone: names that differ
//     only in a counter ("property1", "property2", ...) would crowd into a
//     small part of the table and probe on for hundreds of slots.
//  4. Looking text up never makes a String when the text is present.
#pragma once

#include <cstdint>

#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TextView.h"

namespace tvmplus {

class String;

class StringInternTable {
public:
    static constexpr uint32_t kInitialSize = 1024;
    static constexpr uint32_t kMaxSize = 0x1FFFFFFF;

    StringInternTable();
    ~StringInternTable();
    StringInternTable(const StringInternTable&) = delete;
    StringInternTable& operator=(const StringInternTable&) = delete;

    // The interned String with s's text, adding s itself (after
    // detachIfSmall) when the text is new.
    String* intern(String* s);
    // The interned String with this text, or null.
    String* find(TextView text);
    // The interned String with this text; `make` makes it when the text is
    // new (called at most once, before it is added).
    template <typename Make> String* internText(TextView text, Make&& make);
    // The interned decimal text of value (below 2^31), or null; makes nothing.
    String* findUint(uint32_t value);

    // After marking, before the sweep: unmarked entries become deleted
    // markers and are released.
    void presweep();

    uint32_t size() const { return m_size; }
    uint32_t count() const { return m_count; }
    uint32_t deletedCount() const { return m_deleted; }

    // Growth rule: rebuild before a probe when live + deleted reach 80%
    // (size * 4 < (live + deleted) * 5 + 5); double when the live entries
    // alone fill half the slots, else rebuild in place to drop markers.
    static bool needsRebuild(uint32_t size, uint32_t live, uint32_t deleted)
    {
        return uint64_t(size) * 4 < (uint64_t(live) + deleted) * 5 + 5;
    }
    static uint32_t rebuiltSize(uint32_t size, uint32_t live)
    {
        return uint64_t(size) < 2 * uint64_t(live) ? size * 2 : size;
    }

private:
    static constexpr uintptr_t kEmpty = 0;
    static constexpr uintptr_t kDeleted = 1;

    struct Slot {
        uintptr_t value; // kEmpty, kDeleted or the String
        uint32_t hash; // the String's hash while value is live
    };

    uint32_t probeStart(int32_t hash) const { return (uint32_t(hash) * 0x9E3779B1u) >> m_shift; }

    // The slot of the entry matching the key, else the first deleted slot
    // passed, else the empty slot that ended the probe.
    template <typename Matches> uint32_t probe(int32_t hash, Matches&& matches);
    static Slot* allocSlots(uint32_t n);
    static uint32_t shiftFor(uint32_t size);
    void growIfNeeded();
    void rebuild(uint32_t newSize);
    String* add(uint32_t slot, int32_t hash, String* s);
    String* entry(uint32_t slot) const { return reinterpret_cast<String*>(m_slots[slot].value); }
    bool isLive(uint32_t slot) const { return m_slots[slot].value > kDeleted; }

    Slot* m_slots;
    uint32_t m_size;
    uint32_t m_shift; // 32 - log2(m_size)
    uint32_t m_count = 0;
    uint32_t m_deleted = 0;
    uint32_t m_generation = 0; // bumped by every rebuild
};

template <typename Matches> uint32_t StringInternTable::probe(int32_t hash, Matches&& matches)
{
    const uint32_t mask = m_size - 1;
    uint32_t i = probeStart(hash);
    uint32_t step = 7;
    uint32_t firstDeleted = UINT32_MAX;
    for (;;) {
        const Slot& slot = m_slots[i];
        if (slot.value == kEmpty)
            return firstDeleted != UINT32_MAX ? firstDeleted : i;
        if (slot.value == kDeleted) {
            if (firstDeleted == UINT32_MAX)
                firstDeleted = i;
        } else if (slot.hash == uint32_t(hash) && matches(reinterpret_cast<String*>(slot.value))) {
            return i;
        }
        i = (i + step) & mask;
        ++step;
    }
}

template <typename Make> String* StringInternTable::internText(TextView text, Make&& make)
{
    growIfNeeded();
    const int32_t hash = textHash(text);
    auto matches = [&](String* s) { return textEquals(s->view(), text); };
    uint32_t slot = probe(hash, matches);
    if (isLive(slot))
        return entry(slot);
    const uint32_t generation = m_generation;
    String* s = make();
    // Making the string may have run a collection; only a rebuild moves
    // slots, and then the probe is repeated.
    if (generation != m_generation) {
        growIfNeeded();
        slot = probe(hash, matches);
    }
    return add(slot, hash, s);
}

} // namespace tvmplus
