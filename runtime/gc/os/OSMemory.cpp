// runtime/gc/os/OSMemory.cpp
//
// Linux forms of the virtual-memory services. Anonymous mappings carry no
// memory tag here: tags are a label for another system's memory tools and
// have no Linux meaning, and neither has the kernel-version check that chose
// them, so both are left out.
#include "runtime/gc/os/OSMemory.h"

#include "runtime/gc/os/RegionHint.h"
#include "runtime/gc/platform/MonotonicClock.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#ifndef MREMAP_DONTUNMAP
#define MREMAP_DONTUNMAP 4
#endif
#ifndef MADV_HUGEPAGE
#define MADV_HUGEPAGE 14
#endif
// Numbers shared by every architecture's table since these calls were added.
#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_process_madvise
#define SYS_process_madvise 440
#endif

namespace VHgc {

namespace {

constexpr int kAnonymous = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;

// Drops the ranges' memory in place with one vector advice per
// kPageRangeBatch ranges. Kernels from 6.13 accept MADV_DONTNEED through
// process_madvise for the calling process itself, and from 6.16 flush the
// TLB once per call instead of once per range, which is most of what a
// decommit costs. Returns how many ranges from the first were advised: 0
// where the kernel refuses (older kernels), fewer than all when one range
// could not be (locked pages); the caller goes on one range at a time.
size_t adviseDontNeed(const PageRange* ranges, size_t count)
{
    if (count < 2)
        return 0;
    // Opened per call: a descriptor kept across a fork would name the parent.
    const int self = int(syscall(SYS_pidfd_open, getpid(), 0));
    if (self < 0)
        return 0;
    size_t done = 0;
    while (done < count) {
        iovec vector[kPageRangeBatch];
        const size_t n = std::min(count - done, kPageRangeBatch);
        size_t bytes = 0;
        for (size_t i = 0; i < n; ++i) {
            vector[i] = iovec { ranges[done + i].start, ranges[done + i].length };
            bytes += ranges[done + i].length;
        }
        const long advised = syscall(SYS_process_madvise, self, vector, n, MADV_DONTNEED, 0u);
        if (advised < 0)
            break;
        if (size_t(advised) == bytes) {
            done += n;
            continue;
        }
        // The kernel stops at the first range it refuses and counts the
        // bytes of the ranges before it.
        for (size_t left = size_t(advised); left >= ranges[done].length; ++done)
            left -= ranges[done].length;
        break;
    }
    close(self);
    return done;
}

// One range's memory, dropped in place (access unchanged), or by a fresh
// mapping over it when the kernel refuses the advice (locked pages).
bool dropMemory(void* start, size_t length, int freshAccess)
{
    if (madvise(start, length, MADV_DONTNEED) == 0)
        return true;
    return mmap(start, length, freshAccess, kAnonymous | MAP_FIXED, -1, 0) == start;
}

} // namespace

size_t pageSize()
{
    return tvmplus::isPlatformInitialised() ? kOSPageSize : 0;
}

void* reservePages(void* start, size_t length)
{
    const bool exact = start != nullptr;
    void* address = exact ? start : reinterpret_cast<void*>(nextRegionHint());
    const int flags = kAnonymous | (exact ? MAP_FIXED_NOREPLACE : 0);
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

namespace {
std::atomic<int> s_refusedCommits { 0 };
} // namespace

void refuseNextCommits(int count)
{
    s_refusedCommits.store(count, std::memory_order_relaxed);
}

bool commitPages(void* start, size_t length)
{
    if (s_refusedCommits.load(std::memory_order_relaxed) > 0 && s_refusedCommits.fetch_sub(1) > 0)
        [[unlikely]]
        return false;
    return mprotect(start, length, PROT_READ | PROT_WRITE) == 0;
}

bool recommitPages(void* start, size_t length)
{
    if (!commitPages(start, length))
        return false;
    populatePages(start, length);
    return true;
}

bool commitRegionPages(void* start, size_t length)
{
    if (!commitPages(start, length))
        return false;
    // Only advice: where large pages are off or none is free, the region
    // gets ordinary pages. A region smaller than one can hold none.
    if (length >= kOSLargePageSize)
        madvise(start, length, MADV_HUGEPAGE);
    populatePages(start, length);
    return true;
}

void populatePages(void* start, size_t length)
{
    madvise(start, length, MADV_POPULATE_WRITE);
}

bool movePages(void* from, void* to, size_t length)
{
    // The source stays mapped throughout (fresh zero pages, same access):
    // were it unmapped even for a moment, another thread's mapping could
    // land in the hole, and mapping over it again would take that memory.
    return mremap(from, length, length, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, to) == to;
}

bool decommitPages(void* start, size_t length)
{
    // The advice keeps the mapping and only drops its pages: the next touch
    // finds a fresh zero page. A protection change that fails (out of
    // mapping pieces) leaves the pages accessible, but they are given back
    // and still ours, which is all the heap relies on.
    if (!dropMemory(start, length, PROT_NONE))
        return false;
    mprotect(start, length, PROT_NONE);
    return true;
}

size_t decommitPageRanges(const PageRange* ranges, size_t count)
{
    size_t done = adviseDontNeed(ranges, count);
    const int freshAccess = kDecommitRevokesAccess ? PROT_NONE : PROT_READ | PROT_WRITE;
    for (; done < count; ++done)
        if (!dropMemory(ranges[done].start, ranges[done].length, freshAccess))
            break;
    if (kDecommitRevokesAccess) {
        for (size_t i = 0; i < done; ++i)
            mprotect(ranges[i].start, ranges[i].length, PROT_NONE);
    }
    return done;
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
        if (std::sscanf(line, "Private_Clean: %llu kB", &value) == 1
            || std::sscanf(line, "Private_Dirty: %llu kB", &value) == 1)
            kilobytes += size_t(value);
    }
    std::fclose(file);
    return kilobytes * 1024 / kOSPageSize;
}

} // namespace VHgc
