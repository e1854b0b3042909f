// platform/ios/text/PlatformTextRenderer.cpp
#include "platform/ios/text/PlatformTextRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/ios/text/PlatformFont.h"
#include "text/classic/ECharFormat.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextCodes.h"
#include "text/fonts/FontInstance.h"

namespace {

// Rounded and held to int32 (NaN gives 0).
int32_t roundToInt32(double value)
{
    // NaN is the one value unequal to itself. It must go before the clamp, which would pass it on
    // to a cast with no defined result.
    if (!(value == value))
        return 0;
    return int32_t(std::clamp(std::nearbyint(value), -2147483648.0, 2147483647.0));
}

} // namespace

// Null when no format is selected or its font is not a PlatformFont; the measuring methods then
// answer 0.
DeviceFontFace* PlatformTextRenderer::selectedFace()
{
    const ECharFormat* format = selectedFormat();
    auto* font = format ? dynamic_cast<PlatformFont*>(format->font) : nullptr;
    if (!font)
        return nullptr;
    const int version = owner() ? owner()->movieVersion() : contentVersion();
    return font->face(version, format->flags & ECharFormat::kBold, format->flags & ECharFormat::kItalic);
}

double PlatformTextRenderer::unitsToLayout(double designUnits, bool vertical) const
{
    const ECharFormat* format = selectedFormat();
    const DeviceFontFace* face = const_cast<PlatformTextRenderer*>(this)->selectedFace();
    if (!format || !face)
        return 0;
    // The size may be negative, hence fabs: an advance of 1024 in an em of 2048 at size -240 gives
    // 120 twips, and 240 once a matrix scale of 2 applies. Fields with embedded fonts keep plain
    // twips.
    const double twips = designUnits * std::fabs(double(format->size)) / face->unitsPerEm;
    if (!owner() || owner()->embedFonts())
        return twips;
    const MATRIX& m = owner()->textToDevice;
    return twips * (vertical ? m.getD() : m.getA());
}

double PlatformTextRenderer::deviceMeasureRun(TextRunChars chars, const uint16_t*, int32_t count, double)
{
    DeviceFontFace* face = selectedFace();
    if (!face)
        return 0;
    fontengine::FontStatus status = 0;
    double advances = 0;
    int32_t characters = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t code = chars.at(i);
        if (textcodes::isHighSurrogate(code) && i + 1 < count && textcodes::isLowSurrogate(chars.at(i + 1))) {
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600. The extra step of i skips the low half, so the pair counts as one
            // character for letter spacing.
            code = 0x10000 + ((code - 0xD800) << 10) + (chars.at(i + 1) - 0xDC00);
            ++i;
        }
        const uint32_t glyph = fontengine::fontGlyphForChar(&status, face->instance, code);
        advances += fontengine::fontGetAdvanceWidth(&status, face->instance, glyph);
        ++characters;
    }
    double width = unitsToLayout(advances, false);
    // Spacing is added after the conversion, once per character and the last one included: 3
    // characters at a spacing of 20 widen the run by 60.
    if (contentVersion() >= 8 && owner())
        width += double(characters) * letterSpacing();
    return width;
}

void PlatformTextRenderer::deviceFontMetrics(int32_t* ascent, int32_t* descent, int32_t* middle)
{
    *ascent = *descent = *middle = 0;
    DeviceFontFace* face = selectedFace();
    if (!face)
        return;
    fontengine::FontStatus status = 0;
    int32_t up = 0;
    int32_t down = 0;
    int32_t gap = 0;
    fontengine::fontGetLineMetrics(&status, face->instance, &up, &down, &gap);
    *ascent = (roundToInt32(unitsToLayout(up, true)));
    *descent = (roundToInt32(unitsToLayout(std::abs(down), true)));
    *middle = (*ascent + *descent) / 2;
}

void installPlatformTextRenderer()
{
    // The two factories belong together: the renderer finds its face only through a PlatformFont,
    // so a format holding another EFont would measure as 0.
    EFont::setFactory([](ECharFormat* owner) -> EFont* { return new PlatformFont(owner); });
    EDevice::setFactory([](RichEdit* owner) -> EDevice* { return new PlatformTextRenderer(owner); });
}
