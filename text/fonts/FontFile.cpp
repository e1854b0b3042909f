// text/fonts/FontFile.cpp
#include "text/fonts/FontFile.h"

#include "gen/fonts/FontEngineData.h"

namespace fontengine {

namespace {

constexpr uint32_t kCollectionTag = fontTag("ttcf");

void failFontFile(FontStatus* status, FontErrorKind kind, uint32_t location)
{
    fontSetError(status, fontErrorCode(kind, FontModuleMemoryAccessor, location));
}

const FontMemoryAccessor* memoryAccessor(const void* source)
{
    return static_cast<const FontMemoryAccessor*>(source);
}

FontMemoryAccessor* memoryAccessor(FontFileAccessor* accessor)
{
    // Callers hold a pointer to the base member, so this cast is right only while base sits at the
    // very start of FontMemoryAccessor.
    return reinterpret_cast<FontMemoryAccessor*>(accessor);
}

// The bounded readers over the file that the header and directory readers
// are given. Offsets come from the file, so the test is in 64 bits.
const uint8_t* fileBytes(FontStatus* status, const void* source, int64_t offset, int64_t n)
{
    const FontMemoryAccessor* file = memoryAccessor(source);
    // The offset is checked first and then subtracted from the length; adding n to the offset
    // instead could overflow for extreme values.
    if (offset < 0 || offset > file->dataLength || file->dataLength - offset < n) {
        failFontFile(status, FontErrorTableRead, __LINE__);
        return nullptr;
    }
    return file->data + offset;
}

uint32_t fileReadU16(FontStatus* status, const void* source, int64_t offset)
{
    // A failed read yields 0, which is also a valid value, so only the status word tells the two
    // apart.
    const uint8_t* p = fileBytes(status, source, offset, 2);
    return p ? uint32_t(p[0]) << 8 | p[1] : 0;
}

uint32_t fileReadU32(FontStatus* status, const void* source, int64_t offset)
{
    const uint8_t* p = fileBytes(status, source, offset, 4);
    return p ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : 0;
}

SfntTableRecord findTable(FontStatus* status, FontFileAccessor* accessor, uint32_t faceIndex, uint32_t tag)
{
    FontMemoryAccessor* file = memoryAccessor(accessor);
    return sfntFindTable(status, file, fileReadU16, fileReadU32, file->collectionFlag, faceIndex, tag);
}

const uint8_t* getTableBytes(
    FontStatus* status, FontFileAccessor* accessor, uint32_t faceIndex, uint32_t tag, int64_t* length)
{
    if (fontFailed(status))
        return nullptr;
    const SfntTableRecord record = findTable(status, accessor, faceIndex, tag);
    // A table that is absent gives null without an error, unlike a record that points outside the
    // file, which sets one below.
    if (record.tag == 0)
        return nullptr;
    const FontMemoryAccessor* file = memoryAccessor(accessor);
    // A table starting exactly at the end of the file is refused even when its length is zero.
    if (int64_t(record.offset) >= file->dataLength
        || file->dataLength - int64_t(record.offset) < record.length) {
        failFontFile(status, FontErrorBadData, __LINE__);
        return nullptr;
    }
    if (length)
        *length = record.length;
    // The result points into the caller's data. It is not a copy, must not be freed and lasts only
    // as long as that data.
    return file->data + record.offset;
}

int32_t hasTable(FontStatus* status, FontFileAccessor* accessor, uint32_t faceIndex, uint32_t tag)
{
    // Only the directory is consulted, so this can answer 1 for a table whose bytes getTableBytes
    // refuses as out of bounds.
    return findTable(status, accessor, faceIndex, tag).tag != 0 ? 1 : 0;
}

int64_t tableLength(FontStatus* status, FontFileAccessor* accessor, uint32_t faceIndex, uint32_t tag)
{
    // An absent table and an empty one both give 0; hasTable tells them apart.
    return findTable(status, accessor, faceIndex, tag).length;
}

void purge(FontFileAccessor*)
{
}

void destroy(FontFileAccessor* accessor)
{
    // Only the accessor is released, through the allocator that made it. The font data stays with
    // the caller.
    fontFree(memoryAccessor(accessor)->allocator, accessor);
}

bool knownVersion(uint32_t version)
{
    return version == 0x00010000 || version == fontTag("OTTO") || version == fontTag("true")
        || version == fontTag("typ1");
}

} // namespace

SfntHeaderInfo sfntReadHeader(
    FontStatus* status, const void* source, SfntReader readU16, SfntReader readU32, uint32_t faceIndex)
{
    SfntHeaderInfo info = {};
    if (fontFailed(status))
        return info;
    uint32_t version = 0;
    const uint32_t first = readU32(status, source, 0);
    if (first == kCollectionTag) {
        info.fontCount = readU32(status, source, 8);
        // Offsets of the faces follow a 12-byte header, four bytes each, so face 2 is read at byte
        // 20. For an index past the count the offset stays 0, the version read is the collection
        // tag itself, and the version and table count remain zero while fontCount is still
        // reported.
        if (faceIndex < info.fontCount)
            info.directoryOffset = readU32(status, source, 12 + 4 * int64_t(faceIndex));
        version = readU32(status, source, info.directoryOffset);
        info.isCollection = 1;
    } else {
        info.fontCount = 1;
        version = first;
    }
    if (knownVersion(version)) {
        info.faceIndex = faceIndex;
        info.version = version;
        info.tableCount = uint16_t(readU16(status, source, int64_t(info.directoryOffset) + 4));
    }
    // A read that failed midway would leave a mixture of real values and zeros, so the whole
    // result is cleared.
    if (fontFailed(status))
        info = {};
    return info;
}

SfntTableRecord sfntFindTable(FontStatus* status, const void* source, SfntReader readU16, SfntReader readU32,
    uint32_t collectionFlag, uint32_t faceIndex, uint32_t tag)
{
    SfntTableRecord record = {};
    // The scan relies on the status word to notice failed reads, so a caller that passes null gets
    // a local one.
    FontStatus own = 0;
    if (!status)
        status = &own;
    if (fontFailed(status))
        return record;
    int64_t directoryOffset = 0;
    // For a single font the face index is ignored and the directory starts at byte 0.
    if (collectionFlag) {
        const SfntHeaderInfo header = sfntReadHeader(status, source, readU16, readU32, faceIndex);
        // A face beyond the collection has no directory: read at offset 0,
        // the collection's own header would pass for one.
        if (faceIndex >= header.fontCount)
            return record;
        directoryOffset = header.directoryOffset;
    }
    // The count is read whatever the version tag says.
    const uint32_t count = readU16(status, source, directoryOffset + 4);
    for (uint32_t i = 0; i < count && !fontFailed(status); ++i) {
        // Records of 16 bytes follow the 12-byte directory header, so the third one starts at 12 +
        // 32 = 44. Its tag comes first, its offset at byte 8 and its length at byte 12.
        const int64_t entry = directoryOffset + 12 + 16 * int64_t(i);
        // The status is tested again because a failed read returns 0 and would match a search for
        // tag 0. The first matching record wins.
        if (readU32(status, source, entry) == tag && !fontFailed(status)) {
            record.tag = tag;
            record.offset = readU32(status, source, entry + 8);
            record.length = readU32(status, source, entry + 12);
            break;
        }
    }
    // Covers an error while reading the offset or length, when the tag is already set; callers
    // take a nonzero tag to mean found.
    if (fontFailed(status))
        record = {};
    return record;
}

FontFileAccessor* fontFileFromMemory(FontAllocator* allocator, FontStatus* status, const uint8_t* data,
    int64_t dataLength, uint32_t* fontCount)
{
    if (fontFailed(status))
        return nullptr;
    if (!data || dataLength < 0) {
        failFontFile(status, FontErrorBadArgument, __LINE__);
        return nullptr;
    }
    auto* file = static_cast<FontMemoryAccessor*>(
        fontAllocZeroed(allocator, status, sizeof(FontMemoryAccessor), FontModuleMemoryAccessor));
    if (!file)
        return nullptr;
    file->base.kind = 0;
    file->base.mode = 0;
    file->base.getTableBytes = getTableBytes;
    file->base.hasTable = hasTable;
    file->base.tableLength = tableLength;
    file->base.openTable = fontTableOpen;
    file->base.purge = purge;
    file->base.destroy = destroy;
    // The allocator, data and length must be set before the header is read: the readers use data
    // and dataLength, and destroy needs the allocator if the header turns out bad.
    file->allocator = allocator;
    file->data = data;
    file->dataLength = dataLength;
    const SfntHeaderInfo header = sfntReadHeader(status, file, fileReadU16, fileReadU32, 0);
    file->collectionFlag = header.isCollection;
    // Catches a collection that declares no faces. After a failed read the count is zero too, but
    // the earlier error stays, since the first one sticks. A single font counts as one face even
    // if its version is unknown, so it is accepted here.
    if (header.fontCount == 0)
        failFontFile(status, FontErrorBadData, __LINE__);
    if (fontFailed(status)) {
        destroy(&file->base);
        return nullptr;
    }
    // The count is written only on success; on failure the caller's variable keeps its old value.
    if (fontCount)
        *fontCount = header.fontCount;
    return &file->base;
}

const uint8_t* fontBuiltInData()
{
    return kBuiltInFontData;
}

int64_t fontBuiltInLength()
{
    return int64_t(sizeof(kBuiltInFontData));
}

FontFileAccessor* fontFileBuiltIn(FontAllocator* allocator, FontStatus* status)
{
    // The embedded font passes the same header checks as a caller's data, and its face count is
    // not requested.
    return fontFileFromMemory(
        allocator, status, kBuiltInFontData, int64_t(sizeof(kBuiltInFontData)), nullptr);
}

} // namespace fontengine
