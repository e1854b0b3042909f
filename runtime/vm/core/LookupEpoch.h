// runtime/vm/core/LookupEpoch.h
//
// The epoch of the look-up caches (the interpreter's inline caches): a
// process-wide counter that every event after which a cached answer may no
// longer be the full look-up's advances, and every cache entry records.
// An entry of another epoch is a miss.
//
// Invariants:
//  1. A collection advances the epoch before it frees anything (the core's
//     presweep), so an entry never refers to freed memory: an address a
//     cache holds cannot be reused within one epoch.
//  2. A domain load (new script environments registered) and a change of a
//     Traits after its instances may exist (a flag a VTable's resolution
//     inherits) advance it too.
//  3. One counter serves every core and thread: an advance only costs the
//     others misses.
//  4. A core's creation and its end advance it too: a new core's heap may
//     reuse the addresses of one gone, without a collection between.
//  5. A reap of counted objects (strings, namespaces, script objects whose
//     count fell to zero) frees between collections and leaves the epoch
//     as it is; it counts in reaps() instead, for a cache keyed by such
//     objects (the binding look-up's memory, ToplevelOperators.cpp).
#pragma once

#include <atomic>
#include <cstdint>

namespace tvmplus::lookup_epoch {

extern std::atomic<uint64_t> gCurrent;

inline uint64_t current()
{
    return gCurrent.load(std::memory_order_relaxed);
}

inline void advance()
{
    gCurrent.fetch_add(1, std::memory_order_relaxed);
}

extern std::atomic<uint64_t> gReaps;

inline uint64_t reaps()
{
    return gReaps.load(std::memory_order_relaxed);
}

// Before a reap frees anything.
inline void noteReap()
{
    gReaps.fetch_add(1, std::memory_order_relaxed);
}

} // namespace tvmplus::lookup_epoch
