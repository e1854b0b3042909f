// runtime/vm/core/ApiVersions.h
//
// API versioning of namespaces. Every namespace carries an API version; a
// URI in a bytecode block names its API index by a trailing marker unit, and
// the core maps an index to a version according to its series (0 for the
// player, 1 for the other product line). Indexes that a series does not
// ship map to kApiVersionNone, which no code can see.
#pragma once

#include <cstdint>

namespace tvmplus {

inline constexpr int32_t kApiIndexCount = 77; // indexes 0 to 76
inline constexpr int32_t kApiVersionNone = 76; // the version a series lacks
// The API version of a public namespace made without an index.
inline constexpr int32_t kPublicUnversioned = 76;

// The version marker units U+E294 (index 0) to U+E2E0 (index 76).
inline constexpr uint32_t kVersionMarkerFirst = 0xE294;
inline constexpr uint32_t kVersionMarkerLast = kVersionMarkerFirst + kApiIndexCount - 1;

constexpr bool isVersionMarker(uint32_t unit)
{
    return unit >= kVersionMarkerFirst && unit <= kVersionMarkerLast;
}

// The API version for apiIndex (0 to 76) in series 0 or 1. Other arguments
// are programming errors and stop the process.
int32_t apiVersionForIndex(int32_t apiIndex, int32_t series);

} // namespace tvmplus
