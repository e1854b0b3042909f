// text/fonts/LayoutTables.cpp
#include "text/fonts/LayoutTables.h"

#include "text/fonts/FontInstance.h"
#include "text/fonts/FontTable.h"

#include <algorithm>

namespace fontengine {

namespace {

// Callers pass __LINE__, so the code tells which check failed.
uint32_t layoutError(FontErrorKind kind, uint32_t line)
{
    return fontErrorCode(kind, FontModuleLayoutTables, line);
}

uint32_t u16(FontTable* t, FontStatus* status, int64_t offset)
{
    return t->readU16(t, status, offset);
}

uint32_t u32(FontTable* t, FontStatus* status, int64_t offset)
{
    return t->readU32(t, status, offset);
}

// Sorts ascending by less. The lists are short, so a stable insertion sort;
// a font's long list (outside input) goes through std::sort instead, which
// gives the same order because items that less cannot tell apart are equal
// (lookup indices; pairs of lookup and request, appended in request order).
template <typename T, typename Less> void sortItems(T* items, int32_t n, Less less)
{
    if (n > 32) {
        std::sort(items, items + n, less);
        return;
    }
    for (int32_t i = 1; i < n; ++i) {
        const T item = items[i];
        int32_t j = i - 1;
        // The comparison is strict, so an item stops behind its equals and their order is kept.
        while (j >= 0 && less(item, items[j])) {
            items[j + 1] = items[j];
            --j;
        }
        items[j + 1] = item;
    }
}

// Fills one entry from the feature record at index. An index past the end of the list leaves the
// entry all zero, and a feature without lookups keeps its tag with a null list. The lookup array
// is a separate allocation that otCloseLanguageSystem frees.
void loadFeature(FontTable* t, FontStatus* status, FontAllocator* a, uint32_t featureList, uint32_t index,
    OtFeatureEntry* entry)
{
    *entry = OtFeatureEntry {};
    if (index >= u16(t, status, featureList))
        return;
    // Records of 6 bytes, a 32-bit tag and a 16-bit offset from featureList, follow a 16-bit
    // count. Index 2 therefore lies at featureList + 14.
    const int64_t record = featureList + 2 + 6 * int64_t(index);
    entry->tag = u32(t, status, record);
    const uint32_t offset = u16(t, status, record + 4);
    if (offset == 0)
        return;
    const int64_t feature = int64_t(featureList) + offset;
    const uint32_t count = u16(t, status, feature + 2);
    if (count == 0 || fontFailed(status))
        return;
    // A count the table cannot hold is refused before anything is allocated.
    if (feature + 4 + 2 * int64_t(count) > t->length(t)) {
        fontSetError(status, layoutError(FontErrorTableRead, __LINE__));
        return;
    }
    auto* lookups
        = static_cast<uint16_t*>(fontAlloc(a, status, count * sizeof(uint16_t), FontModuleLayoutTables));
    if (!lookups)
        return;
    // Lists that are already in order skip the sort. The order matters later: otCollectLookups
    // does not sort when a single feature contributes.
    bool ascending = true;
    for (uint32_t i = 0; i < count; ++i) {
        lookups[i] = uint16_t(u16(t, status, feature + 4 + 2 * int64_t(i)));
        if (i > 0 && lookups[i] < lookups[i - 1])
            ascending = false;
    }
    if (!ascending)
        sortItems(lookups, int32_t(count), [](uint16_t a, uint16_t b) { return a < b; });
    entry->lookupCount = uint16_t(count);
    entry->lookups = lookups;
}

// One lookup as asked for by one request: lookup is an index into the lookup list, and request is
// the position of the tag in the caller's array.
struct LookupPair {
    uint16_t lookup;
    int32_t request;
};

// Null stands both for an unknown tag and for a table the font does not have.
FontTable* layoutTableOf(FontInstance* font, uint32_t tag)
{
    if (tag == fontTag("GSUB"))
        return font->gsubTable;
    if (tag == fontTag("GPOS"))
        return font->gposTable;
    return nullptr;
}

} // namespace

// Searches the table itself, with a table read at each step. In format 1, a sorted glyph list, the
// position found is the coverage index; in format 2, sorted ranges, the index is computed from the
// range's start index. Other formats set an error and count as not covered.
uint32_t otCoverageIndex(FontTable* t, FontStatus* status, uint32_t glyph, uint32_t coverage)
{
    if (!t)
        return kNotCovered;
    const uint32_t format = u16(t, status, coverage);
    if (format == 1) {
        int64_t lo = 0;
        // hi is exclusive here, so an empty list ends the loop at once.
        int64_t hi = u16(t, status, coverage + 2);
        while (lo < hi && !fontFailed(status)) {
            const int64_t mid = (lo + hi) / 2;
            const uint32_t g = u16(t, status, coverage + 4 + 2 * mid);
            if (g == glyph)
                return uint32_t(mid);
            if (g < glyph)
                lo = mid + 1;
            else
                hi = mid;
        }
        return kNotCovered;
    }
    if (format == 2) {
        int64_t lo = 0;
        int64_t hi = u16(t, status, coverage + 2);
        while (lo < hi && !fontFailed(status)) {
            const int64_t mid = (lo + hi) / 2;
            const int64_t record = coverage + 4 + 6 * mid;
            const uint32_t start = u16(t, status, record);
            const uint32_t last = u16(t, status, record + 2);
            if (glyph < start) {
                hi = mid;
            } else if (glyph > last) {
                lo = mid + 1;
            } else {
                // A range from 40 to 50 with start index 7 gives glyph 43 the index 43 - 40 + 7 =
                // 10. A sum that reaches kNotCovered is cut to it, so it cannot pass for a real
                // index.
                const uint32_t index = glyph - start + u16(t, status, record + 4);
                return index < kNotCovered ? index : kNotCovered;
            }
        }
        return kNotCovered;
    }
    fontSetError(status, layoutError(FontErrorUnsupported, __LINE__));
    return kNotCovered;
}

// Open addressing over (table, offset) keys; a slot's value is null for a
// coverage that cannot be decoded, which is then not tried again.
struct OtCoverageCache {
    FontAllocator* allocator;
    uint32_t capacity; // a power of two
    // Counts filled slots, also those with a null value, because they lengthen the probing just
    // the same.
    uint32_t used;
    uint64_t* keys; // 0: empty
    // The cache owns the decoded entries; otCoverageCacheDestroy frees them.
    OtDecodedCoverage** values;
    size_t directLeft; // the entries direct indexes may still take
};

namespace {

// Marks the key of a class definition, so that a coverage and a class definition read from the
// same offset get separate entries. Bit 40 lies above the offset and the table number in
// coverageKey.
constexpr uint64_t kClassDefKey = uint64_t(1) << 40;

// 0 for a table that is not one of the font's layout tables.
uint64_t coverageKey(FontInstance* font, FontTable* table, uint32_t coverage)
{
    // The numbers start at 1 so that even offset 0 gives a key other than 0, which marks an empty
    // slot. Offset 0x20 in GPOS becomes 0x200000020.
    const uint64_t which = table == font->gsubTable ? 1
        : table == font->gposTable                  ? 2
        : table == font->gdefTable                  ? 3
                                                    : 0;
    return which ? which << 32 | coverage : 0;
}

uint32_t coverageSlot(uint64_t key, uint32_t capacity)
{
    // The multiplication spreads neighbouring offsets over the slots. The mask stands in for a
    // modulo and needs capacity to be a power of two.
    return uint32_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (capacity - 1);
}

// A coverage's glyphs are looked up at every glyph of every lookup; an
// index a glyph answers them without the search, for spans up to 16 Ki
// glyphs while the font's budget of entries lasts.
constexpr size_t kDirectIndexSpan = 16384;
// Counted in 16-bit entries, not bytes: the budget is 2 MiB of indexes, or 64 indexes of the full
// span.
constexpr size_t kDirectIndexBudget = size_t(1) << 20;

// Does the search of otCoverageIndex on items already in memory, so it cannot fail and takes no
// status. The two must give the same results, since callers use either one for the same coverage.
uint32_t searchCoverage(const OtDecodedCoverage* d, uint32_t glyph)
{
    int64_t lo = 0;
    int64_t hi = d->count;
    if (d->format == 1) {
        while (lo < hi) {
            const int64_t mid = (lo + hi) / 2;
            const uint32_t g = d->items[mid];
            if (g == glyph)
                return uint32_t(mid);
            if (g < glyph)
                lo = mid + 1;
            else
                hi = mid;
        }
        return kNotCovered;
    }
    while (lo < hi) {
        const int64_t mid = (lo + hi) / 2;
        // A range takes three items: first glyph, last glyph and the coverage index of the first
        // glyph.
        const uint16_t* record = d->items + 3 * mid;
        if (glyph < record[0]) {
            hi = mid;
        } else if (glyph > record[1]) {
            lo = mid + 1;
        } else {
            const uint32_t index = glyph - record[0] + record[2];
            return index < kNotCovered ? index : kNotCovered;
        }
    }
    return kNotCovered;
}

// Decodes with a status of its own: a coverage that fails to read is left
// to the table reads, which report the failure where they always did.
OtDecodedCoverage* decodeCoverage(FontAllocator* a, FontTable* t, uint32_t coverage, size_t* budget)
{
    FontStatus status = 0;
    const uint32_t format = u16(t, &status, coverage);
    const uint32_t count = u16(t, &status, coverage + 2);
    const uint32_t width = format == 1 ? 1 : 3;
    // The size is computed in 64 bits and checked before the allocation. Ten ranges need 4 + 2 * 3
    // * 10 = 64 bytes after the coverage's offset.
    if (fontFailed(&status) || (format != 1 && format != 2)
        || int64_t(coverage) + 4 + 2 * int64_t(width) * count > t->length(t))
        return nullptr;
    const size_t items = size_t(width) * count;
    // A glyph list's entries, or a range's first and last glyphs.
    uint32_t lowest = 0xFFFF, highest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        lowest = std::min(lowest, u16(t, &status, coverage + 4 + 2 * int64_t(width * i)));
        // width / 2 is 0 for a glyph list, where one entry serves as both ends, and 1 for ranges,
        // where it picks the record's last glyph.
        highest = std::max(highest, u16(t, &status, coverage + 4 + 2 * int64_t(width * i + width / 2)));
    }
    const size_t span = lowest <= highest ? highest - lowest + 1 : 0;
    // A span that is too wide or over the budget just goes without an index; the coverage is still
    // decoded.
    const size_t indexed = span <= kDirectIndexSpan && span <= *budget ? span : 0;
    // One block holds the struct, the items and, behind them, the direct index. The struct already
    // counts for one item, hence the subtraction: 100 items and 50 index entries add 149 entries
    // to its size.
    auto* d = static_cast<OtDecodedCoverage*>(fontAlloc(a, &status,
        sizeof(OtDecodedCoverage) + (items + indexed - (items + indexed ? 1 : 0)) * sizeof(uint16_t),
        FontModuleLayoutTables));
    if (!d)
        return nullptr;
    d->format = format;
    d->count = count;
    d->direct = nullptr;
    d->directIndex = nullptr;
    d->lowest = lowest;
    d->highest = highest;
    for (size_t i = 0; i < items; ++i)
        d->items[i] = uint16_t(u16(t, &status, coverage + 4 + 2 * int64_t(i)));
    // Checked once after the copy, before the items are searched to fill the index.
    if (fontFailed(&status)) {
        fontFree(a, d);
        return nullptr;
    }
    if (indexed) {
        uint16_t* index = d->items + items;
        // The entries come from the search itself, so the index cannot disagree with it. Glyphs in
        // the gaps between covered ones get the value for not covered.
        for (uint32_t g = lowest; g <= highest; ++g)
            index[g - lowest] = uint16_t(searchCoverage(d, g));
        d->directIndex = index;
        *budget -= indexed;
    }
    return d;
}

// Like the range search for a coverage, but the third item is the class of the whole range and is
// returned as it stands. A glyph in no range has class 0.
uint32_t searchRanges(const OtDecodedCoverage* d, uint32_t glyph)
{
    int64_t lo = 0;
    int64_t hi = d->count;
    while (lo < hi) {
        const int64_t mid = (lo + hi) / 2;
        const uint16_t* record = d->items + 3 * mid;
        if (glyph < record[0])
            hi = mid;
        else if (glyph > record[1])
            lo = mid + 1;
        else
            return record[2];
    }
    return 0;
}

// GDEF's glyph classes are asked at nearly every glyph of every lookup; a
// byte a glyph answers them without the search.
constexpr uint32_t kDirectClassSpan = 16384;

// Decodes a class definition into the same struct as a coverage. With direct set, which decoded
// does for GDEF alone, format 2 also gets a table with one byte a glyph, provided that its span
// and classes fit.
OtDecodedCoverage* decodeClassDef(FontAllocator* a, FontTable* t, uint32_t classDef, bool direct)
{
    FontStatus status = 0;
    const uint32_t format = u16(t, &status, classDef);
    // Format 1 has a start glyph before its count, so its count is at +4 and its classes begin at
    // +6. Format 2 has the count at +2 and its ranges from +4.
    const int64_t at = format == 1 ? 6 : 4;
    const uint32_t count = u16(t, &status, classDef + (format == 1 ? 4 : 2));
    const uint32_t start = format == 1 ? u16(t, &status, classDef + 2) : 0;
    const uint32_t width = format == 1 ? 1 : 3;
    if (fontFailed(&status) || (format != 1 && format != 2)
        || int64_t(classDef) + at + 2 * int64_t(width) * count > t->length(t))
        return nullptr;
    const size_t items = size_t(width) * count;
    // The full byte area is reserved before the ranges are known. It stays unused when the span or
    // a class turns out too large.
    const size_t bytes = direct && format == 2 ? kDirectClassSpan : 0;
    auto* d = static_cast<OtDecodedCoverage*>(
        fontAlloc(a, &status, sizeof(OtDecodedCoverage) + (items ? items - 1 : 0) * sizeof(uint16_t) + bytes,
            FontModuleLayoutTables));
    if (!d)
        return nullptr;
    d->format = format;
    d->count = count;
    d->direct = nullptr;
    d->directIndex = nullptr;
    for (size_t i = 0; i < items; ++i)
        d->items[i] = uint16_t(u16(t, &status, classDef + at + 2 * int64_t(i)));
    if (format == 1) {
        // An empty array covers nothing: lowest above highest.
        d->lowest = count ? start : 1;
        // Start 30 and count 4 cover the glyphs 30 to 33.
        d->highest = count ? start + count - 1 : 0;
    } else {
        d->lowest = 0xFFFF;
        d->highest = 0;
        for (uint32_t i = 0; i < count; ++i) {
            d->lowest = std::min<uint32_t>(d->lowest, d->items[3 * i]);
            d->highest = std::max<uint32_t>(d->highest, d->items[3 * i + 1]);
        }
        if (bytes && d->lowest <= d->highest && d->highest - d->lowest < kDirectClassSpan) {
            auto* table = reinterpret_cast<uint8_t*>(d->items + items);
            bool fits = true;
            for (uint32_t g = d->lowest; g <= d->highest && fits; ++g) {
                const uint32_t c = searchRanges(d, g);
                table[g - d->lowest] = uint8_t(c);
                // A byte holds classes up to 255. The first larger class ends the loop and leaves
                // direct null, because a truncated class would be a wrong answer.
                fits = c <= 0xFF;
            }
            d->direct = fits ? table : nullptr;
        }
    }
    if (fontFailed(&status)) {
        fontFree(a, d);
        return nullptr;
    }
    return d;
}

// Doubles the number of slots, starting from 64. The old arrays are released after both new ones
// exist, so a failed allocation leaves the cache as it was.
bool growCoverageCache(OtCoverageCache* cache)
{
    FontStatus status = 0;
    const uint32_t capacity = cache->capacity ? cache->capacity * 2 : 64;
    auto* keys = static_cast<uint64_t*>(
        fontAllocZeroed(cache->allocator, &status, capacity * sizeof(uint64_t), FontModuleLayoutTables));
    auto* values = keys ? static_cast<OtDecodedCoverage**>(fontAllocZeroed(
                       cache->allocator, &status, capacity * sizeof(void*), FontModuleLayoutTables))
                        : nullptr;
    if (!values) {
        fontFree(cache->allocator, keys);
        return false;
    }
    for (uint32_t i = 0; i < cache->capacity; ++i) {
        if (!cache->keys[i])
            continue;
        // The slot depends on the capacity, so keys are placed anew and not copied slot by slot.
        // The keys are distinct, so the first empty slot will do without a comparison.
        uint32_t slot = coverageSlot(cache->keys[i], capacity);
        while (keys[slot])
            slot = (slot + 1) & (capacity - 1);
        keys[slot] = cache->keys[i];
        values[slot] = cache->values[i];
    }
    fontFree(cache->allocator, cache->keys);
    fontFree(cache->allocator, cache->values);
    cache->keys = keys;
    cache->values = values;
    cache->capacity = capacity;
    return true;
}

} // namespace

