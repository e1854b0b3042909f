// media/sound/SoundXform.h
//
// SoundXform: how loud a sound plays and how its two channels mix, in
// hundredths (100 = unchanged): the volume, then the 2 x 2 matrix that
// takes the left and right input to the left and right output. Script code
// sees it as a SoundTransform of five Numbers (1 = unchanged); the two
// conversions below are the only way between them.
#pragma once

#include <cstdint>

struct SoundXform {
    int32_t volume = 100;
    int32_t leftToLeft = 100;
    int32_t rightToLeft = 0;
    int32_t leftToRight = 0;
    int32_t rightToRight = 100;

    bool operator==(const SoundXform&) const = default;
};

// The five Numbers of a script SoundTransform, in its own field order.
struct SoundTransformValues {
    double volume = 1;
    double leftToLeft = 1;
    double leftToRight = 0;
    double rightToRight = 1;
    double rightToLeft = 0;

    bool operator==(const SoundTransformValues&) const = default;
};

// Each value times 100, truncated toward zero by the script's ToInt32 (so
// NaN gives 0 and nothing is undefined).
SoundXform soundTransformToXform(const SoundTransformValues& values);
// Each hundredth divided by 100.
SoundTransformValues xformToSoundTransform(const SoundXform& xform);
