// render/bitmap/filters/FilterRecords.cpp: each kind's movie record. Fields
// a record does not carry keep the kind's defaults; values are not clamped
// beyond the blur cap (qualities reach 31, kernel sizes 255).
#include "render/bitmap/filters/FilterRecords.h"

#include <memory>

namespace {

// Inner, knockout and show-object: the top three bits of a flags byte.
void readShadowFlags(SDropShadowFilter& f, uint32_t bits)
{
    f.inner = (bits >> 7) & 1;
    f.knockout = (bits >> 6) & 1;
    f.showObject = (bits >> 5) & 1;
}

// Drop shadow and glow: the flags, then a 5-bit quality.
void readShadowBits(SDropShadowFilter& f, FilterRecordBytes& bytes)
{
    // One byte holds both parts. 0xB3 gives inner 1, knockout 0, showObject 1 and quality 19;
    // readBevelBits would take the same byte as full 1 and quality 3.
    const uint32_t bits = bytes.u8();
    readShadowFlags(f, bits);
    f.quality = int32_t(bits & 0x1F);
}

// Bevels: the flags, full, then a 4-bit quality.
void readBevelBits(SDropShadowFilter& f, FilterRecordBytes& bytes)
{
    const uint32_t bits = bytes.u8();
    readShadowFlags(f, bits);
    f.full = (bits >> 4) & 1;
    f.quality = int32_t(bits & 0x0F);
}

// Blur amounts, angle, distance and strength of the bevel kinds' records.
void readBevelGeometry(SDropShadowFilter& f, FilterRecordBytes& bytes)
{
    f.blurX = bytes.blurAmount();
    f.blurY = bytes.blurAmount();
    f.angle = bytes.fixed();
    f.distance = bytes.fixed();
    // Kept as the raw 16 bits, where 256 stands for 1.0: effectColor multiplies by it and shifts
    // right by 8, so strength 384 turns a mask value of 100 into 150.
    f.strength = int32_t(bytes.u16());
    readBevelBits(f, bytes);
}

SBitmapFilter* readDropShadow(FilterRecordBytes& bytes)
{
    // The readers do not check for a short record themselves; readFromMovie tests failed() after
    // the filter is linked.
    auto f = std::make_unique<SDropShadowFilter>();
    f->color = bytes.rgba();
    f->blurX = bytes.blurAmount();
    f->blurY = bytes.blurAmount();
    f->angle = bytes.fixed();
    f->distance = bytes.fixed();
    f->strength = int32_t(bytes.u16());
    readShadowBits(*f, bytes);
    return f.release();
}

SBitmapFilter* readBlur(FilterRecordBytes& bytes)
{
    auto f = std::make_unique<SBlurFilter>();
    f->blurX = bytes.blurAmount();
    f->blurY = bytes.blurAmount();
    // The quality is the top five bits, so 0x18 gives 3; the low three bits are dropped.
    f->quality = int32_t(bytes.u8() >> 3);
    return f.release();
}

SBitmapFilter* readGlow(FilterRecordBytes& bytes)
{
    auto f = std::make_unique<SGlowFilter>();
    f->color = bytes.rgba();
    f->blurX = bytes.blurAmount();
    f->blurY = bytes.blurAmount();
    // A glow record has no angle or distance, so strength follows the blur amounts directly.
    f->strength = int32_t(bytes.u16());
    readShadowBits(*f, bytes);
    return f.release();
}

SBitmapFilter* readBevel(FilterRecordBytes& bytes)
{
    auto f = std::make_unique<SBevelFilter>();
    f->color = bytes.rgba();
    // The bevel paints mask differences of 0 and above with the first colour and negative ones
    // with this one.
    f->secondColor = bytes.rgba();
    readBevelGeometry(*f, bytes);
    return f.release();
}

SBitmapFilter* readGradient(FilterRecordBytes& bytes, bool bevel)
{
    auto f = std::make_unique<SGradientFilter>(bevel);
    const uint32_t count = bytes.u8();
    for (uint32_t i = 0; i < count; ++i) {
        // Every colour is read even when there is no slot left to store it. Stopping at kMostStops
        // would leave the cursor among the colours, and the ratios and geometry would be read from
        // the wrong bytes.
        const uint32_t color = bytes.rgba();
        if (i < SGradientFilter::kMostStops)
            f->gradientColors[i] = color;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t ratio = bytes.u8();
        if (i < SGradientFilter::kMostStops)
            f->ratios[i] = uint8_t(ratio);
    }
    f->gradientCount = uint8_t(count < SGradientFilter::kMostStops ? count : SGradientFilter::kMostStops);
    readBevelGeometry(*f, bytes);
    // Must follow the stops and gradientCount, which the ramp is built from.
    f->buildRamp();
    return f.release();
}

SBitmapFilter* readConvolution(FilterRecordBytes& bytes)
{
    auto f = std::make_unique<SConvolutionFilter>();
    f->matrixX = int32_t(bytes.u8());
    f->matrixY = int32_t(bytes.u8());
    f->divisor = bytes.f32();
    f->bias = bytes.f32();
    // At most 255 × 255 entries; those the tag lacks stay 0.
    f->matrix.assign(size_t(f->matrixX) * size_t(f->matrixY), 0.0f);
    // The two size bytes set how many floats are read: 5 by 3 takes fifteen, and a 0 in either
    // takes none, so the colour then comes right after the bias.
    for (float& entry : f->matrix)
        entry = bytes.f32();
    f->color = bytes.rgba();
    const uint32_t flags = bytes.u8();
    f->preserveAlpha = flags & 1;
    f->clamp = (flags >> 1) & 1;
    return f.release();
}

SBitmapFilter* readColorMatrix(FilterRecordBytes& bytes)
{
    auto f = std::make_unique<SColorMatrixFilter>();
    for (float& entry : f->matrix)
        entry = bytes.f32();
    // Runs only after all entries are in, since it works from the finished matrix.
    f->prepareColorMatrix();
    return f.release();
}

} // namespace

SBitmapFilter* readFilterRecord(uint32_t type, FilterRecordBytes& bytes)
{
    switch (type) {
    case kDropShadowFilter:
        return readDropShadow(bytes);
    case kBlurFilter:
        return readBlur(bytes);
    case kGlowFilter:
        return readGlow(bytes);
    case kBevelFilter:
        return readBevel(bytes);
    case kGradientGlowFilter:
        // Both gradient kinds have the same record layout; the flag alone makes the filter
        // one-sided or two-sided.
        return readGradient(bytes, false);
    case kConvolutionFilter:
        return readConvolution(bytes);
    case kColorMatrixFilter:
        return readColorMatrix(bytes);
    case kGradientBevelFilter:
        return readGradient(bytes, true);
    default:
        return nullptr;
    }
}