namespace {

// Returns the decoded form of a coverage or class definition and decodes it at the first request.
// Null tells the caller to read the table itself, be it for lack of memory, an unknown table or
// data that cannot be decoded; no error is reported. The result belongs to the cache and lives as
// long as the cache does.
const OtDecodedCoverage* decoded(FontInstance* font, FontTable* table, uint32_t offset, bool classDef)
{
    if (!font || !table)
        return nullptr;
    uint64_t key = coverageKey(font, table, offset);
    if (!key)
        return nullptr;
    if (classDef)
        key |= kClassDefKey;
    OtCoverageCache* cache = font->coverageCache;
    if (!cache) {
        // A local status keeps a failed allocation from becoming an error of the caller, who can
        // go on without a cache.
        FontStatus status = 0;
        cache = static_cast<OtCoverageCache*>(
            fontAllocZeroed(font->allocator, &status, sizeof(OtCoverageCache), FontModuleLayoutTables));
        if (!cache)
            return nullptr;
        cache->allocator = font->allocator;
        cache->directLeft = kDirectIndexBudget;
        font->coverageCache = cache;
    }
    if (cache->capacity) {
        // Linear probing ends at the first empty slot. The limit on filled slots below makes sure
        // that there is one.
        for (uint32_t slot = coverageSlot(key, cache->capacity); cache->keys[slot];
             slot = (slot + 1) & (cache->capacity - 1))
            if (cache->keys[slot] == key)
                return cache->values[slot];
    }
    // At most half of the slots are filled: with 64 slots, the 33rd entry raises them to 128
    // first. Growing before decoding means that a decoded entry has a slot waiting for it.
    if ((cache->used + 1) * 2 > cache->capacity && !growCoverageCache(cache))
        return nullptr;
    OtDecodedCoverage* d = classDef
        ? decodeClassDef(cache->allocator, table, offset, table == font->gdefTable)
        : decodeCoverage(cache->allocator, table, offset, &cache->directLeft);
    // The slot is looked up again because growing may have changed both the capacity and the
    // places of the other keys.
    uint32_t slot = coverageSlot(key, cache->capacity);
    while (cache->keys[slot])
        slot = (slot + 1) & (cache->capacity - 1);
    cache->keys[slot] = key;
    cache->values[slot] = d;
    ++cache->used;
    return d;
}

} // namespace

