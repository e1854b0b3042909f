// platform/api/globalization/NumberLocaleDefaults.h
//
// NumberLocaleDefaults: what an unset number property reads, taken from a
// fresh platform formatter of the engine's style for the actual locale.
#pragma once

#include "platform/api/globalization/LocaleStatus.h"

#include <cstdint>
#include <string>

namespace globalization {

class PlatformLocale;

struct NumberLocaleDefaults {
    int32_t values[8];
    // The status each numeric default was read with (a pattern number that
    // matches no row reads 1 with unsupportedError).
    LocaleStatus valueStatus[8];
    // By text index; missing[i] when the platform had none.
    std::u16string texts[7];
    bool missing[7];
    std::u16string groupingPattern;

    // Null when no platform formatter can be made.
    static NumberLocaleDefaults* read(const PlatformLocale* locale, int32_t kind);
    static void release(NumberLocaleDefaults* defaults);
};

} // namespace globalization
