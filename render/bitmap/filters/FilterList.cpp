// render/bitmap/filters/FilterList.cpp: the list container and its movie
// reader.
#include "render/bitmap/filters/FilterList.h"

#include "player/movie/BitReader.h"
#include "render/bitmap/filters/FilterRecords.h"

#include <algorithm>

// Keeps a doubly linked chain of owned filters and fills it from a movie's filter list. The
// reading method aligns the bit reader to a byte, then parses through a byte cursor that stops at
// the smaller of the reader's end and the block length. A filter is appended before the cursor is
// checked for failure, and once the count has been read every exit hands the cursor's position
// back to the reader.
void FilterList::append(SBitmapFilter* filter)
{
    filter->nextFilter = nullptr;
    filter->prevFilter = m_last;
    if (m_last)
        m_last->nextFilter = filter;
    else
        m_first = filter;
    m_last = filter;
    ++m_count;
}

void FilterList::clear()
{
    while (SBitmapFilter* filter = m_first) {
        // Step to the next link before the delete, since that link lives in the filter being
        // freed.
        m_first = filter->nextFilter;
        delete filter;
    }
    m_last = nullptr;
    m_count = 0;
}

int32_t FilterList::readFromMovie(BitReader& reader)
{
    reader.syncToByte();
    const int32_t block = reader.blockLength();
    if (reader.error() || !reader.buffer() || reader.position() < 0 || reader.position() >= block) {
        reader.setError();
        return 0;
    }
    // Records read only up to the tag's end, so a short one never takes
    // bytes of the next tag.
    const int32_t end = std::min(reader.end(), block);
    FilterRecordBytes bytes(reader.buffer()->data(), reader.position(), end);
    const uint32_t count = bytes.u8();
    if (bytes.failed()) {
        reader.setError();
        return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (bytes.position() >= end) {
            reader.setPosition(bytes.position());
            return 0;
        }
        SBitmapFilter* filter = readFilterRecord(bytes.u8(), bytes);
        if (filter)
            append(filter);
        if (bytes.failed()) {
            reader.setPosition(bytes.position());
            reader.setError();
            return 0;
        }
    }
    reader.setPosition(bytes.position());
    // At least 1, as the count byte was read from position 0 or later, so 0 stays free to mean
    // failure.
    return bytes.position();
}