const OtDecodedCoverage* otDecodedCoverage(FontInstance* font, FontTable* table, uint32_t coverage)
{
    return decoded(font, table, coverage, false);
}

const OtDecodedCoverage* otDecodedClassDef(FontInstance* font, FontTable* table, uint32_t classDef)
{
    return decoded(font, table, classDef, true);
}

uint32_t otFontClassOf(
    FontInstance* font, FontTable* table, FontStatus* status, uint32_t glyph, uint32_t classDef)
{
    const OtDecodedCoverage* d = decoded(font, table, classDef, true);
    // Without a decoded form the table is read with the caller's status, so a read error or an
    // unsupported format is reported from otClassOf.
    return d ? otDecodedClassOf(d, status, glyph) : otClassOf(table, status, glyph, classDef);
}

uint32_t otSearchClassRanges(const OtDecodedCoverage* d, uint32_t glyph)
{
    return searchRanges(d, glyph);
}

uint32_t otFontGlyphClass(FontInstance* font, FontTable* gdef, FontStatus* status, uint32_t glyph)
{
    if (!gdef)
        return 0;
    // GDEF holds the offset of its glyph class definition at +4. An offset of 0 means that there
    // is none, and the glyph gets class 0.
    const uint32_t classDef = u16(gdef, status, 4);
    return classDef ? otFontClassOf(font, gdef, status, glyph, classDef) : 0;
}

