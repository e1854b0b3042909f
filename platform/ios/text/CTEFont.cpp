// platform/ios/text/CTEFont.cpp
#include "platform/ios/text/CTEFont.h"

#include "platform/ios/text/DeviceFontNames.h"
#include "platform/ios/text/DeviceUIFonts.h"
#include "platform/ios/text/UIFont.h"
#include "player/core/CorePlayer.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "text/classic/ECharFormat.h"
#include "text/classic/RichEdit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The longest piece of a face name that is tried, in bytes. A longer piece is cut to this, and a
// cut inside a multi-byte character leaves a name that is no longer valid UTF-8.
constexpr size_t kMaxPiece = 255;
// Formats keep the size as minus its height in twips.
constexpr int32_t kTwipsPerPixel = 20;

} // namespace

std::vector<std::string> deviceFontLastResorts(
    const std::string& lastPiece, int version, uint32_t formatFlags, int language)
{
    // Before version 6 neither the language nor lastPiece plays a part.
    if (version < 6)
        return { formatFlags & ECharFormat::kDoubleByteFont ? "Hiragino Kaku Gothic ProN"
                                                            : "Times New Roman" };
    switch (language) {
    case 2: { // Japanese: the Mincho and Osaka names are Shift-JIS, never UTF-8
        const bool mincho = lastPiece.find("\x96\xBE\x92\xA9") != std::string::npos
            || lastPiece.find("Mincho") != std::string::npos;
        // The first name fails the UTF-8 check in createDeviceUIFont unless the family lookup
        // turns it into another face; the second name is there for that case.
        return { mincho ? "\x83\x71\x83\x89\x83\x4D\x83\x6D\x96\xBE\x92\xA9 Pro W3"
                        : "Osaka\x81\x7C\x93\x99\x95\x9D",
            "Hiragino Kaku Gothic ProN" };
    }
    case 3:
        return { "AppleGothic" };
    case 4:
        return { "Heiti SC" };
    case 5:
        return { "Heiti TC" };
    default:
        return { "Times New Roman" };
    }
}

int32_t pointSizeOfSizeValue(int32_t sizeValue)
{
    // Negating in 64 bits keeps INT32_MIN from overflowing; it gives INT32_MAX. A value of -12
    // gives 12, and so does 120.
    return sizeValue < 0 ? int32_t(-int64_t(sizeValue) > INT32_MAX ? INT32_MAX : -int64_t(sizeValue))
                         : sizeValue / 10;
}

