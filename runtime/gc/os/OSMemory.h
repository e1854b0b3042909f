// runtime/gc/os/OSMemory.h
//
// The page heap's only way to the operating system's virtual memory.
//
// A reservation is a private anonymous mapping without access rights.
// Committing makes pages of it readable and writable in place; decommitting
// gives their memory back in place, leaving them reserved. Fresh and
// recommitted pages read as zero. None of these operations reports or
// retries anything: failures come back as null, false or a short count, and
// the page heap decides.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VHgc {

constexpr size_t kOSPageSize = 4096;
// The large page the system can back aligned anonymous memory with.
constexpr size_t kOSLargePageSize = size_t(2) << 20;

// Platform answers that the heap reads as constants.
constexpr bool kUseReservedAddressSpace = true;
constexpr bool kCommitMergedRunsWhole = true;
constexpr bool kNewlyCommittedPagesAreDirty = false;

// Whether the page heap's bulk decommit (decommitPageRanges) also takes the
// pages' access rights away. Giving the memory back is one advice call over
// all ranges and one TLB flush; revoking access adds a protection change per
// range, which splits the mapping into two more pieces each time (and, with
// enough scattered free runs, meets the kernel's per-process limit on
// pieces). Measured on the collector's binary-trees run, revoking cost more
// than giving the memory back (about 6 % of the run against 4 %). The heap
// never touches a free run, so revoked rights only catch stray accesses from
// elsewhere: the checking (sanitizer) builds pay for that, optimised builds
// leave decommitted pages readable and writable. Either way they hold no
// memory and read as zero.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VH_OS_MEMORY_CHECKING 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VH_OS_MEMORY_CHECKING)
constexpr bool kDecommitRevokesAccess = true;
#else
constexpr bool kDecommitRevokesAccess = false;
#endif

// A range of whole pages, for the batched operations.
struct PageRange {
    void* start;
    size_t length;
};

// 4096 once the platform's start-up initialisation has run, 0 before.
size_t pageSize();

// Reserves length bytes (whole pages). Without a start, at a random hint or
// wherever the system puts it; with a start, exactly there or not at all
// (null, and nothing stays mapped).
void* reservePages(void* start, size_t length);
// Also makes decommitted pages usable again, whatever access they were left
// with.
bool commitPages(void* start, size_t length);
// commitPages for pages about to be handed out: also fills them with zero
// pages at once, one call instead of a page fault per page on first touch.
// Where the kernel cannot, they fill on first touch as usual.
bool recommitPages(void* start, size_t length);
// recommitPages for a region that is one allocation, handed out whole: the
// kernel is also asked to back it with large pages where it has them. The
// region is filled at once anyway, so large pages cost no memory it would
// not take; they turn a page of work per 4096 bytes into one per large
// page, in the fill and when the region is released.
bool commitRegionPages(void* start, size_t length);
// Fills committed pages with zero pages at once, where the kernel can: one
// call instead of a page fault per page when a bulk write follows.
void populatePages(void* start, size_t length);
// Moves the committed pages of [from, from + length) to to, replacing the
// committed pages there, without copying a byte; from is left committed
// with fresh zero pages. False, with nothing changed, when the system
// cannot move them (the caller copies instead).
bool movePages(void* from, void* to, size_t length);
// Gives one range's memory back and makes it a bare reservation again
// (inaccessible). False when the range may no longer be reserved (the
// memory could only be dropped by a fresh mapping, and that failed); the
// heap then drops the range from its tables.
bool decommitPages(void* start, size_t length);
// Gives the memory of many ranges back, in place, in as few system calls
// and TLB flushes as the kernel allows (one for up to kPageRangeBatch
// ranges where it takes a vector of ranges to advise; one per range where
// it does not). Access is revoked only when kDecommitRevokesAccess. Returns
// how many ranges, counted from the first, are given back; the range at
// that index could not be given back even by a fresh mapping over it (and
// may no longer be mapped), and the caller goes on after it.
constexpr size_t kPageRangeBatch = 128;
size_t decommitPageRanges(const PageRange* ranges, size_t count);
bool releasePages(void* start, size_t length);
// For tests of the heap's answers: the next count commits (commitPages and
// the operations built on it) fail as a refusal of the system's would.
void refuseNextCommits(int count);

void* allocPageAligned(size_t length);
void freePageAligned(void* pointer);

// Private resident pages of the process (0 when it cannot be read).
size_t privateResidentPages();

} // namespace VHgc
