// render/software/filters/FilterList.h
//
// FilterList: a display node's ordered bitmap filters, as its placement tag
// or script code gives them. The list owns its filters, linked head to
// tail; count is the number of links. The filters' records are read
// through the table the bitmap filters register (FilterRecordReaders).
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "render/software/filters/ListedFilter.h"

#include <cstdint>

class BitReader;
class CorePlayer;
class FilterRecordBytes;

// What the list asks of the bitmap filters, which sit above it.
struct FilterRecordReaders {
    // A new filter of type (0 to 7) with its record read from bytes.
    ListedFilter* (*readRecord)(uint32_t type, FilterRecordBytes& bytes);
};
void setFilterRecordReaders(const FilterRecordReaders* readers);
const FilterRecordReaders* filterRecordReaders();

class FilterList {
public:
    FilterList() = default;
    FilterList(const FilterList&) = delete;
    FilterList& operator=(const FilterList&) = delete;
    ~FilterList() { clear(); }

    ListedFilter* first() const { return m_first; }
    ListedFilter* last() const { return m_last; }
    int32_t count() const { return m_count; }

    // Links filter (owned from now on) at the tail.
    void append(ListedFilter* filter);
    // Deletes every filter from the head on.
    void clear();
    void destroy() { clear(); }
    // Clones of other's filters in order, replacing these; nothing for the
    // list itself.
    void assign(const FilterList& other);
    // The same filters in the same order.
    bool equals(const FilterList& other) const;

    // Reads a movie's filter list at the reader's position: a count byte,
    // then per filter a type byte and, for types 0 to 7, that kind's record,
    // appended here; any other type is skipped alone. Returns the position
    // after the list. Returns 0 when the tag ends before the count is met
    // (the filters read so far stay, the reader's error flag is not set), or
    // when a record runs past the tag (error flag set, the short record's
    // missing fields 0), or when no record readers are registered. Nothing
    // is read past the tag's end.
    int32_t readFromTag(BitReader& reader);

    // A new legacy Array with one legacy filter object per filter, in
    // order.
    ScriptAtom toLegacyArray(CorePlayer* player) const;
    // Clones of the native filters of value's legacy filter objects (kinds
    // 28 to 36), other elements skipped; empty for a non-object.
    void fromLegacyArray(ScriptAtom value);

private:
    ListedFilter* m_first = nullptr;
    ListedFilter* m_last = nullptr;
    int32_t m_count = 0;
};

// A legacy object wrapping a clone of filter: of the filter's legacy class
// when the global object holds vexa.filters.<class> with its prototype,
// else a plain Object.
ScriptAtom makeLegacyFilterObject(const ListedFilter& filter, CorePlayer* player);
// The native filter of a legacy filter object; null for other values.
ListedFilter* legacyNativeFilter(ScriptAtom value);
