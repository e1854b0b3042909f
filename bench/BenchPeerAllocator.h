// bench/BenchPeerAllocator.h: the C library allocator that the peers (and
// whatever else of a benchmark program uses malloc) run in, fixed before
// the program's first benchmark.
//
// glibc's malloc raises its mapping and trimming thresholds the first time
// it frees a large mapped chunk, and never lowers them again. So a peer
// that allocates and frees a few hundred KB each round ran in one of two
// allocators depending on what ran before it in the program: alone, the
// ZMF3 read's msgpack-c peer gave the top of its arena back and took it
// again with brk in every round (about 44,000 brk calls in one run, 120 us
// a round); after any benchmark whose peer had freed a few MB it kept that
// memory (55 us a round), and the ratio moved from 2.5 to 6 with no change
// on our side. Fixed thresholds turn the adjustment off: every peer runs in
// the warm allocator a long-running program has, whatever ran before it,
// and the run's context line "peer allocator" says so.
#pragma once

#include <cstddef>

namespace vhbench {

// glibc's own ceiling for the mapping threshold on 64-bit systems, and the
// trimming threshold its adjustment pairs with it (twice as much).
constexpr size_t kPeerMapFromBytes = size_t(32) << 20;
constexpr size_t kPeerKeepFreeTopBytes = size_t(64) << 20;

// True when the thresholds were fixed at start-up; false where malloc is
// not the C library's own (the address sanitizer brings its allocator).
bool peerAllocatorFixed();

} // namespace vhbench