int32_t scaledPointSize(int32_t size, double d, bool floatForm, int32_t fixedD, int version)
{
    int64_t scaled;
    if (floatForm) {
        const float product = float(d) * float(size);
        // A NaN product gives 0, and the inner clamp comes before lrintf so that the result fits
        // even a 32-bit long. With size 13 and d 1.5 the product 19.5 rounds to 20, where the
        // fixed form below truncates it to 19.
        scaled = product == product
            ? std::clamp<int64_t>(std::lrintf(std::clamp(product, -2.0e9f, 2.0e9f)), INT32_MIN, INT32_MAX)
            : 0;
    } else {
        scaled = int64_t(size) * fixedD / 65536; // truncates toward zero
    }
    // Tested after both forms, so it also catches a NaN product and a size that was 0 before
    // scaling.
    if (version >= 8 && scaled == 0)
        scaled = 1;
    return int32_t(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
}

int32_t rasterScaledSize(int32_t size, bool embedFonts, int version, int32_t rasterFactor)
{
    // pointSize passes a factor of 0 when the field has no raster; the test fails then, so nothing
    // is divided by it. Size 48 at factor 4 gives 12.
    return embedFonts && version >= 13 && rasterFactor >= 1 ? size / rasterFactor : size;
}

CTEFont::~CTEFont()
{
    if (m_uiFont)
        m_uiFont->release();
}

void CTEFont::refresh()
{
    if (m_uiFont)
        m_uiFont->release();
    // With no font held, uiFont chooses again whatever m_chosenStyle still says.
    m_uiFont = nullptr;
}

double CTEFont::pointSize(RichEdit* field) const
{
    ECharFormat* format = owner();
    if (!format)
        return 0;
    // The stored minus-twips value as the size value of pixels it stands for.
    const int32_t sizeValue = format->size < 0 ? format->size / kTwipsPerPixel : format->size;
    // A stored -240 has become -12 and gives 12 here; -19 to -1 truncate to 0, which
    // scaledPointSize raises to 1 from version 8 on.
    int32_t s = pointSizeOfSizeValue(sizeValue);
    if (!field)
        return s;
    const int version = field->movieVersion();
    const RenderTarget* raster = field->node() ? field->node()->renderTarget() : nullptr;
    s = rasterScaledSize(
        s, field->flags & RichEdit::kEmbedFonts, version, raster ? raster->rasterScale() : 0);
    // The field's matrix maps its twips to layout units; a pixel is 20 of
    // its twips, so the vertical scale of a pixel is 20 d.
    const MATRIX& m = field->textToDevice;
    CorePlayer* player = field->player();
    const bool floatForm = version >= 8 && player && player->isVersion8Context();
    // A matrix d of 0.05 gives a scale of 1, which is 65536 in the fixed form and leaves the size
    // as it is.
    const double d = m.getD() * kTwipsPerPixel;
    const int64_t fixedD = std::clamp<int64_t>(std::llround(d * 65536), INT32_MIN, INT32_MAX);
    return scaledPointSize(s, d, floatForm, int32_t(fixedD), version);
}

UIFont* CTEFont::uiFont(CorePlayer*, RichEdit* field, int version)
{
    ECharFormat* format = owner();
    const uint32_t style = format ? format->flags & (ECharFormat::kBold | ECharFormat::kItalic) : 0;
    // A null font never counts as chosen, so a search that found nothing is repeated on the next
    // call.
    if (m_uiFont && m_chosenStyle == style)
        return m_uiFont;
    const int32_t size = int32_t(pointSize(field));
    const uint32_t uiStyle = uiStyleOf(style);
    DeviceFontCache* cache = &DeviceFontCache::shared();
    // The whole face string is mapped before it is split, so "_sans" alone becomes "Helvetica",
    // while a list that contains it matches no generic name and is tried piece by piece as
    // written.
    const std::string mapped = mapGenericDeviceFont(faceFor(version).c_str());
    UIFont* chosen = nullptr;
    std::string lastPiece;
    // The last piece ends at the string's size and moves start one past it, which stops the loop.
    // After a trailing comma start equals the size, and the empty piece is skipped.
    for (size_t start = 0; start <= mapped.size() && !chosen;) {
        size_t comma = mapped.find(',', start);
        if (comma == std::string::npos)
            comma = mapped.size();
        std::string piece = mapped.substr(start, std::min(comma - start, kMaxPiece));
        start = comma + 1;
        if (piece.empty())
            continue;
        lastPiece = piece;
        findOrCreateDeviceUIFont(cache, piece.c_str(), uiStyle, size, &chosen);
    }
    if (!chosen) {
        // Without a field the code is 1, which takes the default branch of the last resorts.
        const int language = field ? field->fontLanguageCode() : 1;
        for (const std::string& name :
            deviceFontLastResorts(lastPiece, version, format ? format->flags : 0, language))
            if (findOrCreateDeviceUIFont(cache, name.c_str(), uiStyle, size, &chosen))
                break;
    }
    // The cache only lends the font and may drop it later, so this object takes its own reference.
    // Retaining before the release below keeps the font alive when both are the same one.
    if (chosen)
        chosen->retain();
    const bool changed = chosen != m_uiFont;
    if (m_uiFont)
        m_uiFont->release();
    m_uiFont = chosen;
    m_chosenStyle = style;
    if (changed && format)
        format->invalidateMetrics();
    return m_uiFont;
}