uint32_t otSearchCoverage(const OtDecodedCoverage* d, uint32_t glyph)
{
    return searchCoverage(d, glyph);
}

uint32_t otFontCoverageIndex(
    FontInstance* font, FontTable* table, FontStatus* status, uint32_t glyph, uint32_t coverage)
{
    // As with classes, the undecoded path below is the one that reports what is wrong with the
    // table.
    if (const OtDecodedCoverage* d = otDecodedCoverage(font, table, coverage))
        return otDecodedCoverageIndex(d, status, glyph);
    return otCoverageIndex(table, status, glyph, coverage);
}

void otCoverageCacheDestroy(OtCoverageCache* cache)
{
    if (!cache)
        return;
    // Runs over capacity, not used, since the entries lie scattered among the slots.
    for (uint32_t i = 0; i < cache->capacity; ++i)
        fontFree(cache->allocator, cache->values[i]);
    fontFree(cache->allocator, cache->keys);
    fontFree(cache->allocator, cache->values);
    fontFree(cache->allocator, cache);
}

// Reads the class from the table itself. Class 0 is the answer for a glyph that no array entry or
// range covers, for a null table and for an unsupported format, which also sets an error.
uint32_t otClassOf(FontTable* t, FontStatus* status, uint32_t glyph, uint32_t classDef)
{
    if (!t)
        return 0;
    const uint32_t format = u16(t, status, classDef);
    if (format == 1) {
        const uint32_t start = u16(t, status, classDef + 2);
        const uint32_t count = u16(t, status, classDef + 4);
        // Both numbers come from 16-bit fields, so the 32-bit sum cannot wrap. Start 100 and count
        // 3 cover the glyphs 100 to 102.
        if (glyph < start || glyph >= start + count)
            return 0;
        return u16(t, status, classDef + 6 + 2 * int64_t(glyph - start));
    }
    if (format == 2) {
        int64_t lo = 0;
        int64_t hi = u16(t, status, classDef + 2);
        while (lo < hi && !fontFailed(status)) {
            const int64_t mid = (lo + hi) / 2;
            const int64_t record = classDef + 4 + 6 * mid;
            const uint32_t start = u16(t, status, record);
            const uint32_t last = u16(t, status, record + 2);
            if (glyph < start)
                hi = mid;
            else if (glyph > last)
                lo = mid + 1;
            else
                return u16(t, status, record + 4);
        }
        return 0;
    }
    fontSetError(status, layoutError(FontErrorUnsupported, __LINE__));
    return 0;
}

