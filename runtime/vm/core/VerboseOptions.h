// runtime/vm/core/VerboseOptions.h
//
// The verbose option words of the host's "TX3Verbose" setting: a
// comma-separated list such as "parse,verify". Most words set a verbose bit
// of the core; "memstats", "sweep" and "occupancy" switch on reports of the
// page heap instead.
#pragma once

#include <cstdint>

namespace tvmplus {

inline constexpr uint32_t kVerboseBuiltins = 0x80000000u;
inline constexpr uint32_t kVerboseParse = 0x40000000u;
inline constexpr uint32_t kVerboseVerify = 0x20000000u;
inline constexpr uint32_t kVerboseInterp = 0x10000000u;
inline constexpr uint32_t kVerboseTraits = 0x04000000u;
inline constexpr uint32_t kVerboseExecPolicy = 0x02000000u;

struct VerboseOptions {
    uint32_t bits = 0; // OR of the kVerbose* bits named
    bool heapMemstats = false; // "memstats"
    bool heapSweep = false; // "sweep"
    bool heapOccupancy = false; // "occupancy"
    // Offset in the text of the last word that named no option, -1 when
    // every word did. An empty word (",," or a trailing comma) names none.
    int32_t unrecognised = -1;
};

// The list ends at the first byte below the space character, bytes read as
// signed, so a byte of 0x80 or above also ends it. A word names an option
// when it begins with the option's word ("parser" is "parse"); the first
// match in the order parse, verify, interp, traits, builtins, execpolicy,
// memstats, sweep, occupancy counts. A null text names nothing.
VerboseOptions parseVerboseOptions(const char* text);

} // namespace tvmplus
