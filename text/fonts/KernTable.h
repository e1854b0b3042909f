// text/fonts/KernTable.h
//
// The kern table, in its Windows (version 0) and Apple (version 1.0)
// headers: pair values of format 0 subtables (sorted pairs) and format 2
// subtables (class arrays). Only horizontal subtables of kerning values are
// used; minimum, cross-stream, vertical and variation subtables are skipped.
#pragma once

#include "text/fonts/FontTable.h"

namespace fontengine {

struct KernSubtable {
    uint32_t format;
    uint32_t subtableOffset; // from the start of kern
    uint32_t dataOffset; // 0: the subtable is not used
    int32_t lastPairIndex; // format 0: nPairs - 1; format 2: -1
};

struct KernTable {
    FontAllocator* allocator;
    FontTable* table; // owned by the FontInstance
    uint32_t subtableCount;
    KernSubtable* subtables;
};

// Null without an error when the table has no usable subtable.
KernTable* kernTableCreate(FontAllocator* allocator, FontStatus* status, FontTable* kern);
void kernTableDestroy(KernTable* kerning);
// dx is the sum over the used subtables; dy is always 0.
void kernTablePairValue(
    KernTable* kerning, FontStatus* status, uint32_t left, uint32_t right, int32_t* dx, int32_t* dy);

} // namespace fontengine
