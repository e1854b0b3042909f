// media/jpegxr/JxrContainer.cpp
#include "media/jpegxr/JxrContainer.h"

#include "media/jpegxr/JxrMemory.h"
#include "media/jpegxr/JxrPixelFormats.h"

#include <new>

namespace jpegxr {

namespace {

// Reads and writes the little-endian tag directory that wraps JPEG XR image data. Reading goes
// from readFromMemory through readDirectory to loadValue, which copies values too large for an
// entry's four bytes to the heap; the getters then look entries up by directory and tag. Writing
// has to run beginWrite, addDirectory, the setters, writeDirectory, the image plane's own bytes
// and then finishImagePlane, which patches in values unknown earlier. Both sides share m_error:
// once it is set, getters and writing steps refuse to work, and readFromMemory clears it.
enum Tag : uint16_t {
    kPixelFormatTag = 0xBC01,
    kImageWidthTag = 0xBC80,
    kImageHeightTag = 0xBC81,
    kImageOffsetTag = 0xBCC0,
    kImageByteCountTag = 0xBCC1,
    kAlphaOffsetTag = 0xBCC2,
    kAlphaByteCountTag = 0xBCC3,
    kImageBandPresenceTag = 0xBCC4,
    kAlphaBandPresenceTag = 0xBCC5,
    kIccProfileTag = 0x8773,
    kPaddingTag = 0xEA1C,
};

enum Type : uint16_t {
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kSByte = 6,
    kUndefined = 7,
    kSShort = 8,
    kSLong = 9,
    kSRational = 10,
    kFloat = 11,
    kDouble = 12,
};

// Bytes per element by type; 0 for types the container leaves as read.
constexpr uint8_t kElementSize[13] = { 0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8 };

bool readU16(JxrInputStream& in, uint16_t* out)
{
    if (in.size() - in.position() < 2)
        return false;
    // The low byte is taken in a statement of its own: two reads joined by | in one expression
    // would have no fixed order.
    uint16_t low = in.readByte();
    *out = uint16_t(low | in.readByte() << 8);
    return true;
}

bool readU32(JxrInputStream& in, uint32_t* out)
{
    if (in.size() - in.position() < 4)
        return false;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(in.readByte()) << (8 * i);
    *out = value;
    return true;
}

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Tells whether an entry's four value bytes are the data or an offset to it. readDirectory and
// loadValue both ask here, so they agree on the meaning. Four bytes, two shorts or one 32-bit
// value fit; 8-byte types never do. A count of 0 fits for byte and short types but not for 32-bit
// ones, which loadValue then rejects.
bool fitsInline(const JxrIfdEntry& e)
{
    switch (e.type) {
    case kByte:
    case kAscii:
    case kSByte:
    case kUndefined:
        return e.count <= 4;
    case kShort:
    case kSShort:
        return e.count <= 2;
    case kLong:
    case kSLong:
    case kFloat:
        return e.count == 1;
    default:
        return false;
    }
}

// True when count bytes hold two zero bytes in a row.
bool hasDoubleZero(const uint8_t* bytes, uint32_t count)
{
    for (uint32_t i = 1; i < count; ++i)
        if (bytes[i - 1] == 0 && bytes[i] == 0)
            return true;
    return false;
}

} // namespace

// Built by placement new in memory from jxrAlloc, so it must be released through destroy, which
// runs the destructor and then jxrFree; a plain delete would not match. Returns null when memory
// runs out.
JxrContainer* JxrContainer::create()
{
    void* memory = jxrAlloc(sizeof(JxrContainer));
    return memory ? new (memory) JxrContainer() : nullptr;
}

void JxrContainer::destroy(JxrContainer* container)
{
    if (!container)
        return;
    container->~JxrContainer();
    jxrFree(container);
}

JxrContainer::~JxrContainer()
{
    if (m_entryTables) {
        for (int d = 0; d < kMaxDirectories; ++d) {
            JxrIfdEntry* table = m_entryTables[d];
            if (!table)
                continue;
            // Only entries marked ownsValue hold a heap pointer. In the others the same value
            // field holds the data itself or a file offset, which must not be freed.
            for (uint32_t i = 0; i < m_entryCounts[d]; ++i)
                if (table[i].ownsValue)
                    jxrFree(table[i].value.loaded);
            jxrFree(table);
        }
    }
    jxrFree(m_entryTables);
    jxrFree(m_entryCounts);
}

// Walks the chain of directories until a next offset of 0. Null data or fewer than 4 bytes stores
// -2, while a wrong signature returns -2 without storing it.
int32_t JxrContainer::readFromMemory(const uint8_t* data, int32_t length)
{
    m_error = 0;
    if (!data || length < 4)
        return fail(-2);
    JxrInputStream in(data, length);
    uint8_t signature[4];
    for (uint8_t& b : signature)
        b = in.readByte();
    if (signature[0] != 0x49 || signature[1] != 0x49 || signature[2] != 0xBC || signature[3] != 0x01)
        return -2;
    uint32_t offset = 0;
    if (!readU32(in, &offset))
        return fail(-4);
    m_directoryCount = 0;
    if (!m_entryCounts) {
        m_entryCounts = static_cast<uint32_t*>(jxrAllocArray(kMaxDirectories, sizeof(uint32_t)));
        m_entryTables = static_cast<JxrIfdEntry**>(jxrAllocArray(kMaxDirectories, sizeof(JxrIfdEntry*)));
        if (!m_entryCounts || !m_entryTables)
            return fail(-6);
    }
    while (offset != 0) {
        // The cap on directories also ends a chain whose next offset leads back to an earlier
        // directory, which would otherwise loop forever.
        if (offset >= uint32_t(length) || m_directoryCount >= kMaxDirectories - 1)
            return fail(-5);
        if (offset & 1)
            return -5;
        uint32_t next = 0;
        int32_t result = readDirectory(in, offset, uint32_t(length), &next);
        if (result != 0)
            return fail(result);
        offset = next;
    }
    return 0;
}

// Parses one directory in two passes, first all entries and then their out-of-line values. The
// codes are returned raw; readFromMemory stores them through fail().
int32_t JxrContainer::readDirectory(JxrInputStream& in, uint32_t offset, uint32_t length, uint32_t* next)
{
    if (in.seek(offset, JxrByteStream::kFromStart) != int32_t(offset))
        return -4;
    int dir = m_directoryCount;
    uint16_t count = 0;
    if (!readU16(in, &count))
        return -4;
    m_entryCounts[dir] = 0;
    if (count == 0)
        return -6;
    auto* table = static_cast<JxrIfdEntry*>(jxrAllocArray(count, sizeof(JxrIfdEntry)));
    if (!table)
        return -6;
    m_entryTables[dir] = table;
    m_entryCounts[dir] = count;
    ++m_directoryCount; // what it owns is freed with the container, whatever follows

    bool alphaOffset = false, alphaCount = false, alphaBands = false;
    for (uint16_t i = 0; i < count; ++i) {
        JxrIfdEntry& e = table[i];
        uint8_t raw[4];
        if (!readU16(in, &e.tag) || !readU16(in, &e.type) || !readU32(in, &e.count)
            || in.size() - in.position() < 4)
            return -4;
        for (uint8_t& b : raw)
            b = in.readByte();
        // The untyped kUndefined is accepted for the colour profile and padding tags only.
        if (e.type == kUndefined && e.tag != kIccProfileTag && e.tag != kPaddingTag)
            return -5;
        // Tags must rise strictly from entry to entry and the first may not be 0. That rules out
        // duplicates, so the first match in find is the only one.
        if (i > 0 ? e.tag <= table[i - 1].tag : e.tag == 0)
            return -5;
        // The same four raw bytes are decoded by element width: 34 12 78 56 becomes the shorts
        // 0x1234 and 0x5678, or the word 0x56781234 for a single 32-bit value, and stays in file
        // order for byte types.
        if (e.type == kShort || e.type == kSShort) {
            e.value.shorts[0] = le16(raw);
            e.value.shorts[1] = le16(raw + 2);
        } else if ((e.type == kLong || e.type == kSLong || e.type == kFloat) && e.count == 1) {
            e.value.word = le32(raw);
        } else if (fitsInline(e)) {
            for (int k = 0; k < 4; ++k)
                e.value.bytes[k] = raw[k];
        } else {
            e.value.word = le32(raw); // the values' offset, loaded below
        }
        alphaOffset |= e.tag == kAlphaOffsetTag;
        alphaCount |= e.tag == kAlphaByteCountTag;
        alphaBands |= e.tag == kAlphaBandPresenceTag;
    }
    // The alpha tags are either all absent or include both offset and byte count. Band presence is
    // optional, but refused on its own.
    bool none = !alphaOffset && !alphaCount && !alphaBands;
    if (!none && !(alphaOffset && alphaCount))
        return -5;
    // Has to be read before the values are loaded: the next offset sits right behind the entries,
    // and loadValue seeks elsewhere.
    if (!readU32(in, next))
        return -5;
    for (uint16_t i = 0; i < count; ++i) {
        int32_t result = loadValue(in, table[i]);
        if (result != 0)
            return result;
    }
    (void)length;
    return 0;
}

// Replaces an out-of-line entry's offset with a heap copy of its data; inline values stay as they
// are. Types outside 1 to 12 are left alone without an error, so their value is never loaded.
int32_t JxrContainer::loadValue(JxrInputStream& in, JxrIfdEntry& e)
{
    if (e.type == 0 || e.type > kDouble)
        return 0;
    if (fitsInline(e)) {
        if (e.type == kAscii && e.count >= 2 && hasDoubleZero(e.value.bytes, e.count))
            return -5;
        return 0;
    }
    uint32_t size = kElementSize[e.type];
    // For sizes 2, 4 and 8 the limit keeps count * size below 2^31, for example 268435455 * 8 =
    // 2147483640. Single-byte types have no limit of their own here and are bounded by the file
    // size check below.
    uint32_t limit = size == 1 ? UINT32_MAX : size == 2 ? 1073741823u : size == 4 ? 536870911u : 268435455u;
    uint32_t offset = e.value.word;
    if (offset & 1)
        return -5;
    if (in.seek(offset, JxrByteStream::kFromStart) != int32_t(offset) || int64_t(offset) >= in.size())
        return -4;
    if (e.count == 0 || e.count > limit)
        return -6;
    // A count the file cannot hold is refused before anything is allocated.
    if (uint64_t(offset) + uint64_t(e.count) * size > uint64_t(in.size()))
        return -4;
    auto* block = static_cast<uint8_t*>(jxrAllocArray(e.count, size));
    if (!block)
        return -6;
    e.value.loaded = block;
    // Set before the bytes are read, so the destructor frees the block even when the text check
    // below returns -5.
    e.ownsValue = 1;
    if (size == 1) {
        for (uint32_t k = 0; k < e.count; ++k)
            block[k] = in.readByte();
        if (e.type == kAscii && hasDoubleZero(block, e.count))
            return -5;
    } else if (size == 2) {
        auto* shorts = reinterpret_cast<uint16_t*>(block);
        for (uint32_t k = 0; k < e.count; ++k)
            readU16(in, &shorts[k]);
    } else {
        // 8-byte types are read as two 32-bit words in file order, so three doubles take 3 * (8 /
        // 4) = 6 reads.
        auto* words = reinterpret_cast<uint32_t*>(block);
        for (uint32_t k = 0; k < e.count * (size / 4); ++k)
            readU32(in, &words[k]);
    }
    return 0;
}

int32_t JxrContainer::directoryCount()
{
    if (m_error)
        return m_error;
    if (m_directoryCount >= kMaxDirectories)
        return fail(-5);
    return m_directoryCount;
}

// Gate for the getters: an earlier error is left as it is, and an index outside the directories
// read so far stores -1.
bool JxrContainer::checkDirectory(int dir)
{
    if (m_error)
        return false;
    if (dir < 0 || dir >= m_directoryCount) {
        fail(-1);
        return false;
    }
    return true;
}

const JxrIfdEntry* JxrContainer::find(int dir, uint16_t tag) const
{
    const JxrIfdEntry* table = m_entryTables ? m_entryTables[dir] : nullptr;
    for (uint32_t i = 0; table && i < m_entryCounts[dir]; ++i)
        if (table[i].tag == tag)
            return &table[i];
    return nullptr;
}

int JxrContainer::pixelFormatOf(int dir)
{
    if (!checkDirectory(dir))
        return kJxrNoPixelFormat;
    const JxrIfdEntry* e = find(dir, kPixelFormatTag);
    // Sixteen elements never fit inline, so ownsValue confirms that loadValue did fetch them.
    // Whatever the element type, the block then holds at least the 16 bytes the lookup needs.
    if (!e || e->count != 16 || !e->ownsValue) {
        fail(-5);
        return kJxrNoPixelFormat;
    }
    int index = jxrPixelFormatIndexOf(static_cast<const uint8_t*>(e->value.loaded));
    if (index == kJxrNoPixelFormat)
        fail(-5);
    return index;
}

// Widens a single byte, short or long to 32 bits; other types and other counts store -5. With
// optional set, a missing tag gives 0 and leaves m_error clear, so a file without alpha is no
// failure.
uint32_t JxrContainer::unsignedValueOf(int dir, uint16_t tag, bool optional)
{
    if (!checkDirectory(dir))
        return 0;
    const JxrIfdEntry* e = find(dir, tag);
    if (!e && optional)
        return 0;
    if (!e || e->count != 1) {
        fail(-5);
        return 0;
    }
    switch (e->type) {
    case kByte:
        return e->value.bytes[0];
    case kShort:
        return e->value.shorts[0];
    case kLong:
        return e->value.word;
    default:
        fail(-5);
        return 0;
    }
}

uint32_t JxrContainer::widthOf(int dir)
{
    return unsignedValueOf(dir, kImageWidthTag, false);
}

uint32_t JxrContainer::heightOf(int dir)
{
    return unsignedValueOf(dir, kImageHeightTag, false);
}

uint32_t JxrContainer::imageOffsetOf(int dir)
{
    return unsignedValueOf(dir, kImageOffsetTag, false);
}

uint32_t JxrContainer::imageByteCountOf(int dir)
{
    return unsignedValueOf(dir, kImageByteCountTag, false);
}

uint32_t JxrContainer::alphaOffsetOf(int dir)
{
    return unsignedValueOf(dir, kAlphaOffsetTag, true);
}

uint32_t JxrContainer::alphaByteCountOf(int dir)
{
    return unsignedValueOf(dir, kAlphaByteCountTag, true);
}

// The result is a byte, so error codes come back wrapped: -5 reads as 251. A missing tag gives 255
// without setting an error.
uint8_t JxrContainer::bandPresenceOf(int dir, uint16_t tag)
{
    if (m_error)
        return uint8_t(m_error);
    if (!checkDirectory(dir))
        return uint8_t(m_error);
    const JxrIfdEntry* e = find(dir, tag);
    if (!e)
        return 255;
    if (e->count != 1 || e->type != kByte) {
        fail(-5);
        return 251;
    }
    return e->value.bytes[0];
}

uint8_t JxrContainer::imageBandPresenceOf(int dir)
{
    return bandPresenceOf(dir, kImageBandPresenceTag);
}

uint8_t JxrContainer::alphaBandPresenceOf(int dir)
{
    return bandPresenceOf(dir, kAlphaBandPresenceTag);
}

// Writing.

int32_t JxrContainer::beginWrite()
{
    if (m_error)
        return m_error;
    m_separateAlpha = false;
    m_imageByteCountPosition = m_alphaByteCountPosition = m_alphaOffsetPosition = 0;
    m_writeStart = uint32_t(m_output.position());
    // The last four bytes are the offset of the first directory, 8, meaning that it follows this
    // header directly.
    static constexpr uint8_t kHeader[8] = { 0x49, 0x49, 0xBC, 0x01, 0x08, 0x00, 0x00, 0x00 };
    if (m_output.write(kHeader, 8) != 8)
        return fail(-6);
    return 0;
}

// The writer supports a single directory; a second call stores -5.
int32_t JxrContainer::addDirectory()
{
    if (m_error)
        return m_error;
    if (m_directoryCount != 0)
        return fail(-5);
    m_directoryCount = 1;
    return 0;
}

void JxrContainer::setPixelFormat(int index)
{
    if (m_error)
        return;
    if (index < 0 || index >= kJxrPixelFormatCount) {
        fail(-5);
        return;
    }
    jxrPixelFormatGuid(index, m_guid);
}

int JxrContainer::pixelFormat()
{
    if (m_error)
        return kJxrNoPixelFormat;
    int index = jxrPixelFormatIndexOf(m_guid);
    if (index == kJxrNoPixelFormat)
        fail(-5);
    return index;
}

void JxrContainer::setImageSize(uint32_t width, uint32_t height)
{
    if (m_error)
        return;
    m_width = width;
    m_height = height;
}

void JxrContainer::setSeparateAlpha(bool flag)
{
    if (!m_error)
        m_separateAlpha = flag;
}

void JxrContainer::writeEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
{
    uint8_t bytes[12] = { uint8_t(tag), uint8_t(tag >> 8), uint8_t(type), uint8_t(type >> 8) };
    for (int i = 0; i < 4; ++i) {
        bytes[4 + i] = uint8_t(count >> (8 * i));
        bytes[8 + i] = uint8_t(value >> (8 * i));
    }
    m_output.write(bytes, 12);
}

// Writes the whole directory in one go, with zeros where sizes are not known yet. The pixel
// format, size and separate-alpha flag must be set before, because the flag changes the entry
// count and with it the offsets.
int32_t JxrContainer::writeDirectory()
{
    if (m_error)
        return m_error;
    if (m_directoryCount != 1)
        return fail(-5);
    uint32_t n = m_separateAlpha ? 7 : 5;
    uint32_t base = m_writeStart;
    uint8_t count[2] = { uint8_t(n), 0 };
    m_output.write(count, 2);
    // The 16 format bytes lie behind the 8-byte header, the 2-byte count, n entries of 12 bytes
    // and the 4-byte next offset: 12n + 14. Five entries put them at 74 and the image at 74 + 16 =
    // 90; seven put them at 98 and 114. Adding an entry means revisiting these sums.
    writeEntry(kPixelFormatTag, kByte, 16, 12 * n + 14);
    writeEntry(kImageWidthTag, kLong, 1, m_width);
    writeEntry(kImageHeightTag, kLong, 1, m_height);
    writeEntry(kImageOffsetTag, kLong, 1, 12 * n + 30);
    // The value field of the fifth entry: 8 + 2 + 4 * 12 = 58 is where the entry starts, and its
    // value lies 8 bytes in. The alpha fields follow at steps of 12. The entries above must keep
    // their order for these positions to hold.
    m_imageByteCountPosition = base + 66;
    writeEntry(kImageByteCountTag, kLong, 1, 0);
    if (m_separateAlpha) {
        m_alphaOffsetPosition = base + 78;
        writeEntry(kAlphaOffsetTag, kLong, 1, 0);
        m_alphaByteCountPosition = base + 90;
        writeEntry(kAlphaByteCountTag, kLong, 1, 0);
    }
    m_nextIfdPosition = uint32_t(m_output.position());
    uint8_t zero[4] = {};
    m_output.write(zero, 4);
    m_output.write(m_guid, 16);
    m_imagePlaneStart = base + 12 * n + 30;
    // The results of the writes above are not looked at one by one; the final position has to
    // agree with the computed layout instead.
    if (uint32_t(m_output.position()) != m_imagePlaneStart)
        return fail(-6);
    return 0;
}

// Leaves the stream just behind the patched field, so the caller has to seek back before it writes
// on.
void JxrContainer::writeUInt32At(uint32_t position, uint32_t value)
{
    m_output.seek(position, JxrByteStream::kFromStart);
    uint8_t bytes[4] = { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
    m_output.write(bytes, 4);
}

// To be called when the image plane's bytes have been written and the stream stands at their end,
// since that position gives the plane's size.
int32_t JxrContainer::finishImagePlane()
{
    if (m_error)
        return m_error;
    uint32_t end = uint32_t(m_output.position());
    // Rounds up to an even position, so 101 becomes 102. The rounded end goes into the byte count
    // and is also the alpha plane's offset.
    end += end & 1;
    // An empty image plane is an error.
    if (m_imagePlaneStart >= end)
        return fail(-5);
    writeUInt32At(m_imageByteCountPosition, end - m_imagePlaneStart);
    if (m_separateAlpha)
        writeUInt32At(m_alphaOffsetPosition, end);
    // Undoes the seeks made by the patches, so that whatever is written next starts at the rounded
    // end.
    m_output.seek(end, JxrByteStream::kFromStart);
    m_imagePlaneEnd = end;
    return 0;
}

} // namespace jpegxr