// Tries the font's summary of the first class range before the table, so glyphs in that range need
// no search. Other glyphs take the full search in GDEF, without the decoded cache.
uint32_t otGlyphClass(FontInstance* font, FontStatus* status, uint32_t glyph)
{
    if (!font || !font->gdefTable)
        return 0;
    if (const GdefGlyphClassSummary* s = font->gdefSummary;
        s && glyph >= s->firstGlyph && glyph <= s->lastGlyph)
        return s->glyphClass;
    const uint32_t classDef = u16(font->gdefTable, status, 4);
    return classDef ? otClassOf(font->gdefTable, status, glyph, classDef) : 0;
}

int32_t otScriptExists(FontAllocator* allocator, FontStatus* status, FontTable* t, uint32_t script)
{
    if (!allocator || !t) {
        fontSetError(status, layoutError(FontErrorBadArgument, __LINE__));
        return 0;
    }
    const uint32_t scriptList = u16(t, status, 4);
    return scriptList && otFindScript(t, status, scriptList, script, 0) ? 1 : 0;
}

// Returns the script's offset from scriptList, or 0 when there is none. The records are read one
// after another, so their order does not matter, and the same pass notes the DFLT script in case
// allowDefault permits it.
uint32_t otFindScript(
    FontTable* t, FontStatus* status, uint32_t scriptList, uint32_t tag, int32_t allowDefault)
{
    if (!t)
        return 0;
    const uint32_t count = u16(t, status, scriptList);
    uint32_t fallback = 0;
    for (uint32_t i = 0; i < count && !fontFailed(status); ++i) {
        const int64_t record = scriptList + 2 + 6 * int64_t(i);
        const uint32_t recordTag = u32(t, status, record);
        if (recordTag == tag)
            return u16(t, status, record + 4);
        if (recordTag == fontTag("DFLT"))
            fallback = u16(t, status, record + 4);
    }
    return allowDefault ? fallback : 0;
}

