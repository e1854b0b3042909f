// bench/BenchPeerAllocator.h: the C library allocator that the peers (and
// whatever else of a benchmark program uses malloc) run in, fixed before
// the program's first benchmark.
//
// glibc's malloc raises its mapping and trimming thresholds the first time
// it frees a large mapped chunk, and never lowers them again. So a peer
// ran in one of two allocators depending on what ran before it in the
// program: alone, the ZMF3 read's msgpack-c peer gave the top of its arena
// back and took it again with brk in every round (about 44,000 brk calls in
// one run, 120 us a round); after any benchmark whose peer had freed a few
// MB it kept that memory (55 us a round), and the ratio moved from 2.5 to 6
// with no change on our side. Fixed thresholds turn the adjustment off, and
// the values are the page heap's own rules, so both sides of a benchmark
// run from the same state whatever ran before: a request from 1 MiB on
// gets memory of its own that goes back to the system when freed (the
// heap's dedicated regions, 256 blocks and more), and up to 16 MiB of freed
// memory stays for reuse (the heap's kept free blocks). The run's context
// line "peer allocator" says so.
#pragma once

#include <cstddef>

namespace vhbench {

constexpr size_t kPeerMapFromBytes = size_t(1) << 20;
constexpr size_t kPeerKeepFreeBytes = size_t(16) << 20;

// True when the thresholds were fixed at start-up; false where malloc is
// not the C library's own (the address sanitizer brings its allocator).
bool peerAllocatorFixed();

} // namespace vhbench
