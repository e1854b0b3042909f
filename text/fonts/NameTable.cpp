// text/fonts/NameTable.cpp
#include "text/fonts/NameTable.h"

#include "gen/fonts/FontEngineData.h"

#include <initializer_list>
#include <string_view>

namespace fontengine {

namespace {

// Finds, decodes and enumerates the strings of a font's name table while its bytes are locked.
// Lookups and walks both start in nameTableParse, which checks the header and the record array,
// and then pass each wanted record through stringOf, which checks the string's range. The pointers
// they give out lead into the locked span, so the font-level functions at the end lock first,
// decode or compare, and unlock last. FamilyWalk carries the state that the family walk shares
// with its callback.
constexpr int32_t kNameCapacity = 512;

void failNameTable(FontStatus* status, FontErrorKind kind, uint32_t location)
{
    fontSetError(status, fontErrorCode(kind, FontModuleNameTable, location));
}

// Big-endian and read byte by byte, so p needs no alignment; the bytes 01 02 give 258.
uint32_t be16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

// One record with its 16-bit fields widened. The offset counts from the table's string storage,
// not from the start of the table.
struct NameRecord {
    uint32_t platformID;
    uint32_t encodingID;
    uint32_t languageID;
    uint32_t nameID;
    uint32_t length;
    uint32_t offset;
};

// Does no bounds check: i must be below the count that nameTableParse accepted. Record 2 starts 24
// bytes after first, which is byte 30 of the table.
NameRecord recordAt(const uint8_t* first, uint32_t i)
{
    const uint8_t* p = first + 12 * size_t(i);
    return { be16(p), be16(p + 2), be16(p + 4), be16(p + 6), be16(p + 8), be16(p + 10) };
}

// The record's string, or null with FontErrorBadData when it passes the
// span's end.
const uint8_t* stringOf(
    FontStatus* status, const FontTableSpan* span, uint32_t stringOffset, const NameRecord& record)
{
    // Summed in 64 bits and compared with the signed span length. With stringOffset 30, offset 10
    // and length 8 the span must hold at least 48 bytes; a string ending exactly at the span's end
    // passes.
    const int64_t start = int64_t(stringOffset) + record.offset;
    if (start + record.length > span->length) {
        failNameTable(status, FontErrorBadData, __LINE__);
        return nullptr;
    }
    return span->data + start;
}

struct FamilyWalk {
    FontStatus* status;
    FontFamilyNameCallback* client;
    int32_t bold;
    int32_t italic;
    // Counts the names handed to the client. A name skipped for its length does not count, so the
    // Macintosh fallback can still run after it.
    int32_t reported;
    // True once a US English Windows name was found; first then identifies it, so that the
    // enumeration does not report it a second time.
    bool remembered;
    NameRecord first;
};

// Decodes a name and hands it to the client; a name longer than the buffer
// is skipped. The client's answer, with anything but 0 and 1 reported as a
// bad argument and taken as "go on".
int32_t report(FamilyWalk* walk, const uint8_t* bytes, uint32_t length, bool macRoman)
{
    // Lives on the stack, so the client must copy the units it wants to keep. They carry no
    // terminator; count gives their number.
    char16_t units[kNameCapacity];
    const int32_t count = nameStringToUtf16(walk->status, bytes, length, macRoman, units, kNameCapacity);
    // A count above the capacity means that nothing was written to units. A name of 600 units is
    // skipped here, one of exactly 512 is reported.
    if (count > kNameCapacity)
        return 1;
    walk->reported += 1;
    const int32_t answer = walk->client->report(
        walk->client, units, count, walk->bold, walk->italic, kNameCapacity, walk->client->context);
    if (answer == 0)
        return 0;
    if (answer != 1)
        failNameTable(walk->status, FontErrorBadArgument, __LINE__);
    return 1;
}

bool startsWith(std::string_view text, size_t at, std::string_view prefix)
{
    // The size test comes first because substr throws when at lies past the end.
    return at <= text.size() && text.substr(at).starts_with(prefix);
}

// One tool chain writes "OTF <version>;PS <version>;Core 1.0.<2 or 3><digit>...".
bool stampedByVersionList(std::string_view text)
{
    // At least one character other than a semicolon must follow "OTF", so an empty version is
    // refused.
    if (!text.starts_with("OTF") || text.size() < 4 || text[3] == ';')
        return false;
    const size_t s1 = text.find(';', 4);
    if (s1 == std::string_view::npos || !startsWith(text, s1 + 1, "PS") || s1 + 3 >= text.size()
        || text[s1 + 3] == ';')
        return false;
    const size_t s2 = text.find(';', s1 + 4);
    // "Core 1.0." fills s2 + 1 to s2 + 9, which puts the minor digit at s2 + 10 and the next digit
    // at s2 + 11. In "OTF 1;PS 1;Core 1.0.35" s1 is 5, s2 is 10, and the digits are 3 and 5.
    if (s2 == std::string_view::npos || !startsWith(text, s2 + 1, "Core 1.0.") || s2 + 11 >= text.size())
        return false;
    const char minor = text[s2 + 10];
    const char digit = text[s2 + 11];
    return (minor == '2' || minor == '3') && digit >= '0' && digit <= '9';
}

// ...or "...Core<4 bytes>...;glyphed.lib<something>".
bool stampedByLibrary(std::string_view text)
{
    const size_t core = text.find("Core");
    if (core == std::string_view::npos || core + 4 >= text.size())
        return false;
    // Only the first semicolon after the first "Core" is tried, and it may follow directly. The
    // library name must then have at least one more character behind it.
    const size_t s = text.find(';', core + 4);
    constexpr std::string_view library = "glyphed.lib";
    return s != std::string_view::npos && startsWith(text, s + 1, library)
        && s + 1 + library.size() < text.size();
}

} // namespace

// The outs are cleared first, so after a failure the count is 0 and a caller's loop over the
// records simply does not run.
void nameTableParse(FontStatus* status, const FontTableSpan* span, uint32_t* count, uint32_t* stringOffset,
    const uint8_t** firstRecord)
{
    *count = 0;
    *stringOffset = 0;
    *firstRecord = nullptr;
    if (!span->data || span->length <= 5) {
        failNameTable(status, FontErrorBadData, __LINE__);
        return;
    }
    const uint32_t records = be16(span->data + 2);
    // The 6-byte header plus 12 bytes a record: 3 records need 42 bytes. The strings are not
    // checked here but one by one in stringOf.
    if (span->length < 6 + 12 * int64_t(records)) {
        failNameTable(status, FontErrorBadData, __LINE__);
        return;
    }
    *count = records;
    *stringOffset = be16(span->data + 4);
    *firstRecord = span->data + 6;
}

const uint8_t* nameTableFind(const FontTableSpan* span, FontStatus* status, uint32_t platformID,
    uint32_t encodingID, uint32_t languageID, uint32_t nameID, uint32_t* length)
{
    *length = 0;
    uint32_t count = 0;
    uint32_t stringOffset = 0;
    const uint8_t* first = nullptr;
    nameTableParse(status, span, &count, &stringOffset, &first);
    for (uint32_t i = 0; i < count; ++i) {
        const NameRecord record = recordAt(first, i);
        if (record.platformID != platformID || record.encodingID != encodingID
            || record.languageID != languageID || record.nameID != nameID)
            continue;
        // The first match decides. If its string leaves the span the answer is null with the error
        // set, and later records are not tried.
        const uint8_t* bytes = stringOf(status, span, stringOffset, record);
        if (bytes)
            *length = record.length;
        return bytes;
    }
    return nullptr;
}

int32_t nameTableEnumerate(
    FontStatus* status, const FontTableSpan* span, uint32_t nameID, NameTableCallback callback, void* context)
{
    uint32_t count = 0;
    uint32_t stringOffset = 0;
    const uint8_t* first = nullptr;
    nameTableParse(status, span, &count, &stringOffset, &first);
    for (uint32_t i = 0; i < count; ++i) {
        const NameRecord record = recordAt(first, i);
        if (nameID != 0xFFFF && record.nameID != nameID)
            continue;
        const uint8_t* bytes = stringOf(status, span, stringOffset, record);
        // A bad string ends the walk with the error in status, yet returns 1, because 0 is kept
        // for a callback that stopped it.
        if (!bytes)
            return 1;
        if (!callback(record.platformID, record.encodingID, record.languageID, record.nameID, bytes,
                record.length, context))
            return 0;
    }
    return 1;
}

int32_t nameStringToUtf16(
    FontStatus*, const uint8_t* bytes, uint32_t length, int32_t macRoman, char16_t* output, int32_t capacity)
{
    if (!macRoman) {
        // An odd last byte is dropped, so 7 bytes give 3 units. Surrogates are copied as they
        // stand, each counted as a unit.
        const int32_t units = int32_t(length / 2);
        if (length > 1 && output && units <= capacity) {
            for (int32_t i = 0; i < units; ++i)
                output[i] = char16_t(be16(bytes + 2 * i));
        }
        return units;
    }
    const int32_t units = int32_t(length);
    if (length > 0 && output && units <= capacity) {
        for (int32_t i = 0; i < units; ++i) {
            const uint8_t byte = bytes[i];
            // Each byte becomes one unit: ASCII unchanged, 0x80 to 0xFF through the 128 entries of
            // the table.
            output[i] = byte < 0x80 ? char16_t(byte) : kNameMacRomanUpperHalf[byte - 0x80];
        }
    }
    return units;
}

int32_t fontEnumerateFamilyNames(FontStatus* status, FontInstance* font, FontFamilyNameCallback* callback)
{
    if (!font || !font->nameTable)
        return 1;
    if (!callback || !callback->report) {
        failNameTable(status, FontErrorBadArgument, __LINE__);
        return 1;
    }
    FontTable* name = font->nameTable;
    FontTableSpan span;
    span.offset = 0;
    span.length = -1;
    name->lockSpan(name, status, &span);
    if (fontFailed(status) || !span.data)
        return 1;

    FamilyWalk walk = {};
    walk.status = status;
    walk.client = callback;
    // Bit 0 of macStyle is bold and bit 1 italic; a macStyle of 3 reports both as 1.
    walk.bold = int32_t(font->macStyle & 1);
    walk.italic = int32_t((font->macStyle >> 1) & 1);
    int32_t result = 1;

    // The US English Windows name first, Unicode before symbol encoding.
    for (uint32_t encoding : { 1u, 0u }) {
        uint32_t length = 0;
        const uint8_t* bytes = nameTableFind(&span, status, 3, encoding, 0x409, 1, &length);
        if (!bytes)
            continue;
        // Set before the report, so a name too long to report is not tried again by the
        // enumeration either.
        walk.remembered = true;
        walk.first = { 3, encoding, 0x409, 1, length, 0 };
        result = report(&walk, bytes, length, false);
        break;
    }
    if (result == 1) {
        result = nameTableEnumerate(
            status, &span, 1,
            [](uint32_t platformID, uint32_t encodingID, uint32_t languageID, uint32_t, const uint8_t* bytes,
                uint32_t length, void* context) -> int32_t {
                auto* w = static_cast<FamilyWalk*>(context);
                if (platformID != 3 || encodingID > 1)
                    return 1;
                // Compares encoding and language only, so a repeated record of the same pair is
                // passed over too. If the Unicode name went first, a US English symbol name is
                // still reported.
                if (w->remembered && w->first.encodingID == encodingID && w->first.languageID == languageID)
                    return 1;
                return report(w, bytes, length, false);
            },
            &walk);
    }
    // Reached only when no Windows name got to the client and the client has not stopped the walk.
    if (result == 1 && walk.reported == 0) {
        uint32_t length = 0;
        const uint8_t* bytes = nameTableFind(&span, status, 1, 0, 0, 1, &length);
        if (bytes)
            result = report(&walk, bytes, length, true);
    }
    name->unlockSpan(name, &span);
    return result;
}

int32_t fontIsToolchainStamped(FontInstance* font)
{
    if (!font)
        return 0;
    // Any value other than 0 and 1 means that the answer has not been computed yet.
    if (font->toolchainStamped == 0 || font->toolchainStamped == 1)
        return font->toolchainStamped;
    int32_t answer = 0;
    if (FontTable* name = font->nameTable) {
        // A status of its own keeps a broken name table from failing the caller; the answer is
        // then 0.
        FontStatus own = 0;
        FontTableSpan span;
        span.offset = 0;
        span.length = -1;
        name->lockSpan(name, &own, &span);
        if (own == 0 && span.data) {
            uint32_t length = 0;
            const uint8_t* bytes = nameTableFind(&span, &own, 1, 0, 0, 5, &length);
            // The span stays locked while the text is read in place.
            if (bytes && length >= 16) {
                // A view of the raw bytes, which have no terminator. No decoding is needed because
                // the patterns are plain ASCII.
                const std::string_view text(reinterpret_cast<const char*>(bytes), length);
                answer = stampedByVersionList(text) || stampedByLibrary(text);
            }
        }
        name->unlockSpan(name, &span);
    }
    // A failed read is cached as 0 as well, so the table is not tried again for this instance.
    font->toolchainStamped = answer;
    return answer;
}

} // namespace fontengine
