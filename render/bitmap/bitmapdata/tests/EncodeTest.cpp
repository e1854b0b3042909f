// render/bitmap/bitmapdata/tests/EncodeTest.cpp: encode into byte arrays
// as PNG, JPEG and JPEG XR, read back by libpng and libjpeg.
#include "render/bitmap/bitmapdata/BitmapEncoders.h"
#include "render/bitmap/bitmapdata/JxrBitmapEncoder.h"
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"
#include "render/bitmap/codecs/tests/oracle/JpegOracle.h"
#include "render/bitmap/codecs/tests/oracle/PngOracle.h"

#include "gen/platform/JPEGXREncoderOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

// What the JPEG XR codec was last asked to encode.
std::vector<JpegXrEncodeRequest> g_requests;
// Read by recordingEncoder as its result. It is global because the codec is registered as a plain
// function and so cannot reach the fixture's members.
bool g_codecFails = false;

// A fake codec with the signature registerJpegXrEncoder takes. It writes its two bytes even when
// told to fail, so the return value alone marks the failure.
bool recordingEncoder(const JpegXrEncodeRequest& request, std::vector<uint8_t>* out)
{
    // The stored request keeps the pixel pointer, not the pixels, so tests compare addresses and
    // fields and never read image data through it.
    g_requests.push_back(request);
    *out = { 'X', 'R' };
    return !g_codecFails;
}

class EncodeTest : public BitmapDataFixture {
protected:
    // The registered codec and the two globals outlive the fixture object, and gtest builds a new
    // one for each test. Without this reset a codec left by one test would make the "no JPEG XR
    // codec" case in ArgumentErrors depend on test order.
    ~EncodeTest() override
    {
        registerJpegXrEncoder(nullptr);
        g_requests.clear();
        g_codecFails = false;
    }
    Atom options(uint32_t classNumber, std::initializer_list<Atom> arguments)
    {
        // The class itself goes in slot 0 as the receiver and is not counted as an argument: the
        // three JPEG XR values make an argv of four with a count of 3.
        ClassClosure* type = platformClass(classNumber);
        std::vector<Atom> argv { type->toAtom() };
        argv.insert(argv.end(), arguments);
        return hold(atomPointer<ScriptObject>(type->construct(int32_t(arguments.size()), argv.data())))
            ->toAtom();
    }
    Atom png(bool fast = false)
    {
        return options(platformlib::classes::PNGEncoderOptions, { fast ? kTrueAtom : kFalseAtom });
    }
    Atom jpeg(uint32_t quality)
    {
        return options(platformlib::classes::JPEGEncoderOptions, { core()->uintToAtom(quality) });
    }
    // The constructor takes its arguments in this order: quantization, colour space, trim. Nothing
    // is checked here, so tests can pass out-of-range values and watch for the error.
    Atom jpegXR(uint32_t quantization, const char* space, uint32_t trim)
    {
        return options(platformlib::classes::JPEGXREncoderOptions,
            { core()->uintToAtom(quantization), str(space)->toAtom(), core()->uintToAtom(trim) });
    }
    // Copies the bytes out, so later writes to the array do not change the result. The start must
    // not exceed the length; with 12 bytes and a start of 10, two bytes come back.
    static std::vector<uint8_t> contents(ByteArrayObject* bytes, uint32_t from = 0)
    {
        const uint8_t* data = bytes->store().readableBuffer();
        return std::vector<uint8_t>(data + from, data + bytes->getLength());
    }
    // Left half red, right half blue.
    BitmapDataObject* halves(bool transparent)
    {
        BitmapDataObject* b = bitmap(16, 8, transparent, 0xFFFF0000);
        b->fillRect(rect(8, 0, 8, 8), 0xFF0000FF);
        return b;
    }
};

