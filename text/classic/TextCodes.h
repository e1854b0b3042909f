// text/classic/TextCodes.h
//
// The code units classic text treats specially.
#pragma once

#include <cstdint>

namespace textcodes {

constexpr uint16_t kTab = 9;
constexpr uint16_t kLineFeed = 10;
constexpr uint16_t kCarriageReturn = 13;
constexpr uint16_t kSpace = 32;
constexpr uint16_t kNoBreakSpace = 160;

inline bool isHighSurrogate(uint32_t code)
{
    return code >= 0xD800 && code <= 0xDBFF;
}

inline bool isLowSurrogate(uint32_t code)
{
    return code >= 0xDC00 && code <= 0xDFFF;
}

} // namespace textcodes
