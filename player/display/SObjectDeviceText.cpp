// player/display/SObjectDeviceText.cpp: DefineText drawn through the
// platform's device fonts. Each font is tested once; one refusal makes the
// text fall back to ordinary rendering for good.
#include "player/display/DeviceText.h"
#include "player/display/SObject.h"
#include "player/display/StaticTextGlyphs.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/ScriptPlayer.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace {

// Holds a bare pointer, null until a drawer is set, so whatever is registered has to stay alive
// for as long as it can still be loaded and used.
std::atomic<const DeviceTextTarget*> g_deviceTextDrawer { nullptr };

constexpr uint16_t kTagDefineText = 11;
constexpr uint16_t kTagDefineFontInfo2 = 62;
// These three values are kept in deviceTextState, on the text definition and on each font
// definition alike.
constexpr uint8_t kUntested = 0;
constexpr uint8_t kDrawable = 1;
constexpr uint8_t kNotDrawable = 2;

// The information record's name and flags; false without one.
bool fontInformation(const CharacterDefinition* font, const char** name, int32_t* length, uint8_t* flags)
{
    const FontCharacterData* f = font->font.get();
    if (!f || !f->info || f->infoLength < 2)
        return false;
    *length = f->info[0];
    // The flags byte follows the name, so the record must reach index 1 + length. With a name of 6
    // bytes the flags are at index 7 and infoLength must be at least 8.
    if (1 + *length >= f->infoLength)
        return false;
    *name = reinterpret_cast<const char*>(f->info + 1);
    *flags = f->info[1 + *length];
    return true;
}

// The codes of font's information record after its flags (and, in movies
// above version 5, the language byte of DefineFontInfo2).
const uint8_t* codeTable(const CharacterDefinition* font, int movieVersion, int64_t* room)
{
    // Reads the record unchecked, so call it only for a font that fontInformation has accepted. A
    // 5-byte name in a version 6 movie with a DefineFontInfo2 record gives start = 1 + 5 + 1 + 1 =
    // 8.
    const FontCharacterData& f = *font->font;
    const int64_t start
        = 1 + int64_t(f.info[0]) + 1 + (movieVersion > 5 && f.infoTag == kTagDefineFontInfo2 ? 1 : 0);
    *room = f.infoLength - start;
    return *room >= 0 ? f.info + start : nullptr;
}

} // namespace

void setDeviceTextDrawer(const DeviceTextTarget* drawer)
{
    g_deviceTextDrawer.store(drawer);
}

const DeviceTextTarget* deviceTextDrawer()
{
    return g_deviceTextDrawer.load();
}

