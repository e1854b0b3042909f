// runtime/gc/AllocationFaults.h
//
// AllocationFaults: a test mode in which one chosen allocation fails as if
// memory had run out. Armed, it counts every allocation asked of the page
// heap (GCHeap::allocBlocks), of FixedMalloc (FixedMalloc::alloc) and of a
// collector's size-class allocators (GCSizeClassAllocator::alloc) in one
// process-wide count, and the n-th one fails the way a real failure does:
// null where the caller passed the may-fail flag, else the out-of-memory
// abort. A request that takes heap blocks counts at both places.
//
// Tests run a piece of work once with the mode armed at 0 (count only) to
// learn how many allocations it makes, then once for each n they choose,
// and check that every run ends in the abort or a clean error, leaking
// nothing. Disarmed (the default), an allocation pays one relaxed load.
#pragma once

#include <atomic>
#include <cstdint>

namespace VHgc {

class AllocationFaults {
public:
    // Counts from zero again; allocation number n (from 1) fails, none when
    // n is 0.
    static void arm(uint64_t n);
    static void disarm();
    // Allocations counted since arm (the failing one included).
    static uint64_t count();
    // True when the n-th allocation was reached and failed.
    static bool fired();

    // Asked once at each allocation entry point: true when this allocation
    // is the one to fail.
    static bool failThisAllocation() { return s_armed.load(std::memory_order_relaxed) && countOne(); }

private:
    static bool countOne();

    static std::atomic<bool> s_armed;
};

} // namespace VHgc
