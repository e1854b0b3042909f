// render/bitmap/filters/FilterListEntry.cpp: the filter list's record
// readers and the display list's filter-list table, filled with this
// folder's records and the software renderer's list.
#include "render/bitmap/filters/FilterListEntry.h"

#include "player/display/FilterListHooks.h"
#include "render/bitmap/filters/FilterRecords.h"
#include "render/software/filters/FilterList.h"

namespace {

// Wraps the software renderer's FilterList in plain functions and registers them as two tables,
// one for the records and one for the display list. Most wrappers treat a null list as an empty
// one, but readFromTag and fromLegacyArray dereference theirs and need a real list.
FilterList* create()
{
    return new FilterList;
}

void destroy(FilterList* list)
{
    delete list;
}

int32_t readFromTag(FilterList* list, BitReader& reader)
{
    return list->readFromTag(reader);
}

FilterList* clone(const FilterList* source)
{
    auto* list = new FilterList;
    if (source)
        list->assign(*source);
    return list;
}

bool equals(const FilterList* a, const FilterList* b)
{
    // With a null on either side only the counts matter: null equals null or an empty list, but
    // not a list of two.
    if (!a || !b)
        return (a ? a->count() : 0) == (b ? b->count() : 0);
    return a->equals(*b);
}

int32_t count(const FilterList* list)
{
    return list ? list->count() : 0;
}

ListedFilter* first(const FilterList* list)
{
    return list ? list->first() : nullptr;
}

ScriptAtom toLegacyArray(const FilterList* list, CorePlayer* player)
{
    if (list)
        return list->toLegacyArray(player);
    return FilterList().toLegacyArray(player);
}

void fromLegacyArray(FilterList* list, ScriptAtom value)
{
    list->fromLegacyArray(value);
}

ListedFilter* readRecord(uint32_t type, FilterRecordBytes& bytes)
{
    return readFilterRecord(type, bytes);
}

} // namespace

void installFilterListReader()
{
    // Both tables are static because the setters get their addresses, which must stay valid after
    // this function returns.
    static const FilterRecordReaders readers { readRecord };
    setFilterRecordReaders(&readers);
    static const FilterListHooks hooks { create, destroy, readFromTag, clone, equals, count, first,
        toLegacyArray, fromLegacyArray };
    setFilterListHooks(&hooks);
}
