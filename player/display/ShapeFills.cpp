// player/display/ShapeFills.cpp: fill styles of shapes and morph shapes,
// and the sampling matrices of gradient and bitmap fills.
#include "player/core/CorePlayer.h"
#include "player/display/BitmapSampling.h"
#include "player/display/MorphInterpolation.h"
#include "player/display/ShapeParser.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kGradientBit = 0x10;
constexpr uint8_t kBitmapBit = 0x40;
constexpr uint8_t kRadial = 0x12;
constexpr uint8_t kFocalRadial = 0x13;
// The not-smoothed bit of a bitmap fill type.
constexpr uint8_t kNotSmoothed = 0x02;
constexpr int32_t kMaxGradientEntries = 16;

// What a bitmap fill that finds no bitmap draws.
constexpr ColorChannels kOpaqueRed { 0, 0, 255, 255 };

int32_t clampChannel(int32_t v)
{
    return std::clamp(v, 0, 255);
}

uint32_t transformARGB(uint32_t argb, const ColorTransform& cx)
{
    const int32_t a = clampChannel(cx.alphaOffset + cx.alphaMultiplier * int32_t(argb >> 24) / 256);
    const int32_t r = clampChannel(cx.redOffset + cx.redMultiplier * int32_t((argb >> 16) & 0xff) / 256);
    const int32_t g = clampChannel(cx.greenOffset + cx.greenMultiplier * int32_t((argb >> 8) & 0xff) / 256);
    const int32_t b = clampChannel(cx.blueOffset + cx.blueMultiplier * int32_t(argb & 0xff) / 256);
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

int32_t times(int32_t v, int32_t factor)
{
    return int32_t(uint32_t(v) * uint32_t(factor));
}

} // namespace

void ShapeParser::applyColorTransform(GradientFill& gradient, bool* translucent) const
{
    if (colorTransform.flags == 0)
        return;
    const int32_t count = std::min<int32_t>(gradient.count, kMaxGradientEntries);
    for (int32_t i = 0; i < count; ++i)
        gradient.colors[i] = transformARGB(gradient.colors[i], colorTransform);
    if (colorTransform.alphaMultiplier < 256 || colorTransform.alphaOffset < 0)
        *translucent = true;
}

bool ShapeParser::readFillStyle(RColor* color, PatternFill* pattern)
{
    return readAnyFillStyle(color, pattern, false);
}

bool ShapeParser::readMorphFillStyle(RColor* color, PatternFill* pattern)
{
    return readAnyFillStyle(color, pattern, true);
}

// A shape's fill style, or a morph's with its start and end values
// interpolated at the ratio (morph colours are always RGBA).
bool ShapeParser::readAnyFillStyle(RColor* color, PatternFill* pattern, bool morph)
{
    const RasterRecordHooks* hooks = color ? rasterRecordHooks() : nullptr;
    const bool withAlpha = morph || rgba;
    const uint8_t type = m_reader.readU8();
    pattern->color = color;
    // Both matrices of a morph, interpolated unless only the start counts.
    auto readMatrices = [&](MATRIX* out, bool interpolate) {
        MATRIX start;
        readMatrix(&start);
        if (!morph) {
            *out = start;
            return;
        }
        MATRIX end;
        readMatrix(&end);
        if (interpolate)
            interpolateMatrix(start, end, ratio, floatMatrices, out);
        else
            *out = start;
    };
    if (type & kGradientBit) {
        // 1. Gradient: matrix, spread, interpolation and entries.
        GradientFill& g = pattern->gradientFill;
        g = GradientFill {};
        readMatrices(&g.matrix, true);
        const uint8_t layout = m_reader.readU8();
        g.spread = layout >> 6;
        g.interpolation = (layout >> 4) & 3;
        g.count = layout & 15;
        bool translucent = false;
        for (int32_t i = 0; i < g.count; ++i) {
            g.ratios[i] = m_reader.readU8();
            g.colors[i] = m_reader.readColorARGB(withAlpha);
            if (morph) {
                const uint8_t endRatio = m_reader.readU8();
                const uint32_t endColor = m_reader.readColorARGB(true);
                g.ratios[i] = uint8_t(interpolateValue(g.ratios[i], endRatio, ratio));
                g.colors[i] = interpolateARGB(g.colors[i], endColor, ratio);
            }
            if ((g.colors[i] >> 24) != 255)
                translucent = true;
        }
        applyColorTransform(g, &translucent);
        g.type = type;
        if (type == kFocalRadial) {
            g.focalPoint = int16_t(m_reader.readU16());
            if (morph)
                g.focalPoint = int16_t(interpolateValue(g.focalPoint, int16_t(m_reader.readU16()), ratio));
        }
        // A radial gradient that reflects or repeats is drawn by the focal
        // painter, centred.
        if (type == kRadial && g.spread != 0) {
            g.type = kFocalRadial;
            g.focalPoint = 0;
        }
        pattern->gradient = true;
        pattern->isPattern = true;
        pattern->translucent = translucent;
    } else if (type & kBitmapBit) {
        // 2. Bitmap: opaque red unless the id names a bitmap. Content before
        // version 8 draws a morph's bitmap at its start matrix throughout.
        const uint16_t id = m_reader.readU16();
        BitmapFill& b = pattern->bitmapFill;
        b = BitmapFill {};
        readMatrices(&b.matrix, runningVersion >= 8);
        if (hooks)
            hooks->setSolid(color, nullptr, kOpaqueRed);
        const CharacterDefinition* character = lookup(id);
        if (character && character->kind == CharacterDefinition::kBitmap) {
            b.type = smoothingOverride ? uint8_t(type & ~kNotSmoothed) : type;
            b.bitmap = character;
            b.core = lookup.bitmapCore(character);
            b.colorTransform = colorTransform;
            pattern->gradient = false;
            pattern->isPattern = true;
            // Ready for drawing: a purged image is rebuilt (or a queued
            // decode awaited) now, not in the middle of a paint.
            if (b.core && !b.core->hasBits() && !b.core->isSurfaceBacked()
                && b.core->format() != SBitmapCore::kFormatFrameSource)
                b.core->ensureBits();
            if (player && player->abortFlag())
                fail();
        }
    } else if (type != 0) {
        // 4. No other kind exists.
        fail();
        return false;
    } else {
        // 3. Solid.
        ColorChannels channels;
        m_reader.readColorChannels(&channels, withAlpha);
        if (morph) {
            ColorChannels end;
            m_reader.readColorChannels(&end, true);
            interpolateColor(ColorChannels(channels), end, ratio, &channels);
        }
        if (hooks)
            hooks->setSolid(color, colorTransform.flags ? &colorTransform : nullptr, channels);
    }
    if (pastData())
        fail();
    return !error();
}

