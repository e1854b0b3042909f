// platform/ios/fonts/SystemFontService.cpp
#include "platform/ios/fonts/SystemFontService.h"

#include "platform/ios/fonts/FontAliases.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// One entry of a font's table directory.
struct SystemFontTableRecord {
    // Offset and length are 32-bit numbers in the file but kept in 64 bits, so their sum cannot
    // wrap: FFFFFFF0 + 20 (hex) gives 100000010 and fails the comparison with the file's length.
    uint32_t tag;
    uint64_t offset;
    uint64_t length;
};

namespace {

// Counts requests that reach the fontconfig search, whether or not a font is found. One request
// adds one, even if it searches by two properties.
std::atomic<uint64_t> gLookups { 0 };

// Reads four bytes, highest first, as sfnt files store numbers: 00 01 00 00 gives 65536. The casts
// come before the shifts so that a first byte of 80 or more does not shift into an int's sign bit.
uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Fills the whole buffer or returns false, going on after short reads. End of file counts as
// failure, and the buffer may then be partly written. pread takes the offset itself, so the
// descriptor's position is neither used nor moved.
bool readAt(int fd, uint64_t offset, void* out, size_t length)
{
    auto* bytes = static_cast<uint8_t*>(out);
    while (length) {
        const ssize_t n = pread(fd, bytes, length, off_t(offset));
        if (n <= 0)
            return false;
        bytes += n;
        offset += uint64_t(n);
        length -= size_t(n);
    }
    return true;
}

// Whether one of the font's values of property is name, byte for byte
// (fontconfig's own comparison ignores case).
bool hasValue(FcPattern* font, const char* property, const std::string& name)
{
    FcChar8* value = nullptr;
    // A font can have several values for one property, such as names in several languages; the
    // loop ends at the first index that has none.
    for (int n = 0; FcPatternGetString(font, property, n, &value) == FcResultMatch; ++n)
        if (name == reinterpret_cast<const char*>(value))
            return true;
    return false;
}

// The first installed font whose property equals name exactly: a list,
// not a match, so fontconfig substitutes nothing.
bool findInstalled(const char* property, const std::string& name, std::string* path, int* index)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(name.c_str()));
    // A listed font carries only the properties asked for here, so the searched property must be
    // among them or hasValue would find nothing to compare.
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, property, nullptr);
    FcFontSet* set = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    bool found = false;
    for (int i = 0; set && i < set->nfont && !found; ++i) {
        FcChar8* file = nullptr;
        int faceIndex = 0;
        // The list may include fonts whose name differs only in case; those are passed over and
        // the search goes on.
        if (!hasValue(set->fonts[i], property, name)
            || FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &faceIndex) != FcResultMatch)
            faceIndex = 0;
        *path = reinterpret_cast<const char*>(file);
        *index = faceIndex & 0xFFFF; // the upper bits number variable instances
        found = true;
    }
    // The file name found above points into this set, which is why it was copied to the caller's
    // string before the set is destroyed.
    if (set)
        FcFontSetDestroy(set);
    if (objects)
        FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

// fontconfig's configuration, made once for the process. It is not shut
// down at exit: other users of fontconfig in the process (a text layout
// library in the benchmarks) may still hold its caches then, and its
// shutdown refuses to run while they do.
bool fontconfigReady()
{
    // A function-local static is initialised once, even with several threads arriving together. A
    // failure is remembered as well: later calls return false without trying again.
    static const bool initialised = FcInit();
    return initialised;
}

} // namespace

// An open font file and its table directory. It is allocated zeroed, so a font whose directory was
// not read fully has a tableCount of 0 and can still go through systemFontRelease.
struct SystemFont {
    int references;
    int fd;
    uint64_t fileLength;
    uint32_t tableCount;
    SystemFontTableRecord* tables;
};

// A table's bytes in memory of their own, so it stays usable after the font it came from is
// released.
struct SystemFontTable {
    size_t length;
    uint8_t* bytes;
};