// Every refusal comes before the first drawRun, so false means that nothing was drawn and the
// caller can still render the text another way.
bool SObject::drawDeviceText(SObject* node, const MATRIX& transform, const DeviceTextTarget& target)
{
    CharacterDefinition* text = node ? node->character() : nullptr;
    if (!text || text->kind != CharacterDefinition::kStaticText || text->tagCode != kTagDefineText
        || !text->data || !target.acceptsFont || !target.drawRun)
        return false;
    // 1. A text already found unfit for device fonts stays off them.
    if (text->deviceTextState == kNotDrawable)
        return false;
    // 2. Only an unrotated, unskewed text is drawn with device fonts.
    StaticTextHeader header;
    // The callback does nothing: this walk fills header for the matrix below and proves that the
    // records can be read to the end before any are drawn.
    if (forEachTextRecord(text, &header, [](const StaticTextRecord&) { return true; })
        != StaticTextWalk::Done)
        return false;
    MATRIX placed = transform;
    MATRIX device;
    MATRIX::concat(header.textMatrix, placed, &device);
    // This refusal depends on the current transform, so it is not recorded in deviceTextState; the
    // same text can pass once it is upright again.
    if (device.isRotatedOrSkewed())
        return false;
    // 3. Every font is tested once.
    if (text->deviceTextState == kUntested) {
        bool drawable = true;
        forEachTextRecord(text, &header, [&](const StaticTextRecord& record) {
            CharacterDefinition* font = const_cast<CharacterDefinition*>(record.font);
            const char* name = nullptr;
            int32_t length = 0;
            uint8_t flags = 0;
            if (!font || font->kind != CharacterDefinition::kFont
                || !fontInformation(font, &name, &length, &flags)) {
                drawable = false;
                return false;
            }
            // The verdict stays on the font, so other texts using it do not ask the target again.
            // Flags must lie in 16 to 31, which means bit 4 set and bits 5 to 7 clear.
            if (font->deviceTextState == kUntested)
                font->deviceTextState
                    = flags < 16 || flags > 31 || !target.acceptsFont(target.context, name, length, flags)
                    ? kNotDrawable
                    : kDrawable;
            drawable = font->deviceTextState == kDrawable;
            return drawable;
        });
        text->deviceTextState = drawable ? kDrawable : kNotDrawable;
        if (!drawable)
            return false;
    }
    // 4. Each record becomes a device text run: its codes, glyph offsets and size.
    const int movieVersion = text->movie ? text->movie->version() : 10;
    forEachTextRecord(text, &header, [&](const StaticTextRecord& record) {
        const char* name = nullptr;
        int32_t length = 0;
        uint8_t flags = 0;
        // Returning true skips just this record and lets the walk go on to the next.
        if (!record.font || !fontInformation(record.font, &name, &length, &flags) || record.glyphs.empty())
            return true;
        const bool wide = (flags & 0x01) != 0;
        int64_t room = 0;
        const uint8_t* table = codeTable(record.font, movieVersion, &room);
        uint8_t codes[DeviceTextTarget::kMostCodeBytes];
        int32_t offsets[DeviceTextTarget::kMostCodeBytes];
        int32_t bytes = 0;
        int32_t count = 0;
        int64_t advanced = 0;
        for (const auto& [glyph, advance] : record.glyphs) {
            const int width = wide ? 2 : 1;
            // Checked before writing, so a two-byte code is never split at the end of the buffer.
            // Each glyph adds at least one byte, so offsets cannot overflow either.
            if (bytes + width > DeviceTextTarget::kMostCodeBytes)
                break;
            // For glyph 3 with wide codes, at is 6 and room must be at least 8.
            const int64_t at = int64_t(glyph) * width;
            if (!table || at + width > room)
                break;
            for (int i = 0; i < width; ++i)
                codes[bytes++] = table[at + i];
            SPOINT offset;
            // The running sum is transformed, not each advance, so rounding does not build up.
            // Advances of 200, 180 and 190 under an identity matrix give offsets 0, 200 and 380;
            // translation is left to run.pen.
            device.deltaTransformPoint({ int32_t(advanced), 0 }, &offset);
            offsets[count++] = offset.x;
            advanced += advance;
        }
        MATRIX scale;
        scale.setScaleFloat(float(record.height) / 1024.0f, float(record.height) / 1024.0f);
        scale.form = MATRIX::kFloat;
        MATRIX glyphMatrix;
        MATRIX::concat(scale, device, &glyphMatrix);
        const double vertical = std::fabs(glyphMatrix.getD());
        const double horizontal = std::fabs(glyphMatrix.getA());
        DeviceTextRun run;
        run.fontName = name;
        run.fontNameLength = length;
        run.fontFlags = flags;
        run.size = int32_t(std::lround(vertical * 1024));
        // A 16.16 ratio of width to height: 65536 is undistorted, and text squeezed to half its
        // width gives 32768. A zero height falls back to 65536 instead of dividing by zero.
        run.horizontalScale = vertical > 0 ? int32_t(std::lround(horizontal / vertical * 65536)) : 65536;
        device.transformPoint({ record.x, record.y }, &run.pen);
        run.argb = record.color;
        run.codes = codes;
        run.codeBytes = bytes;
        run.wideCodes = wide;
        run.offsets = offsets;
        run.count = count;
        // The codes and offsets are local arrays and the name points into the font's record
        // without a terminator, so drawRun must use or copy them before it returns.
        target.drawRun(target.context, run);
        return true;
    });
    return true;
}
