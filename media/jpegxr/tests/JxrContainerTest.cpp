// media/jpegxr/tests/JxrContainerTest.cpp
#include "media/jpegxr/JxrContainer.h"

#include "media/jpegxr/JxrPixelFormats.h"
#include "media/jpegxr/tests/JxrHeapFixture.h"

#include <vector>

using namespace jpegxr;

namespace {

// A directory entry as it lies in the file: twelve bytes. value holds the data itself when it fits
// four bytes, and otherwise its offset.
struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
};

// Low byte first, to match the little-endian mark at the start of the file.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A file of `directories` chained directories, each holding `entries`.
std::vector<uint8_t> fileOf(const std::vector<Entry>& entries, int directories = 1)
{
    // The signature, then the offset of the first directory: 8, directly after this header.
    std::vector<uint8_t> out = { 0x49, 0x49, 0xBC, 0x01 };
    put32(out, 8);
    for (int d = 0; d < directories; ++d) {
        put16(out, uint32_t(entries.size()));
        for (const Entry& e : entries) {
            put16(out, e.tag);
            put16(out, e.type);
            put32(out, e.count);
            put32(out, e.value);
        }
        bool last = d + 1 == directories;
        // The offset is worked out before put32 appends its four bytes, hence the + 4 to point
        // past this field at the next directory. It stays even, as each directory takes 2 + 12n +
        // 4 bytes. 0 ends the chain.
        put32(out, last ? 0 : uint32_t(out.size() + 4));
    }
    return out;
}

// Returns the code of the read and, if asked, the error left in the container; the two can differ.
int32_t readResult(const std::vector<uint8_t>& file, int32_t* stored = nullptr)
{
    JxrContainer* c = JxrContainer::create();
    int32_t result = c->readFromMemory(file.data(), int32_t(file.size()));
    if (stored)
        *stored = c->error();
    JxrContainer::destroy(c);
    return result;
}

class JxrContainerTest : public JxrHeapFixture { };

TEST_F(JxrContainerTest, ShortAndForeignFilesAreNotJpegXr)
{
    int32_t stored = 0;
    // Three bytes cannot hold the signature, and unlike a foreign signature this is stored as
    // well.
    EXPECT_EQ(readResult({ 0x49, 0x49, 0xBC }, &stored), -2);
    EXPECT_EQ(stored, -2);
    EXPECT_EQ(readResult({ 0x49, 0x49, 0x2A, 0x00, 8, 0, 0, 0 }, &stored), -2);
    EXPECT_EQ(stored, 0) << "a foreign signature is returned, not stored";
    // The signature passes, but the directory offset breaks off after two of its four bytes, which
    // is a read failure and not a foreign file.
    EXPECT_EQ(readResult({ 0x49, 0x49, 0xBC, 0x01, 8, 0 }, &stored), -4);
}

TEST_F(JxrContainerTest, DirectoryChainIsBounded)
{
    // The same small directory is repeated, so the length of the chain alone decides: 63
    // directories pass and 64 are refused.
    const std::vector<Entry> width = { { 0xBC80, 4, 1, 7 } };
    EXPECT_EQ(readResult(fileOf(width, 63)), 0);
    int32_t stored = 0;
    EXPECT_EQ(readResult(fileOf(width, 64), &stored), -5);
    EXPECT_EQ(stored, -5);
}

