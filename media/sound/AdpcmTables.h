// media/sound/AdpcmTables.h
//
// The ADPCM tables of the movie sound format: the 89 quantiser steps, and
// per code size (2..5 bits) how the step index moves for each magnitude.
// The movie tool's encoder uses the same tables.
#pragma once

#include <cstdint>

namespace adpcm {

constexpr int kPacketSamples = 4096;
constexpr int kHeaderBits = 22; // 16-bit initial sample, 6-bit step index
constexpr int kMostIndex = 88;

constexpr int16_t kSteps[kMostIndex + 1] = { 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34,
    37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307,
    337, 371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878,
    2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493,
    10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767 };

constexpr int8_t kIndex2[2] = { -1, 2 };
constexpr int8_t kIndex3[4] = { -1, -1, 2, 4 };
constexpr int8_t kIndex4[8] = { -1, -1, -1, -1, 2, 4, 6, 8 };
constexpr int8_t kIndex5[16] = { -1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16 };

// The index table of a code size 2..5.
constexpr const int8_t* indexTable(int codeSize)
{
    return codeSize == 2 ? kIndex2 : codeSize == 3 ? kIndex3 : codeSize == 4 ? kIndex4 : kIndex5;
}

// One code's step from the predicted sample: the sign is the top bit; each
// magnitude bit adds the step shifted by its place, and half the smallest
// place is always added.
struct Channel {
    int32_t sample = 0;
    int32_t index = 0;

    void apply(uint32_t code, int codeSize)
    {
        const int32_t step = kSteps[index];
        const uint32_t signBit = 1u << (codeSize - 1);
        const uint32_t magnitude = code & (signBit - 1);
        int32_t delta = step >> (codeSize - 1);
        for (int k = 0; k < codeSize - 1; ++k)
            if (magnitude & (signBit >> (k + 1)))
                delta += step >> k;
        sample += (code & signBit) ? -delta : delta;
        sample = sample < -32768 ? -32768 : sample > 32767 ? 32767 : sample;
        index += indexTable(codeSize)[magnitude];
        index = index < 0 ? 0 : index > kMostIndex ? kMostIndex : index;
    }
};

} // namespace adpcm
