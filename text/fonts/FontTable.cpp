// text/fonts/FontTable.cpp
#include "text/fonts/FontTable.h"

namespace fontengine {

namespace {

// Implements bounds-checked big-endian reads over a table's bytes, with two sources behind one set
// of function pointers. Numeric reads go through at, which has fetch obtain missing bytes and then
// checks the range; lockSpan shares the same fetch. While a span holds a lock, lockCount keeps a
// purge from dropping the bytes the span points into. Both constructors start from makeReader and
// then set the length operation and the byte source.
void failFontTable(FontStatus* status, FontErrorKind kind, uint32_t location)
{
    fontSetError(status, fontErrorCode(kind, FontModuleTable, location));
}

// Fetches an accessor-backed reader's bytes on first use. The accessor
// answers with a status word of its own: whatever it found, the reader
// reports the bytes it could not fetch as a table read error.
bool fetch(FontTable* table, FontStatus* status)
{
    if (table->bytes)
        return true;
    if (table->accessor) {
        // A separate status word keeps the accessor's code out of the caller's. Null bytes without
        // an error, which mean an absent table, also end in the read error below.
        FontStatus own = 0;
        int64_t length = 0;
        const uint8_t* bytes
            = table->accessor->getTableBytes(&own, table->accessor, table->faceIndex, table->tag, &length);
        if (bytes && own == 0 && length >= 0) {
            // The fetched length replaces whatever fontTableLength stored earlier.
            table->bytes = bytes;
            table->byteLength = length;
            return true;
        }
    } else if (table->byteLength == 0) {
        // A memory reader over nothing: every read is past its end.
        return true;
    }
    failFontTable(status, FontErrorTableRead, __LINE__);
    return false;
}

// The n bytes at offset, or null with FontErrorTableRead.
const uint8_t* at(FontTable* table, FontStatus* status, int64_t offset, uint64_t n)
{
    if (!fetch(table, status))
        return nullptr;
    const uint64_t start = uint64_t(offset);
    // The cast has turned a negative offset into a huge value, which the second test rejects.
    // Subtracting only after that test avoids the overflow that offset + n could have: with 10
    // bytes, offset 8 and n 4, 10 - 8 = 2 is less than 4 and the read fails.
    if (table->byteLength < 0 || start > uint64_t(table->byteLength)
        || uint64_t(table->byteLength) - start < n) {
        failFontTable(status, FontErrorTableRead, __LINE__);
        return nullptr;
    }
    return table->bytes + start;
}

uint32_t readU8(FontTable* table, FontStatus* status, int64_t offset)
{
    const uint8_t* p = at(table, status, offset, 1);
    return p ? p[0] : 0;
}

int32_t readS8(FontTable* table, FontStatus* status, int64_t offset)
{
    // Narrowing to int8_t restores the sign: byte 0xFE reads as -2. A failed read stays 0.
    return int32_t(int8_t(uint8_t(readU8(table, status, offset))));
}

uint32_t readU16(FontTable* table, FontStatus* status, int64_t offset)
{
    const uint8_t* p = at(table, status, offset, 2);
    // Bytes 0x01 0x02 give 0x0102, which is 258.
    return p ? uint32_t(p[0]) << 8 | p[1] : 0;
}

int32_t readS16(FontTable* table, FontStatus* status, int64_t offset)
{
    return int32_t(int16_t(uint16_t(readU16(table, status, offset))));
}

uint32_t readU24(FontTable* table, FontStatus* status, int64_t offset)
{
    const uint8_t* p = at(table, status, offset, 3);
    return p ? uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2] : 0;
}

uint32_t readU32(FontTable* table, FontStatus* status, int64_t offset)
{
    const uint8_t* p = at(table, status, offset, 4);
    // Each byte is widened before its shift, so a top byte of 0x80 or more does not run into the
    // sign bit of int.
    return p ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : 0;
}

int32_t readS32(FontTable* table, FontStatus* status, int64_t offset)
{
    return int32_t(readU32(table, status, offset));
}

void unlockSpan(FontTable* table, FontTableSpan* span)
{
    // Only a span that holds a lock gives one back, so a second unlock
    // cannot take another span's count.
    if (!span->token)
        return;
    table->lockCount -= 1;
    span->token = nullptr;
}

void lockSpan(FontTable* table, FontStatus* status, FontTableSpan* span)
{
    // A reused span gives back its old lock first, so relocking does not raise the count twice.
    unlockSpan(table, span);
    span->data = nullptr;
    if (!fetch(table, status) || (!table->bytes && table->byteLength != 0)) {
        span->length = 0;
        return;
    }
    const int64_t length = table->length(table);
    // length is overwritten with what was granted: in a 100-byte table, offset 90 with length -1
    // becomes 100 here and 10 after the clipping below. A caller that reuses the span for the rest
    // of another range has to set -1 again.
    if (span->length < 0)
        span->length = length;
    if (span->offset < 0 || span->offset > length) {
        failFontTable(status, FontErrorTableRead, __LINE__);
        span->length = 0;
        return;
    }
    if (span->length > length - span->offset)
        span->length = length - span->offset;
    // An empty grant, such as an offset equal to the table length, takes no lock and leaves data
    // null without an error.
    if (span->length == 0)
        return;
    span->data = table->bytes + span->offset;
    span->token = table->bytes;
    table->lockCount += 1;
}

int64_t memoryLength(FontTable* table)
{
    return table->byteLength;
}

// Frees the reader record alone; neither the bytes nor the accessor is touched.
void release(FontTable* table)
{
    fontFree(table->allocator, table);
}

// Fields not set here start at zero: no accessor, no purge operation, no bytes, no locks. The two
// constructors fill in what differs.
FontTable* makeReader(FontAllocator* allocator, FontStatus* status)
{
    auto* table
        = static_cast<FontTable*>(fontAllocZeroed(allocator, status, sizeof(FontTable), FontModuleTable));
    if (!table)
        return nullptr;
    table->release = release;
    table->readU8 = readU8;
    table->readS8 = readS8;
    table->readU16 = readU16;
    table->readS16 = readS16;
    table->readU24 = readU24;
    table->readU32 = readU32;
    table->readS32 = readS32;
    table->lockSpan = lockSpan;
    table->unlockSpan = unlockSpan;
    table->allocator = allocator;
    return table;
}

} // namespace

