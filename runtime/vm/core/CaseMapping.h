// runtime/vm/core/CaseMapping.h
//
// Per-unit case mapping of VM strings: one UTF-16 unit to one unit, never a
// change of length. The mapping is fixed (see gen_case_tables.py); units
// without a case partner map to themselves.
#pragma once

#include <cstdint>

#include "runtime/vm/core/CaseTables.h"

namespace tvmplus {

inline uint32_t upperCaseCode(uint32_t unit)
{
    if (unit > 0xFFFF)
        return unit;
    using namespace casetables;
    return (unit + uint32_t(int32_t(kUpperDeltas[kUpperBlockIndex[unit >> 8]][unit & 0xFF]))) & 0xFFFF;
}

inline uint32_t lowerCaseCode(uint32_t unit)
{
    if (unit > 0xFFFF)
        return unit;
    using namespace casetables;
    return (unit + uint32_t(int32_t(kLowerDeltas[kLowerBlockIndex[unit >> 8]][unit & 0xFF]))) & 0xFFFF;
}

// The one 8-bit unit whose uppercase needs 16 bits (U+0178).
inline constexpr uint32_t kLatin1WithWideUpper = 0xFF;

} // namespace tvmplus
