// render/bitmap/filters/FilterListEntry.cpp: the display list's filter-list
// table, filled with this folder's list.
#include "render/bitmap/filters/FilterListEntry.h"

#include "player/display/FilterListHooks.h"
#include "render/bitmap/filters/FilterList.h"

namespace {

FilterList* create()
{
    return new FilterList;
}

void destroy(FilterList* list)
{
    delete list;
}

int32_t readFromMovie(FilterList* list, BitReader& reader)
{
    return list->readFromMovie(reader);
}

} // namespace

void installFilterListReader()
{
    static const FilterListHooks hooks { create, destroy, readFromMovie };
    setFilterListHooks(&hooks);
}
