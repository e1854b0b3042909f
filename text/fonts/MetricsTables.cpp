// text/fonts/MetricsTables.cpp
#include "text/fonts/MetricsTables.h"

namespace fontengine {

namespace {

// Every failure in these tables is recorded through here under the metrics module; callers pass
// their own __LINE__, so the code tells apart checks that share a kind.
void failMetricsTables(FontStatus* status, FontErrorKind kind, uint32_t location)
{
    fontSetError(status, fontErrorCode(kind, FontModuleMetrics, location));
}

} // namespace

// The outputs are written only once the version and the em size have passed, so a refused table
// leaves them as the caller set them. The reads after that point are not checked here: the caller
// has to look at status before using the values.
void headRead(FontAllocator*, FontStatus* status, FontTable* head, uint32_t* flags, int32_t* unitsPerEm,
    FontBox* boundingBox, uint32_t* macStyle, uint32_t* indexToLocFormat)
{
    if (!head) {
        failMetricsTables(status, FontErrorBadArgument, __LINE__);
        return;
    }
    if (head->readU16(head, status, 0) != 1) {
        failMetricsTables(status, FontErrorBadData, __LINE__);
        return;
    }
    // The scalers multiply the em by 16.16 ones and by pixel sizes: outside
    // these limits (the TrueType loader's) every outline format is refused
    // here, before a product can overflow.
    const int32_t units = int32_t(head->readU16(head, status, 18));
    if (units < kMinUnitsPerEm || units > kMaxUnitsPerEm) {
        failMetricsTables(status, FontErrorBadData, __LINE__);
        return;
    }
    *flags = head->readU16(head, status, 16);
    *unitsPerEm = units;
    // The box corners are signed, since glyphs may reach left of the origin or below the baseline.
    boundingBox->xMin = head->readS16(head, status, 36);
    boundingBox->yMin = head->readS16(head, status, 38);
    boundingBox->xMax = head->readS16(head, status, 40);
    boundingBox->yMax = head->readS16(head, status, 42);
    *macStyle = head->readU16(head, status, 44);
    *indexToLocFormat = head->readU16(head, status, 50);
}

// Gate shared by the readers of a metrics header: returns 1 when the table exists and its major
// version is 1, otherwise 0 with the reason in status.
int32_t metricsHeaderCheck(FontTable* header, FontStatus* status)
{
    if (!header) {
        failMetricsTables(status, FontErrorBadArgument, __LINE__);
        return 0;
    }
    if (header->readU16(header, status, 0) != 1) {
        failMetricsTables(status, FontErrorBadData, __LINE__);
        return 0;
    }
    return 1;
}

// A result of 0 can mean a refused header or a header that really says 0; only status tells the
// two apart.
uint32_t metricsHeaderCount(FontAllocator*, FontStatus* status, FontTable* header)
{
    if (!metricsHeaderCheck(header, status))
        return 0;
    return header->readU16(header, status, 34);
}

LineMetrics metricsHeaderLineMetrics(FontAllocator*, FontStatus* status, FontTable* header)
{
    // Zeroed first, so a refused header yields all-zero metrics.
    LineMetrics metrics = {};
    if (!metricsHeaderCheck(header, status))
        return metrics;
    metrics.ascender = header->readS16(header, status, 4);
    metrics.descender = header->readS16(header, status, 6);
    metrics.lineGap = header->readS16(header, status, 8);
    return metrics;
}

// The result keeps a pointer to table without taking it over, so the table must outlive it. With a
// count of 0 the zeroed allocation leaves lastAdvance at 0, and that becomes the advance of every
// glyph.
MetricsTable* metricsTableCreate(
    FontAllocator* allocator, FontStatus* status, FontTable* table, uint32_t longMetricCount)
{
    if (!table) {
        failMetricsTables(status, FontErrorBadArgument, __LINE__);
        return nullptr;
    }
    auto* metrics = static_cast<MetricsTable*>(
        fontAllocZeroed(allocator, status, sizeof(MetricsTable), FontModuleMetrics));
    if (!metrics)
        return nullptr;
    metrics->allocator = allocator;
    metrics->table = table;
    metrics->longMetricCount = uint16_t(longMetricCount);
    // Each long metric takes 4 bytes, advance first, so the last advance sits 4 bytes before the
    // end of the array: with 3 metrics it is read at offset 8. The test for 0 keeps the offset
    // from becoming -4.
    if (metrics->longMetricCount)
        metrics->lastAdvance
            = uint16_t(table->readU16(table, status, 4 * int64_t(metrics->longMetricCount) - 4));
    // A failed read of the last advance must not leave a half-built object behind, so it is
    // released and null returned.
    if (fontFailed(status)) {
        metricsTableDestroy(metrics);
        return nullptr;
    }
    return metrics;
}

// Frees the object alone, through the allocator it was created with; the font table it points to
// stays. Null is accepted.
void metricsTableDestroy(MetricsTable* metrics)
{
    if (metrics)
        fontFree(metrics->allocator, metrics);
}

// Glyphs past the long metrics share the last advance, cached at creation. With 3 long metrics,
// glyph 2 is read at offset 8 and glyph 5 gets lastAdvance without touching the table.
uint32_t metricsTableAdvance(FontStatus* status, MetricsTable* metrics, uint32_t glyph)
{
    if (glyph < metrics->longMetricCount)
        return metrics->table->readU16(metrics->table, status, 4 * int64_t(glyph));
    return metrics->lastAdvance;
}

int32_t metricsTableSideBearing(FontStatus* status, MetricsTable* metrics, uint32_t glyph)
{
    FontTable* table = metrics->table;
    const int64_t longCount = metrics->longMetricCount;
    if (glyph < metrics->longMetricCount)
        return table->readS16(table, status, 4 * int64_t(glyph) + 2);
    // Past the long metrics the table holds bare 2-byte bearings. With 3 long metrics, glyph 5 is
    // read at 12 + 2 * 2 = 16.
    return table->readS16(table, status, 4 * longCount + 2 * (int64_t(glyph) - longCount));
}

uint32_t os2WeightClass(FontStatus* status, FontTable* os2)
{
    return os2->readU16(os2, status, 4);
}

uint32_t os2Contrast(FontStatus* status, FontTable* os2)
{
    return os2->readU8(os2, status, 36);
}

LineMetrics os2TypoMetrics(FontStatus* status, FontTable* os2)
{
    return { os2->readS16(os2, status, 68), os2->readS16(os2, status, 70), os2->readS16(os2, status, 72) };
}

// Reads four consecutive signed 16-bit values from at, filling ScriptMetrics by position, so the
// order of its fields has to match the order in the table.
static ScriptMetrics scriptMetrics(FontStatus* status, FontTable* os2, int64_t at)
{
    return { os2->readS16(os2, status, at), os2->readS16(os2, status, at + 2),
        os2->readS16(os2, status, at + 4), os2->readS16(os2, status, at + 6) };
}

ScriptMetrics os2SubscriptMetrics(FontStatus* status, FontTable* os2)
{
    return scriptMetrics(status, os2, 10);
}

ScriptMetrics os2SuperscriptMetrics(FontStatus* status, FontTable* os2)
{
    return scriptMetrics(status, os2, 18);
}

// Here the size comes before the position; the underline fields of the post table stand the other
// way round.
StrokeMetrics os2StrikeoutMetrics(FontStatus* status, FontTable* os2)
{
    StrokeMetrics metrics;
    metrics.size = os2->readS16(os2, status, 26);
    metrics.position = os2->readS16(os2, status, 28);
    return metrics;
}

StrokeMetrics postUnderlineMetrics(FontStatus* status, FontTable* post)
{
    StrokeMetrics metrics;
    metrics.position = post->readS16(post, status, 8);
    metrics.size = post->readS16(post, status, 10);
    return metrics;
}

// Looks up a device width for one pixel size. Every failure, from a missing table to an unlisted
// size, gives -1; errors stay in a local status, so the caller sees no error and can fall back to
// scaled metrics.
int32_t hdmxWidth(FontTable* hdmx, uint32_t glyph, uint32_t pixelSize)
{
    if (!hdmx)
        return -1;
    FontStatus own = 0;
    if (hdmx->readU16(hdmx, &own, 0) != 0)
        return -1;
    const int32_t numRecords = hdmx->readS16(hdmx, &own, 2);
    // Kept in 64 bits so that the record size times an index cannot overflow.
    const int64_t recordSize = hdmx->readS32(hdmx, &own, 4);
    // A record spends its first 2 bytes on other data, the pixel size among them, and then has one
    // width per glyph. With a record size of 100, glyph 97 is the last accepted; a zero or
    // negative size refuses every glyph.
    if (own != 0 || numRecords < 1 || int64_t(glyph) >= recordSize - 2)
        return -1;
    // The records are sorted by pixel size.
    int64_t low = 0;
    int64_t high = int64_t(numRecords) - 1;
    while (low <= high && own == 0) {
        const int64_t middle = low + (high - low) / 2;
        const uint32_t size = hdmx->readU8(hdmx, &own, 8 + recordSize * middle);
        if (size == pixelSize) {
            // The 10 is the 8-byte table header plus the 2 leading bytes of the record: with size
            // 100, glyph 5 of record 2 is at 5 + 200 + 10 = 215.
            const uint32_t width = hdmx->readU8(hdmx, &own, int64_t(glyph) + recordSize * middle + 10);
            return own == 0 ? int32_t(width) : -1;
        }
        if (size < pixelSize)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

// Binary search over glyph records, which must be sorted by glyph index. A glyph that is not
// listed gets the table's default, as does every glyph when the count is 0, because high then
// starts at -1.
int32_t vorgOriginY(FontTable* vorg, FontStatus* status, uint32_t glyph)
{
    if (!vorg) {
        failMetricsTables(status, FontErrorBadArgument, __LINE__);
        return 0;
    }
    if (vorg->readU16(vorg, status, 0) != 1)
        failMetricsTables(status, FontErrorBadData, __LINE__);
    const int32_t fallback = vorg->readS16(vorg, status, 4);
    const uint32_t count = vorg->readU16(vorg, status, 6);
    int64_t low = 0;
    int64_t high = int64_t(count) - 1;
    while (low <= high && !fontFailed(status)) {
        const int64_t middle = low + (high - low) / 2;
        // Records are 4 bytes each, glyph then origin, after an 8-byte header: record 3 starts at
        // 20 and its origin is at 22.
        const int64_t record = 8 + 4 * middle;
        const uint32_t listed = vorg->readU16(vorg, status, record);
        if (listed == glyph)
            return vorg->readS16(vorg, status, record + 2);
        if (listed < glyph)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return fallback;
}

// Finds the baseline's index in the axis's tag list, then the script's list of values, and takes
// the value at that same index. A 0 with no error in status means the font does not give this
// baseline; value is then 0 as well.
int32_t baseTableCoordinate(FontAllocator*, FontStatus* status, FontTable* base, uint32_t script,
    uint32_t baseline, int32_t vertical, int32_t* value)
{
    *value = 0;
    if (!base) {
        failMetricsTables(status, FontErrorBadArgument, __LINE__);
        return 0;
    }
    if (base->readU16(base, status, 0) != 1) {
        failMetricsTables(status, FontErrorBadData, __LINE__);
        return 0;
    }
    // Each offset is relative to the table that holds it; 0 means absent.
    auto offsetAt = [&](int64_t holder, int64_t field) -> int64_t {
        const uint32_t offset = base->readU16(base, status, holder + field);
        return offset ? holder + offset : 0;
    };
    const int64_t axis = offsetAt(0, vertical ? 6 : 4);
    if (!axis || fontFailed(status))
        return 0;

    const int64_t tagList = offsetAt(axis, 0);
    if (!tagList)
        return 0;
    const uint32_t tagCount = base->readU16(base, status, tagList);
    int64_t tagIndex = -1;
    for (uint32_t i = 0; i < tagCount && !fontFailed(status); ++i) {
        if (base->readU32(base, status, tagList + 2 + 4 * int64_t(i)) == baseline) {
            tagIndex = i;
            break;
        }
    }
    if (tagIndex < 0 || fontFailed(status))
        return 0;

    const int64_t scriptList = offsetAt(axis, 2);
    if (!scriptList)
        return 0;
    const uint32_t scriptCount = base->readU16(base, status, scriptList);
    const uint32_t defaultTag = fontTag("DFLT");
    int64_t record = -1;
    int64_t lastDefault = -1;
    for (uint32_t j = 0; j < scriptCount && !fontFailed(status); ++j) {
        const int64_t at = scriptList + 2 + 6 * int64_t(j);
        const uint32_t tag = base->readU32(base, status, at);
        // A request for DFLT takes the first record, whatever its tag. Any other script needs an
        // exact match, and a DFLT record passed on the way is remembered as the fallback.
        if (script == defaultTag || tag == script) {
            record = at;
            break;
        }
        if (tag == defaultTag)
            lastDefault = at;
    }
    if (record < 0)
        record = lastDefault;
    if (record < 0 || fontFailed(status))
        return 0;
    // The offset is stored inside the script record, after its 4-byte tag, but counts from the
    // start of the script list. For record 1 the field is at 2 + 6 + 4 = 12 from there.
    const int64_t scriptTable = offsetAt(scriptList, record - scriptList + 4);
    if (!scriptTable)
        return 0;

    const int64_t baseValues = offsetAt(scriptTable, 0);
    if (!baseValues || fontFailed(status))
        return 0;
    // A script's values stand in the order of the tag list; one that lists
    // fewer has no value for the later tags, and the bytes after its list
    // are not offsets.
    if (tagIndex >= int64_t(base->readU16(base, status, baseValues + 2)))
        return 0;
    // Unlike the absences above, an index within the script's own count must have a coordinate, so
    // a zero offset here is bad data.
    const int64_t coordinate = offsetAt(baseValues, 4 + 2 * tagIndex);
    if (!coordinate) {
        failMetricsTables(status, FontErrorBadData, __LINE__);
        return 0;
    }
    // All three formats keep the coordinate right after the format word; whatever formats 2 and 3
    // add to refine it is not applied.
    const uint32_t format = base->readU16(base, status, coordinate);
    if (format < 1 || format > 3) {
        failMetricsTables(status, FontErrorBadData, __LINE__);
        return 1;
    }
    *value = base->readS16(base, status, coordinate + 2);
    return 1;
}

} // namespace fontengine
