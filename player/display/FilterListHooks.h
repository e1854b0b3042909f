// player/display/FilterListHooks.h
//
// A node's filter list as the display list reaches it. FilterList
// (render/software/filters) and the filter records it reads (the bitmap
// filters, render/bitmap/filters) sit above the display list, so the placement tags hold a list as a
// forward-declared pointer and make, read and free it through this table,
// which the filters register at start-up. Without it no list is read: the
// fields a placement carries after its filter list cannot be found. A
// placement keeps a clone of the tag's list on the node's own target.
#pragma once

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>

class BitReader;
class CorePlayer;
class FilterList;
class ListedFilter;

struct FilterListHooks {
    FilterList* (*create)();
    void (*destroy)(FilterList* list);
    // Reads a list at the reader's position into list; the position after
    // it, or 0 when the list ended at the tag's end or its data ran out
    // (then the reader's error flag tells which).
    int32_t (*readFromMovie)(FilterList* list, BitReader& reader);
    // A new list of clones of source's filters, in order.
    FilterList* (*clone)(const FilterList* source) = nullptr;
    // The same filters in the same order.
    bool (*equals)(const FilterList* a, const FilterList* b) = nullptr;
    int32_t (*count)(const FilterList* list) = nullptr;
    // The list's first filter (the others follow through its links), or
    // null for an empty or missing list.
    ListedFilter* (*first)(const FilterList* list) = nullptr;
    // The older script generation's view of a list: a new Array holding
    // one filter object per filter (list may be null: an empty Array), and
    // list's filters replaced by clones of those of value's filter objects.
    ScriptAtom (*toLegacyArray)(const FilterList* list, CorePlayer* player) = nullptr;
    void (*fromLegacyArray)(FilterList* list, ScriptAtom value) = nullptr;
};

void setFilterListHooks(const FilterListHooks* hooks);
// The registered table, or null.
const FilterListHooks* filterListHooks();