void fontTablePurge(FontTable* table)
{
    // A locked span points into the fetched bytes, so a reader with spans
    // outstanding keeps them (a character map locks its subtable for the
    // instance's life).
    if (table->accessor && table->lockCount == 0)
        table->bytes = nullptr;
}

int64_t fontTableLength(FontTable* table)
{
    // A failed query leaves -1 in place, so this call answers 0 and the next one asks the accessor
    // again.
    if (table->byteLength == -1 && table->accessor) {
        FontStatus own = 0;
        const int64_t length
            = table->accessor->tableLength(&own, table->accessor, table->faceIndex, table->tag);
        if (own == 0 && length >= 0)
            table->byteLength = length;
    }
    return table->byteLength < 0 ? 0 : table->byteLength;
}

FontTable* fontTableOpen(FontAllocator* allocator, FontStatus* status, FontFileAccessor* accessor,
    uint32_t faceIndex, uint32_t tag)
{
    if (fontFailed(status))
        return nullptr;
    if (!accessor || accessor->mode != 0) {
        failFontTable(status, FontErrorBadArgument, __LINE__);
        return nullptr;
    }
    FontTable* table = makeReader(allocator, status);
    if (!table)
        return nullptr;
    table->purge = fontTablePurge;
    table->length = fontTableLength;
    table->accessor = accessor;
    table->faceIndex = faceIndex;
    table->tag = tag;
    table->byteLength = -1;
    // An absent table gives null just as a failure does; only the status word tells the two apart.
    if (!accessor->hasTable(status, accessor, faceIndex, tag)) {
        release(table);
        return nullptr;
    }
    return table;
}

FontTable* fontTableFromMemory(
    FontAllocator* allocator, FontStatus* status, const uint8_t* data, int64_t length)
{
    if (fontFailed(status))
        return nullptr;
    if (length < 0 || (!data && length > 0)) {
        failFontTable(status, FontErrorBadArgument, __LINE__);
        return nullptr;
    }
    FontTable* table = makeReader(allocator, status);
    if (!table)
        return nullptr;
    table->length = memoryLength;
    table->bytes = data;
    table->byteLength = length;
    return table;
}

} // namespace fontengine
