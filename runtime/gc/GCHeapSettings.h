// runtime/gc/GCHeapSettings.h
//
// GCHeapSettings: the page heap's settings, copied into the heap when it is
// created. The heap reads the sizes, limits, exit status and the mechanics
// flags; the collector and its policy read the statistics flags, eager
// sweeping, the load table, the load ceiling and the work ratio.
//
// Sizes and limits are counts of 4096-byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace VHgc {

struct GCHeapSettings {
    static constexpr int kLoadEntries = 7;

    // Fills the defaults, then reads "VHGC_HEAP_LIMIT",
    // "VHGC_HEAP_SOFT_LIMIT" and "VHGC_HEAP_KEPT_FREE" (decimal block
    // counts) from the environment.
    GCHeapSettings();

    // Parses one of the heap's option words. Returns false when the word is
    // not one of them (the caller tries its other parsers). A recognised
    // word with a bad value sets malformed and leaves the settings as they
    // were. nextWord is the following command-line word, or null; it is
    // the value when the option stands alone ("-gcwork 0.5").
    bool parseOption(const char* word, bool& malformed, const char* nextWord);

    size_t initialSize = 512; // never decommitted below
    // Free blocks a decommit pass leaves committed while the heap is within
    // its limits, on top of the pass's own 25 %: a burst of short-lived
    // objects frees and takes back about this much every cycle, and giving
    // it back each time makes the next cycle commit and fault it in again
    // (some 8 ms a cycle for 15 MB). A pass keeps more when the last two
    // cycles each took up more (GCHeap::decommit). 0
    // ("VHGC_HEAP_KEPT_FREE=0") gives back the whole excess over a quarter
    // free at each pass, and releases every freed dedicated region at once
    // (otherwise up to twice this many blocks of them wait for a request of
    // their size, GCHeap::keepRegion).
    size_t keptFreeBlocks = 4096;
    size_t hardLimit = std::numeric_limits<size_t>::max(); // all ones: no limit
    size_t softLimit = 0; // 0: none
    uint32_t oomExitStatus = 0; // 0: none
    bool useReservedAddressSpace;
    bool commitMergedRunsWhole;
    bool verbose = false;
    bool returnMemory = true;
    bool gcStats = false;
    bool sweepStats = false;
    bool eagerSweeping = false;
    double loadFactors[kLoadEntries] = { 2.5, 2.0, 1.75, 1.5, 1.25, 1.2, 1.125 };
    double loadBounds[kLoadEntries] = { 10, 25, 50, 75, 150, 300, std::numeric_limits<double>::max() };
    double loadCeiling = 1.15;
    double gcWorkRatio = 0.25;
};

} // namespace VHgc