const char* systemFontAliasOf(const char* name, size_t length)
{
    size_t count = 0;
    const FontAlias* aliases = fontAliases(&count);
    size_t low = 0, high = count;
    while (low < high) {
        const size_t mid = (low + high) / 2;
        const char* key = aliases[mid].platformName;
        const size_t keyLength = std::strlen(key);
        const int order = std::memcmp(key, name, keyLength < length ? keyLength : length);
        if (order == 0 && keyLength == length)
            return aliases[mid].installedName;
        // When the shared bytes are equal the shorter name sorts first, as with strcmp. Looking
        // for "Courier" at the key "Courier-Bold", the first 7 bytes agree and the key is longer,
        // so the search goes on in the lower half.
        if (order < 0 || (order == 0 && keyLength < length))
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

// Adds the file to the current configuration's application fonts, which the lists made here also
// cover, so a later systemFontCreate can find it by name.
bool systemFontAddAppFont(const char* path)
{
    if (!path || !*path || !fontconfigReady())
        return false;
    return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path)) == FcTrue;
}

uint64_t systemFontLookupCount()
{
    return gLookups.load();
}

// Calls visit once per family and returns how many there were. It collects the names first and
// calls back only after the fontconfig objects are freed. The string passed to visit is valid only
// during that call.
uint32_t systemFontFamilies(void (*visit)(const char* family, void* context), void* context)
{
    if (!fontconfigReady())
        return 0;
    // A pattern without properties restricts nothing, so the list holds every font known to the
    // configuration.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    // Each family once, in byte order; a font's first family name is the
    // one it is known by, and names beginning with '.' are hidden ones.
    std::set<std::string> families;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family[0] != '.')
            families.insert(reinterpret_cast<const char*>(family));
    }
    if (set)
        FcFontSetDestroy(set);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    for (const std::string& family : families)
        visit(family.c_str(), context);
    return uint32_t(families.size());
}

namespace {

// The table directory of face index of the file (a collection's face, or
// the file itself). False for anything that is no sfnt the file can hold.
bool readDirectory(SystemFont* font, int index)
{
    // Both kinds of file start with 12 bytes to read: a collection has its number of faces at byte
    // 8, a single font its number of tables at byte 4.
    uint8_t header[12];
    uint64_t start = 0;
    if (!readAt(font->fd, 0, header, 12))
        return false;
    if (be32(header) == 0x74746366) { // a collection
        const uint32_t faces = be32(header + 8);
        uint8_t offset[4];
        // Face offsets are 4 bytes each behind the header, so face 2 is at 12 + 8 = 20. The offset
        // found there counts from the start of the file. A file that is no collection ignores the
        // index.
        if (uint32_t(index) >= faces || !readAt(font->fd, 12 + 4 * uint64_t(index), offset, 4))
            return false;
        start = be32(offset);
        if (!readAt(font->fd, start, header, 12))
            return false;
    }
    const uint32_t count = uint32_t(header[4]) << 8 | header[5];
    // The whole directory must fit before memory is taken for it: 10 tables need 12 + 160 = 172
    // bytes from start. The count has 16 bits, which also limits the allocation.
    if (count == 0 || start + 12 + 16 * uint64_t(count) > font->fileLength)
        return false;
    font->tables = static_cast<SystemFontTableRecord*>(std::calloc(count, sizeof(SystemFontTableRecord)));
    if (!font->tables)
        return false;
    // Each record is 16 bytes: tag, checksum, offset, length. The checksum at byte 4 is skipped. A
    // failed read leaves the array to the caller's systemFontRelease.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t record[16];
        if (!readAt(font->fd, start + 12 + 16 * uint64_t(i), record, 16))
            return false;
        font->tables[i] = { be32(record), be32(record + 8), be32(record + 12) };
    }
    // Set last, so the other functions see either no tables or a fully read directory.
    font->tableCount = count;
    return true;
}

} // namespace