// Gives the index of the first feature with this tag in the whole feature list, whichever script
// or language uses it, or -1.
int32_t otFindFeature(FontTable* t, FontStatus* status, uint32_t featureList, uint32_t tag)
{
    if (!t)
        return -1;
    const uint32_t count = u16(t, status, featureList);
    for (uint32_t i = 0; i < count && !fontFailed(status); ++i)
        if (u32(t, status, featureList + 2 + 6 * int64_t(i)) == tag)
            return int32_t(i);
    return -1;
}

// Loads the features of one script and language into a record that the caller releases with
// otCloseLanguageSystem. An unknown script or a failed read still returns a record, possibly
// without features, so the status has to be checked as well. Null comes from bad arguments or a
// failed allocation of the record itself.
OtLanguageSystem* otOpenLanguageSystem(FontAllocator* allocator, FontStatus* status, FontTable* t,
    uint32_t script, uint32_t language, int32_t addVert)
{
    if (!allocator || !t) {
        fontSetError(status, layoutError(FontErrorBadArgument, __LINE__));
        return nullptr;
    }
    auto* system = static_cast<OtLanguageSystem*>(
        fontAllocZeroed(allocator, status, sizeof(OtLanguageSystem), FontModuleLayoutTables));
    if (!system)
        return nullptr;
    system->allocator = allocator;
    system->scriptTag = script;
    system->languageTag = language;
    const uint32_t scriptList = u16(t, status, 4);
    const uint32_t featureList = u16(t, status, 6);
    system->lookupListOffset = u16(t, status, 8);
    const uint32_t scriptOffset = scriptList ? otFindScript(t, status, scriptList, script, 1) : 0;
    if (!scriptOffset || fontFailed(status))
        return system;
    const int64_t scriptTable = int64_t(scriptList) + scriptOffset;
    uint32_t langSys = 0;
    if (language != fontTag("dflt")) {
        const uint32_t count = u16(t, status, scriptTable + 2);
        for (uint32_t i = 0; i < count && !fontFailed(status); ++i) {
            const int64_t record = scriptTable + 4 + 6 * int64_t(i);
            if (u32(t, status, record) == language) {
                langSys = u16(t, status, record + 4);
                break;
            }
        }
    }
    // The script table begins with the offset of its default language system. It serves for dflt
    // and for a language that has no record of its own.
    if (!langSys)
        langSys = u16(t, status, scriptTable);
    if (!langSys || fontFailed(status))
        return system;
    const int64_t langSysTable = scriptTable + langSys;
    // The required feature index (at +2) is not used.
    const uint32_t featureCount = u16(t, status, langSysTable + 4);
    // Refuses a count that the table cannot hold before the entry array is sized from it.
    if (langSysTable + 6 + 2 * int64_t(featureCount) > t->length(t)) {
        fontSetError(status, layoutError(FontErrorTableRead, __LINE__));
        return system;
    }
    if (featureCount > 0) {
        system->features = static_cast<OtFeatureEntry*>(fontAllocZeroed(
            allocator, status, featureCount * sizeof(OtFeatureEntry), FontModuleLayoutTables));
        if (!system->features)
            return system;
        // The count is set before the entries are loaded. The array is zeroed, so if loading stops
        // early, the remaining entries have null lookup lists when the record is closed.
        system->featureCount = uint16_t(featureCount);
        for (uint32_t i = 0; i < featureCount && !fontFailed(status); ++i)
            loadFeature(t, status, allocator, featureList, u16(t, status, langSysTable + 6 + 2 * int64_t(i)),
                &system->features[i]);
    }
    if (addVert && !fontFailed(status)) {
        // A vert feature that the language system already lists is kept, and no second one is
        // added.
        for (uint32_t i = 0; i < system->featureCount; ++i)
            if (system->features[i].tag == fontTag("vert"))
                return system;
        const int32_t vert = otFindFeature(t, status, featureList, fontTag("vert"));
        if (vert < 0)
            return system;
        // The count is kept in 16 bits, so one more entry would wrap it to 0.
        if (system->featureCount == 0xFFFF) {
            fontSetError(status, layoutError(FontErrorBadData, __LINE__));
            return system;
        }
        auto* grown = static_cast<OtFeatureEntry*>(allocator->realloc(
            allocator, system->features, (size_t(system->featureCount) + 1) * sizeof(OtFeatureEntry)));
        if (!grown) {
            fontSetError(status, layoutError(FontErrorNoMemory, __LINE__));
            return system;
        }
        system->features = grown;
        // loadFeature clears the entry before filling it, which is needed because realloc does not
        // zero the added space.
        loadFeature(t, status, allocator, featureList, uint32_t(vert), &grown[system->featureCount]);
        ++system->featureCount;
    }
    return system;
}

