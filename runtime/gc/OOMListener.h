// runtime/gc/OOMListener.h
//
// OOMListener: told of every change of the heap's memory status, and asked
// to free memory. Collectors, players, the text layout engine and the video
// decoders register one with GCHeap::addOOMListener.
#pragma once

#include <cstdint>

namespace VHgc {

// The heap's memory status. FreeMemoryRequest is not a status the heap is
// ever in: a change (FreeMemoryRequest, FreeMemoryRequest) asks listeners to
// free what they can.
enum class MemoryStatus : int32_t {
    FreeMemoryRequest = 0,
    Normal = 1,
    SoftLimit = 2,
    Abort = 3, // final
};

class OOMListener {
public:
    virtual ~OOMListener() = default;

    // Called without the heap lock held; the listener may allocate, free,
    // and add or remove listeners (itself included).
    virtual void memoryStatusChange(MemoryStatus oldStatus, MemoryStatus newStatus) = 0;
};

} // namespace VHgc
