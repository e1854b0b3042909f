// runtime/builtins/tests/ScopedTimeZone.h: the zones the Date tests use, and
// the scoped TZ setting they are used with.
#pragma once

#include "runtime/gc/platform/tests/ScopedTimeZone.h"

namespace tvmplus::date_test {

// Zones the Date tests use.
inline constexpr const char* kZoneUtc = "UTC0";
inline constexpr const char* kZonePacific = "PST8PDT,M3.2.0,M11.1.0";
inline constexpr const char* kZoneEightWest = "XST8"; // no summer time
inline constexpr const char* kZoneIndia = "IST-5:30"; // five and a half hours east

using tvmplus::ScopedTimeZone;

} // namespace tvmplus::date_test
