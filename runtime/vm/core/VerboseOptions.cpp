// runtime/vm/core/VerboseOptions.cpp
#include "runtime/vm/core/VerboseOptions.h"

#include <cstring>

namespace tvmplus {

namespace {

enum class HeapReport { None, Memstats, Sweep, Occupancy };

struct OptionWord {
    const char* word;
    uint32_t bits;
    HeapReport report;
};

// Matching order matters: the first option whose word begins the text wins.
constexpr OptionWord kOptionWords[] = {
    { "parse", kVerboseParse, HeapReport::None },
    { "verify", kVerboseVerify, HeapReport::None },
    { "interp", kVerboseInterp, HeapReport::None },
    { "traits", kVerboseTraits, HeapReport::None },
    { "builtins", kVerboseBuiltins, HeapReport::None },
    { "execpolicy", kVerboseExecPolicy, HeapReport::None },
    { "memstats", 0, HeapReport::Memstats },
    { "sweep", 0, HeapReport::Sweep },
    { "occupancy", 0, HeapReport::Occupancy },
};

bool endsList(char c)
{
    return static_cast<signed char>(c) < ' ';
}

} // namespace

VerboseOptions parseVerboseOptions(const char* text)
{
    VerboseOptions options;
    if (!text)
        return options;
    int32_t start = 0;
    for (;;) {
        // The word is text[start, end): up to a comma or the end of the list.
        int32_t end = start;
        while (!endsList(text[end]) && text[end] != ',')
            ++end;
        const int32_t length = end - start;
        const OptionWord* match = nullptr;
        for (const OptionWord& option : kOptionWords) {
            const int32_t n = int32_t(std::strlen(option.word));
            if (length >= n && std::memcmp(text + start, option.word, size_t(n)) == 0) {
                match = &option;
                break;
            }
        }
        if (!match) {
            options.unrecognised = start;
        } else {
            options.bits |= match->bits;
            options.heapMemstats |= match->report == HeapReport::Memstats;
            options.heapSweep |= match->report == HeapReport::Sweep;
            options.heapOccupancy |= match->report == HeapReport::Occupancy;
        }
        if (text[end] != ',')
            break;
        start = end + 1;
    }
    return options;
}

} // namespace tvmplus
