// render/bitmap/filters/FilterList.h
//
// FilterList: a display node's ordered bitmap filters, as its placement tag
// carries them. The list owns its filters, linked head to tail; count is
// the number of links.
#pragma once

#include "render/bitmap/filters/BitmapFilter.h"

#include <cstdint>

class BitReader;

class FilterList {
public:
    FilterList() = default;
    FilterList(const FilterList&) = delete;
    FilterList& operator=(const FilterList&) = delete;
    ~FilterList() { clear(); }

    SBitmapFilter* first() const { return m_first; }
    SBitmapFilter* last() const { return m_last; }
    int32_t count() const { return m_count; }

    // Links filter (owned from now on) at the tail.
    void append(SBitmapFilter* filter);
    // Deletes every filter from the head on.
    void clear();

    // Reads a movie's filter list at the reader's position: a count byte,
    // then per filter a type byte and, for types 0 to 7, that kind's record,
    // appended here; any other type is skipped alone. Returns the position
    // after the list. Returns 0 when the tag ends before the count is met
    // (the filters read so far stay, the reader's error flag is not set), or
    // when a record runs past the tag (error flag set, the short record's
    // missing fields 0). Nothing is read past the tag's end.
    int32_t readFromMovie(BitReader& reader);

private:
    SBitmapFilter* m_first = nullptr;
    SBitmapFilter* m_last = nullptr;
    int32_t m_count = 0;
};
