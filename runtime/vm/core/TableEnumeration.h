// runtime/vm/core/TableEnumeration.h
//
// enumerateTable: ScriptObject's enumeration of a table (AtomHashtable::
// nextIndex, then keyAt and valueAt of the same index), read straight from
// the table, for writers that walk every member of a plain object.
#pragma once

#include <cstdint>

#include "runtime/vm/core/AtomHashtable.h"

namespace tvmplus {

// Gives each pair to visit, which may run code that changes the table. A
// table that has no enumeration cache yet is walked without growing one:
// this walk keeps the index and position the cache would hold, which is
// what nextIndex would read back, even after code changed the table
// (growth and removal keep the cache's words as they are). Once code has
// given the table a cache (by enumerating it), the cache is the one
// nextIndex would have left, and the table's own steps take over.
template <class Visit> void enumerateTable(AtomHashtable& table, Visit&& visit)
{
    uint32_t index = 0; // the enumeration index of the last pair given
    uint32_t position = 0; // its position, pass flag included
    bool walking = !table.hasCache();
    for (;;) {
        Atom key;
        Atom value;
        if (!walking) {
            // The pair keyAt and valueAt would look up again: the position
            // the step left in the cache.
            const int32_t next = int32_t(table.nextIndex(index, position));
            if (next <= 0)
                return;
            index = uint32_t(next);
            const AtomSlotView v = table.view();
            const uint32_t at = position & ~AtomSlotView::kIntegerPass;
            key = v.keyAt(at) & v.keyMask();
            value = v.valueAt(at);
        } else {
            const AtomSlotView v = table.view();
            uint32_t next;
            if (index == 0)
                next = v.firstEnumerable();
            else if (index > table.capacity())
                return;
            else
                next = v.nextEnumerable(position);
            if (next == AtomSlotView::kNoPosition)
                return;
            ++index;
            position = next;
            const uint32_t at = next & ~AtomSlotView::kIntegerPass;
            key = v.keyAt(at) & v.keyMask();
            value = v.valueAt(at);
        }
        visit(key, value);
        if (walking && table.hasCache())
            walking = false;
    }
}

} // namespace tvmplus
