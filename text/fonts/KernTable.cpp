// text/fonts/KernTable.cpp
#include "text/fonts/KernTable.h"

namespace fontengine {

namespace {

// The location is the caller's __LINE__, so the error code of a refusal in kernTableCreate also
// tells where it was raised.
void failKernTable(FontStatus* status, FontErrorKind kind, uint32_t location)
{
    fontSetError(status, fontErrorCode(kind, FontModuleMetrics, location));
}

// Binary search over 6-byte records, each a 32-bit pair key followed by a signed 16-bit value. It
// relies on the records being sorted by key. A pair that is not found gives 0, which adds nothing
// to the caller's sum.
int32_t formatZeroValue(FontTable* table, FontStatus* status, const KernSubtable& subtable, uint32_t key)
{
    int64_t low = 0;
    // Both ends are inclusive, so a subtable without pairs, whose lastPairIndex is -1, skips the
    // loop.
    int64_t high = subtable.lastPairIndex;
    while (low <= high && !fontFailed(status)) {
        const int64_t middle = low + (high - low) / 2;
        const int64_t pair = int64_t(subtable.dataOffset) + 6 * middle;
        const uint32_t found = table->readU32(table, status, pair);
        if (found == key)
            return table->readS16(table, status, pair + 4);
        if (found < key)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return 0;
}

// The class value of glyph in a class table, or -1 when the glyph lies
// outside the table's range.
int64_t classValue(FontTable* table, FontStatus* status, int64_t classTable, uint32_t glyph)
{
    const uint32_t first = table->readU16(table, status, classTable);
    const uint32_t count = table->readU16(table, status, classTable + 2);
    // The comparison with first has to come first: the subtraction is unsigned and would wrap for
    // a smaller glyph. With first 10 and count 5, glyphs 10 to 14 pass, and glyph 14 reads the
    // entry at classTable + 12.
    if (glyph < first || glyph - first >= count)
        return -1;
    return table->readU16(table, status, classTable + 4 + 2 * int64_t(glyph - first));
}

// The class values are byte offsets, not class numbers: their sum, counted from the start of the
// subtable, is the place of the kerning value. A left value of 20 and a right value of 4 read the
// value at subtableOffset + 24.
int32_t formatTwoValue(
    FontTable* table, FontStatus* status, const KernSubtable& subtable, uint32_t left, uint32_t right)
{
    const int64_t base = subtable.subtableOffset;
    // Both class table offsets count from the subtable's header, not from dataOffset.
    const int64_t leftTable = base + table->readU16(table, status, int64_t(subtable.dataOffset) + 2);
    const int64_t rightTable = base + table->readU16(table, status, int64_t(subtable.dataOffset) + 4);
    const int64_t leftValue = classValue(table, status, leftTable, left);
    if (leftValue < 0)
        return 0;
    const int64_t rightValue = classValue(table, status, rightTable, right);
    if (rightValue < 0)
        return 0;
    return table->readS16(table, status, base + leftValue + rightValue);
}

} // namespace

KernTable* kernTableCreate(FontAllocator* allocator, FontStatus* status, FontTable* kern)
{
    if (!kern) {
        failKernTable(status, FontErrorBadArgument, __LINE__);
        return nullptr;
    }
    // One 32-bit read tells the headers apart. A value up to 0xFFFF has a zero upper half, so its
    // lower half is the Windows count: the bytes 00 00 00 03 mean three subtables.
    const uint32_t version = kern->readU32(kern, status, 0);
    const bool apple = version == 0x00010000;
    uint32_t count = 0;
    int64_t position = 0;
    if (apple) {
        count = kern->readU32(kern, status, 4);
        position = 8;
    } else if (version > 0xFFFF) {
        failKernTable(status, FontErrorBadData, __LINE__);
        return nullptr;
    } else {
        // The Windows header: a 16-bit version 0 and a 16-bit count.
        count = version;
        position = 4;
    }
    if (count == 0 || fontFailed(status))
        return nullptr;
    // Every subtable has a header of its own, so a count the table cannot
    // hold is not a count: it would size the record array from outside input
    // and walk the same bytes again and again.
    const int64_t headerSize = apple ? 8 : 6;
    // A Windows table of 40 bytes has room for (40 - 4) / 6 = 6 headers, so a count of 7 is
    // refused.
    if (int64_t(count) > (kern->length(kern) - position) / headerSize) {
        failKernTable(status, FontErrorBadData, __LINE__);
        return nullptr;
    }

    auto* kerning
        = static_cast<KernTable*>(fontAllocZeroed(allocator, status, sizeof(KernTable), FontModuleMetrics));
    if (!kerning)
        return nullptr;
    kerning->allocator = allocator;
    kerning->table = kern;
    kerning->subtableCount = count;
    kerning->subtables = static_cast<KernSubtable*>(
        fontAllocZeroed(allocator, status, sizeof(KernSubtable) * size_t(count), FontModuleMetrics));
    if (!kerning->subtables) {
        kernTableDestroy(kerning);
        return nullptr;
    }

    bool used = false;
    for (uint32_t i = 0; i < count && !fontFailed(status); ++i) {
        KernSubtable& subtable = kerning->subtables[i];
        int64_t length = 0;
        uint32_t format = 0;
        int64_t dataOffset = 0;
        const uint32_t coverage = kern->readU16(kern, status, position + 4);
        if (apple) {
            length = kern->readU32(kern, status, position);
            // Apple keeps the format in the low byte of coverage and the flags in the high byte;
            // Windows has them the other way round.
            format = coverage & 0xFF;
            const bool skipped = (coverage & 0xC000) != 0 || kern->readU16(kern, status, position + 6) != 0;
            dataOffset = skipped ? 0 : position + 8;
        } else {
            length = kern->readU16(kern, status, position + 2);
            format = coverage >> 8;
            // The horizontal bit must be set, and the minimum and cross-stream bits must be clear.
            dataOffset = (coverage & 7) == 1 ? position + 6 : 0;
        }
        subtable.format = format;
        subtable.subtableOffset = uint32_t(position);
        if (format == 2) {
            subtable.lastPairIndex = -1;
        } else if (format == 0) {
            if (dataOffset) {
                // The pair count is read before the 8-byte search header is stepped over. Zero
                // pairs give -1, the value with which formatZeroValue finds nothing.
                subtable.lastPairIndex = int32_t(kern->readU16(kern, status, dataOffset)) - 1;
                dataOffset += 8;
            }
        } else {
            dataOffset = 0;
        }
        subtable.dataOffset = uint32_t(dataOffset);
        used = used || dataOffset != 0;
        // This also steps over unused subtables, since length covers a whole subtable with its
        // header.
        position += length;
    }
    if (fontFailed(status) || !used) {
        kernTableDestroy(kerning);
        return nullptr;
    }
    return kerning;
}

void kernTableDestroy(KernTable* kerning)
{
    if (!kerning)
        return;
    // The record goes last because it holds the allocator and the array pointer.
    fontFree(kerning->allocator, kerning->subtables);
    fontFree(kerning->allocator, kerning);
}

void kernTablePairValue(
    KernTable* kerning, FontStatus* status, uint32_t left, uint32_t right, int32_t* dx, int32_t* dy)
{
    *dx = 0;
    *dy = 0;
    if (!kerning)
        return;
    FontTable* table = kerning->table;
    // The key has the left glyph in the upper half, as the pair records do: left 5 and right 9
    // give 0x00050009.
    const uint32_t key = (left & 0xFFFF) << 16 | (right & 0xFFFF);
    int32_t sum = 0;
    for (uint32_t i = 0; i < kerning->subtableCount && !fontFailed(status); ++i) {
        const KernSubtable& subtable = kerning->subtables[i];
        if (!subtable.dataOffset)
            continue;
        // kernTableCreate sets dataOffset to 0 for formats other than 0 and 2, so what reaches the
        // else branch is format 2.
        if (subtable.format == 0)
            sum += formatZeroValue(table, status, subtable, key);
        else
            sum += formatTwoValue(table, status, subtable, left, right);
    }
    *dx = sum;
}

} // namespace fontengine
