// render/bitmap/bitmapdata/BitmapDataErrors.h: the errors the bitmap-data
// natives raise themselves.
#pragma once

#include "player/core/vm/PlayerToplevel.h"

#include <cstdint>

namespace tvmplus {

// Holds the error numbers and a helper that throws 2015 through the toplevel. The helper never
// returns, so callers such as requireCore use the core straight after their check.
inline constexpr int32_t kInvalidBitmapDataError = 2015;
inline constexpr int32_t kIncorrectTypeError = 2005;
inline constexpr int32_t kIndexOutOfBoundsError = 2006;
inline constexpr int32_t kOutOfMemoryError = 1000;
inline constexpr int32_t kInvalidArgumentValueError = 1508;
inline constexpr int32_t kInvalidParameterError = 2004;
inline constexpr int32_t kNotAcceptedValueError = 2008;
inline constexpr int32_t kNegativeParameterError = 2027;
inline constexpr int32_t kOperationFailedError = 3699;

// ArgumentError 2015 "Invalid BitmapData.".
[[noreturn]] inline void raiseInvalidBitmapData(PlayerToplevel* toplevel)
{
    // Must leave by throwing, as the function is marked noreturn.
    toplevel->throwArgumentError(kInvalidBitmapDataError);
}

} // namespace tvmplus
