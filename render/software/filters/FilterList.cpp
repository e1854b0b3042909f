// render/software/filters/FilterList.cpp: the list container and its tag
// reader.
#include "render/software/filters/FilterList.h"

#include "player/movie/BitReader.h"
#include "render/software/filters/FilterRecordBytes.h"

#include <algorithm>
#include <atomic>

namespace {

// Null until a table is installed, and readFromTag then fails. The list does not own the table, so
// it must stay alive while it is installed.
std::atomic<const FilterRecordReaders*> g_readers { nullptr };

} // namespace

void setFilterRecordReaders(const FilterRecordReaders* readers)
{
    g_readers.store(readers);
}

const FilterRecordReaders* filterRecordReaders()
{
    return g_readers.load();
}

// The list takes ownership, as clear deletes its filters. Both links are overwritten, so the
// filter must not belong to another list.
void FilterList::append(ListedFilter* filter)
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
    while (ListedFilter* filter = m_first) {
        // The next link has to be read before the filter holding it is deleted.
        m_first = filter->nextFilter;
        delete filter;
    }
    m_last = nullptr;
    m_count = 0;
}

void FilterList::assign(const FilterList& other)
{
    // Without this check, clear would delete the very filters about to be cloned.
    if (&other == this)
        return;
    clear();
    for (const ListedFilter* filter = other.m_first; filter; filter = filter->nextFilter)
        append(filter->clone());
}

bool FilterList::equals(const FilterList& other) const
{
    if (&other == this)
        return true;
    if (m_count != other.m_count)
        return false;
    // Order matters, and types are compared before sameAs is asked to compare contents.
    for (const ListedFilter *a = m_first, *b = other.m_first; a && b; a = a->nextFilter, b = b->nextFilter) {
        if (a->filterType() != b->filterType() || !a->sameAs(*b))
            return false;
    }
    return true;
}

// Appends to whatever the list already holds and returns the position after the last record, or 0
// on failure. Filters read before a failure stay in the list.
int32_t FilterList::readFromTag(BitReader& reader)
{
    reader.syncToByte();
    const int32_t block = reader.blockLength();
    const FilterRecordReaders* readers = filterRecordReaders();
    if (!readers || reader.error() || !reader.buffer() || reader.position() < 0
        || reader.position() >= block) {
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
        // Running out between records moves the reader but sets no error, unlike a record cut
        // short.
        if (bytes.position() >= end) {
            reader.setPosition(bytes.position());
            return 0;
        }
        // A null record adds nothing but still uses up one of the count.
        if (ListedFilter* filter = readers->readRecord(bytes.u8(), bytes))
            append(filter);
        if (bytes.failed()) {
            reader.setPosition(bytes.position());
            reader.setError();
            return 0;
        }
    }
    reader.setPosition(bytes.position());
    return bytes.position();
}
