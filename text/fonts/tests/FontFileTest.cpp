// text/fonts/tests/FontFileTest.cpp
#include "text/fonts/tests/FontTestSupport.h"

#include "text/fonts/Locale.h"
#include "text/fonts/NameTable.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>

namespace fontengine::test {
namespace {

// A collection of two faces whose directories are found through the
// offsets at 12 and 16.
Bytes twoFaceCollection()
{
    const Bytes one = buildSfnt({ { "head", headTable(1000) } });
    const Bytes two = buildSfnt({ { "head", headTable(2048) }, { "hhea", metricsHeader(1, -1, 0, 0) } });
    Writer w;
    // The collection header takes 20 bytes: tag, version and face count at 4 bytes each, then two
    // 4-byte offsets. The first face follows directly.
    const uint32_t first = 20;
    const uint32_t second = first + uint32_t(one.size());
    w.tag("ttcf").u32(0x00010000).u32(2).u32(first).u32(second);
    // Each face's table offsets count from the start of the file.
    auto relocated = [](Bytes face, uint32_t base) {
        // The table count is the big-endian 16-bit value at byte 4 of the face's own header.
        const uint32_t count = uint32_t(face[4]) << 8 | face[5];
        for (uint32_t i = 0; i < count; ++i) {
            // Directory records start at byte 12 and take 16 bytes each, with the table's offset 8
            // bytes into the record.
            uint8_t* p = face.data() + 12 + 16 * i + 8;
            const uint32_t offset = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
            const uint32_t moved = offset + base;
            p[0] = uint8_t(moved >> 24);
            p[1] = uint8_t(moved >> 16);
            p[2] = uint8_t(moved >> 8);
            p[3] = uint8_t(moved);
        }
        return face;
    };
    // The faces must be written in this order with nothing between them, or the two offsets in the
    // header would miss their directories.
    return w.raw(relocated(one, first)).raw(relocated(two, second)).bytes;
}

TEST(FontFile, CollectionFacesReadTheirOwnDirectories)
{
    const Bytes file = twoFaceCollection();
    FontStatus status = 0;
    uint32_t count = 0;
    FontFileAccessor* accessor
        = fontFileFromMemory(fontHeapAllocator(), &status, file.data(), int64_t(file.size()), &count);
    ASSERT_NE(accessor, nullptr);
    EXPECT_EQ(count, 2u);
    // Only the second face was given an hhea table, so differing answers prove that each face's
    // own directory was searched.
    EXPECT_EQ(accessor->hasTable(&status, accessor, 0, fontTag("hhea")), 0);
    EXPECT_EQ(accessor->hasTable(&status, accessor, 1, fontTag("hhea")), 1);
    FontTable* head = accessor->openTable(fontHeapAllocator(), &status, accessor, 1, fontTag("head"));
    ASSERT_NE(head, nullptr);
    // Byte 18 of head is unitsPerEm, and 2048 is the value given to the second face alone.
    EXPECT_EQ(head->readU16(head, &status, 18), 2048u) << "face 1's directory is at readU32(16)";
    fontTableRelease(head);

    // A face beyond the collection has no tables; its header is not read
    // as a directory.
    EXPECT_EQ(accessor->hasTable(&status, accessor, 2, fontTag("head")), 0);
    EXPECT_EQ(status, 0u);
    // The header reader works through two callbacks, one for 16-bit and one for 32-bit values, and
    // passes the accessor to them as an opaque pointer. The final argument selects face 1.
    const SfntHeaderInfo info = sfntReadHeader(
        &status, accessor,
        [](FontStatus* s, const void* a, int64_t at) {
            auto* f = static_cast<const FontMemoryAccessor*>(a);
            // Reads that would pass the end store an error and yield 0. The comma expression does
            // both within one conditional.
            return at + 2 <= f->dataLength ? uint32_t(f->data[at]) << 8 | f->data[at + 1] : (*s = 6, 0u);
        },
        [](FontStatus* s, const void* a, int64_t at) {
            auto* f = static_cast<const FontMemoryAccessor*>(a);
            const uint8_t* p = f->data + at;
            return at + 4 <= f->dataLength
                ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                : (*s = 6, 0u);
        },
        1);
    EXPECT_EQ(info.isCollection, 1u);
    // The directory offset counts from the start of the file, so it is the 20-byte header plus the
    // length of the first face, built again here to get its size.
    EXPECT_EQ(info.directoryOffset, 20u + uint32_t(buildSfnt({ { "head", headTable(1000) } }).size()));
    EXPECT_EQ(info.tableCount, 2u);
    fontFileDestroy(accessor);
}

TEST(FontFile, CollectionFixtureOpensBothFaces)
{
    const Bytes file = readFile(fixturePath("collection.ttc"));
    uint32_t count = 0;
    FontStatus status = 0;
    FontFileAccessor* accessor
        = fontFileFromMemory(fontHeapAllocator(), &status, file.data(), int64_t(file.size()), &count);
    ASSERT_EQ(count, 2u);
    // Both fonts are opened through the same accessor, and each is closed before the accessor is
    // destroyed below.
    for (uint32_t face : { 0u, 1u }) {
        FontInstance* font = fontOpenDefault(fontHeapAllocator(), &status, accessor, face);
        ASSERT_NE(font, nullptr) << face;
        EXPECT_EQ(fontGetUnitsPerEm(&status, font), face == 0 ? 1000 : 2048);
        EXPECT_EQ(fontGlyphForChar(&status, font, 0x21), 2u);
        fontClose(font);
    }
    // This comes last because the failure leaves an error in status, and operations called with a
    // stored error do nothing.
    EXPECT_EQ(fontOpenDefault(fontHeapAllocator(), &status, accessor, 2), nullptr);
    EXPECT_EQ(fontErrorKind(status), FontErrorBadData) << "a face beyond the collection has no head";
    fontFileDestroy(accessor);
}

TEST(FontFile, TableRecordPastTheDataIsBadDataThenUnreadable)
{
    const Bytes file = readFile(fixturePath("broken-record.ttf"));
    FontStatus status = 0;
    FontFileAccessor* accessor
        = fontFileFromMemory(fontHeapAllocator(), &status, file.data(), int64_t(file.size()), nullptr);
    ASSERT_NE(accessor, nullptr);
    int64_t length = 0;
    // Asking for the bytes checks the whole record against the file at once, so a table reaching
    // past the data is refused here.
    EXPECT_EQ(accessor->getTableBytes(&status, accessor, 0, fontTag("hdmx"), &length), nullptr);
    EXPECT_EQ(fontErrorKind(status), FontErrorBadData);

    // The error has to be cleared by hand before the next step can be tested.
    status = 0;
    FontTable* hdmx = accessor->openTable(fontHeapAllocator(), &status, accessor, 0, fontTag("hdmx"));
    ASSERT_NE(hdmx, nullptr) << "the record exists";
    // Opening needs just the record, so the failure waits for the first read. A failed read gives
    // 0, which only the status tells apart from a stored 0.
    EXPECT_EQ(hdmx->readU16(hdmx, &status, 0), 0u);
    EXPECT_EQ(fontErrorKind(status), FontErrorTableRead);
    fontTableRelease(hdmx);

    // The font opens all the same: hdmx is read lazily, and a broken one
    // only makes the device advance fall back to hmtx.
    OpenFont open(file);
    ASSERT_NE(open.font, nullptr);
    // The fallback scales the hmtx advance to 12 pixels per em and rounds to nearest: an advance
    // of 550 would give (6600 + 500) / 1000 = 7.
    EXPECT_EQ(fontGetDeviceAdvance(&open.status, open.font, 3, 12),
        (fontGetAdvanceWidth(&open.status, open.font, 3) * 12 + 500) / 1000);
    // Falling back is not an error, so the caller's status stays clear.
    EXPECT_EQ(open.status, 0u);
    fontFileDestroy(accessor);
}

TEST(FontFile, UnknownVersionTagsStillHaveTheirDirectorySearched)
{
    // The version tag is one no font format uses, yet the tables are still found through the
    // directory.
    const Bytes file = buildSfnt({ { "head", headTable(1000) } }, fontTag("abcd"));
    FontStatus status = 0;
    FontFileAccessor* accessor
        = fontFileFromMemory(fontHeapAllocator(), &status, file.data(), int64_t(file.size()), nullptr);
    ASSERT_NE(accessor, nullptr);
    EXPECT_EQ(accessor->hasTable(&status, accessor, 0, fontTag("head")), 1);
    EXPECT_EQ(accessor->tableLength(&status, accessor, 0, fontTag("head")), 54);
    fontFileDestroy(accessor);

    // These 12 bytes are a complete collection header with version 1.0 and a face count of 0.
    const uint8_t tiny[] = { 't', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 0 };
    status = 0;
    EXPECT_EQ(fontFileFromMemory(fontHeapAllocator(), &status, tiny, sizeof tiny, nullptr), nullptr);
    EXPECT_EQ(fontErrorKind(status), FontErrorBadData) << "a collection of no fonts";
    status = 0;
    // Three bytes cannot hold even the 4-byte tag, so this fails as a read error and not as bad
    // data.
    EXPECT_EQ(fontFileFromMemory(fontHeapAllocator(), &status, tiny, 3, nullptr), nullptr);
    EXPECT_EQ(fontErrorKind(status), FontErrorTableRead);
}

TEST(FontFile, LockSpanGrantsWhatTheTableHolds)
{
    const uint8_t data[40] = { 1, 2, 3 };
    FontStatus status = 0;
    FontTable* table = fontTableFromMemory(fontHeapAllocator(), &status, data, sizeof data);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->purge, nullptr);

