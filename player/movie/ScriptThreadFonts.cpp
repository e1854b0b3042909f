// player/movie/ScriptThreadFonts.cpp: the font definition tags (DefineFont
// 1 to 4, the font information tags, alignment zones) and the text
// rendering settings of a text character. Every structural fault of a font
// tag aborts the player; extras for a missing font or for the wrong kind
// of character are ignored.
#include "player/core/CorePlayer.h"
#include "player/display/ShapeParser.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/ScriptThreadTags.h"

#include <cstring>

namespace {

// Builds font characters from their definition tags and adds names, codes, layout and alignment
// zones to them. A definition handler makes the record, attaches a FontCharacterData and keeps the
// rest of the tag as the record's data; later tags find that record by id and extend it.
// registerFontName is shared: DefineFont2 and 3 name themselves through it, while a DefineFont
// gets its name from a separate information tag. Alignment zones depend on the glyph codes, so the
// tag or record that supplies those codes must come first.
constexpr uint16_t kTagDefineFontInfo = 13;
constexpr uint16_t kTagDefineFont2 = 48;
constexpr uint16_t kTagDefineFont3 = 75;

// registerFontName returns nothing, so defineFont2 uses this flag to learn that naming the font
// failed.
bool aborted(ScriptThread& thread)
{
    return thread.player() && thread.player()->abortFlag();
}

// The font record id names, following aliases; null unless it is a font
// the font tags made.
CharacterDefinition* findFontRecord(ScriptThread& thread, uint16_t id)
{
    ScriptPlayer* movie = thread.movie();
    // Callers read the id from the same reader just before the call, so the error test keeps an id
    // from a failed read out of the lookup.
    CharacterDefinition* record = movie && !thread.reader().error() ? movie->findCharacter(id) : nullptr;
    return record && record->kind == CharacterDefinition::kFont && record->font ? record : nullptr;
}

// Lowest byte first: 34 12 with width 2 gives 0x1234. It checks no bounds, so the caller must have
// proved that width bytes are there.
uint32_t readLE(const uint8_t* at, int width)
{
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= uint32_t(at[i]) << (8 * i);
    return value;
}

// The character code of each glyph in glyph order: DefineFont2 and 3 from
// the code table after the offsets, DefineFont from its information
// record (after name, flags and, for DefineFontInfo2, the language). False
// when the table does not lie inside the data.
bool glyphCodes(const CharacterDefinition* font, std::vector<uint16_t>* out)
{
    const FontCharacterData& f = *font->font;
    const uint8_t* table = nullptr;
    int64_t room = 0;
    bool wide = false;
    if (font->tagCode == kTagDefineFont2 || font->tagCode == kTagDefineFont3) {
        // The offset counts from the start of the record's data. It is checked here as well
        // because defineFont2 leaves it unchecked for a font without layout.
        if (!font->data || f.codeTableOffset < 0 || f.codeTableOffset > font->length)
            return false;
        table = font->data + f.codeTableOffset;
        room = font->length - f.codeTableOffset;
        wide = f.wideCodes();
    } else {
        if (!f.info || f.infoLength < 1)
            return false;
        // The record starts with the name's length byte. With a 5-byte name the flags are at 6,
        // and the codes start at 7 for DefineFontInfo or at 8 when a language byte follows the
        // flags.
        const int64_t flagsAt = 1 + int64_t(f.info[0]);
        const int64_t skip = flagsAt + 1 + (f.infoTag == kTagDefineFontInfo ? 0 : 1);
        // This also covers the flags byte read below, since skip is always greater than flagsAt.
        if (skip > f.infoLength)
            return false;
        wide = (f.info[flagsAt] & 0x01) != 0;
        table = f.info + skip;
        room = f.infoLength - skip;
    }
    const int width = wide ? 2 : 1;
    // All codes must fit before any is read: 300 wide codes need 600 bytes.
    if (int64_t(f.glyphCount) * width > room)
        return false;
    out->resize(f.glyphCount);
    for (int i = 0; i < f.glyphCount; ++i)
        (*out)[i] = uint16_t(readLE(table + i * width, width));
    return true;
}

} // namespace

