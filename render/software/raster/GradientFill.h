// render/software/raster/GradientFill.h
//
// Gradient fills (RColor kind 2): up to 16 stops along a linear axis, a
// circle, or a circle with a moved focal point. The stops become a ramp of
// 257 colours shared through the player's cache; spans map each pixel into
// gradient space (the square -16384..16384 in both axes; linear ratio 0 at
// x = -16384, 255 at 16384; radial ratio 0 at the centre, 255 at radius
// 16384) and look the ramp up with pad, reflect or repeat spread. At the
// high-quality scales 8 and 16 a float ramp is interpolated between entries
// under an 8 x 8 ordered dither.
#pragma once

#include "player/core/GradRampHashTable.h"
#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <memory>

class CorePlayer;
class RColor;
class ScanlineRasterizer;

// A 16.16 matrix from pixel positions in 1/256 pixel to gradient space in
// 1/256 gradient unit.
struct GradientSampling {
    int32_t a = 0x10000, b = 0, c = 0, d = 0x10000, tx = 0, ty = 0;
};

struct GradientData {
    enum Code : int32_t { kLinear = 16, kRadial = 18, kFocal = 19 };
    static constexpr uint8_t kInterpolationMask = 3;
    static constexpr uint8_t kLinearLight = 1;

    CorePlayer* player = nullptr;
    int32_t code = kLinear;
    MATRIX matrix;
    GradientSampling sampling;
    GradientRampKey stops;
    // The shared ramp (player's cache), or ownRamp without a player.
    const uint32_t* ramp = nullptr;
    std::unique_ptr<uint32_t[]> ownRamp;
    std::unique_ptr<float[][4]> floatRamp;
    // Bits 0-1 interpolation, bits 2-3 spread (0 pad, 1 reflect, 2 repeat).
    uint8_t spreadAndInterpolation = 0;
    // In 1/256 of the radius along gradient x, -256..255.
    int16_t focal = 0;

    uint8_t spread() const { return (spreadAndInterpolation >> 2) & 3; }
    uint8_t interpolation() const { return spreadAndInterpolation & kInterpolationMask; }
};

// count stops; colour i is alpha percent (0..100) in the top byte over the
// low 24 bits of rgb i.
void packGradientStops(GradientRampKey* out, int32_t count, const uint8_t* ratios, const uint32_t* rgb,
    const double* alphaPercent);
// The 257 premultiplied entries of a stop record (GradientRampBuilder).
void buildGradientRamp(const GradientRampKey& stops, uint32_t* ramp);
// The same in float, not truncated after interpolation: red, green, blue,
// alpha per entry.
void buildGradientRampFloat(const GradientRampKey& stops, float (*ramp)[4]);

// The spread of a ramp index: pad clamps to 0..256, reflect mirrors every
// 256 entries (256 to 255, 257 to 254), repeat wraps modulo 256.
int32_t spreadGradientIndex(int32_t index, uint8_t spread);
// The ordered dither of the float ramps, 0..63 / 64, [y & 7][x & 7].
extern const uint8_t kGradientDither[8][8];

// Composites a top-first stack of fills over [x0, x1) of the raster's
// current 32-bit row, as compositeStack does, when it is one the row's
// words take directly: translucent gradients on 8-bit ramps, none in a
// blend group, over an opaque one or over opaque solids. False (nothing
// done) for any other stack.
bool compositeGradientStackOnRow(
    ScanlineRasterizer* raster, int32_t x0, int32_t x1, RColor* const* stack, int32_t count);

// buildCache and freeCache of a gradient fill.
void buildGradientCache(RColor* fill, ScanlineRasterizer* raster);
void freeGradientCache(RColor* fill);
