// player/core/vm/PlayerCompatibilityFlags.cpp
#include "player/core/vm/PlayerCompatibilityFlags.h"

namespace tvmplus {

namespace {

// {first level, low bits set}: each row holds until the next one's level.
struct LevelRow {
    int32_t level;
    int32_t bits;
};
constexpr LevelRow kLevelRows[] = {
    { 2, 6 },
    { 3, 7 },
    { 4, 19 },
    { 5, 27 },
    { 6, 33 },
    { 7, 37 },
    { 8, 39 },
    { 9, 40 },
    { 10, 42 },
    { 11, 43 },
    { 13, 44 },
    { 17, 45 },
    { 29, 46 },
};

} // namespace

int32_t PlayerCompatibilityFlags::playerBitCount(int32_t level)
{
    int32_t bits = 0;
    for (const LevelRow& row : kLevelRows)
        if (level >= row.level)
            bits = row.bits;
    return bits;
}

} // namespace tvmplus
