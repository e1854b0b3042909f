// text/fonts/PlatformFont.cpp
#include "text/fonts/PlatformFont.h"

#include "platform/ios/fonts/SystemFontService.h"
#include "text/fonts/FontInstance.h"

#include <cstring>

namespace fontengine {

// An entry of an accessor's table cache, a singly linked list with the newest first. The node owns
// one reference to table, which purge releases.
struct PlatformTableNode {
    uint32_t tag;
    SystemFontTable* table;
    PlatformTableNode* next;
};

namespace {

// The cast holds only while base is the first member of PlatformFontAccessor;
// platformFontCreateAccessor hands out &a->base and relies on the same layout.
PlatformFontAccessor* self(FontFileAccessor* accessor)
{
    return reinterpret_cast<PlatformFontAccessor*>(accessor);
}

// Returns zeroed memory or sets code on status. The accessor depends on the zeroes: its cache is
// not assigned at creation and must start as an empty list.
void* allocate(FontAllocator* allocator, FontStatus* status, size_t size, uint32_t code)
{
    void* block = allocator->alloc(allocator, size ? size : 1);
    if (!block)
        fontSetError(status, code);
    else
        std::memset(block, 0, size);
    return block;
}

// UTF-16 to UTF-8 into out (room for 3 bytes a unit and the terminator);
// false for an unpaired surrogate.
bool toUtf8(const char16_t* in, uint32_t length, char* out, uint32_t* outLength)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= length || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF)
                return false;
            // Joins a surrogate pair and steps over its second unit: D83D DE00 gives 0x10000 +
            // 0xF400 + 0x200 = 0x1F600. The pair takes 4 bytes, within the 6 reserved for two
            // units.
            c = 0x10000 + ((c - 0xD800) << 10) + (in[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            out[n++] = char(c);
        } else if (c < 0x800) {
            out[n++] = char(0xC0 | c >> 6);
            out[n++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[n++] = char(0xE0 | c >> 12);
            out[n++] = char(0x80 | (c >> 6 & 0x3F));
            out[n++] = char(0x80 | (c & 0x3F));
        } else {
            out[n++] = char(0xF0 | c >> 18);
            out[n++] = char(0x80 | (c >> 12 & 0x3F));
            out[n++] = char(0x80 | (c >> 6 & 0x3F));
            out[n++] = char(0x80 | (c & 0x3F));
        }
    }
    out[n] = 0;
    *outLength = n;
    return true;
}

// Answers from the tag list taken at creation, without opening the font. The face index is not
// used.
int32_t hasTable(FontStatus*, FontFileAccessor* accessor, uint32_t, uint32_t tag)
{
    const PlatformFontAccessor* a = self(accessor);
    for (uint32_t i = 0; i < a->tagCount; ++i)
        if (a->tags[i] == tag)
            return 1;
    return 0;
}

// Serves a table from the cache or loads and caches it. The bytes belong to the cached table, so a
// caller must not use them after purge or destroy.
const uint8_t* getTableBytes(
    FontStatus* status, FontFileAccessor* accessor, uint32_t faceIndex, uint32_t tag, int64_t* length)
{
    *length = 0;
    // Checking the tag list first avoids creating a system font for a table the font does not
    // have.
    if (fontFailed(status) || !hasTable(status, accessor, faceIndex, tag))
        return nullptr;
    PlatformFontAccessor* a = self(accessor);
    for (PlatformTableNode* node = a->cache; node; node = node->next) {
        if (node->tag == tag) {
            *length = int64_t(systemFontTableLength(node->table));
            return systemFontTableBytes(node->table);
        }
    }
    // The accessor keeps the name, not the font, so each table missing from the cache creates the
    // font again for the one copy.
    SystemFont* font = systemFontCreate(a->name, a->nameLength);
    if (!font) {
        fontSetError(status, kPlatformFontNotRecreated);
        return nullptr;
    }
    SystemFontTable* table = systemFontCopyTable(font, tag);
    systemFontRelease(font);
    // Ends with length 0 and no error on status, as for a tag that is not listed.
    if (!table)
        return nullptr;
    auto* node = static_cast<PlatformTableNode*>(
        allocate(a->allocator, status, sizeof(PlatformTableNode), kPlatformFontCacheNoMemory));
    if (!node) {
        // Without a node nothing would own the table, so it has to be released here.
        systemFontTableRelease(table);
        return nullptr;
    }
    node->tag = tag;
    node->table = table;
    node->next = a->cache;
    a->cache = node;
    *length = int64_t(systemFontTableLength(table));
    return systemFontTableBytes(table);
}

// Loads the whole table to learn its length, which leaves it cached for a later read. Absent
// tables and failures give 0.
int64_t tableLength(FontStatus* status, FontFileAccessor* accessor, uint32_t faceIndex, uint32_t tag)
{
    int64_t length = 0;
    getTableBytes(status, accessor, faceIndex, tag, &length);
    return length;
}

void purge(FontFileAccessor* accessor)
{
    PlatformFontAccessor* a = self(accessor);
    for (PlatformTableNode* node = a->cache; node;) {
        // Read before the node is freed.
        PlatformTableNode* next = node->next;
        systemFontTableRelease(node->table);
        a->allocator->free(a->allocator, node);
        node = next;
    }
    // Leaves an empty list, so the accessor can still be used and loads tables again on demand.
    a->cache = nullptr;
}

void destroy(FontFileAccessor* accessor)
{
    if (!accessor)
        return;
    PlatformFontAccessor* a = self(accessor);
    // Must come first, since it reads the cache and the allocator from the block freed last.
    purge(accessor);
    FontAllocator* allocator = a->allocator;
    allocator->free(allocator, a->name);
    allocator->free(allocator, a->tags);
    allocator->free(allocator, a);
}

} // namespace