// A first offset of 20 means ten glyphs, as the table has one two-byte entry for each. The count
// is left alone if the record ends up with no data or fewer than two bytes.
void ThreadTagHandlers::defineFont(ScriptThread& thread, uint16_t code)
{
    CharacterDefinition* record = newCharacter(thread, CharacterDefinition::kFont, code);
    if (!record)
        return;
    record->font = std::make_shared<FontCharacterData>();
    BitReader& r = thread.reader();
    if (!validateGlyphOffsets(r, 0, 0)) {
        abortPlayer(thread);
        return;
    }
    takeDefinitionRest(thread, record);
    // The offset table's first entry is its own length: two bytes a glyph.
    if (record->data && record->length >= 2)
        record->font->glyphCount = uint16_t(readLE(record->data, 2) / 2);
}

void ThreadTagHandlers::defineFontInfo(ScriptThread& thread, uint16_t code)
{
    BitReader& r = thread.reader();
    CharacterDefinition* font = findFontRecord(thread, r.readU16());
    if (!font)
        return;
    FontCharacterData& f = *font->font;
    if (!f.info && r.buffer() && r.position() <= r.end() && r.buffer()->covers(r.position(), r.end())) {
        // A pointer into the reader's buffer, not a copy. It starts at the name's length byte,
        // which is the layout glyphCodes walks.
        f.info = r.buffer()->data() + r.position();
        f.infoLength = r.end() - r.position();
    }
    // Must be set before registerFontName, which uses it to decide whether a language byte follows
    // the flags.
    f.infoTag = code;
    registerFontName(thread, font);
}

// Expects the reader at the name's length byte. For DefineFont2 and 3 it stops right after the
// name; for the information tags it also takes the flags and any language byte.
void ThreadTagHandlers::registerFontName(ScriptThread& thread, CharacterDefinition* font)
{
    BitReader& r = thread.reader();
    FontCharacterData& f = *font->font;
    if (r.position() >= r.end()) {
        abortPlayer(thread);
        return;
    }
    const int32_t length = r.readU8();
    const int32_t at = r.position();
    // The sum is done in 64 bits, and the name must lie inside both the tag and the buffer before
    // a pointer to it is made.
    if (r.error() || int64_t(at) + length > r.end() || !r.buffer()->covers(at, at + length)) {
        r.setError();
        abortPlayer(thread);
        return;
    }
    const char* name = reinterpret_cast<const char*>(r.buffer()->data() + at);
    // Points at the length byte, one before the text. The name has no terminator to rely on, so
    // its length has to stay reachable.
    f.nameRecord = r.buffer()->data() + at - 1;
    r.skip(length);
    uint32_t style;
    if (font->tagCode == kTagDefineFont2 || font->tagCode == kTagDefineFont3) {
        // Keeps bits 0, 1 and 6, the same bits the other branch builds, so both kinds of font are
        // keyed alike.
        style = f.flags & 0x43;
    } else {
        const uint8_t flags = r.readU8();
        // DefineFontInfo has no language byte, so the language comes from a flag bit: 2 when it is
        // set, otherwise 1.
        if (f.infoTag == kTagDefineFontInfo)
            f.language = (flags & 0x40) ? 2 : 1;
        else
            f.language = r.readU8();
        if (r.error() || r.position() > r.end()) {
            r.setError();
            abortPlayer(thread);
            return;
        }
        // Moves the information tag's bits to the places DefineFont2 uses: flags 0x26 become 0x43.
        style = ((flags & 0x02) ? 1 : 0) | ((flags & 0x04) ? 2 : 0) | ((flags & 0x20) ? 0x40 : 0);
    }
    // Entered last, so a tag that failed a check above leaves no name in the table.
    if (ScriptPlayer* movie = thread.movie())
        MovieFontTables::enter(
            movie->fontTables().classic, MovieFontTables::key(style, name, size_t(length)), font);
}

