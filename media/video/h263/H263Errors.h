// media/video/h263/H263Errors.h
//
// The result codes every operation of the Sorenson H.263 codec answers
// (0 success). The bit stream records some of them while reading or
// writing; a picture fails with the first one recorded.
#pragma once

#include <cstdint>

enum H263Result : int32_t {
    kH263Ok = 0,
    kH263NoMemory = 1,
    kH263OutputFull = 2,
    kH263Truncated = 4,
    kH263BadSourceFormat = 6,
    // No start code, version above 1, size 0 or size code 7, bits that match
    // no code; also no dequantisation table or no shared code trees.
    kH263Invalid = 12,
    kH263OutsideTable = 13,
    kH263UnknownOption = 16,
    kH263SizeMismatch = 30,
    kH263BadMacroblock = 44,
    kH263BadQuantChange = 47,
    kH263BadVector = 48,
    kH263NoState = 49,
    kH263BadTarget = 50,
};
