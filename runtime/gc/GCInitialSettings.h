// runtime/gc/GCInitialSettings.h
//
// GCInitialSettings: what a collector is built with. The host's VM binding
// fills it from its configuration.
#pragma once

#include <cstdint>

namespace VHgc {

enum class GCMode : int32_t {
    NoCollection = 1, // never collects; also turns deferred reference counting off
    Greedy = 2, // a full collection at every allocation (debugging)
    Incremental = 3, // marking in slices between allocations, one final pause
    NonIncremental = 4, // a full collection whenever the allowance is spent
};

struct GCInitialSettings {
    // Allowance of the first cycle, in 4 KB blocks.
    uint32_t initialSize = 256;
    // When false, counts still change but nothing enters the zero-count table.
    bool deferredReferenceCounting = true;
    // Every incremental marking slice lasts 1 ms instead of the policy's time.
    bool fixedMarkSlices = false;
    GCMode mode = GCMode::Incremental;
};

} // namespace VHgc