void otCloseLanguageSystem(OtLanguageSystem* system)
{
    if (!system)
        return;
    // The lookup lists are reached through the entries, so they are freed before the entry array.
    for (uint32_t i = 0; i < system->featureCount; ++i)
        fontFree(system->allocator, system->features[i].lookups);
    fontFree(system->allocator, system->features);
    fontFree(system->allocator, system);
}

// Turns the requested tags into lookup offsets in ascending order of lookup index, each with the
// request it came from. A lookup that two requested features share appears twice, once for each
// request. Tags of 0 are passed over, and tags that the language system does not have add nothing.
OtLookupSelection* otCollectLookups(FontAllocator* allocator, FontStatus* status, FontTable* t,
    OtLanguageSystem* system, const uint32_t* tags, int32_t count)
{
    if (!allocator || !system || !t || (count > 0 && !tags)) {
        fontSetError(status, layoutError(FontErrorBadArgument, __LINE__));
        return nullptr;
    }
    auto* selection = static_cast<OtLookupSelection*>(
        fontAllocZeroed(allocator, status, sizeof(OtLookupSelection), FontModuleLayoutTables));
    if (!selection)
        return nullptr;
    selection->allocator = allocator;
    LookupPair* pairs = nullptr;
    int32_t pairCount = 0;
    int32_t contributors = 0;
    for (int32_t i = 0; i < count && !fontFailed(status); ++i) {
        if (tags[i] == 0)
            continue;
        const OtFeatureEntry* entry = nullptr;
        for (uint32_t f = 0; f < system->featureCount; ++f) {
            if (system->features[f].tag == tags[i]) {
                entry = &system->features[f];
                break;
            }
        }
        if (!entry || entry->lookupCount == 0)
            continue;
        auto* grown = static_cast<LookupPair*>(allocator->realloc(
            allocator, pairs, (size_t(pairCount) + entry->lookupCount) * sizeof(LookupPair)));
        // A failed realloc leaves the old block in place, so pairs still points to it and is freed
        // at the end.
        if (!grown) {
            fontSetError(status, layoutError(FontErrorNoMemory, __LINE__));
            break;
        }
        pairs = grown;
        for (uint32_t k = 0; k < entry->lookupCount; ++k)
            pairs[pairCount++] = LookupPair { entry->lookups[k], i };
        ++contributors;
    }
    // The list of one feature is already in order, so sorting is needed from two on. If request 0
    // brings lookups 2 and 5 and request 1 brings 1 and 5, the result is 1 (request 1), 2 (request
    // 0), 5 (request 0), 5 (request 1).
    if (contributors > 1)
        sortItems(pairs, pairCount, [](const LookupPair& a, const LookupPair& b) {
            return a.lookup != b.lookup ? a.lookup < b.lookup : a.request < b.request;
        });
    if (pairCount > 0 && !fontFailed(status)) {
        selection->lookupOffsets = static_cast<uint32_t*>(
            fontAlloc(allocator, status, size_t(pairCount) * sizeof(uint32_t), FontModuleLayoutTables));
        selection->requestIndices = static_cast<int32_t*>(
            fontAlloc(allocator, status, size_t(pairCount) * sizeof(int32_t), FontModuleLayoutTables));
        if (selection->lookupOffsets && selection->requestIndices) {
            const uint32_t list = system->lookupListOffset;
            for (int32_t k = 0; k < pairCount; ++k) {
                // Offsets of 16 bits, counted from the start of the lookup list, follow its 16-bit
                // count. The offset of lookup 3 is at list + 8.
                selection->lookupOffsets[k] = list + u16(t, status, list + 2 + 2 * int64_t(pairs[k].lookup));
                selection->requestIndices[k] = pairs[k].request;
            }
            // Set last, so a selection that did not get both arrays counts as empty;
            // otFreeLookupSelection still releases the one it has.
            selection->count = pairCount;
        }
    }
    fontFree(allocator, pairs);
    return selection;
}

void otFreeLookupSelection(OtLookupSelection* selection)
{
    if (!selection)
        return;
    fontFree(selection->allocator, selection->lookupOffsets);
    fontFree(selection->allocator, selection->requestIndices);
    fontFree(selection->allocator, selection);
}

// A null selection counts as having no lookups, so fontHasFeatureLookups can pass on a failed one
// without a check.
int32_t otHasLookups(FontAllocator*, FontStatus*, OtLookupSelection* selection)
{
    return selection && selection->count != 0 ? 1 : 0;
}

// Copies the first range of a format 2 glyph class definition for the shortcut in otGlyphClass.
// Other formats and an empty range list give null, and the classes are then looked up in the
// table.
GdefGlyphClassSummary* gdefSummaryCreate(FontAllocator* allocator, FontStatus* status, FontTable* gdef)
{
    if (!allocator || !gdef)
        return nullptr;
    const uint32_t classDef = u16(gdef, status, 4);
    if (!classDef || u16(gdef, status, classDef) != 2 || u16(gdef, status, classDef + 2) == 0
        || fontFailed(status))
        return nullptr;
    auto* s = static_cast<GdefGlyphClassSummary*>(
        fontAlloc(allocator, status, sizeof(GdefGlyphClassSummary), FontModuleLayoutTables));
    if (!s)
        return nullptr;
    s->allocator = allocator;
    // The first range record comes right after the format and the count: first glyph, last glyph,
    // class.
    s->firstGlyph = u16(gdef, status, classDef + 4);
    s->lastGlyph = u16(gdef, status, classDef + 6);
    s->glyphClass = u16(gdef, status, classDef + 8);
    return s;
}