void ThreadTagHandlers::defineFont2(ScriptThread& thread, uint16_t code)
{
    CharacterDefinition* record = newCharacter(thread, CharacterDefinition::kFont, code);
    if (!record)
        return;
    record->font = std::make_shared<FontCharacterData>();
    FontCharacterData& f = *record->font;
    BitReader& r = thread.reader();
    if (r.end() - r.position() < 2) {
        abortPlayer(thread);
        return;
    }
    // Taken before the flags, so nameLength counts more than the name: flags, language, length
    // byte and a 5-byte name make 8.
    const int32_t nameStart = r.position();
    f.flags = r.readU8();
    f.language = r.readU8();
    const ScriptPlayer* movie = thread.movie();
    // For these versions the language byte is ignored and the flag decides.
    if (movie && movie->version() <= 5)
        f.language = (f.flags & FontCharacterData::kShiftJIS) ? 2 : 1;
    if (f.language == 0)
        f.language = 1;
    registerFontName(thread, record);
    if (aborted(thread) || r.error())
        return;
    f.nameLength = r.position() - nameStart;
    f.glyphCount = r.readU16();
    // A bad table sets the reader's error; the dispatcher aborts.
    if (!validateGlyphOffsets(r, f.glyphCount, f.flags))
        return;
    takeDefinitionRest(thread, record);
    if (!record->data)
        return;
    const int width = f.wideOffsets() ? 4 : 2;
    // The code table's offset is stored after the glyph offsets: with 10 glyphs and two-byte
    // offsets it is at byte 20.
    const int64_t codeEntry = int64_t(f.glyphCount) * width;
    // If the data is too short for the entry, the offset keeps its default. A four-byte value too
    // large for int32_t turns negative, which the range checks reject.
    if (codeEntry + width <= record->length)
        f.codeTableOffset = int32_t(readLE(record->data + codeEntry, width));
    if (!(f.flags & FontCharacterData::kHasLayout))
        return;
    if (f.codeTableOffset < 0 || f.codeTableOffset > record->length) {
        abortPlayer(thread);
        return;
    }
    // The offset is relative to the glyph offset table, so this relies on the reader still
    // standing at the start of that table.
    const int32_t tableStart = r.position();
    r.setPosition(int32_t(tableStart + f.codeTableOffset));
    // The character codes are passed over here; glyphCodes reads them from the record when zones
    // need them.
    r.skip(f.glyphCount * (f.wideCodes() ? 2 : 1));
    f.hasLayout = true;
    f.ascent = int16_t(r.readU16());
    f.descent = int16_t(r.readU16());
    f.leading = int16_t(r.readU16());
    // The counts are bounded by 65535 glyphs; a table running past the
    // data stops at the first failed read.
    f.advances.resize(f.glyphCount);
    for (int i = 0; i < f.glyphCount && !r.error(); ++i)
        f.advances[i] = int16_t(r.readU16());
    f.glyphBounds.resize(f.glyphCount);
    for (int i = 0; i < f.glyphCount && !r.error() && r.position() <= r.end(); ++i) {
        r.readRect(&f.glyphBounds[i]);
        // Rectangles are packed in bits, and each one starts on a new byte.
        r.syncToByte();
        r.reset();
    }
    if (r.error() || r.position() > r.end()) {
        r.setError();
        abortPlayer(thread);
        return;
    }
    // A tag that ends after the bounds simply has no kerning.
    const uint16_t kerningCount = r.position() + 2 <= r.end() ? r.readU16() : 0;
    const int codeWidth = f.wideCodes() ? 2 : 1;
    // Runs only while a whole pair fits, 6 bytes with wide codes or 4 with narrow ones, so a table
    // shorter than its count is cut off without an abort.
    for (int i = 0; i < kerningCount && r.position() + 2 * codeWidth + 2 <= r.end(); ++i) {
        const uint32_t first = codeWidth == 2 ? r.readU16() : r.readU8();
        const uint32_t second = codeWidth == 2 ? r.readU16() : r.readU8();
        // The first code fills the upper 16 bits: 65 followed by 86 gives 0x00410056. A repeated
        // pair overwrites the earlier value.
        f.kerning[first << 16 | second] = int16_t(r.readU16());
    }
    if (r.error()) {
        abortPlayer(thread);
        return;
    }
    r.setPosition(r.end());
}