void ShapeParser::prepareFill(PatternFill& pattern, const MATRIX* cell, bool withCache)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks || !pattern.color || !pattern.isPattern)
        return;
    // Movies before version 7 sample in pixels, later ones in sub-pixels.
    const int32_t pixelScale = movieVersion < 7 ? 1 : std::max(rasterScale, 1);
    // The node's matrix, then the cell of a refit: the cell maps the fill's
    // device rectangle under the plain matrix onto its sliced one.
    MATRIX placed = matrix;
    if (cell) {
        MATRIX cellCopy = *cell;
        MATRIX::concat(matrix, cellCopy, &placed);
    }
    MATRIX shape = placed;
    if (movieVersion < 7) {
        if (raster)
            hooks->unscaleMatrix(raster, placed, &shape);
        else if (rasterScale > 1) {
            MATRIX down;
            down.setScaleFixed(MATRIX::kOne / rasterScale, MATRIX::kOne / rasterScale);
            MATRIX copy = placed;
            MATRIX::concat(copy, down, &shape);
        }
    }
    if (pattern.gradient) {
        GradientFill& g = pattern.gradientFill;
        sampleGradient(shape, pixelScale, player, g);
        hooks->setGradient(pattern.color, g, pattern.translucent);
    } else {
        BitmapFill& b = pattern.bitmapFill;
        // A bitmap without pixels stays opaque red.
        SBitmapCore* core = b.core;
        if (!core || core->getWidth() <= 0 || core->getHeight() <= 0
            || (!core->hasBits() && !core->isSurfaceBacked()
                && core->format() != SBitmapCore::kFormatFrameSource)) {
            hooks->setSolid(pattern.color, nullptr, kOpaqueRed);
            pattern.translucent = false;
            if (withCache && raster)
                hooks->buildCache(pattern.color, raster);
            return;
        }
        MATRIX fill = b.matrix;
        shapeFillSampling(
            fill, shape, rasterScale, pixelScale, movieVersion >= 8 && !cell && floatMatrices, player, &b);
        const bool translucent
            = core->isTransparent() || colorTransform.alphaMultiplier < 256 || colorTransform.alphaOffset < 0;
        pattern.translucent = translucent;
        hooks->setBitmap(pattern.color, b, translucent);
    }
    if (withCache && raster)
        hooks->buildCache(pattern.color, raster);
}

void ShapeParser::sampleGradient(const MATRIX& shape, int32_t pixelScale, CorePlayer* player, GradientFill& g)
{
    MATRIX placed = shape;
    MATRIX fill = g.matrix;
    // The gradient square is sampled in 1/256 units; a reflected or
    // repeated one wraps at 255.
    placed.tx = times(placed.tx, 256);
    placed.ty = times(placed.ty, 256);
    const int32_t factor = g.spread == 0 ? 256 : 255;
    fill.tx = times(fill.tx, factor);
    fill.ty = times(fill.ty, factor);
    MATRIX product;
    MATRIX::concat(fill, placed, &product);
    product.invert(&g.sampling, player);
    g.pixelScale = pixelScale;
}

void ShapeParser::refitScale9Fills()
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks || !scale9)
        return;
    for (PatternFill& pattern : patterns) {
        const SRECT* pair = hooks->fillBounds(pattern.color);
        MATRIX cell;
        cell.setIdentity(player);
        if (pair && !pair[0].isEmpty() && !pair[1].isEmpty())
            cell.setRectToRect(pair[0], pair[1], player);
        prepareFill(pattern, &cell, buildCaches);
    }
}
