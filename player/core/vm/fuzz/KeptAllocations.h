// player/core/vm/fuzz/KeptAllocations.h: while one of these lives, what
// this thread allocates is not counted by the leak checker. A fuzz host
// and what it makes on first use live for the whole run, mostly held only
// from the collector's heap, which the checker does not read: made inside
// one, they do not read as an input's leak.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VH_FUZZ_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VH_FUZZ_LEAK_CHECKS 1
#endif
#endif
#ifdef VH_FUZZ_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

namespace tvmplus::fuzz {

struct KeptAllocations {
#ifdef VH_FUZZ_LEAK_CHECKS
    KeptAllocations()
    {
        __lsan_disable();
    }
    ~KeptAllocations()
    {
        __lsan_enable();
    }
#else
    KeptAllocations() = default;
#endif
    KeptAllocations(const KeptAllocations&) = delete;
    KeptAllocations& operator=(const KeptAllocations&) = delete;
};

} // namespace tvmplus::fuzz