TEST_F(JxrContainerTest, MalformedDirectoriesAreRefused)
{
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        int32_t expected;
    };
    // Values are little-endian: 0x00006261 is a, b, 0, 0 and has two zeros in a row, while
    // 0x00620061 is a, 0, b, 0. For shorts, 1073741823 * 2 still fits a signed 32-bit size and
    // fails as a short read, while 1073741824 * 2 = 2^31 does not fit and gives -6.
    const Case cases[] = {
        { "alpha offset alone", { { 0xBCC2, 4, 1, 0 } }, -5 },
        { "alpha band presence alone", { { 0xBCC5, 1, 1, 0 } }, -5 },
        { "alpha offset and count", { { 0xBCC2, 4, 1, 0 }, { 0xBCC3, 4, 1, 0 } }, 0 },
        { "tags not increasing", { { 0xBC80, 4, 1, 0 }, { 0xBC01, 1, 4, 0 } }, -5 },
        { "undefined width", { { 0xBC80, 7, 1, 0 } }, -5 },
        { "undefined colour profile", { { 0x8773, 7, 2, 0 } }, 0 },
        { "two zeros in inline text", { { 0x0100, 2, 4, 0x00006261 } }, -5 },
        { "inline text with single zeros", { { 0x0100, 2, 4, 0x00620061 } }, 0 },
        { "odd value offset", { { 0x0100, 3, 3, 9 } }, -5 },
        // A count the file cannot hold fails before anything is allocated.
        { "short array beyond the data", { { 0x0100, 3, 1073741823, 8 } }, -4 },
        { "long array beyond the data", { { 0x0100, 4, 536870911, 8 } }, -4 },
        { "short array too long to count", { { 0x0100, 3, 1073741824, 8 } }, -6 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(readResult(fileOf(c.entries)), c.expected) << c.what;

    std::vector<uint8_t> empty = fileOf({});
    EXPECT_EQ(readResult(empty), -6) << "a directory of no entries";
    std::vector<uint8_t> odd = { 0x49, 0x49, 0xBC, 0x01, 9, 0, 0, 0, 0, 0, 0, 0 };
    int32_t stored = 0;
    EXPECT_EQ(readResult(odd, &stored), -5);
    EXPECT_EQ(stored, 0) << "an odd directory offset is returned, not stored";
    // The offset 8 equals the file's size, so not even the entry count can be read.
    std::vector<uint8_t> past = { 0x49, 0x49, 0xBC, 0x01, 8, 0, 0, 0 };
    EXPECT_EQ(readResult(past), -5) << "a directory at the end of the data";
}

TEST_F(JxrContainerTest, AccessorsReadTheDirectory)
{
    // Tags must increase, so the GUID entry comes first. The image offset of 1000 lies beyond this
    // small file, yet it is returned as it stands; checking it against the data is up to the
    // caller.
    std::vector<uint8_t> file = fileOf({ { 0xBC01, 1, 16, 0 }, { 0xBC80, 3, 1, 640 }, { 0xBC81, 4, 1, 480 },
        { 0xBCC0, 4, 1, 1000 }, { 0xBCC1, 4, 1, 77 }, { 0xBCC4, 1, 1, 3 } });
    uint32_t guidAt = uint32_t(file.size());
    uint8_t guid[16];
    jxrPixelFormatGuid(17, guid);
    file.insert(file.end(), guid, guid + 16);
    // The first entry starts at 10, after the header and the entry count, and its value is 8 bytes
    // in. Patching one byte is enough because the GUID sits at 8 + 2 + 6 * 12 + 4 = 86, below 256.
    file[10 + 8] = uint8_t(guidAt); // the GUID entry's offset
    JxrContainer* c = JxrContainer::create();
    ASSERT_EQ(c->readFromMemory(file.data(), int32_t(file.size())), 0);
    EXPECT_EQ(c->directoryCount(), 1);
    EXPECT_EQ(c->pixelFormatOf(0), 17);
    EXPECT_EQ(c->widthOf(0), 640u);
    EXPECT_EQ(c->heightOf(0), 480u);
    EXPECT_EQ(c->imageOffsetOf(0), 1000u);
    EXPECT_EQ(c->imageByteCountOf(0), 77u);
    EXPECT_EQ(c->alphaOffsetOf(0), 0u) << "no alpha plane is no error";
    EXPECT_EQ(c->imageBandPresenceOf(0), 3);
    // Without an alpha presence entry the answer is 255 and no error is set.
    EXPECT_EQ(c->alphaBandPresenceOf(0), 255);
    EXPECT_EQ(c->error(), 0);
    // Index 1 is past the single directory: the accessor answers 0 and sets the error, so this
    // check must follow the good ones.
    EXPECT_EQ(c->widthOf(1), 0u);
    EXPECT_EQ(c->error(), -1);
    EXPECT_EQ(c->pixelFormatOf(0), kJxrNoPixelFormat) << "the error is sticky";
    JxrContainer::destroy(c);

    JxrContainer* twoShorts = JxrContainer::create();
    // A width of two shorts is a well-formed entry, so the read succeeds; the accessor refuses it,
    // as it wants a single value.
    std::vector<uint8_t> pair = fileOf({ { 0xBC80, 3, 2, 640 } });
    ASSERT_EQ(twoShorts->readFromMemory(pair.data(), int32_t(pair.size())), 0);
    EXPECT_EQ(twoShorts->widthOf(0), 0u);
    EXPECT_EQ(twoShorts->error(), -5);
    JxrContainer::destroy(twoShorts);

    JxrContainer* none = JxrContainer::create();
    // A first offset of 0 means no directories. That reads without error, and asking for directory
    // 0 then fails.
    const uint8_t header[8] = { 0x49, 0x49, 0xBC, 0x01, 0, 0, 0, 0 };
    ASSERT_EQ(none->readFromMemory(header, 8), 0);
    EXPECT_EQ(none->directoryCount(), 0);
    EXPECT_EQ(none->heightOf(0), 0u);
    EXPECT_EQ(none->error(), -1);
    JxrContainer::destroy(none);
}

TEST_F(JxrContainerTest, WritesOneDirectoryAndPatchesThePlaneLength)
{
    JxrContainer* c = JxrContainer::create();
    ASSERT_EQ(c->beginWrite(), 0);
    ASSERT_EQ(c->addDirectory(), 0);
    // The writer makes one directory, so the second request is refused.
    EXPECT_EQ(c->addDirectory(), -5);
    JxrContainer::destroy(c);

    c = JxrContainer::create();
    c->beginWrite();
    c->addDirectory();
    c->setPixelFormat(1);
    EXPECT_EQ(c->pixelFormat(), 1);
    c->setImageSize(100, 50);
    c->setSeparateAlpha(false);
    // The directory must be written before the plane's bytes, because its length is still unknown
    // here and is filled in by finishImagePlane.
    ASSERT_EQ(c->writeDirectory(), 0);
    // An odd length on purpose. The plane starts at 90 and ends at 1091; a zero brings it to an
    // even 1002 bytes, and one more zero brings the file to 1093.
    std::vector<uint8_t> plane(1001, 0x5A);
    c->output().write(plane.data(), int32_t(plane.size()));
    ASSERT_EQ(c->finishImagePlane(), 0);
    const JxrByteStream& out = c->output();
    ASSERT_EQ(out.size(), 1093);
    std::vector<uint8_t> file(out.bytes(), out.bytes() + out.size());
    EXPECT_EQ(file[1091], 0);
    EXPECT_EQ(file[1092], 0);

    // Reading the result back shows the patched length: 1002 counts the padding zero but not the
    // final byte.
    JxrContainer* back = JxrContainer::create();
    ASSERT_EQ(back->readFromMemory(file.data(), int32_t(file.size())), 0);
    EXPECT_EQ(back->pixelFormatOf(0), 1);
    EXPECT_EQ(back->widthOf(0), 100u);
    EXPECT_EQ(back->heightOf(0), 50u);
    EXPECT_EQ(back->imageOffsetOf(0), 90u);
    EXPECT_EQ(back->imageByteCountOf(0), 1002u);
    JxrContainer::destroy(back);
    JxrContainer::destroy(c);

    c = JxrContainer::create();
    c->beginWrite();
    c->addDirectory();
    c->setPixelFormat(1);
    c->writeDirectory();
    // Nothing was written after the directory, so the plane's length would be 0.
    EXPECT_EQ(c->finishImagePlane(), -5) << "an empty image plane";
    JxrContainer::destroy(c);
}

} // namespace
