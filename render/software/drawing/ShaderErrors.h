// render/software/drawing/ShaderErrors.h: the error ids the shader natives
// raise and the platform class they test targets against.
#pragma once

#include <cstdint>

namespace tvmplus::shadererrors {

inline constexpr int32_t kOutOfMemory = 1000;
inline constexpr int32_t kInvalidParameter = 2004;
inline constexpr int32_t kNoByteCode = 2171;
inline constexpr int32_t kJobStarted = 2172;
inline constexpr int32_t kBitmapDataClass = 568;

} // namespace tvmplus::shadererrors
