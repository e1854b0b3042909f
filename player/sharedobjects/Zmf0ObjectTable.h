// player/sharedobjects/Zmf0ObjectTable.h
//
// Zmf0ObjectTable: the object table of the legacy encoding-0 codec. Each
// object written or read gets the next index from 0, which a reference
// (marker 7, a u16) names; the table therefore holds at most 65,536
// entries. Entries are counted references, and the entries' block is
// collector stack memory, so the objects live while the table holds them
// whatever the collector does. An entry also records its index on the
// object (its serialisation index), which makes the written-before test
// constant time; the index is trusted only when the table's entry at it is
// that object, so a stale index left by another table never aliases.
#pragma once

#include <cstdint>

class LegacyScriptObject;

namespace VHgc {
class GC;
}

namespace tvmplus {

class Zmf0ObjectTable {
public:
    static constexpr uint32_t kMaxEntries = 0x10000;

    explicit Zmf0ObjectTable(VHgc::GC* gc);
    ~Zmf0ObjectTable();
    Zmf0ObjectTable(const Zmf0ObjectTable&) = delete;
    Zmf0ObjectTable& operator=(const Zmf0ObjectTable&) = delete;

    uint32_t count() const { return m_count; }
    // The entry at index, null past the end.
    LegacyScriptObject* at(uint32_t index) const { return index < m_count ? m_entries[index] : nullptr; }
    // The object's index in this table, -1 when it has none.
    int32_t indexOf(LegacyScriptObject* object) const;
    // Appends the object (counted); false, with nothing changed, once the
    // table is full.
    bool add(LegacyScriptObject* object);
    // Releases every entry, clears their indexes and empties the table.
    void releaseAll();

private:
    VHgc::GC* m_gc;
    LegacyScriptObject** m_entries = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

} // namespace tvmplus