    FontTableSpan span;
    // An offset equal to the table's length is still allowed. It gives an empty span without an
    // error or a lock.
    span.offset = 40;
    span.length = 4;
    table->lockSpan(table, &status, &span);
    EXPECT_EQ(span.length, 0);
    EXPECT_EQ(span.token, nullptr) << "nothing is locked at the end";
    EXPECT_EQ(status, 0u);

    span.offset = 10;
    // A length of -1 asks for everything from the offset on: 40 - 10 = 30 bytes. The span points
    // straight into the caller's array.
    span.length = -1;
    table->lockSpan(table, &status, &span);
    EXPECT_EQ(span.length, 30);
    EXPECT_EQ(span.data, data + 10);
    EXPECT_EQ(table->lockCount, 1);
    table->unlockSpan(table, &span);
    // If each call simply subtracted one, the count would drop to -1 here.
    table->unlockSpan(table, &span);
    EXPECT_EQ(table->lockCount, 0) << "a second unlock gives nothing back";

    // One byte further than the empty span above is past the end, and this time the status records
    // it.
    span.offset = 41;
    span.length = 1;
    table->lockSpan(table, &status, &span);
    EXPECT_EQ(span.length, 0);
    EXPECT_EQ(fontErrorKind(status), FontErrorTableRead);

