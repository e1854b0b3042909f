// runtime/gc/FatalErrors.h
//
// The memory manager's fatal paths besides plain out-of-memory. Each prints
// its message and aborts out of memory (GCHeap::abortOutOfMemory); without a
// heap the process ends at once.
#pragma once

namespace VHgc {

// A byte count that would overflow its representation: FixedMalloc requests
// over 2^32 - 4097 bytes, calloc products that overflow, collector objects
// too large, list lengths past their limits.
[[noreturn]] void abortTooLargeAllocation();

// An allocator came back empty from an allocation that may not fail: the
// out-of-memory abort that should have taken over did not ("Failed to
// abort").
[[noreturn]] void abortInconsistentHeap(const char* text);

} // namespace VHgc
