// runtime/gc/GCCore.h
//
// GCCore: the VM core as its collector sees it. The collector is below the
// VM, so it reaches the core only through these operations, which the
// outermost entry and leave of a thread call (GCEnterScope.h): the core
// keeps its stack limit per thread, and a thread that takes the GC must
// have its own set and the previous one restored when it lets go.
#pragma once

#include <cstdint>

namespace VHgc {

class GCCore {
public:
    virtual ~GCCore() = default;
    // The stack base the core holds now (saved at the outermost entry).
    virtual uintptr_t getStackBase() = 0;
    // Given back at the outermost leave.
    virtual void setStackBase(uintptr_t base) = 0;
    // Sets the stack limit for the calling thread (outermost entry).
    virtual void initStackLimit() = 0;
};

} // namespace VHgc
