// runtime/vm/core/ListData.cpp: the external-memory account of FixedMalloc
// list storage.
#include "runtime/vm/core/ListData.h"

#include "runtime/gc/GC.h"

namespace tvmplus {

namespace {
// The collector's kind for native buffers (lists, bitmaps, streams).
constexpr int kNativeBufferKind = 1;
} // namespace

void reportListStorage(VHgc::GC* gc, size_t bytes)
{
    if (gc)
        gc->addExternalAllocation(bytes, kNativeBufferKind);
}

void unreportListStorage(VHgc::GC* gc, size_t bytes)
{
    if (gc)
        gc->removeExternalAllocation(bytes, kNativeBufferKind);
}

} // namespace tvmplus