void gdefSummaryDestroy(GdefGlyphClassSummary* summary)
{
    if (summary)
        fontFree(summary->allocator, summary);
}

// Returns the number of carets, or -1 after a failure. When values is null or capacity is too
// small, nothing is written and the needed number is returned, so a caller can ask for the size
// first.
int32_t otLigatureCarets(
    FontStatus* status, FontTable* gdef, uint32_t glyph, int32_t* values, int32_t capacity)
{
    if (!gdef)
        return 0;
    const uint32_t caretList = u16(gdef, status, 8);
    if (!caretList || u16(gdef, status, caretList + 2) == 0)
        return fontFailed(status) ? -1 : 0;
    const uint32_t c = otCoverageIndex(gdef, status, glyph, caretList + u16(gdef, status, caretList));
    // The coverage may list more glyphs than the caret list has entries for, so the index is
    // checked against the count before it is used as a position.
    if (c == kNotCovered || c >= u16(gdef, status, caretList + 2))
        return fontFailed(status) ? -1 : 0;
    // The offsets start at +4, behind the coverage offset and the count: index 2 is read at
    // caretList + 8.
    const int64_t ligGlyph = int64_t(caretList) + u16(gdef, status, caretList + 4 + 2 * int64_t(c));
    const int32_t caretCount = int32_t(u16(gdef, status, ligGlyph));
    if (!values || capacity < caretCount)
        return fontFailed(status) ? -1 : caretCount;
    for (int32_t i = 0; i < caretCount && !fontFailed(status); ++i) {
        const int64_t caret = ligGlyph + u16(gdef, status, ligGlyph + 2 + 2 * int64_t(i));
        const uint32_t format = u16(gdef, status, caret);
        // Both formats have the coordinate at +2. What follows it in format 3 is not read.
        if (format == 1 || format == 3) {
            values[i] = gdef->readS16(gdef, status, caret + 2);
        } else {
            // A contour point needs the outline; the engine does not move carets.
            fontSetError(status, layoutError(FontErrorUnsupported, __LINE__));
            // The slot still gets a value, but the error ends the loop and turns the result into
            // -1.
            values[i] = 0;
        }
    }
    return fontFailed(status) ? -1 : caretCount;
}

// A non-zero gsub selects GSUB, and 0 selects GPOS. A font without the selected table has no
// script in it, which is not an error.
int32_t fontHasScript(FontStatus* status, FontInstance* font, int32_t gsub, uint32_t script)
{
    if (!font)
        return 0;
    FontTable* t = gsub ? font->gsubTable : font->gposTable;
    return t ? otScriptExists(font->allocator, status, t, script) : 0;
}

// Tells whether the given features lead to at least one lookup, by opening the language system,
// collecting the lookups and releasing both again. A font without the table gives 0 with no error,
// unlike a bad table tag or an empty request.
int32_t fontHasFeatureLookups(FontInstance* font, FontStatus* status, uint32_t tableTag, uint32_t script,
    uint32_t language, const uint32_t* tags, int32_t count)
{
    if (!font || (tableTag != fontTag("GSUB") && tableTag != fontTag("GPOS")) || count <= 0 || !tags) {
        fontSetError(status, layoutError(FontErrorBadArgument, __LINE__));
        return 0;
    }
    FontTable* t = layoutTableOf(font, tableTag);
    if (!t)
        return 0;
    // Vertical forms of TrueType-outline fonts may live in a "vert" feature
    // that the language system does not list.
    int32_t addVert = 0;
    // The wider search for vert is turned on for requests that name it, so other requests see just
    // what the language system lists.
    if (tableTag == fontTag("GSUB") && font->glyphLocator)
        for (int32_t i = 0; i < count; ++i)
            if (tags[i] == fontTag("vert"))
                addVert = 1;
    OtLanguageSystem* system = otOpenLanguageSystem(font->allocator, status, t, script, language, addVert);
    OtLookupSelection* selection = otCollectLookups(font->allocator, status, t, system, tags, count);
    const int32_t has = otHasLookups(font->allocator, status, selection);
    otFreeLookupSelection(selection);
    otCloseLanguageSystem(system);
    return has;
}

int32_t fontGetLigatureCarets(
    FontStatus* status, FontInstance* font, uint32_t glyph, int32_t* values, int32_t capacity)
{
    // A font without GDEF gives 0, the same answer as for a glyph without carets.
    if (!font || !font->gdefTable)
        return 0;
    return otLigatureCarets(status, font->gdefTable, glyph, values, capacity);
}

} // namespace fontengine