FontFileAccessor* platformFontCreateAccessor(
    FontAllocator* allocator, FontStatus* status, const PlatformFontName* name)
{
    if (!allocator || !name || (!name->characters && name->length)) {
        fontSetError(status, kPlatformFontNameConversion);
        return nullptr;
    }
    // Computed in 64 bits, because three times a large 32-bit length would wrap. The limit below
    // admits names of up to 5592404 units.
    const uint64_t room = uint64_t(name->length) * 3 + 1;
    if (room > 0xFFFFFF) {
        fontSetError(status, kPlatformFontNameConversion);
        return nullptr;
    }
    char* utf8 = static_cast<char*>(allocator->alloc(allocator, size_t(room)));
    uint32_t utf8Length = 0;
    if (!utf8 || !toUtf8(name->characters, name->length, utf8, &utf8Length)) {
        allocator->free(allocator, utf8);
        fontSetError(status, kPlatformFontNameConversion);
        return nullptr;
    }
    SystemFont* font = systemFontCreate(utf8, utf8Length);
    if (!font) {
        allocator->free(allocator, utf8);
        fontSetError(status, kPlatformFontNotFound);
        return nullptr;
    }
    // The first call only asks for the number of tags, the second fills the array.
    const uint32_t count = systemFontTableTags(font, nullptr, 0);
    uint32_t* tags = count ? static_cast<uint32_t*>(allocator->alloc(allocator, 4 * size_t(count))) : nullptr;
    if (tags)
        systemFontTableTags(font, tags, count);
    systemFontRelease(font);
    bool outlines = false;
    // Without a "glyf" or "CFF " table no accessor is made. Missing tags also end up here, which
    // is why the error below tells a failed allocation from a font without outlines.
    for (uint32_t i = 0; tags && i < count; ++i)
        outlines = outlines || tags[i] == fontTag("glyf") || tags[i] == fontTag("CFF ");
    if (!outlines) {
        allocator->free(allocator, tags);
        allocator->free(allocator, utf8);
        fontSetError(status, count && !tags ? kPlatformFontNoMemory : kPlatformFontNoOutlines);
        return nullptr;
    }
    auto* a = static_cast<PlatformFontAccessor*>(
        allocate(allocator, status, sizeof(PlatformFontAccessor), kPlatformFontNoMemory));
    if (!a) {
        allocator->free(allocator, tags);
        allocator->free(allocator, utf8);
        return nullptr;
    }
    a->base.kind = 1;
    a->base.mode = 0;
    a->base.getTableBytes = getTableBytes;
    a->base.hasTable = hasTable;
    a->base.tableLength = tableLength;
    a->base.openTable = fontTableOpen;
    a->base.purge = purge;
    a->base.destroy = destroy;
    a->allocator = allocator;
    // From here on the accessor owns the name and the tags, and destroy frees them.
    a->name = utf8;
    a->nameLength = utf8Length;
    a->tags = tags;
    a->tagCount = count;
    return &a->base;
}

// Creates a new system font from the stored name at each call. It is not kept here, so releasing
// it is up to the caller.
SystemFont* platformFontGetSystemFont(FontInstance* font)
{
    // This check has to precede the cast below, which is valid only for an accessor made by this
    // code.
    if (!font || fontIsPlatformFont(font) != 1)
        return nullptr;
    const PlatformFontAccessor* a = reinterpret_cast<const PlatformFontAccessor*>(font->accessor);
    return systemFontCreate(a->name, a->nameLength);
}

} // namespace fontengine