// Finds an installed font by platform or installed name and opens it with one reference, which the
// caller gives back through systemFontRelease. Null stands for every failure. A name with a NUL
// inside is refused, because the search uses C strings and would see only the part before it.
SystemFont* systemFontCreate(const char* name, size_t length)
{
    if (!name || length == 0 || std::memchr(name, 0, length))
        return nullptr;
    if (!fontconfigReady())
        return nullptr;
    const char* alias = systemFontAliasOf(name, length);
    // "ArialMT" is searched as "LiberationSans"; a name without an alias is searched as it stands.
    const std::string key = alias ? std::string(alias) : std::string(name, length);
    gLookups.fetch_add(1);
    std::string path;
    int index = 0;
    // The full name is tried only if no font has this PostScript name.
    if (!findInstalled(FC_POSTSCRIPT_NAME, key, &path, &index)
        && !findInstalled(FC_FULLNAME, key, &path, &index))
        return nullptr;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    auto* font = static_cast<SystemFont*>(std::calloc(1, sizeof(SystemFont)));
    // Cleaned up by hand, because the descriptor is not in the struct yet and systemFontRelease
    // would close descriptor 0 instead.
    if (!font || fstat(fd, &info) != 0) {
        std::free(font);
        close(fd);
        return nullptr;
    }
    font->references = 1;
    font->fd = fd;
    font->fileLength = uint64_t(info.st_size);
    if (!readDirectory(font, index)) {
        systemFontRelease(font);
        return nullptr;
    }
    return font;
}

// Drops one reference; the last one closes the file and frees the directory. Null is ignored.
void systemFontRelease(SystemFont* font)
{
    if (!font || --font->references > 0)
        return;
    close(font->fd);
    std::free(font->tables);
    std::free(font);
}

// Writes at most capacity tags but returns the full count: with 14 tables and room for 10 it
// writes 10 and returns 14. A capacity of 0 writes nothing and just asks for the count.
uint32_t systemFontTableTags(SystemFont* font, uint32_t* tags, uint32_t capacity)
{
    if (!font)
        return 0;
    for (uint32_t i = 0; i < font->tableCount && i < capacity; ++i)
        tags[i] = font->tables[i].tag;
    return font->tableCount;
}

// Reads one table into new memory that the caller frees with systemFontTableRelease. The first
// record with the tag decides: if it is empty or reaches past the end of the file, the answer is
// null and no later record is tried.
SystemFontTable* systemFontCopyTable(SystemFont* font, uint32_t tag)
{
    if (!font)
        return nullptr;
    for (uint32_t i = 0; i < font->tableCount; ++i) {
        const SystemFontTableRecord& r = font->tables[i];
        if (r.tag != tag)
            continue;
        // The record's range must lie in the file before anything is
        // allocated for it.
        if (r.offset + r.length > font->fileLength || r.length == 0)
            return nullptr;
        auto* table = static_cast<SystemFontTable*>(std::calloc(1, sizeof(SystemFontTable)));
        uint8_t* bytes = table ? static_cast<uint8_t*>(std::malloc(size_t(r.length))) : nullptr;
        // bytes is null if either allocation failed, and free accepts null, so one branch cleans
        // up all three failures.
        if (!bytes || !readAt(font->fd, r.offset, bytes, size_t(r.length))) {
            std::free(bytes);
            std::free(table);
            return nullptr;
        }
        table->bytes = bytes;
        table->length = size_t(r.length);
        return table;
    }
    return nullptr;
}

// The pointer belongs to the table and is valid until systemFontTableRelease.
const uint8_t* systemFontTableBytes(const SystemFontTable* table)
{
    return table ? table->bytes : nullptr;
}

size_t systemFontTableLength(const SystemFontTable* table)
{
    return table ? table->length : 0;
}

void systemFontTableRelease(SystemFontTable* table)
{
    if (!table)
        return;
    std::free(table->bytes);
    std::free(table);
}
