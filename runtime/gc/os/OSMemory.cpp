// runtime/gc/os/OSMemory.cpp
//
// Linux forms of the virtual-memory services. Anonymous mappings carry no
// memory tag here: tags are a label for another system's memory tools and
// have no Linux meaning, and neither has the kernel-version check that chose
// them, so both are left out.
#include "runtime/gc/os/OSMemory.h"

#include "runtime/gc/os/RegionHint.h"
#include "runtime/vm/platform/MonotonicClock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

namespace VHgc {

size_t pageSize()
{
    return tvmplus::isPlatformInitialised() ? kOSPageSize : 0;
}

void* reservePages(void* start, size_t length)
{
    const bool exact = start != nullptr;
    void* address = exact ? start : reinterpret_cast<void*>(nextRegionHint());
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | (exact ? MAP_FIXED_NOREPLACE : 0);
    void* mapped = mmap(address, length, PROT_NONE, flags, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    // Kernels that do not know MAP_FIXED_NOREPLACE take it as a hint.
    if (exact && mapped != start) {
        munmap(mapped, length);
        return nullptr;
    }
    return mapped;
}

bool commitPages(void* start, size_t length)
{
    return mprotect(start, length, PROT_READ | PROT_WRITE) == 0;
}

bool decommitPages(void* start, size_t length)
{
    // One fixed mapping over the range drops its memory and leaves it
    // reserved and inaccessible, with fresh zero pages behind it.
    void* mapped = mmap(start, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED,
                        -1, 0);
    return mapped == start;
}

bool releasePages(void* start, size_t length)
{
    return munmap(start, length) == 0;
}

void* allocPageAligned(size_t length)
{
    void* memory = nullptr;
    if (posix_memalign(&memory, kOSPageSize, length) != 0)
        return nullptr;
    return memory;
}

void freePageAligned(void* pointer)
{
    std::free(pointer);
}

size_t privateResidentPages()
{
    FILE* file = std::fopen("/proc/self/smaps_rollup", "r");
    if (!file)
        return 0;
    char line[256];
    size_t kilobytes = 0;
    while (std::fgets(line, sizeof line, file)) {
        unsigned long long value = 0;
        if (std::sscanf(line, "Private_Clean: %llu kB", &value) == 1 ||
            std::sscanf(line, "Private_Dirty: %llu kB", &value) == 1)
            kilobytes += size_t(value);
    }
    std::fclose(file);
    return kilobytes * 1024 / kOSPageSize;
}

} // namespace VHgc