    status = 0;
    // The read needs bytes 37 to 40 and the last one is 39. A value that only partly fits gives 0,
    // not the bytes that were there.
    EXPECT_EQ(table->readU32(table, &status, 37), 0u);
    EXPECT_EQ(fontErrorKind(status), FontErrorTableRead);
    status = 0;
    EXPECT_EQ(table->readU8(table, &status, -1), 0u) << "negative offsets read as huge ones";
    EXPECT_EQ(fontErrorKind(status), FontErrorTableRead);
    status = 0;
    // Bytes 1, 2, 3 read as 0x010203 because values are big-endian.
    EXPECT_EQ(table->readU24(table, &status, 0), 0x010203u);
    EXPECT_EQ(table->readS8(table, &status, 39), 0);
    fontTableRelease(table);

    // A negative length is a caller's mistake, so it is reported as a bad argument and no table is
    // made.
    EXPECT_EQ(fontTableFromMemory(fontHeapAllocator(), &status, data, -2), nullptr);
    EXPECT_EQ(fontErrorKind(status), FontErrorBadArgument);
}

TEST(FontFile, FirstErrorSticks)
{
    FontStatus status = 0;
    // A status packs an error kind, a module and a detail number, with the detail in the upper 16
    // bits. The second call below must leave all of it alone.
    fontSetError(&status, fontErrorCode(FontErrorBadData, FontModuleCharMap, 7));
    fontSetError(&status, fontErrorCode(FontErrorNoMemory, FontModuleTable, 9));
    EXPECT_EQ(fontErrorKind(status), FontErrorBadData);
    EXPECT_EQ(status >> 16, 7u);
    // Callers may pass a null status, in which case the error is dropped.
    fontSetError(nullptr, 1);

    // An operation called with an error already stored does nothing.
    EXPECT_EQ(fontFileBuiltIn(fontHeapAllocator(), &status), nullptr);
    EXPECT_EQ(fontErrorKind(status), FontErrorBadData);
}

TEST(FontFile, BuiltInFontOpensHereAndInTheReferenceEngine)
{
    ASSERT_EQ(fontBuiltInLength(), 724);
    FontStatus status = 0;
    FontFileAccessor* accessor = fontFileBuiltIn(fontHeapAllocator(), &status);
    FontInstance* font = fontOpenDefault(fontHeapAllocator(), &status, accessor, 0);
    ASSERT_NE(font, nullptr) << status;
    // Every code listed, from 0 to one beyond 16 bits, falls back to glyph 0, the only glyph in
    // the font.
    for (uint32_t code : { 0u, 0x20u, 0x41u, 0xE9u, 0x4E00u, 0xFFFDu, 0xFFFFu, 0x1F600u })
        EXPECT_EQ(fontGlyphForChar(&status, font, code), 0u) << code;
    int32_t ascent = 0, descent = 0, lineGap = 0;
    fontGetLineMetrics(&status, font, &ascent, &descent, &lineGap);
    // The descent is negative, measured from the baseline up, so ascent minus descent is 678 + 322
    // = 1000, one full em.
    EXPECT_EQ(ascent, 678);
    EXPECT_EQ(descent, -322);
    EXPECT_EQ(lineGap, 200);
    EXPECT_TRUE(fontHasCFF(font));
    // The outlines come from the CFF table, and no glyph locator is set up for such a font.
    EXPECT_EQ(font->glyphLocator, nullptr);
    EXPECT_EQ(fontGetAdvanceWidth(&status, font, 0), 500);
    EXPECT_EQ(fontGetAdvanceHeight(&status, font, 0), 700);
    EXPECT_EQ(fontGetVerticalOrigin(&status, font, 0), 700) << "VORG's default";
    int32_t position = 0, thickness = 0;
    fontGetUnderlineMetrics(&status, font, &position, &thickness);
    EXPECT_EQ(position, -75);
    EXPECT_EQ(thickness, 50);
    fontGetStrikeoutMetrics(&status, font, &position, &thickness);
    EXPECT_EQ(position, 237);
    EXPECT_EQ(thickness, 50);
    EXPECT_EQ(fontGetWeightClass(font), 400);
    EXPECT_EQ(status, 0u);
    fontClose(font);
    fontFileDestroy(accessor);

    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    // FreeType reads the same bytes as an independent check. It does not copy a memory face, so
    // the data has to stay in place until FT_Done_Face.
    ASSERT_EQ(FT_New_Memory_Face(library, fontBuiltInData(), FT_Long(fontBuiltInLength()), 0, &face), 0);
    EXPECT_EQ(face->num_glyphs, 1);
    EXPECT_EQ(face->units_per_EM, 1000);
    EXPECT_EQ(FT_Get_Char_Index(face, 'A'), 0u);
    // Without scaling, the results stay in font units, so the advance can be compared with the 500
    // found above.
    ASSERT_EQ(FT_Load_Glyph(face, 0, FT_LOAD_NO_SCALE), 0);
    EXPECT_EQ(face->glyph->outline.n_contours, 5) << "the box and four triangles";
    // Four points for the box and three for each of four triangles make 4 + 4 * 3 = 16.
    EXPECT_EQ(face->glyph->outline.n_points, 16);
    EXPECT_EQ(face->glyph->metrics.horiAdvance, 500);
    // The face goes first, because FT_Done_FreeType also frees the faces its library still owns.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST(Locale, FindsTagsByLanguageScriptAndRegion)
{
    // Both "-" and "_" separate the parts. An unlisted script or region falls back to the
    // language, so "sr-Latn" gives SRB, while an unknown language gives dflt. Case counts: "EN" is
    // not found as "en". Tags are padded to four characters with spaces.
    struct Case {
        const char* text;
        const char* tag;
    } const cases[] = {
        { "en-US", "ENG " },
        { "zh_Hant_TW", "ZHT " },
        { "zh-TW", "ZHT " },
        { "zh-SG", "ZHS " },
        { "zh", "ZHS " },
        { "EN", "dflt" },
        { "", "dflt" },
        { "tr", "TRK " },
        { "sr-Latn", "SRB " },
        { "pt_BR", "PTG " },
        { "xx-YY", "dflt" },
        { "haw", "HAW " },
    };
    for (const Case& c : cases) {
        const LocaleRecord* record = localeFind(c.text, int32_t(std::strlen(c.text)));
        ASSERT_NE(record, nullptr);
        // Each character goes through uint8_t first, so that a signed char could not spread its
        // sign bit over the rest of the tag.
        const uint32_t tag = uint32_t(uint8_t(c.tag[0])) << 24 | uint32_t(uint8_t(c.tag[1])) << 16
            | uint32_t(uint8_t(c.tag[2])) << 8 | uint8_t(c.tag[3]);
        EXPECT_EQ(localeOpenTypeTag(record), tag) << c.text;
    }
    const LocaleRecord* singapore = localeFind("zh-SG", 5);
    EXPECT_EQ(singapore->region[0], 0) << "the language-only zh entry";
    EXPECT_EQ(localeUsesTurkicCasing(localeFind("tr", 2)), 1);
    EXPECT_EQ(localeUsesTurkicCasing(localeFind("az", 2)), 1);
    EXPECT_EQ(localeUsesTurkicCasing(localeFind("en", 2)), 0);
    EXPECT_EQ(localeFind("he", 2)->flags & kLocaleRightToLeft, kLocaleRightToLeft);

    const LocaleRecord* taiwan = localeFind("zh-TW", 5);
    EXPECT_STREQ(localeLanguage(taiwan), "zh");
    const LocaleRecord* parent = localeParent(taiwan);
    // The chain runs from zh-TW to zh, then to the default record, then to null. The pointer
    // comparison shows that zh-SG was answered with that same zh record.
    EXPECT_EQ(parent, singapore);
    EXPECT_EQ(localeOpenTypeTag(localeParent(parent)), fontTag("dflt"));
    EXPECT_EQ(localeParent(localeParent(parent)), nullptr);
    EXPECT_EQ(localeOpenTypeTag(nullptr), fontTag("dflt"));

    int32_t count = 0;
    const LocaleRecord* table = localeTable(&count);
    EXPECT_EQ(count, 144);
    // Record 0 is the root and is left out. Each other record must be found by its own language
    // and region, so a repeated pair would fail: the lookup can return only one of the two.
    for (int32_t i = 1; i < count; ++i)
        EXPECT_EQ(localeLookup(table[i].language, int32_t(std::strlen(table[i].language)), table[i].region,
                      int32_t(std::strlen(table[i].region))),
            &table[i])
            << table[i].language << " " << table[i].region;
}

// A name table of the given records; strings follow the records in order.
Bytes nameTable(const std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, Bytes>>& records)
{
    Writer w;
    // The header takes 6 bytes and each record 12, so the strings begin at 6 + 12 * count.
    w.u16(0).u16(uint32_t(records.size())).u16(uint32_t(6 + 12 * records.size()));
    uint32_t offset = 0;
    for (const auto& [platform, encoding, language, id, bytes] : records) {
        // The string offset counts from the start of the string area, not of the table, so it
        // begins at 0 and grows by each string's length in bytes.
        w.u16(platform).u16(encoding).u16(language).u16(id).u16(uint32_t(bytes.size())).u16(offset);
        offset += uint32_t(bytes.size());
    }
    // The strings must be written in the order of the records, since the offsets were added up
    // that way.
    for (const auto& record : records)
        w.raw(std::get<4>(record));
    return w.bytes;
}

Bytes utf16(const std::u16string& text)
{
    Writer w;
    for (char16_t unit : text)
        w.u16(unit);
    return w.bytes;
}

Bytes latin(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes fontWithNames(const Bytes& name, uint32_t macStyle = 0)
{
    // A cmap with a single mapping from 0x41 to glyph 1 goes along with the names. Bit 0 of
    // macStyle marks the font as bold.
    return buildSfnt({ { "head", headTable(1000, macStyle) },
        { "cmap", cmapTable({ { 3, 1, format4({ { 0x41, 1 } }) } }) }, { "name", name } });
}

// Declared ahead because Collected names it in an initialiser, while its body needs Collected to
// be complete.
int32_t collectName(FontFamilyNameCallback* self, const char16_t* units, int32_t count, int32_t bold, int32_t,
    int32_t capacity, void*);

// base must stay the first member: the enumerator hands back a pointer to it, and collectName
// casts that to the whole struct.
struct Collected {
    FontFamilyNameCallback base = { collectName, nullptr };
    std::vector<std::u16string> names;
    int32_t stopAfter = 1000;
    int32_t answer = 1;
    int32_t bold = -1;
};

int32_t collectName(FontFamilyNameCallback* self, const char16_t* units, int32_t count, int32_t bold, int32_t,
    int32_t capacity, void*)
{
    auto* c = reinterpret_cast<Collected*>(self);
    EXPECT_EQ(capacity, 512);
    // The units are copied by count, so the list does not depend on a terminator or on the buffer
    // after the call returns.
    c->names.emplace_back(units, size_t(count));
    c->bold = bold;
    // An answer of 0 ends the enumeration. With stopAfter at 2, the first name returns the normal
    // answer and the second returns 0.
    return int32_t(c->names.size()) >= c->stopAfter ? 0 : c->answer;
}

TEST(NameTable, FamilyNamesComeUsEnglishFirst)
{
    OpenFont open(fontWithNames(nameTable({
                                    { 1, 0, 0, 1, latin("Mac") },
                                    { 3, 1, 0x407, 1, utf16(u"Deutsch") },
                                    { 3, 1, 0x409, 1, utf16(u"English") },
                                    { 3, 0, 0x409, 1, utf16(u"Symbol") },
                                    { 3, 1, 0x409, 2, utf16(u"Regular") },
                                }),
        1));
    ASSERT_NE(open.font, nullptr);
    Collected c;
    EXPECT_EQ(fontEnumerateFamilyNames(&open.status, open.font, &c.base), 1);
    // US English, 0x409 under encoding 1, comes first, and the others follow in table order. The
    // Mac name is left out because Windows names exist, and "Regular" because its id is 2, not the
    // family id 1.
    EXPECT_EQ(c.names, (std::vector<std::u16string> { u"English", u"Deutsch", u"Symbol" }));
    EXPECT_EQ(c.bold, 1);

    Collected stop;
    stop.stopAfter = 2;
    // The result is 0 when the callback stopped the walk and 1 when all names were offered.
    EXPECT_EQ(fontEnumerateFamilyNames(&open.status, open.font, &stop.base), 0);
    EXPECT_EQ(stop.names.size(), 2u);

    // This case runs last, since it leaves a bad-argument error in open.status although the walk
    // itself returns 1.
    Collected odd;
    odd.answer = 7;
    EXPECT_EQ(fontEnumerateFamilyNames(&open.status, open.font, &odd.base), 1);
    EXPECT_EQ(odd.names.size(), 3u) << "an odd answer counts as go on";
    EXPECT_EQ(fontErrorKind(open.status), FontErrorBadArgument);
}

TEST(NameTable, MacRomanFamilyNameWhenNoWindowsOne)
{
    // The bytes above 0x7F go through the Mac Roman table: 0xBD becomes U+2126, 0xF0 the
    // private-use U+E0F0 and 0x80 U+00C4.
    OpenFont open(fontWithNames(nameTable({ { 1, 0, 0, 1, Bytes { 'A', 0xBD, 0xF0, 0x80 } } })));
    ASSERT_NE(open.font, nullptr);
    Collected c;
    EXPECT_EQ(fontEnumerateFamilyNames(&open.status, open.font, &c.base), 1);
    ASSERT_EQ(c.names.size(), 1u);
    EXPECT_EQ(c.names[0], std::u16string(u"A\u2126\uE0F0\u00C4"));

    char16_t out[4] = {};
    const uint8_t bytes[] = { 0, 'H', 0, 'i', 0 };
    // With 0 as the fourth argument, two bytes make one unit, so five bytes give "Hi" and the odd
    // last byte is ignored. With 1, each byte is a character, and five do not fit a capacity of 4.
    EXPECT_EQ(nameStringToUtf16(&open.status, bytes, 5, 0, out, 4), 2);
    EXPECT_EQ(out[1], u'i');
    EXPECT_EQ(nameStringToUtf16(&open.status, bytes, 5, 1, out, 4), 5) << "too long: counted, not copied";
}

TEST(NameTable, StringsPastTheTableAreBadData)
{
    Bytes name = nameTable({ { 3, 1, 0x409, 1, utf16(u"Name") } });
    // The record still claims 8 bytes for "Name", but only 6 are left in the table.
    name.resize(name.size() - 2);
    FontTableSpan span;
    span.data = name.data();
    span.length = int64_t(name.size());
    FontStatus status = 0;
    uint32_t length = 0;
    EXPECT_EQ(nameTableFind(&span, &status, 3, 1, 0x409, 1, &length), nullptr);
    EXPECT_EQ(fontErrorKind(status), FontErrorBadData);
    status = 0;
    // One record needs 6 + 12 = 18 bytes, so 17 cut it short by one. The enumeration still returns
    // 1, which means the status has to be checked as well.
    span.length = 17;
    EXPECT_EQ(nameTableEnumerate(
                  &status, &span, 0xFFFF,
                  [](uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t, void*) { return 1; },
                  nullptr),
        1);
    EXPECT_EQ(fontErrorKind(status), FontErrorBadData) << "the records do not fit";
}

TEST(NameTable, ToolchainStamps)
{
    // In these cases a stamp takes both parts, Core and glyphed.lib, each followed by a number.
    // Core with another tool, or both names without numbers, does not count.
    struct Case {
        const char* version;
        int32_t stamped;
    } const cases[] = {
        { "OTF 1.006;PS 1.000;Core 1.0.35;glyphed.lib1.5.8", 1 },
        { "Version 1.0;Core 2.0;glyphed.lib1.0", 1 },
        { "OTF 1.006;PS 1.000;Core 1.0.45;other tool", 0 },
        { "Version 1.0;Core", 0 },
        { "Version 2.000 plain", 0 },
        { "Core;glyphed.lib", 0 },
    };
    for (const Case& c : cases) {
        // Each case opens its own font because the answer is stored in the font after the first
        // call. Name id 5 is the version string.
        OpenFont open(fontWithNames(nameTable({ { 1, 0, 0, 5, latin(c.version) } })));
        ASSERT_NE(open.font, nullptr);
        EXPECT_EQ(fontIsToolchainStamped(open.font), c.stamped) << c.version;
        EXPECT_EQ(open.font->toolchainStamped, c.stamped) << "kept for the next call";
    }
}

} // namespace
} // namespace fontengine::test
