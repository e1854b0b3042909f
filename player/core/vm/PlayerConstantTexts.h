// player/core/vm/PlayerConstantTexts.h
//
// The texts of the player core's constant strings (PlayerTvmCore interns them
// at construction and hands them out by index: event types and enumeration
// values that native code compares by identity). Index 0 is the empty text.
#pragma once

#include <cstdint>

namespace tvmplus {

inline constexpr int32_t kPlayerConstantCount = 571;

// Indices native code of the player core names.
enum PlayerConstant : int32_t {
    kConstEnterFrame = 22,
    kConstUnknown = 84,
    kConstPlatformPackageRoot = 189,
    kConstFirstBlendMode = 244, // "opaque"; the blend modes run to "shader"
    kConstLastBlendMode = 259,
    kConstShaderFull = 339, // the shader precisions "full" and "fast"
    kConstShaderFast = 340,
};

extern const char* const kPlayerConstantTexts[kPlayerConstantCount];

} // namespace tvmplus
