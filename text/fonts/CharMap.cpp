// text/fonts/CharMap.cpp
#include "text/fonts/CharMap.h"

namespace fontengine {

namespace {

// Tags errors with this module; the location tells the failing checks apart.
void failCharMap(FontStatus* status, FontErrorKind kind, uint32_t location)
{
    fontSetError(status, fontErrorCode(kind, FontModuleCharMap, location));
}

// Lookups read the locked span in place: the same bounds test and error as
// the subtable's memory reader, without a call through its operations for
// every field of a binary search.
const uint8_t* spanBytes(CharMapSubtable* s, FontStatus* status, int64_t at, uint64_t n)
{
    // A negative position turns into a huge unsigned one and fails the first comparison. The
    // second subtracts only after start is known to be within the span, so it cannot wrap.
    const uint64_t start = uint64_t(at);
    if (start > uint64_t(s->span.length) || uint64_t(s->span.length) - start < n) {
        fontSetError(status, fontErrorCode(FontErrorTableRead, FontModuleCharMap, __LINE__));
        return nullptr;
    }
    return s->span.data + start;
}

// A failed read returns 0 and records the error. Since 0 is also a valid value, callers test the
// status before relying on a result.
inline uint32_t u8(CharMapSubtable* s, FontStatus* status, int64_t at)
{
    const uint8_t* p = spanBytes(s, status, at, 1);
    return p ? p[0] : 0;
}

// Font data is big-endian and may be unaligned, so values are assembled byte by byte.
inline uint32_t u16(CharMapSubtable* s, FontStatus* status, int64_t at)
{
    const uint8_t* p = spanBytes(s, status, at, 2);
    return p ? uint32_t(p[0]) << 8 | p[1] : 0;
}

inline uint32_t u32(CharMapSubtable* s, FontStatus* status, int64_t at)
{
    const uint8_t* p = spanBytes(s, status, at, 4);
    return p ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : 0;
}

// The readers of a search: Checked tests each field; the unchecked form
// serves searches whose arrays were found to lie inside the span as a whole.
template <bool Checked> inline uint32_t field16(CharMapSubtable* s, FontStatus* status, int64_t at)
{
    if constexpr (Checked)
        return u16(s, status, at);
    // Nothing is tested here: the caller must have shown with fits that the whole array lies
    // within the span.
    const uint8_t* p = s->span.data + at;
    return uint32_t(p[0]) << 8 | p[1];
}

template <bool Checked> inline uint32_t field32(CharMapSubtable* s, FontStatus* status, int64_t at)
{
    if constexpr (Checked)
        return u32(s, status, at);
    const uint8_t* p = s->span.data + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// end is one past the last byte needed, so a value equal to the length still fits.
bool fits(CharMapSubtable* s, int64_t end)
{
    return end <= s->span.length;
}

// The search window of a hinted subtable (formats 4 and 12) for code.
void window(uint32_t code, uint32_t count, uint32_t lowHint, uint32_t midHint, int64_t* low, int64_t* high)
{
    // The windows overlap at the hinted index, because a range that starts below 128 or 256 may
    // extend past it. With starts 32, 160 and 0x400 the hints are 0 and 1: code 65 searches only
    // range 0, code 200 ranges 0 to 1, and 0x500 ranges 1 to 2. Callers exclude a count of 0, for
    // which the first windows would still hold index 0.
    if (code < 128) {
        *low = 0;
        *high = lowHint;
    } else if (code < 256) {
        *low = lowHint;
        *high = midHint;
    } else {
        *low = midHint;
        *high = int64_t(count) - 1;
    }
}

// The segment (group) of [low, high] whose range holds code, or -1. Ranges
// are sorted and do not overlap, so the first whose end reaches code is the
// only one that can hold it.
template <typename ReadEnd, typename ReadStart>
int64_t findRange(uint32_t code, int64_t low, int64_t high, FontStatus* status, ReadEnd end, ReadStart start)
{
    // The indexes are signed so that an empty table, passed as high = -1, ends the loop at once. A
    // read error ends it too.
    while (low <= high && !fontFailed(status)) {
        const int64_t middle = low + (high - low) / 2;
        // The end is inclusive: a code equal to it belongs to this range.
        if (code > end(middle)) {
            low = middle + 1;
        } else if (code < start(middle)) {
            high = middle - 1;
        } else {
            // A failed read gives 0, which can look like a start at or below code, so a hit counts
            // only if the status is still good.
            return fontFailed(status) ? -1 : middle;
        }
    }
    return -1;
}

// The last index below count whose start is at most 127 and at most 255;
// the scan ends at the first start above 255.
template <typename ReadStart>
void scanHints(uint32_t count, FontStatus* status, ReadStart start, uint32_t* lowHint, uint32_t* midHint)
{
    *lowHint = 0;
    *midHint = 0;
    // Relies on the starts being in ascending order. If no start qualifies, both hints stay 0,
    // which still names the first range.
    for (uint32_t i = 0; i < count && !fontFailed(status); ++i) {
        const uint32_t code = start(i);
        // Stopping here keeps opening a large subtable cheap, since usually only a few ranges
        // start this low.
        if (code > 255)
            break;
        if (code <= 127)
            *lowHint = i;
        *midHint = i;
    }
}

// The memory reader looks into the locked bytes, so it is released before the span is unlocked.
void releaseSpan(CharMap* map, FontTableSpan* span, FontTable** bytes)
{
    fontTableRelease(*bytes);
    *bytes = nullptr;
    map->table->unlockSpan(map->table, span);
}

// Locks length bytes at offset of cmap and makes a memory reader over them.
bool lockSubtable(
    CharMap* map, FontStatus* status, uint32_t offset, int64_t length, FontTableSpan* span, FontTable** bytes)
{
    span->offset = offset;
    span->length = length;
    map->table->lockSpan(map->table, status, span);
    // A span that came back shorter than asked for is an error, because the subtable's own length
    // field promised more. On failure the caller still passes the span to releaseSpan through its
    // close function.
    if (span->length < length)
        failCharMap(status, FontErrorTableRead, __LINE__);
    if (!fontFailed(status))
        *bytes = fontTableFromMemory(map->allocator, status, span->data, span->length);
    return !fontFailed(status);
}

} // namespace

// Reads the directory of cmap and remembers where each subtable starts and what format it has. The
// map borrows the table: it takes no reference and charMapDestroy releases none, so the table must
// outlive the map.
CharMap* charMapCreate(FontAllocator* allocator, FontStatus* status, FontTable* cmap)
{
    if (!allocator || !cmap) {
        failCharMap(status, FontErrorBadArgument, __LINE__);
        return nullptr;
    }
    auto* map = static_cast<CharMap*>(fontAllocZeroed(allocator, status, sizeof(CharMap), FontModuleCharMap));
    if (!map)
        return nullptr;
    map->allocator = allocator;
    map->table = cmap;
    const uint32_t version = cmap->readU16(cmap, status, 0);
    map->recordCount = cmap->readU16(cmap, status, 2);
    // Only version 0 with at least one record is accepted.
    if (!fontFailed(status) && (version != 0 || map->recordCount == 0))
        failCharMap(status, FontErrorBadData, __LINE__);
    if (!fontFailed(status))
        map->records = static_cast<CharMapRecord*>(
            fontAlloc(allocator, status, sizeof(CharMapRecord) * map->recordCount, FontModuleCharMap));
    // After the 4-byte header each record takes 8 bytes: platform, encoding and a 32-bit offset.
    // For record 1 these are at 12, 14 and 16. The format is the first field of the subtable
    // itself, so one unreadable subtable makes the whole creation fail.
    for (uint32_t i = 0; i < map->recordCount && !fontFailed(status); ++i) {
        map->records[i].offset = cmap->readU32(cmap, status, 8 + 8 * int64_t(i));
        map->records[i].format = cmap->readU16(cmap, status, map->records[i].offset);
    }
    // A partly filled map is taken down here, so the caller gets either a complete map or null.
    if (fontFailed(status)) {
        charMapDestroy(map);
        return nullptr;
    }
    return map;
}

// Accepts null. Open subtables must be closed first, as closing them uses this map's allocator and
// table.
void charMapDestroy(CharMap* map)
{
    if (!map)
        return;
    fontFree(map->allocator, map->records);
    fontFree(map->allocator, map);
}

// Returns the index of the record with this platform and encoding, or -1. The scan does not stop
// at a match, so the last of several duplicates wins. The two outputs are optional and are written
// only on a match.
int32_t charMapFindEncoding(CharMap* map, FontStatus* status, uint32_t platformID, uint32_t encodingID,
    uint32_t* foundPlatform, uint32_t* foundEncoding)
{
    if (!map || fontFailed(status))
        return -1;
    FontTable* cmap = map->table;
    int32_t found = -1;
    for (uint32_t i = 0; i < map->recordCount; ++i) {
        // Platform and encoding are read from the table again, because the records keep only
        // offset and format.
        const uint32_t platform = cmap->readU16(cmap, status, 4 + 8 * int64_t(i));
        const uint32_t encoding = cmap->readU16(cmap, status, 6 + 8 * int64_t(i));
        if (fontFailed(status))
            return -1;
        if (platform == platformID && encoding == encodingID) {
            found = int32_t(i);
            if (foundPlatform)
                *foundPlatform = platform;
            if (foundEncoding)
                *foundEncoding = encoding;
        }
    }
    return found;
}

// Opens the subtable of one record for lookups: reads its length, locks its bytes, and caches the
// header fields its format needs. The result is released with charMapCloseSubtable; null is
// returned on failure.
CharMapSubtable* charMapOpenSubtable(CharMap* map, FontStatus* status, int32_t index)
{
    if (fontFailed(status))
        return nullptr;
    if (!map || index < 0 || uint32_t(index) >= map->recordCount) {
        failCharMap(status, FontErrorBadArgument, __LINE__);
        return nullptr;
    }
    auto* subtable = static_cast<CharMapSubtable*>(
        fontAllocZeroed(map->allocator, status, sizeof(CharMapSubtable), FontModuleCharMap));
    if (!subtable)
        return nullptr;
    FontTable* cmap = map->table;
    const CharMapRecord record = map->records[index];
    int64_t length = 0;
    // The length is 16 bits at offset 2 in the older formats. Formats 8, 10 and 12 have a reserved
    // field there and keep a 32-bit length at offset 4.
    switch (record.format) {
    case 0:
    case 2:
    case 4:
    case 6:
        length = cmap->readU16(cmap, status, int64_t(record.offset) + 2);
        break;
    case 8:
    case 10:
    case 12:
        length = cmap->readU32(cmap, status, int64_t(record.offset) + 4);
        break;
    // Format 14 ends up here too; it maps variation sequences and is opened with
    // charMapOpenVariations.
    default:
        failCharMap(status, FontErrorUnsupported, __LINE__);
        break;
    }
    // Nothing is locked yet, so freeing the struct is enough. A length of 0 also returns null,
    // without recording an error.
    if (length == 0 || fontFailed(status)) {
        fontFree(map->allocator, subtable);
        return nullptr;
    }
    if (!lockSubtable(map, status, record.offset, length, &subtable->span, &subtable->bytes)) {
        charMapCloseSubtable(map, subtable);
        return nullptr;
    }

    // From here on, positions count from the start of the subtable. What first, second and third
    // hold depends on the format and is understood only by the matching lookup.
    CharMapSubtable* s = subtable;
    switch (record.format) {
    case 0:
        s->lookup = charMapLookupFormat0;
        break;
    case 2:
        s->lookup = charMapLookupFormat2;
        break;
    case 4: {
        s->lookup = charMapLookupFormat4;
        // The field holds twice the number of segments. first keeps the number itself, and second
        // and third keep the search hints used by window.
        const uint32_t segCount = u16(s, status, 6) / 2;
        s->first = segCount;
        scanHints(
            segCount, status,
            [&](uint32_t i) { return u16(s, status, 16 + 2 * int64_t(segCount) + 2 * int64_t(i)); },
            &s->second, &s->third);
        break;
    }
    // For formats 6 and 10, first is the first code covered and second the number of codes.
    case 6:
        s->lookup = charMapLookupFormat6;
        s->first = u16(s, status, 6);
        s->second = u16(s, status, 8);
        break;
    case 8:
        s->lookup = charMapLookupFormat8;
        // The group count follows the 12-byte header and the 8192-byte bit array, hence 8204.
        s->first = u32(s, status, 8204);
        break;
    case 10:
        s->lookup = charMapLookupFormat10;
        s->first = u32(s, status, 12);
        s->second = u32(s, status, 16);
        break;
    case 12:
        // Groups start at 16 and take 12 bytes each: start code, end code and start glyph. Their
        // starts give the search hints, as in format 4.
        s->lookup = charMapLookupFormat12;
        s->first = u32(s, status, 12);
        scanHints(
            s->first, status, [&](uint32_t i) { return u32(s, status, 16 + 12 * int64_t(i)); }, &s->second,
            &s->third);
        break;
    }
    // Header fields that could not be read would leave wrong counts for every later lookup, so the
    // subtable is given up.
    if (fontFailed(status)) {
        charMapCloseSubtable(map, subtable);
        return nullptr;
    }
    return subtable;
}

// Does nothing if either argument is null. The map must be the one that opened the subtable.
void charMapCloseSubtable(CharMap* map, CharMapSubtable* subtable)
{
    if (!map || !subtable)
        return;
    releaseSpan(map, &subtable->span, &subtable->bytes);
    fontFree(map->allocator, subtable);
}

// Opens a format 14 subtable, which gives the glyphs of a character followed by a variation
// selector. charMapCloseVariations releases it.
VariationSubtable* charMapOpenVariations(CharMap* map, FontStatus* status, int32_t index)
{
    if (fontFailed(status))
        return nullptr;
    if (!map || index < 0 || uint32_t(index) >= map->recordCount) {
        failCharMap(status, FontErrorBadArgument, __LINE__);
        return nullptr;
    }
    const CharMapRecord record = map->records[index];
    // Another format is not an error, so a caller can try a record and simply get null.
    if (record.format != 14)
        return nullptr;
    FontTable* cmap = map->table;
    // This format has no reserved field, so its 32-bit length follows the format directly, at
    // offset 2.
    const int64_t length = cmap->readU32(cmap, status, int64_t(record.offset) + 2);
    if (fontFailed(status))
        return nullptr;
    auto* variations = static_cast<VariationSubtable*>(
        fontAllocZeroed(map->allocator, status, sizeof(VariationSubtable), FontModuleCharMap));
    if (!variations)
        return nullptr;
    variations->variantGlyph = charMapVariantGlyph;
    variations->enumerateVariants = charMapEnumerateVariants;
    if (!lockSubtable(map, status, record.offset, length, &variations->span, &variations->bytes)) {
        charMapCloseVariations(map, variations);
        return nullptr;
    }
    return variations;
}

// The counterpart of charMapOpenVariations, and also its cleanup when locking fails; null
// arguments are ignored.
void charMapCloseVariations(CharMap* map, VariationSubtable* variations)
{
    if (!map || !variations)
        return;
    releaseSpan(map, &variations->span, &variations->bytes);
    fontFree(map->allocator, variations);
}

// Calls back for each selector that has an entry for code, passing the selector, the glyph,
// whether it is the default one, and context. The callback ends the enumeration by returning 0. A
// selector that lists the code in both of its tables is reported twice, the default first.
void charMapEnumerateVariants(VariationSubtable* variations, FontStatus* status,
    CharMapSubtable* baseSubtable, uint32_t code, CharMapVariantCallback callback, void* context)
{
    if (!variations || !callback) {
        failCharMap(status, FontErrorBadArgument, __LINE__);
        return;
    }
    FontTable* t = variations->bytes;
    const uint32_t count = t->readU32(t, status, 6);
    for (uint32_t i = 0; i < count && !fontFailed(status); ++i) {
        // Records follow the 10-byte header and take 11 bytes: a 24-bit selector and two 32-bit
        // offsets. Record 1 thus starts at 21.
        const int64_t record = 10 + 11 * int64_t(i);
        const uint32_t selector = t->readU24(t, status, record);
        const uint32_t defaultOffset = t->readU32(t, status, record + 3);
        const uint32_t nonDefaultOffset = t->readU32(t, status, record + 7);
        // An offset of 0 means that the selector has no such table.
        if (defaultOffset) {
            const uint32_t ranges = t->readU32(t, status, defaultOffset);
            const int64_t found = findRange(
                code, 0, int64_t(ranges) - 1, status,
                [&](int64_t r) {
                    const int64_t at = int64_t(defaultOffset) + 4 + 4 * r;
                    // A default range is a 24-bit start and an 8-bit count of further codes, so
                    // their sum is the inclusive end: start 0x4E00 with count 2 covers 0x4E00 to
                    // 0x4E02.
                    return t->readU24(t, status, at) + t->readU8(t, status, at + 3);
                },
                [&](int64_t r) { return t->readU24(t, status, int64_t(defaultOffset) + 4 + 4 * r); });
            if (found >= 0) {
                // A default variant looks like the plain character, so its glyph comes from the
                // base subtable; without one, 0 is reported.
                const uint32_t glyph = baseSubtable ? baseSubtable->lookup(baseSubtable, status, code) : 0;
                if (!callback(selector, glyph, 1, context))
                    return;
            }
        }
        if (nonDefaultOffset && !fontFailed(status)) {
            const uint32_t mappings = t->readU32(t, status, nonDefaultOffset);
            // Each mapping takes 5 bytes, a 24-bit code and a 16-bit glyph. Passing the same
            // reader as start and end makes findRange search for an exact code.
            auto value
                = [&](int64_t m) { return t->readU24(t, status, int64_t(nonDefaultOffset) + 4 + 5 * m); };
            const int64_t found = findRange(code, 0, int64_t(mappings) - 1, status, value, value);
            if (found >= 0) {
                const uint32_t glyph = t->readU16(t, status, int64_t(nonDefaultOffset) + 4 + 5 * found + 3);
                if (!fontFailed(status) && !callback(selector, glyph, 0, context))
                    return;
            }
        }
    }
}

// Finds one selector's glyph by running the enumeration and stopping at the first match. It
// returns 0 if the selector has no entry for code or a read failed.
uint32_t charMapVariantGlyph(VariationSubtable* variations, FontStatus* status, CharMapSubtable* baseSubtable,
    uint32_t code, uint32_t selector)
{
    struct Wanted {
        uint32_t selector;
        uint32_t glyph;
    } wanted = { selector, 0 };
    // The callback is a plain function pointer, so the lambda captures nothing and gets its state
    // through context. Returning 1 goes on to the next selector.
    charMapEnumerateVariants(
        variations, status, baseSubtable, code,
        [](uint32_t found, uint32_t glyph, int32_t, void* context) -> int32_t {
            auto* w = static_cast<Wanted*>(context);
            if (found != w->selector)
                return 1;
            w->glyph = glyph;
            return 0;
        },
        &wanted);
    return fontFailed(status) ? 0 : wanted.glyph;
}

static uint32_t lookupFormat0(CharMapSubtable* s, FontStatus* status, uint32_t code)
{
    // The format holds exactly 256 one-byte glyph indexes after a 6-byte header.
    if (code > 255)
        return 0;
    return u8(s, status, 6 + int64_t(code));
}

static uint32_t lookupFormat2(CharMapSubtable* s, FontStatus* status, uint32_t code)
{
    if (code > 0xFFFF)
        return 0;
    // A two-byte code has its lead byte in the high half; a single byte has 0 there.
    const uint32_t high = code >> 8;
    const uint32_t low = code & 0xFF;
    // A byte whose key is nonzero leads a two-byte code: alone it is no
    // character, and a two-byte code needs a lead byte with a subheader of
    // its own (key 0 is the single-byte subheader).
    uint32_t key = 0;
    if (high == 0) {
        if (u16(s, status, 6 + 2 * int64_t(low)) != 0)
            return 0;
    } else {
        // The 256 keys start at offset 6, so lead byte 0x81 has its key at 264.
        key = u16(s, status, 6 + 2 * int64_t(high));
        if (key == 0)
            return 0;
    }
    // The keys end at 518, where the subheaders begin. A key is the subheader's number times 8,
    // already a byte offset, and the mask clears any stray low bits. Key 8 leads to 526.
    const int64_t subHeader = 518 + int64_t(key & ~7u);
    const uint32_t firstCode = u16(s, status, subHeader);
    const uint32_t entryCount = u16(s, status, subHeader + 2);
    const uint32_t idDelta = u16(s, status, subHeader + 4);
    const uint32_t idRangeOffset = u16(s, status, subHeader + 6);
    // The order of the tests matters: low must be at least firstCode before the unsigned
    // subtraction, which would otherwise wrap.
    if (fontFailed(status) || low < firstCode || low - firstCode >= entryCount)
        return 0;
    // idRangeOffset counts from its own field.
    const uint32_t glyph = u16(s, status, subHeader + 6 + idRangeOffset + 2 * int64_t(low - firstCode));
    // Glyph 0 means missing and is returned as such; adding idDelta would turn it into some other
    // glyph.
    if (fontFailed(status) || glyph == 0)
        return 0;
    // The delta is added modulo 65536, so 0xFFFF acts as -1: glyph 5 becomes 4.
    return (glyph + idDelta) & 0xFFFF;
}

template <bool Checked> uint32_t searchFormat4(CharMapSubtable* s, FontStatus* status, uint32_t code)
{
    // Four arrays of segCount 16-bit values follow the header: ends at 14, then 2 bytes of
    // padding, starts, deltas and range offsets.
    const uint32_t segCount = s->first;
    const int64_t ends = 14;
    const int64_t starts = 16 + 2 * int64_t(segCount);
    const int64_t deltas = starts + 2 * int64_t(segCount);
    const int64_t rangeOffsets = deltas + 2 * int64_t(segCount);
    int64_t low = 0;
    int64_t high = 0;
    window(code, segCount, s->second, s->third, &low, &high);
    const int64_t segment = findRange(
        code, low, high, status, [&](int64_t i) { return field16<Checked>(s, status, ends + 2 * i); },
        [&](int64_t i) { return field16<Checked>(s, status, starts + 2 * i); });
    if (segment < 0)
        return 0;
    const uint32_t start = field16<Checked>(s, status, starts + 2 * segment);
    const uint32_t idDelta = field16<Checked>(s, status, deltas + 2 * segment);
    const int64_t rangeOffsetField = rangeOffsets + 2 * segment;
    const uint32_t idRangeOffset = field16<Checked>(s, status, rangeOffsetField);
    if (fontFailed(status))
        return 0;
    // Without a range offset the glyph is the code plus the delta, modulo 65536. A segment
    // starting at 65 with delta 0xFFC0 maps code 65 to glyph 1.
    if (idRangeOffset == 0)
        return (code + idDelta) & 0xFFFF;
    // The glyph array lies wherever idRangeOffset says: always tested.
    const uint32_t glyph = u16(s, status, rangeOffsetField + idRangeOffset + 2 * int64_t(code - start));
    if (fontFailed(status) || glyph == 0)
        return 0;
    return (glyph + idDelta) & 0xFFFF;
}

// Excluding 0 segments is required by window, and codes above 0xFFFF cannot be expressed in this
// format.
static uint32_t lookupFormat4(CharMapSubtable* s, FontStatus* status, uint32_t code)
{
    if (s->first == 0 || code > 0xFFFF)
        return 0;
    // 16 + 8 * segCount is the end of the four arrays. If they fit, the search can skip testing
    // each field; if not, the checked form still finds segments that are readable and reports an
    // error for the others.
    if (fits(s, 16 + 8 * int64_t(s->first)))
        return searchFormat4<false>(s, status, code);
    return searchFormat4<true>(s, status, code);
}

static uint32_t lookupFormat6(CharMapSubtable* s, FontStatus* status, uint32_t code)
{
    // Testing the lower bound first keeps the unsigned subtraction from wrapping.
    if (code < s->first || code - s->first >= s->second)
        return 0;
    // The glyph array starts right after the 10-byte header.
    return u16(s, status, 10 + 2 * int64_t(code - s->first));
}

namespace {

template <bool Checked>
uint32_t searchGroups(
    CharMapSubtable* s, FontStatus* status, uint32_t code, int64_t groups, int64_t low, int64_t high)
{
    // The start code is at offset 0 of a group, its inclusive end at 4 and its start glyph at 8.
    const int64_t group = findRange(
        code, low, high, status, [&](int64_t i) { return field32<Checked>(s, status, groups + 12 * i + 4); },
        [&](int64_t i) { return field32<Checked>(s, status, groups + 12 * i); });
    if (group < 0)
        return 0;
    const uint32_t start = field32<Checked>(s, status, groups + 12 * group);
    const uint32_t startGlyph = field32<Checked>(s, status, groups + 12 * group + 8);
    if (fontFailed(status))
        return 0;
    // Glyphs run in step with codes: a group from 0x1F600 with start glyph 500 maps 0x1F603 to
    // 503. The unsigned sum may wrap on the way without harming the low 16 bits.
    return (code + startGlyph - start) & 0xFFFF;
}

// Shared by formats 8 and 12, which both keep their group count in first. The test covers all
// groups, not just the window, so it holds for any index the search can reach.
uint32_t groupLookup(
    CharMapSubtable* s, FontStatus* status, uint32_t code, int64_t groups, int64_t low, int64_t high)
{
    if (fits(s, groups + 12 * int64_t(s->first)))
        return searchGroups<false>(s, status, code, groups, low, high);
    return searchGroups<true>(s, status, code, groups, low, high);
}

} // namespace

static uint32_t lookupFormat8(CharMapSubtable* s, FontStatus* status, uint32_t code)
{
    // There are no hints for this format, so all groups are searched. A count of 0 gives high = -1
    // and finds nothing.
    return groupLookup(s, status, code, 8208, 0, int64_t(s->first) - 1);
}

static uint32_t lookupFormat10(CharMapSubtable* s, FontStatus* status, uint32_t code)
{
    // The same scheme as format 6, but with 32-bit codes and a longer header that puts the glyphs
    // at 20.
    if (code < s->first || code - s->first >= s->second)
        return 0;
    return u16(s, status, 20 + 2 * int64_t(code - s->first));
}

static uint32_t lookupFormat12(CharMapSubtable* s, FontStatus* status, uint32_t code)
{
    // Without this test, window would return index 0 for small codes and a group that does not
    // exist would be read.
    if (s->first == 0)
        return 0;
    int64_t low = 0;
    int64_t high = 0;
    window(code, s->first, s->second, s->third, &low, &high);
    return groupLookup(s, status, code, 16, low, high);
}

// Each lookup reads on a status word of its own, so that an error the
// caller's word already holds does not end its searches, and reports its
// own read errors there (the glyph is then 0).
template <uint32_t (*lookup)(CharMapSubtable*, FontStatus*, uint32_t)>
uint32_t checkedLookup(CharMapSubtable* s, FontStatus* status, uint32_t code)
{
    FontStatus own = 0;
    const uint32_t glyph = lookup(s, &own, code);
    // A return of 0 with no error means that the code has no glyph; only a failed read touches the
    // caller's status.
    if (own == 0)
        return glyph;
    fontSetError(status, own);
    return 0;
}

// These are the values charMapOpenSubtable stores in lookup, so every call through a subtable
// passes through checkedLookup. A new format needs its lookup function, an entry here, and its
// cases in both switches there.
const CharMapLookup charMapLookupFormat0 = checkedLookup<lookupFormat0>;
const CharMapLookup charMapLookupFormat2 = checkedLookup<lookupFormat2>;
const CharMapLookup charMapLookupFormat4 = checkedLookup<lookupFormat4>;
const CharMapLookup charMapLookupFormat6 = checkedLookup<lookupFormat6>;
const CharMapLookup charMapLookupFormat8 = checkedLookup<lookupFormat8>;
const CharMapLookup charMapLookupFormat10 = checkedLookup<lookupFormat10>;
const CharMapLookup charMapLookupFormat12 = checkedLookup<lookupFormat12>;

} // namespace fontengine
