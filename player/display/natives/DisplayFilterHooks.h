// player/display/natives/DisplayFilterHooks.h
//
// What a display object's filters property asks of the filter objects,
// which sit above the display natives: a node's filter list as new script
// filter objects, and a new list of clones of the records of an Array's
// filter objects. The filter objects install the table at start-up;
// without it a node has no filters and an assignment keeps none.
#pragma once

#include <cstdint>

class FilterList;

namespace tvmplus {

class ArrayObject;
class PlayerToplevel;

struct DisplayFilterHooks {
    // A new Array holding a new filter object per record of list (null:
    // an empty Array).
    ArrayObject* (*toArray)(PlayerToplevel* toplevel, const FilterList* list) = nullptr;
    // A new list with a clone of each element's record, each filter
    // prepared first; null value gives an empty list. Raises ArgumentError
    // 2005 for an element that is not a filter, or what preparing one
    // raises, and then makes no list.
    FilterList* (*fromArray)(PlayerToplevel* toplevel, ArrayObject* value) = nullptr;
    int32_t (*count)(const FilterList* list) = nullptr;
};

// Installs hooks (copied); a default table uninstalls.
void setDisplayFilterHooks(const DisplayFilterHooks& hooks);
const DisplayFilterHooks& displayFilterHooks();

} // namespace tvmplus
