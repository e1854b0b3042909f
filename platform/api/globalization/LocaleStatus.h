// platform/api/globalization/LocaleStatus.h
//
// LocaleStatus: the code every operation of the locale engine reports
// through, instead of throwing. 0 is success, codes above 0 are errors,
// negative codes warnings; the script classes keep the last one of each
// object and show it as a text.
#pragma once

#include <cstdint>

namespace globalization {

using LocaleStatus = int32_t;

enum LocaleStatusCode : LocaleStatus {
    kNoError = 0,
    kErrorCodeUnknown = 1,
    kUnexpectedToken = 2,
    kPatternSyntaxError = 3,
    kParseError = 4,
    kInvalidAttrValue = 5,
    kIllegalArgumentError = 6,
    kNumberOverflowError = 7,
    kInvalidCharFound = 8,
    kTruncatedCharFound = 9,
    kIndexOutOfBoundsError = 10,
    kPlatformAPIFailed = 11,
    kUnsupportedError = 12,
    kBufferOverflowError = 13,
    kMemoryAllocationError = 14,
    kUsingFallbackWarning = -127,
    kUsingDefaultWarning = -126,
};

inline bool isLocaleError(LocaleStatus status)
{
    return status > 0;
}

// Combines a new code into a status: an error outranks a warning, and the
// default warning outranks the fallback one; 0 changes nothing.
inline void raiseStatus(LocaleStatus* status, LocaleStatus code)
{
    if (code != 0 && (*status == 0 || *status < code))
        *status = code;
}

} // namespace globalization
