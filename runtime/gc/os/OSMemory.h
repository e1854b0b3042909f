// runtime/gc/os/OSMemory.h
//
// The page heap's only way to the operating system's virtual memory.
//
// A reservation is a private anonymous mapping without access rights.
// Committing makes pages of it readable and writable in place; decommitting
// gives their memory back and leaves them reserved and inaccessible. Fresh
// and recommitted pages read as zero. None of these operations reports or
// retries anything: failures come back as null or false and the page heap
// decides.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VHgc {

constexpr size_t kOSPageSize = 4096;

// Platform answers that the heap reads as constants.
constexpr bool kUseReservedAddressSpace = true;
constexpr bool kCommitMergedRunsWhole = true;
constexpr bool kNewlyCommittedPagesAreDirty = false;

// 4096 once the platform's start-up initialisation has run, 0 before.
size_t pageSize();

// Reserves length bytes (whole pages). Without a start, at a random hint or
// wherever the system puts it; with a start, exactly there or not at all
// (null, and nothing stays mapped).
void* reservePages(void* start, size_t length);
bool commitPages(void* start, size_t length);
// False also when the range could not be made a reservation again after its
// memory was given back; the heap then drops the range from its tables.
bool decommitPages(void* start, size_t length);
bool releasePages(void* start, size_t length);

void* allocPageAligned(size_t length);
void freePageAligned(void* pointer);

// Private resident pages of the process (0 when it cannot be read).
size_t privateResidentPages();

} // namespace VHgc