// Relies on no JPEG XR codec being registered, which the fixture's destructor ensures after tests
// that register one.
TEST_F(EncodeTest, ArgumentErrors)
{
    BitmapDataObject* b = bitmap(4, 4);
    struct Case {
        const char* what;
        std::function<void()> call;
        int32_t error;
    };
    // The options are built inside each lambda, so an error from the option constructor counts the
    // same as one from encode. The last case has valid options throughout and so gets as far as
    // the absent codec.
    const Case cases[] = {
        { "null rectangle", [&] { b->encode(nullptr, png(), nullptr); }, 2007 },
        { "null compressor", [&] { b->encode(rect(0, 0, 4, 4), kNullObjectAtom, nullptr); }, 2007 },
        { "undefined compressor", [&] { b->encode(rect(0, 0, 4, 4), kUndefinedAtom, nullptr); }, 2007 },
        { "zero-wide rectangle", [&] { b->encode(rect(0, 0, 0, 10), png(), nullptr); }, 2006 },
        { "rectangle outside", [&] { b->encode(rect(10, 10, 4, 4), png(), nullptr); }, 2006 },
        { "quality 101", [&] { b->encode(rect(0, 0, 4, 4), jpeg(101), nullptr); }, 2006 },
        { "quantization 101", [&] { b->encode(rect(0, 0, 4, 4), jpegXR(101, "auto", 0), nullptr); }, 2006 },
        { "unknown colour space", [&] { b->encode(rect(0, 0, 4, 4), jpegXR(20, "4:1:1", 0), nullptr); },
            2004 },
        { "trimFlexBits 256", [&] { b->encode(rect(0, 0, 4, 4), jpegXR(20, "auto", 256), nullptr); }, 2006 },
        { "another object", [&] { b->encode(rect(0, 0, 4, 4), point(0, 0)->toAtom(), nullptr); }, 2004 },
        { "no JPEG XR codec", [&] { b->encode(rect(0, 0, 4, 4), jpegXR(20, "auto", 0), nullptr); }, 3699 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(raised(c.call), c.error) << c.what;
    std::string message;
    // Run again for the text: the number alone would not show which parameter the message names.
    raised([&] { b->encode(rect(0, 0, 4, 4), kNullObjectAtom, nullptr); }, &message);
    EXPECT_EQ(message, "Error #2007: Parameter compressor must be non-null.");
    raised([&] { b->encode(rect(0, 0, 4, 4), jpegXR(20, "auto", 0), nullptr); }, &message);
    EXPECT_EQ(message, "Error #3699: Requested Operation failed to complete");
    // 100 is the highest quality accepted, next to the refused 101 above; raised gives 0 when
    // nothing is thrown.
    EXPECT_EQ(raised([&] { b->encode(rect(0, 0, 4, 4), jpeg(100), nullptr); }), 0);
}

TEST_F(EncodeTest, OutputGoesAtThePositionOfTheGivenArray)
{
    BitmapDataObject* b = halves(false);
    ByteArrayObject* target = bytes({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
    // Two old bytes, 11 and 12, lie after the position. The encode has to overwrite them rather
    // than append after them.
    target->setPosition(10);
    ByteArrayObject* result = b->encode(rect(0, 0, 16, 8), png(), target);
    EXPECT_EQ(result, target);
    const std::vector<uint8_t> all = contents(target);
    EXPECT_EQ(std::vector<uint8_t>(all.begin(), all.begin() + 10),
        (std::vector<uint8_t> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_EQ(target->getPosition(), target->getLength());
    EXPECT_FALSE(target->store().nativeBusy()) << "held only while written";
    // Another worker could change a shareable array under the write.
    ByteArrayObject* shared = bytes({ 1 });
    shared->setShareable(true);
    // The refusal comes before anything is written, as the unchanged length of 1 below shows.
    EXPECT_EQ(raised([&] { b->encode(rect(0, 0, 16, 8), png(), shared); }), 3735);
    EXPECT_EQ(shared->getLength(), 1u);
    // Decoding starts at byte 10. Had the image been appended at 12 instead, the leftover 11 and
    // 12 would stand before the PNG signature and the read would fail.
    const OracleImage read = readPngWithOracle(contents(target, 10));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.width, 16);
    EXPECT_EQ(read.height, 8);
}

TEST_F(EncodeTest, PngAndJpegDecodeWithTheReferenceLibraries)
{
    for (bool transparent : { false, true }) {
        BitmapDataObject* b = halves(transparent);
        // One pixel with partial alpha, so the transparent pass checks more than fully opaque
        // colours.
        b->setPixel32(0, 0, 0x8000FF00);
        const OracleImage image = readPngWithOracle(contents(b->encode(rect(0, 0, 16, 8), png(), nullptr)));
        ASSERT_TRUE(image.ok);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                // The expected value is what the bitmap itself reads back, not the constant that
                // was set, so one comparison serves both the opaque and the transparent bitmap.
                // PNG is lossless, so it must match exactly.
                const uint32_t expected = b->getPixel32(x, y);
                const uint8_t* px = &image.rgba[size_t(y * 16 + x) * 4];
                // The decoder yields red, green, blue, alpha bytes; they are packed as 0xAARRGGBB
                // to match getPixel32. Opaque red, FF 00 00 FF, becomes 0xFFFF0000.
                const uint32_t got
                    = uint32_t(px[3]) << 24 | uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
                ASSERT_EQ(got, expected) << transparent << " at " << x << "," << y;
            }
        const OracleJpeg photo
            = readJpegWithOracle(contents(b->encode(rect(0, 0, 16, 8), jpeg(95), nullptr)), 1);
        ASSERT_TRUE(photo.ok);
        EXPECT_EQ(photo.width, 16u);
        EXPECT_EQ(photo.height, 8u);
        // Away from the edge between the halves the colours hold.
        const uint32_t red = photo.argb[size_t(4 * 16 + 2)], blue = photo.argb[size_t(4 * 16 + 13)];
        // JPEG is lossy, so the channels are held to ranges, not exact values. The samples are row
        // 4, columns 2 and 13, well inside each half.
        EXPECT_GT((red >> 16) & 0xFF, 0xF0u);
        EXPECT_LT(red & 0xFF, 0x10u);
        EXPECT_GT(blue & 0xFF, 0xF0u);
        EXPECT_LT((blue >> 16) & 0xFF, 0x10u);
    }
}

TEST_F(EncodeTest, ATransparentBitmapsJpegCarriesPremultipliedColours)
{
    // Clear white stores 0; half-transparent white stores 0x80808080.
    BitmapDataObject* b = bitmap(16, 16, true, 0x00FFFFFF);
    // Columns 8 to 15 become half-transparent, leaving columns 0 to 7 fully clear.
    b->fillRect(rect(8, 0, 8, 16), 0x80FFFFFF);
    const OracleJpeg photo
        = readJpegWithOracle(contents(b->encode(rect(0, 0, 16, 16), jpeg(100), nullptr)), 1);
    ASSERT_TRUE(photo.ok);
    const uint32_t clear = photo.argb[size_t(8 * 16 + 2)], half = photo.argb[size_t(8 * 16 + 13)];
    EXPECT_LT(clear & 0xFF, 0x08u);
    // White at alpha 0x80 is stored as 255 * 128 / 255 = 128. A result near 128 shows that the
    // stored colour was encoded without dividing the alpha back out, which would give 255. Up to 5
    // either way is allowed for JPEG loss.
    EXPECT_LT(std::abs(int32_t(half & 0xFF) - 0x80), 6);
}

TEST_F(EncodeTest, AJpegWriteThatFailsEndsTheEncodeAsFailed)
{
    // Refused writes leave the codec through its error exit: the encode
    // fails instead of reporting a broken stream as a JPEG.
    class Refusing final : public EncodedByteSink {
    public:
        // Counts the attempts, so the test can tell a codec that stops from one that carries on
        // after a refusal.
        bool write(const uint8_t*, uint32_t) override
        {
            ++calls;
            return false;
        }
        int calls = 0;
    };
    BitmapDataObject* b = bitmap(64, 64, false, 0xFF336699);
    // Noise replaces the flat fill and compresses poorly, so the encoder has real data to write.
    b->noise(3, 0, 255, 7, false);
    Refusing sink;
    const SurfaceRect whole { 0, 64, 0, 64 };
    EXPECT_FALSE(encodeJpeg(&sink, b->bitmapCore()->surface(), whole, 90));
    // One refusal ends the encode; no further write reaches the sink.
    EXPECT_EQ(sink.calls, 1);
    // The surface is unlocked again: a later encode works.
    class Keeping final : public EncodedByteSink {
    public:
        // Appends every chunk in order, so the result does not depend on how the codec splits its
        // output.
        bool write(const uint8_t* bytes, uint32_t length) override
        {
            data.insert(data.end(), bytes, bytes + length);
            return true;
        }
        std::vector<uint8_t> data;
    } kept;
    EXPECT_TRUE(encodeJpeg(&kept, b->bitmapCore()->surface(), whole, 90));
    EXPECT_TRUE(readJpegWithOracle(kept.data, 1).ok);
}

TEST_F(EncodeTest, TheJpegXrCodecRefusesWhatItsSettersRefuse)
{
    // The script's own checks come first; a trim of 16 to 255 passes them
    // and then fails the codec's setter on an opaque bitmap.
    registerJpegXrEncoder(encodeBitmapJpegXr);
    // Opaque on purpose: for a transparent bitmap the trim is forced to 0, and the codec's setter
    // would never see the 16.
    BitmapDataObject* opaque = bitmap(20, 20, false);
    EXPECT_EQ(raised([&] { opaque->encode(rect(0, 0, 20, 20), jpegXR(101, "4:4:4", 0), nullptr); }), 2006);
    EXPECT_EQ(raised([&] { opaque->encode(rect(0, 0, 20, 20), jpegXR(20, "4:4:4", 256), nullptr); }), 2006);
    EXPECT_EQ(raised([&] { opaque->encode(rect(0, 0, 20, 20), jpegXR(20, "4:4:0", 0), nullptr); }), 2004);
    std::string message;
    // 16 is within the script's limit of 255, so the refusal comes from the codec and surfaces as
    // the general 3699, not as the range error 2006.
    EXPECT_EQ(raised([&] { opaque->encode(rect(0, 0, 20, 20), jpegXR(20, "4:4:4", 16), nullptr); }, &message),
        3699);
    EXPECT_EQ(message, "Error #3699: Requested Operation failed to complete");
}

TEST_F(EncodeTest, JpegXrParameters)
{
    registerJpegXrEncoder(recordingEncoder);
    BitmapDataObject* opaque = bitmap(6, 5, false);
    BitmapDataObject* transparent = bitmap(6, 5, true);
    opaque->encode(rect(1, 1, 4, 3), jpegXR(20, "auto", 3), nullptr);
    opaque->encode(rect(1, 1, 4, 3), jpegXR(20, "4:4:4", 3), nullptr);
    // Asserted, not expected, because the next lines index both entries.
    ASSERT_EQ(g_requests.size(), 2u);
    // These references point into the vector. The next encode appends to it and may move its
    // elements, so both must be read before then.
    const JpegXrEncodeRequest& a = g_requests[0];
    const JpegXrEncodeRequest& b = g_requests[1];
    // For an opaque bitmap "auto" and "4:4:4" have to give the same request, field by field.
    EXPECT_EQ(a.colourFormat, 3u);
    EXPECT_EQ(b.colourFormat, a.colourFormat);
    EXPECT_EQ(b.quality, a.quality);
    EXPECT_EQ(b.trimFlexBits, a.trimFlexBits);
    EXPECT_EQ(b.pixelFormat, a.pixelFormat);
    EXPECT_EQ(a.pixelFormat, 1u);
    EXPECT_EQ(a.width, 4);
    EXPECT_EQ(a.height, 3);
    EXPECT_EQ(a.trimFlexBits, 3u);
    // Quantization 20 falls in the middle range of jpegXrQuality, where 20 + 18 = 38.
    EXPECT_EQ(a.quality, 38u);
    // The request points straight into the bitmap's own storage at the rectangle's top left
    // corner, (1, 1), not at a cropped copy.
    EXPECT_EQ(a.pixels, reinterpret_cast<const uint8_t*>(opaque->bitmapCore()->pixelAt(1, 1)));
    // A transparent bitmap: format 17, alpha, trimFlexBits forced to 0.
    ByteArrayObject* out = transparent->encode(rect(0, 0, 6, 5), jpegXR(0, "4:2:0", 9), nullptr);
    EXPECT_EQ(contents(out), (std::vector<uint8_t> { 'X', 'R' }));
    const JpegXrEncodeRequest& c = g_requests.back();
    EXPECT_EQ(c.pixelFormat, 17u);
    EXPECT_TRUE(c.hasAlpha);
    EXPECT_EQ(c.trimFlexBits, 0u);
    EXPECT_EQ(c.colourFormat, 1u);
    // A quantization of 0 sets this flag.
    EXPECT_TRUE(c.qualityFromStream);
    // A codec failure raises 3699.
    g_codecFails = true;
    EXPECT_EQ(raised([&] { opaque->encode(rect(0, 0, 6, 5), jpegXR(20, "4:2:2", 0), nullptr); }), 3699);
}

// The samples sit on both sides of each change of slope. They agree with doubling up to 15, adding
// 18 from 16 to 48, and adding 20 from 49 on, so the result jumps by 4 between 15 and 16 and by 3
// between 48 and 49.
TEST(JpegXrQuality, QuantizationMapsToTheCodecsQuality)
{
    struct Case {
        uint32_t quantization, quality;
    };
    for (const Case& c : { Case { 1, 2 }, Case { 15, 30 }, Case { 16, 34 }, Case { 48, 66 }, Case { 49, 69 },
             Case { 100, 120 } })
        EXPECT_EQ(jpegXrQuality(c.quantization), c.quality) << c.quantization;
}

// A 17 x 17 image is four blocks; in the three that reach past its edge
// the pixels outside are zero in every channel. Each pixel's stored bytes
// (blue, green, red, alpha) come out as red, green, blue and the alpha
// plane, which only a request with alpha fills.
TEST(JpegXrInputBlock, BlocksPastTheImageEdgeReadZero)
{
    // One pixel more than the 16-pixel block side, so the second block in each direction holds a
    // single column or row of the image.
    constexpr int kSize = 17;
    // 17 * 4 + 8 = 76 bytes. A reader that stepped by width * 4 = 68 would drift 8 bytes further
    // off with each row.
    constexpr int kRowStep = kSize * 4 + 8; // rows may be padded
    std::vector<uint8_t> pixels(size_t(kRowStep) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            uint8_t* p = &pixels[size_t(y) * kRowStep + size_t(x) * 4];
            p[0] = 3; // blue
            p[1] = 2; // green
            // Runs from 1 to 17 across the row: each column is recognizable, and no inside pixel
            // can be mistaken for the zero fill.
            p[2] = uint8_t(1 + x); // red
            p[3] = 200; // alpha
        }
    JpegXrEncodeRequest request;
    request.pixels = pixels.data();
    request.rowStep = kRowStep;
    request.width = request.height = kSize;
    request.hasAlpha = true;
    struct Case {
        int32_t column, row;
        int inside; // pixels of the block inside the image
    };
    JpegXrInputBlock block;
    // Block (1, 0) covers columns 16 to 31, of which only 16 exists, over 16 rows: 16 pixels.
    // Block (1, 1) holds just pixel (16, 16). Columns 2 and -1 lie wholly outside and must still
    // be filled with zeros.
    for (const Case& c : { Case { 0, 0, 256 }, Case { 1, 0, 16 }, Case { 0, 1, 16 }, Case { 1, 1, 1 },
             Case { 2, 0, 0 }, Case { -1, 0, 0 } }) {
        SCOPED_TRACE(testing::Message() << c.column << ", " << c.row);
        // The same block is reused for each case, so values left from the one before must be
        // overwritten, also where the image has no pixels.
        readJpegXrBlock(request, c.column, c.row, &block);
        int inside = 0;
        for (int at = 0; at < JpegXrInputBlock::kPixels; ++at) {
            // Entries run row by row: entry 17 is column 1, row 1 of the block.
            const int x = c.column * 16 + at % 16;
            const bool in = x >= 0 && x < kSize && c.row * 16 + at / 16 < kSize;
            inside += in;
            const int32_t* rgb = &block.colour[at * 3];
            EXPECT_EQ(rgb[0], in ? 1 + x : 0);
            EXPECT_EQ(rgb[1], in ? 2 : 0);
            EXPECT_EQ(rgb[2], in ? 3 : 0);
            EXPECT_EQ(block.alpha[at], in ? 200 : 0);
        }
        // Checks the loop's own inside test against the hand-counted number, so a mistake in that
        // test cannot pass unseen.
        EXPECT_EQ(inside, c.inside);
    }
    request.hasAlpha = false;
    readJpegXrBlock(request, 0, 0, &block);
    // The stored alpha byte is 200, but without hasAlpha it stays out of the plane, while the
    // colours are still read.
    EXPECT_EQ(block.alpha[0], 0);
    EXPECT_EQ(block.colour[0], 1);
}

} // namespace
} // namespace tvmplus::player_vm_test
