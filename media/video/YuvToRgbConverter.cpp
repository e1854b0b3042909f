// media/video/YuvToRgbConverter.cpp: the converter's tables.
#include "media/video/YuvToRgbConverter.h"

#include "media/video/BgrToYuv420.h"
#include "media/video/LumaWeights.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <new>

namespace {

// Rounds v to an integer as the tables do: truncate 256 v + 128 toward
// zero, then shift right arithmetically by 8.
int32_t tableTerm(double v)
{
    // Half of 256 is added first, so the shift rounds to nearest: 1.6 becomes 537 and then 2, and
    // -1.2 becomes -179 and then -1. The right shift floors, which is what makes negative terms
    // come out right.
    return static_cast<int32_t>(256.0 * v + 128.0) >> 8;
}

// Suits values of zero or more: the cast truncates toward zero, so -1.6 would give -1. That is why
// setMatrix rounds the green factors as positive numbers and puts the minus sign on afterwards.
int32_t nearest(double v)
{
    return static_cast<int32_t>(v + 0.5);
}

uint32_t fields(int32_t blue, int32_t green, int32_t red)
{
    return uint32_t(blue) | (uint32_t(green) << 10) | (uint32_t(red) << 20);
}

// Takes a channel that still carries its bias of 256 and may have other channels' bits above it,
// which the mask removes. A field of 200 stands for -56 and gives 0, 300 gives 44, and 600 stands
// for 344 and gives 255.
uint8_t clipField(uint32_t field)
{
    field &= 0x3FF;
    if (field < 256)
        return 0;
    if (field > 511)
        return 255;
    return uint8_t(field - 256);
}

} // namespace

YuvToRgbConverter* YuvToRgbConverter::create(int32_t matrix, bool fullRange)
{
    void* memory = VHgc::systemAlloc(sizeof(YuvToRgbConverter));
    if (!memory)
        return nullptr;
    auto* converter = new (memory) YuvToRgbConverter();
    setMatrix(converter, matrix, fullRange);
    encoderInputTables();
    return converter;
}

void YuvToRgbConverter::destroy(YuvToRgbConverter* converter)
{
    if (!converter)
        return;
    // The object was built by placement new in memory from systemAlloc, so the destructor is
    // called by hand and the memory goes back to systemFree; delete would not match.
    converter->~YuvToRgbConverter();
    VHgc::systemFree(converter);
}

void YuvToRgbConverter::setMatrix(YuvToRgbConverter* converter, int32_t matrix, bool fullRange)
{
    if (!converter || (converter->m_matrix == matrix && converter->m_fullRange == fullRange))
        return;
    converter->m_matrix = matrix;
    converter->m_fullRange = fullRange;

    const LumaWeights w = lumaWeightsOf(matrix);
    const double kg = 1.0 - w.kr - w.kb;
    // Video range stretches 219 luma steps and 224 chroma steps over 255; full range leaves both
    // as they are.
    const double ky = fullRange ? 1.0 : 255.0 / 219.0;
    const double kc = fullRange ? 1.0 : 255.0 / 224.0;
    const int32_t y0 = fullRange ? 0 : 16;
    const double rCr = kc * (2.0 - 2.0 * w.kr);
    const double bCb = kc * (2.0 - 2.0 * w.kb);
    // Green is what remains of luma after the red and blue shares, hence the division by kg; the
    // table entries subtract both green terms.
    const double gCr = kc * w.kr * (2.0 - 2.0 * w.kr) / kg;
    const double gCb = kc * w.kb * (2.0 - 2.0 * w.kb) / kg;

    // Both ranges clamp their inputs to the video range's limits.
    for (int i = 0; i < 256; ++i) {
        const int32_t yc = std::clamp(i, 16, 235);
        const int32_t c = std::clamp(i - 128, -112, 112);
        const int32_t y = tableTerm(ky * (yc - y0));
        converter->m_entries[kLuma + i] = fields(y, y, y);
        // The bias of 256 keeps negative terms from borrowing from the next field. Green gets it
        // from both the Cr and the Cb entry, and kCorrection takes one back. Full-range grey with
        // Y 128 and neutral chroma sums to 128 + 256 + 256 - 256 = 384 in green and 128 + 256 =
        // 384 in red, both meaning 128.
        converter->m_entries[kCr + i] = fields(0, tableTerm(-gCr * c) + 256, tableTerm(rCr * c) + 256);
        converter->m_entries[kCb + i] = fields(tableTerm(bCb * c) + 256, tableTerm(-gCb * c) + 256, 0);
    }
    converter->m_lumaOffset = y0;
    converter->m_lumaGain128 = nearest(ky * 128.0);
    converter->m_redFromCr64 = nearest(rCr * 64.0);
    converter->m_blueFromCb64 = nearest(bCb * 64.0);
    converter->m_greenFromCr64 = nearest(gCr * 64.0);
    converter->m_greenFromCb64 = nearest(gCb * 64.0);
    converter->m_chromaOffset = 128;
    // With 13 fraction bits a signed 16-bit factor can hold gains below 4.
    converter->m_lumaFactor = uint16_t(nearest(ky * 8192.0));
    converter->m_redFactor = int16_t(nearest(rCr * 8192.0));
    converter->m_greenCrFactor = int16_t(-nearest(gCr * 8192.0));
    converter->m_greenCbFactor = int16_t(-nearest(gCb * 8192.0));
    converter->m_blueFactor = int16_t(nearest(bCb * 8192.0));
    // Comes last because the fits are checked against the entries written above.
    converter->fitTableTerms();
}

uint32_t YuvToRgbConverter::toArgbClipped(uint32_t sum)
{
    return 0xFF000000u | (uint32_t(clipField(sum >> 20)) << 16) | (uint32_t(clipField(sum >> 10)) << 8)
        | clipField(sum);
}

uint32_t YuvToRgbConverter::toArgb(uint8_t y, uint8_t cb, uint8_t cr, uint8_t alpha) const
{
    if (alpha == 0)
        return 0;
    const uint32_t rgb = toArgb(y, cb, cr);
    // The colour counts as already multiplied by alpha, so it is capped and not scaled: at alpha
    // 128 a red of 180 becomes 128 and a red of 90 stays 90.
    const uint32_t r = std::min<uint32_t>((rgb >> 16) & 0xFF, alpha);
    const uint32_t g = std::min<uint32_t>((rgb >> 8) & 0xFF, alpha);
    const uint32_t b = std::min<uint32_t>(rgb & 0xFF, alpha);
    return (uint32_t(alpha) << 24) | (r << 16) | (g << 8) | b;
}