void ThreadTagHandlers::defineFont4(ScriptThread& thread, uint16_t code)
{
    CharacterDefinition* record = newCharacter(thread, CharacterDefinition::kFont, code);
    if (!record)
        return;
    record->font = std::make_shared<FontCharacterData>();
    FontCharacterData& f = *record->font;
    f.font4 = true;
    BitReader& r = thread.reader();
    f.flags = r.readU8();
    const char* name = r.readString();
    if (!name || r.error() || r.position() > r.end()) {
        r.setError();
        abortPlayer(thread);
        return;
    }
    f.font4Name = name;
    // These names go into a table of their own, so a classic font with the same name and style is
    // not replaced.
    if (ScriptPlayer* movie = thread.movie())
        MovieFontTables::enter(
            movie->fontTables().font4, MovieFontTables::key(f.flags & 3, name, std::strlen(name)), record);
    // Without this flag the record holds only its flags and name, and the rest of the tag is
    // skipped.
    if (f.flags & FontCharacterData::kFont4HasData)
        takeDefinitionRest(thread, record);
    if (r.error())
        abortPlayer(thread);
    // The font engine's handle is taken when the font is first opened
    // (CharacterDefinition::openFont).
}

void ThreadTagHandlers::defineFontAlignZones(ScriptThread& thread, uint16_t)
{
    BitReader& r = thread.reader();
    CharacterDefinition* font = findFontRecord(thread, r.readU16());
    if (!font)
        return;
    FontCharacterData& f = *font->font;
    const uint8_t flags = r.readU8();
    // The top two bits, giving 0 to 3. It is stored before the test below, so a second tag for the
    // font can still change the hint but not the zones.
    f.csmTableHint = uint8_t(flags >> 6);
    if (f.hasZones || f.glyphCount == 0)
        return;
    std::vector<uint16_t> codes;
    // Zones come in glyph order but are stored by character code, so the codes must be known
    // first. Where two glyphs share a code, the later zone wins.
    bool ok = !r.error() && glyphCodes(font, &codes);
    std::unordered_map<uint16_t, FontAlignZone> zones;
    for (size_t i = 0; ok && i < codes.size(); ++i) {
        const uint8_t count = r.readU8();
        FontAlignZone zone;
        // Two values are kept. With count 3 one more is skipped, and with 0 or 1 the values are
        // skipped and the zone keeps its defaults. The mask byte follows in each case.
        if (count < 2) {
            r.skip(4 * count);
        } else {
            zone.zone[0] = r.readU32();
            zone.zone[1] = r.readU32();
            r.skip(4 * (count - 2));
        }
        zone.mask = r.readU8();
        ok = !r.error() && r.position() <= r.end();
        zones[codes[i]] = zone;
    }
    if (!ok) {
        // The zones and the glyphs they describe are dropped together.
        font->data = nullptr;
        // Length and count are cleared along with the data, so nothing indexes glyphs that are
        // gone, and a later zone tag returns early on the zero count.
        font->length = 0;
        f.glyphCount = 0;
        r.setError();
        abortPlayer(thread);
        return;
    }
    // The zones were gathered in a local map, so the font receives the complete set or none.
    f.alignZones = std::move(zones);
    f.hasZones = true;
}

void ThreadTagHandlers::csmTextSettings(ScriptThread& thread, uint16_t)
{
    ScriptPlayer* movie = thread.movie();
    BitReader& r = thread.reader();
    const uint16_t id = r.readU16();
    CharacterDefinition* text = movie && !r.error() ? movie->findCharacter(id) : nullptr;
    if (!text
        || (text->kind != CharacterDefinition::kStaticText && text->kind != CharacterDefinition::kEditText))
        return;
    // A missing or unsuitable character is ignored, but a bad range sets the reader's error, which
    // processTag turns into an abort. The position can pass the end when the tag is too short for
    // its id.
    if (r.position() > r.end() || !r.buffer() || !r.buffer()->covers(r.position(), r.end())) {
        r.setError();
        return;
    }
    // Points into the reader's buffer without copying, so it is valid only as long as that buffer
    // is. The length may be 0.
    text->textSettings = r.buffer()->data() + r.position();
    text->textSettingsLength = r.end() - r.position();
}
