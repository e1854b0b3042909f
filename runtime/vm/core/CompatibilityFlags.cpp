// runtime/vm/core/CompatibilityFlags.cpp
#include "runtime/vm/core/CompatibilityFlags.h"

namespace tvmplus {

uint32_t CompatibilityFlags::bitsForVersion(int32_t version)
{
    struct Row {
        int32_t fromVersion;
        uint32_t bits;
    };
    static constexpr Row kRows[] = {
        { 2, 0x00EEDF },
        { 4, 0x01FFDF },
        { 5, 0x05FFDF },
        { 6, 0x07FFFF },
        { 9, 0x0FFFFF },
        { 12, 0x3FFFFF },
    };
    uint32_t bits = 0;
    for (const Row& row : kRows)
        if (version >= row.fromVersion)
            bits |= row.bits;
    return bits;
}

} // namespace tvmplus
