// media/jpegxr/tests/JxrEncoderTest.cpp: the encoder's set-up and headers,
// its input conversion and row pipeline, its symbol writers, and its files
// as the decoder tool and our decoder read them.
#include "media/jpegxr/JxrEncoder.h"
#include "media/jpegxr/JxrByteStream.h"
#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrContainer.h"
#include "media/jpegxr/tests/JxrHeapFixture.h"
#include "media/jpegxr/tests/oracle/JxrOracle.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace jpegxr;
using namespace jxrtest;

// Named, not anonymous: the tests of this folder share one unity build.
namespace encodertest {

// How the bitmap encoder configures the codec, with the knobs its options
// turn and a few the tests need.
struct Settings {
    int colourFormat = 3; // internal: 1 4:2:0, 2 4:2:2, 3 4:4:4
    int quantization = 0; // the script's 0-100
    // Has an effect on images without alpha alone: configure passes 0 instead when the raster has
    // four channels.
    int trim = 0;
    // As readPlane parses the values, 3 leaves just the DC quantiser in a plane's header, 2 adds
    // the lowpass one, and any other value adds the highpass one too.
    int bands = 0;
    int tileColumns = 1;
    // With 0, configure ignores colourFormat and sets up a single-component codestream.
    int sourceFormat = 7; // RGB, or 0 for grey sources
    int frequency = 0;
    // The same numbers as the encoder tool's -l argument: 0 no overlap filter, 1 one level, 2 two
    // levels.
    int overlap = 0;
    int hardTiling = 1;
};

// Maps the 0-100 scale onto quantiser indices in three pieces that jump at the joins: 15 gives 30
// but 16 gives 34, 48 gives 66 but 49 gives 69, and 100 gives 120. The result therefore fits a
// byte with room to spare, and the plane header test pins both sides of each join.
uint8_t qualityOf(int q)
{
    return uint8_t(q < 16 ? 2 * q : q <= 48 ? q + 18 : q + 20);
}

// The input callback: it delivers one 16 by 16 macroblock with the channels interleaved. Pixels
// beyond the image are written as 0 and not as copies of the edge, so a test can tell that the
// encoder itself completes the last column and row.
void fromRaster(JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples)
{
    // configure stored the raster as the context's user data, so a context that uses this callback
    // must keep a Raster there.
    const Raster* image = static_cast<const Raster*>(context->userData());
    int n = image->channels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The pixel position is worked out in 64 bits, so the multiplication by 16 cannot
            // overflow. For a 17 pixel wide image, column 1 gives ix 16 for x 0, which is inside,
            // and 17 to 31 for the rest, which are not.
            int64_t ix = int64_t(column) * 16 + x, iy = int64_t(row) * 16 + y;
            for (int k = 0; k < n; ++k)
                samples[(16 * y + x) * n + k] = ix < image->width && iy < image->height
                    ? image->samples[(size_t(iy) * image->width + size_t(ix)) * size_t(n) + size_t(k)]
                    : 0;
        }
}

// Owns one container and one context for the length of a scope. The destructor frees both, also
// when an assertion leaves the scope early, which matters because the fixture fails a test that
// leaves bytes allocated.
struct Encoding {
    JxrContainer* container = nullptr;
    JxrCodecContext* context = nullptr;
    // One array serves both directions: configure passes entries 0-3 as the tile column widths and
    // entries 4-7 as the tile row heights.
    uint32_t tileSizes[8] = {};
    ~Encoding()
    {
        // Released in the reverse of the order in which configure creates them.
        JxrCodecContext::destroy(context);
        JxrContainer::destroy(container);
    }
};

// Steps 1-5 of the bitmap encoder's calling order.
void configure(Encoding& e, const Raster& image, const Settings& s)
{
    // The channel count alone decides about alpha: four channels select the other pixel format,
    // switch the alpha plane on and force the flexbit trim to 0.
    bool alpha = image.channels == 4;
    e.container = JxrContainer::create();
    e.container->beginWrite();
    e.container->addDirectory();
    e.container->setPixelFormat(alpha ? 17 : 1);
    e.container->setImageSize(image.width, image.height);
    e.container->setSeparateAlpha(false);
    JxrWindow window = {};
    e.context = JxrCodecContext::createForEncoding(image.width, image.height, &window);
    // ASSERT macros compile only in functions that return void, so the set-up context is handed
    // back through e and not as a result.
    ASSERT_NE(e.context, nullptr);
    JxrCodecContext* c = e.context;
    // A grey source has one component and no chroma to subsample, so the colour format of the
    // settings does not apply.
    if (s.sourceFormat == 0)
        c->setInternalColorFormat(0, 1);
    else
        c->setInternalColorFormat(s.colourFormat, 4);
    c->setOutputColorFormat(s.sourceFormat);
    c->setOutputBitDepth(1);
    c->setBandsPresent(s.bands);
    c->setTrimFlexbits(alpha ? 0 : s.trim);
    c->setOverlapMode(s.overlap);
    c->setHardTiling(s.hardTiling);
    c->setFrequencyMode(s.frequency);
    c->setProfile(111);
    c->setLevel(255);
    c->setLongWordFlag(1);
    c->setAlphaPlane(alpha ? 1 : 0);
    c->setTileColumnCount(s.tileColumns);
    c->setTileRowCount(1);
    c->setTileColumnWidths(e.tileSizes);
    c->setTileRowHeights(e.tileSizes + 4);
    // The index is read back from the container, so the codestream and the file's directory are
    // given the same pixel format.
    c->setPixelFormatIndex(e.container->pixelFormat());
    // Quality 0 stands for lossless and takes its own path. It also changes the header: the plane
    // then carries component mode 1, where a uniform quantiser carries mode 0.
    if (s.quantization == 0)
        c->setLosslessQuantiser();
    else
        c->setUniformQuantiser(qualityOf(s.quantization));
    // The directory is written once the pixel format, the image size and the alpha setting have
    // been given to the container.
    e.container->writeDirectory();
    c->setInputCallback(fromRaster);
    // The cast only meets the setter's untyped pointer; fromRaster reads the raster as const
    // again. The context keeps the address, so the image must outlive the encoding.
    c->setUserData(const_cast<Raster*>(&image));
}

// The whole file, or the code.
int32_t encodeFile(const Raster& image, const Settings& s, std::vector<uint8_t>* file)
{
    // The container and its output buffer die with this object on return, which is why the bytes
    // are copied into the caller's vector below.
    Encoding e;
    configure(e, image, s);
    int32_t result = jxrEncodeImage(e.context, e.container);
    // The plane is finished only after a successful encode, so the code returned is that of the
    // first step that failed. On failure the caller's vector keeps its former contents.
    if (result == 0)
        result = e.container->finishImagePlane();
    if (result == 0)
        file->assign(
            e.container->output().bytes(), e.container->output().bytes() + e.container->output().size());
    return result;
}

// The codestream alone (the image plane of a one-image file).
std::vector<uint8_t> codestreamOf(const std::vector<uint8_t>& file)
{
    JxrContainer* container = JxrContainer::create();
    container->readFromMemory(file.data(), int32_t(file.size()));
    // Both numbers are fetched before the container is destroyed; after that, the file's own bytes
    // are enough to cut out the plane.
    uint32_t offset = container->imageOffsetOf(0), count = container->imageByteCountOf(0);
    JxrContainer::destroy(container);
    // The sum is formed in 64 bits, so a large offset and count cannot wrap round and pass the
    // check. A plane that reaches past the end of the file gives an empty vector.
    if (uint64_t(offset) + count > file.size())
        return {};
    return { file.begin() + offset, file.begin() + offset + count };
}

// The header fields the tests look at. What a header leaves out keeps its 0 here, so a grey plane
// reports dcMode 0.
struct Header {
    uint8_t modeFlags = 0, formatFlags = 0;
    uint32_t widthMinus1 = 0, heightMinus1 = 0;
    struct Plane {
        uint32_t internalFormat = 0, scaled = 0, bands = 0;
        uint32_t dcMode = 0, dcQp = 0;
    } image, alpha;
    // The offset of the first byte after the plane headers, where the index table or the profile
    // record begins.
    size_t end = 0; // bytes
};

// Parses one plane header independently of the codec's own header reader. Fields no test needs are
// still consumed, because each later field is found only by having read the exact number of bits
// before it.
Header::Plane readPlane(JxrInputStream& in)
{
    Header::Plane p;
    p.internalFormat = in.getBits(3);
    p.scaled = in.getBit();
    p.bands = in.getBits(4);
    // The subsampled and full colour formats have one more byte here; a grey plane goes straight
    // on to its quantisers.
    if (p.internalFormat >= 1 && p.internalFormat <= 3)
        in.getBits(8);
    // The DC quantiser is read only if it is uniform over the plane; otherwise dcMode and dcQp
    // stay 0.
    if (in.getBit()) { // DC uniform
        // A component mode makes sense only with several components. Mode 0 is followed by one
        // quantiser byte for them all, mode 1 by two and mode 2 by three, and the first of them is
        // the one kept.
        if (p.internalFormat != 0)
            p.dcMode = in.getBits(2);
        p.dcQp = in.getBits(8);
        if (p.internalFormat != 0 && p.dcMode == 1)
            in.getBits(8);
        if (p.internalFormat != 0 && p.dcMode == 2)
            in.getBits(16);
    }
    if (p.bands != 3) {
        in.getBits(2);
        // The width is the component mode and the quantiser bytes read in one go, taking the mode
        // to be that of the DC: 2 + 8 = 10 bits for a colour plane in mode 0, 8 for grey, which
        // has no mode, and 2 + 8 + 8 = 18 for mode 1.
        in.getBits(p.internalFormat != 0 && p.dcMode == 0 ? 10 : p.internalFormat == 0 ? 8 : 18);
        if (p.bands != 2) {
            in.getBits(2);
            in.getBits(p.internalFormat != 0 && p.dcMode == 0 ? 10 : p.internalFormat == 0 ? 8 : 18);
        }
    }
    // A plane header is padded to a whole byte, so the alpha plane's header, or whatever follows,
    // starts on a byte boundary.
    in.alignReader();
    return p;
}

// Reads the image header and one or two plane headers from the start of a codestream. The caller
// says whether an alpha plane is expected; the parser does not take it from the flag, so a test
// can check the flag separately.
Header readHeader(const std::vector<uint8_t>& bytes, bool alpha)
{
    Header h;
    JxrInputStream in(bytes.data(), int32_t(bytes.size()));
    // Steps over the eight signature bytes; the byte after them is skipped too, and the two flag
    // bytes come next.
    for (int i = 0; i < 8; ++i)
        in.getBits(8);
    in.getBits(8);
    h.modeFlags = uint8_t(in.getBits(8));
    h.formatFlags = uint8_t(in.getBits(8));
    in.getBits(8);
    // The short form stores each dimension, less one, in 16 bits. It can hold 65536 pixels at
    // most, which is why the 65537 pixel wide test image needs the long form.
    int sizeBits = (h.formatFlags & JxrCodecContext::kShortHeaderFlag) ? 16 : 32;
    h.widthMinus1 = in.getBits(sizeBits);
    h.heightMinus1 = in.getBits(sizeBits);
    if (h.modeFlags & JxrCodecContext::kTilingFlag) {
        uint32_t columns = in.getBits(12) + 1, rows = in.getBits(12) + 1;
        // The last column and the last row have no stored size, since the image size implies them,
        // hence the minus 2. Two columns and one row in the short form take (2 + 1 - 2) * 8 = 8
        // bits.
        in.getBits(int(columns + rows - 2) * (sizeBits == 16 ? 8 : 16));
    }
    if (h.formatFlags & JxrCodecContext::kWindowingFlag)
        in.getBits(24);
    h.image = readPlane(in);
    if (alpha)
        h.alpha = readPlane(in);
    // Taken after readPlane has aligned the reader, so the position falls on a whole byte.
    h.end = size_t(in.position());
    return h;
}

// Set up and headers alone: what a configured context writes before its
// tiles.
struct Written {
    // Plain copies of the context's values, because the context is destroyed before headersOf
    // returns.
    int32_t result = 0;
    std::vector<uint8_t> bytes;
    uint32_t paddedWidth = 0, paddedHeight = 0, marginBottom = 0, marginRight = 0;
};

// Stops short of the tiles: it configures a context, runs the encoder's set-up and writes the
// headers into a stream of its own.
Written headersOf(const Raster& image, const Settings& s)
{
    Written w;
    Encoding e;
    configure(e, image, s);
    w.result = jxrEncodeSetUp(e.context);
    JxrOutputStream out;
    // Called even when the set-up has failed. The refused 4:2:0 image relies on nothing being
    // written in that case and checks that the bytes are empty.
    jxrEncodeHeaders(e.context, out);
    // Moves the last, partly filled byte into the output before the bytes are copied.
    out.flushBits();
    // A set-up error takes precedence; an error the header writer left in the context is reported
    // only if the set-up succeeded.
    if (!w.result)
        w.result = e.context->error();
    w.bytes.assign(out.bytes(), out.bytes() + out.size());
    w.paddedWidth = e.context->paddedWidth;
    w.paddedHeight = e.context->paddedHeight;
    w.marginBottom = e.context->marginBottom;
    w.marginRight = e.context->marginRight;
    return w;
}

Raster solid(uint32_t width, uint32_t height, int channels, int32_t value)
{
    Raster r { width, height, channels, {} };
    // The first factor is widened to size_t, so the whole product is formed at that width.
    r.samples.assign(size_t(width) * height * size_t(channels), value);
    return r;
}

// Renders a stream as text without flushing it. Flushing would pad the last byte, and the symbol
// tests could no longer tell a code's own zeros from the padding: nine bits must come out as nine
// characters.
std::string bitsOf(JxrOutputStream& out)
{
    int pending = out.bitCount();
    uint8_t last = out.bitBuffer();
    std::string s;
    for (int32_t i = 0; i < out.size(); ++i)
        for (int b = 7; b >= 0; --b)
            s += (out.bytes()[i] >> b & 1) ? '1' : '0';
    // The bits still pending sit at the top of the buffered byte, so they are read downwards from
    // bit 7.
    for (int b = 0; b < pending; ++b)
        s += (last >> (7 - b) & 1) ? '1' : '0';
    return s;
}

bool haveTools()
{
    // The shell returns 0 only if it finds both programs on the path; their output is discarded.
    return std::system("command -v JxrDecApp >/dev/null 2>&1 && command -v JxrEncApp >/dev/null 2>&1") == 0;
}

// Peak signal-to-noise ratio in decibels for 8-bit samples. The first raster must not be empty and
// the second must have at least as many samples. Equal images have an error of 0, whose ratio
// would be infinite, so 99 stands in for it.
double psnr(const Raster& a, const Raster& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.samples.size(); ++i) {
        double d = double(a.samples[i]) - double(b.samples[i]);
        sum += d * d;
    }
    double mse = sum / double(a.samples.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Each test gets a fresh heap, and the teardown expects 0 bytes left. Encoding locals see to that
// with their destructor; a context allocated directly has to be destroyed by the test.
class JxrEncoderTest : public JxrHeapFixture { };

TEST_F(JxrEncoderTest, SetUpChoosesTheHeaderFlagsAndGeometry)
{
    Written one = headersOf(solid(1, 1, 3, 9), {});
    ASSERT_EQ(one.result, 0);
    Header h = readHeader(one.bytes, false);
    EXPECT_TRUE(h.formatFlags & JxrCodecContext::kShortHeaderFlag);
    EXPECT_FALSE(h.formatFlags & JxrCodecContext::kWindowingFlag);
    // One pixel is padded to a whole macroblock, and the margins hold the 15 columns and rows
    // added. They do not set the windowing flag.
    EXPECT_EQ(one.paddedWidth, 16u);
    EXPECT_EQ(one.paddedHeight, 16u);
    EXPECT_EQ(one.marginBottom, 15u);
    EXPECT_EQ(one.marginRight, 15u);

    // The smallest width that needs the long header: less one it is 65536, one more than 16 bits
    // can hold.
    Written wide = headersOf(solid(65537, 1, 1, 9), { .sourceFormat = 0 });
    ASSERT_EQ(wide.result, 0);
    h = readHeader(wide.bytes, false);
    EXPECT_FALSE(h.formatFlags & JxrCodecContext::kShortHeaderFlag);
    EXPECT_EQ(h.widthMinus1, 65536u);
    EXPECT_EQ(h.heightMinus1, 0u);

    // A 4:2:0 source must have whole chroma rows.
    Written odd = headersOf(solid(16, 5, 3, 9), { .colourFormat = 1, .sourceFormat = 1 });
    // Five rows cannot be divided into pairs that share a chroma row, so the set-up refuses the
    // image, and no header bytes come out.
    EXPECT_EQ(odd.result, -5);
    EXPECT_TRUE(odd.bytes.empty());
}

TEST_F(JxrEncoderTest, PlaneHeadersCarryTheQuantiserOfTheQuality)
{
    // The quantisations sit on both sides of the steps in qualityOf, and qp is the index expected
    // in the header. Scaled arithmetic is left out for one combination only, lossless 4:4:4.
    struct Case {
        int colourFormat, quantization;
        uint32_t qp, scaled;
    } cases[] = {
        { 3, 0, 0, 0 }, // 4:4:4 and "auto"
        { 1, 0, 0, 1 }, // subsampled from RGB: scaled
        { 2, 0, 0, 1 },
        { 3, 1, 2, 1 },
        { 3, 15, 30, 1 },
        { 3, 16, 34, 1 },
        { 3, 48, 66, 1 },
        { 3, 49, 69, 1 },
        { 3, 100, 120, 1 },
    };
    for (const Case& c : cases) {
        // The default bands put all three quantisers in the plane header, so the parser also walks
        // through the lowpass and highpass fields.
        Written w = headersOf(
            solid(20, 20, 3, 9), { .colourFormat = c.colourFormat, .quantization = c.quantization });
        ASSERT_EQ(w.result, 0) << c.quantization;
        Header h = readHeader(w.bytes, false);
        EXPECT_EQ(h.image.internalFormat, uint32_t(c.colourFormat));
        EXPECT_EQ(h.image.dcQp, c.qp) << c.quantization;
        EXPECT_EQ(h.image.scaled, c.scaled) << c.colourFormat << " " << c.quantization;
        EXPECT_EQ(h.image.dcMode, c.quantization == 0 ? 1u : 0u);
    }
    // With alpha: no trimmed flexbits, and the alpha plane's header (one
    // component) straight after the image plane's.
    Written a = headersOf(solid(20, 20, 4, 9), { .quantization = 20, .trim = 3 });
    ASSERT_EQ(a.result, 0);
    Header h = readHeader(a.bytes, true);
    EXPECT_FALSE(h.formatFlags & JxrCodecContext::kTrimFlexbitsFlag);
    EXPECT_TRUE(h.formatFlags & JxrCodecContext::kAlphaPlaneFlag);
    EXPECT_EQ(h.alpha.internalFormat, 0u);
    // Quality 20 gives 20 + 18 = 38, and the alpha plane carries the same index as the image
    // plane.
    EXPECT_EQ(h.alpha.dcQp, 38u);
    // Nothing may be left over after the second plane. This also confirms the field widths that
    // readPlane assumes, since a wrong one would end at another byte.
    EXPECT_EQ(h.end, a.bytes.size());
    // The same settings without alpha do set the flag, which shows that the alpha plane suppressed
    // it above.
    Written trimmed = headersOf(solid(20, 20, 3, 9), { .quantization = 20, .trim = 3 });
    EXPECT_TRUE(readHeader(trimmed.bytes, false).formatFlags & JxrCodecContext::kTrimFlexbitsFlag);
}

// Lowpass-free files (BANDS_PRESENT 3) are complete codestreams of this
// encoder today: the profile record, the index table and the tiles.
TEST_F(JxrEncoderTest, DcOnlyCodestreamsCarryProfileIndexTableAndTiles)
{
    // 40 by 20 pixels make three macroblocks by two, with the last column and row only partly
    // covered.
    Raster image = pattern(40, 20, 3, 1);
    std::vector<uint8_t> file;
    ASSERT_EQ(encodeFile(image, { .quantization = 10, .bands = 3 }, &file), 0);
    std::vector<uint8_t> stream = codestreamOf(file);
    Header h = readHeader(stream, false);
    // The six bytes of the profile record and the four that open a tile must be there before they
    // are compared.
    ASSERT_GE(stream.size(), h.end + 10);
    // 0x6F and 0xFF are the profile 111 and the level 255 that configure sets.
    const std::vector<uint8_t> profile = { 0x00, 0x04, 0x6F, 0xFF, 0x00, 0x01 };
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + long(h.end), stream.begin() + long(h.end) + 6), profile);
    // A single tile in spatial mode has no index table, so the tile starts right after the profile
    // record.
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + long(h.end) + 6, stream.begin() + long(h.end) + 10),
        (std::vector<uint8_t> { 0, 0, 1, 0 }));

    ASSERT_EQ(encodeFile(image, { .quantization = 10, .bands = 3, .tileColumns = 2 }, &file), 0);
    stream = codestreamOf(file);
    h = readHeader(stream, false);
    EXPECT_TRUE(h.modeFlags & JxrCodecContext::kTilingFlag);
    EXPECT_TRUE(h.modeFlags & JxrCodecContext::kIndexTableFlag);
    // 0x0001, then the entries 0 (0xFE) and tile 0's length.
    size_t at = h.end;
    // Five bytes of index table, two for its start, one for entry 0 and two for entry 1, come
    // before the six bytes of the profile record.
    ASSERT_GE(stream.size(), at + 5 + 6);
    EXPECT_EQ(stream[at], 0x00);
    EXPECT_EQ(stream[at + 1], 0x01);
    EXPECT_EQ(stream[at + 2], 0xFE);
    // The second entry is a big-endian 16-bit number. Offsets count from the first tile, so the
    // offset of tile 1 is also the length of tile 0.
    size_t tile0 = size_t(stream[at + 3]) << 8 | stream[at + 4];
    size_t tiles = at + 5 + 6;
    ASSERT_GT(tile0, 4u);
    // Leaves room for the opening bytes of the second tile, which are compared at the offset taken
    // from the table.
    ASSERT_LT(tiles + tile0 + 4, stream.size());
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + long(tiles), stream.begin() + long(tiles) + 4),
        (std::vector<uint8_t> { 0, 0, 1, 0 }));
    EXPECT_EQ(
        std::vector<uint8_t>(stream.begin() + long(tiles + tile0), stream.begin() + long(tiles + tile0) + 4),
        (std::vector<uint8_t> { 0, 0, 1, 0 }));
}

TEST_F(JxrEncoderTest, DcOnlyFilesDecodeInTheReferenceToolAsInOurDecoder)
{
    // Without the tools the test is skipped; the oracle tests fail in the same situation.
    if (!haveTools())
        GTEST_SKIP() << "JxrDecApp and JxrEncApp (libjxr-tools) are not installed";
    // The sizes cover a lone pixel, a macroblock with a single real column, and 83 by 70, whose
    // six by five macroblocks are cut off on both sides.
    struct Case {
        uint32_t width, height;
        int channels;
        Settings settings;
    } cases[] = {
        { 1, 1, 3, { .quantization = 0, .bands = 3 } },
        { 17, 1, 3, { .quantization = 0, .bands = 3 } },
        { 83, 70, 3, { .quantization = 0, .bands = 3 } },
        { 83, 70, 3, { .quantization = 40, .bands = 3 } },
        { 83, 70, 4, { .quantization = 5, .bands = 3 } },
        { 64, 48, 3, { .colourFormat = 1, .quantization = 20, .bands = 3 } },
        { 64, 16, 4, { .colourFormat = 1, .quantization = 0, .bands = 3 } },
        { 83, 70, 3, { .colourFormat = 2, .quantization = 60, .bands = 3 } },
        { 83, 70, 3, { .quantization = 100, .bands = 3, .tileColumns = 2 } },
        { 2049, 17, 3, { .quantization = 30, .bands = 3 } },
        { 83, 70, 4, { .quantization = 10, .bands = 3, .tileColumns = 2, .frequency = 1 } },
        { 83, 70, 3,
            { .colourFormat = 1,
                .quantization = 10,
                .bands = 3,
                .tileColumns = 2,
                .overlap = 2,
                .hardTiling = 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " channels "
            + std::to_string(c.channels) + " format " + std::to_string(c.settings.colourFormat) + " q "
            + std::to_string(c.settings.quantization));
        Raster image = pattern(c.width, c.height, c.channels, 3);
        std::vector<uint8_t> file;
        ASSERT_EQ(encodeFile(image, c.settings, &file), 0);
        Raster reference = decodeWithTool(file, c.channels, true);
        ASSERT_EQ(reference.width, c.width);
        Decoded ours = decodeWithCodec(file);
        ASSERT_EQ(ours.result, 0);
        // Equality is exact here: two decoders reading the same file must not differ by even one
        // step.
        EXPECT_EQ(ours.image.samples, reference.samples);
        // A lowpass-free image keeps each macroblock's mean: near the
        // source where the pattern is smooth.
        if (c.width >= 64 && c.settings.quantization <= 20) {
            // Only a coarse guard against a picture that both decoders agree on but that is not
            // the source: 10 dB allows a mean squared error of about 6500.
            EXPECT_GT(psnr(reference, image), 10.0);
        }
    }
}

// The encoder tool at the same settings writes a codestream that decodes to
// the same samples as ours: colour conversion, both chroma halvings with
// their mirrored edges, both overlap pre-filters, transforms and
// quantisers agree with the peer's.
TEST_F(JxrEncoderTest, DcOnlyEncodingsAgreeWithTheEncoderTools)
{
    if (!haveTools())
        GTEST_SKIP() << "JxrDecApp and JxrEncApp (libjxr-tools) are not installed";
    // The rows that name five values leave tileColumns at 1.
    struct Case {
        uint32_t width, height;
        int colourFormat, quantization, overlap, tileColumns = 1;
    } cases[] = { { 64, 16, 1, 5, 0 }, { 83, 70, 1, 5, 0 }, { 83, 70, 2, 20, 0 }, { 83, 70, 3, 10, 0 },
        { 40, 33, 3, 60, 0 }, { 83, 70, 3, 10, 1 }, { 83, 70, 3, 10, 2 }, { 83, 70, 1, 5, 1 },
        { 83, 70, 2, 5, 1 }, { 83, 70, 1, 5, 2 }, { 83, 70, 2, 5, 2 }, { 64, 48, 1, 3, 2 },
        // Soft tiles: the tool writes no others.
        { 83, 70, 1, 10, 2, 2 }, { 83, 70, 3, 10, 1, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format "
            + std::to_string(c.colourFormat) + " q " + std::to_string(c.quantization) + " overlap "
            + std::to_string(c.overlap));
        Raster image = pattern(c.width, c.height, 3, 8);
        std::vector<uint8_t> ours;
        ASSERT_EQ(encodeFile(image,
                      { .colourFormat = c.colourFormat,
                          .quantization = c.quantization,
                          .bands = 3,
                          .tileColumns = c.tileColumns,
                          .overlap = c.overlap,
                          .hardTiling = 0 },
                      &ours),
            0);
        // The tool's -q takes the quantiser index itself, so the 0-100 quality is converted first:
        // 20 becomes 38.
        int qp = qualityOf(c.quantization);
        // The arguments repeat our settings: -s 3 for DC only, -l the overlap, -f spatial mode and
        // -d the colour format. 83 pixels are six macroblocks, so -V 3 ends the first tile column
        // in the middle.
        std::vector<uint8_t> theirs = encodeWithTool(image,
            "-q " + std::to_string(qp) + " -s 3 -l " + std::to_string(c.overlap) + " -f -d "
                + std::to_string(c.colourFormat) + (c.tileColumns > 1 ? " -V 3" : ""));
        ASSERT_FALSE(theirs.empty());
        // Both files go through the same decoder, so a difference in the samples comes from the
        // encoding.
        Raster decoded = decodeWithTool(ours, 3);
        // Checked first, because two failed decodes would both be empty and compare equal.
        ASSERT_EQ(decoded.samples.size(), size_t(c.width) * c.height * 3);
        EXPECT_EQ(decoded.samples, decodeWithTool(theirs, 3).samples);
    }
}

// Constant macroblocks lose nothing without their highpass: the chain from
// the source through colour, transforms, quantiser and prediction to the
// file is exact. Their lowpass is all zero, so files with the lowpass band
// carry its block patterns (plain and predicted) and refinement bits alone.
TEST_F(JxrEncoderTest, ConstantMacroblocksRoundTripExactly)
{
    if (!haveTools())
        GTEST_SKIP() << "JxrDecApp and JxrEncApp (libjxr-tools) are not installed";
    struct Case {
        int channels, colourFormat, bands, frequency;
    } cases[] = { { 3, 3, 3, 0 }, { 4, 3, 3, 0 }, { 3, 3, 2, 0 }, { 4, 3, 2, 0 }, { 3, 1, 2, 0 },
        { 3, 2, 2, 0 }, { 4, 3, 2, 1 }, { 3, 1, 2, 1 } };
    for (const Case& c : cases) {
        // Subsampled chroma is halved across the macroblocks' edges: only
        // grey (chroma 0 everywhere) keeps its lowpass at zero.
        bool grey = c.colourFormat != 3;
        SCOPED_TRACE("channels " + std::to_string(c.channels) + " format " + std::to_string(c.colourFormat)
            + " bands " + std::to_string(c.bands) + " frequency " + std::to_string(c.frequency));
        // Five by three whole macroblocks: no pixel is padded, so each block really is constant.
        Raster image { 80, 48, c.channels, {} };
        // The value depends on the macroblock and the channel alone. Column 2 of row 1 gives 140 +
        // 90 = 230 in channel 0, and 280 % 256 = 24 in channel 1 of a coloured image.
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 80; ++x)
                for (int k = 0; k < c.channels; ++k)
                    image.samples.push_back(int32_t((x / 16 * 70 + y / 16 * 90 + (grey ? 0 : k * 50)) % 256));
        std::vector<uint8_t> file;
        // Quality 0 is needed for the exact comparison below, as it selects the lossless
        // quantiser.
        ASSERT_EQ(
            encodeFile(image, { .colourFormat = c.colourFormat, .quantization = 0, .bands = c.bands }, &file),
            0);
        Raster decoded = decodeWithTool(file, c.channels, true);
        ASSERT_EQ(decoded.samples.size(), image.samples.size());
        EXPECT_EQ(decoded.samples, image.samples);
    }
}

TEST_F(JxrEncoderTest, InputConversionCompletesShiftsAndConverts)
{
    // Grey, BD8: 17 wide and 1 high, the second macroblock's pixels 1-15 and
    // rows 1-15 copies of the image's last column and row.
    Raster grey { 17, 1, 1, {} };
    // The samples run from 200 down to 184, so the column to be copied, the last, has a value no
    // other column has.
    for (int x = 0; x < 17; ++x)
        grey.samples.push_back(200 - x);
    // Both forms are tried: quality 10 switches to scaled arithmetic, which multiplies samples by
    // 8, while lossless 4:4:4 and grey keep them as they are.
    for (int scaled : { 0, 1 }) {
        Encoding e;
        configure(e, grey, { .quantization = scaled ? 10 : 0, .sourceFormat = 0 });
        ASSERT_EQ(jxrEncodeSetUp(e.context), 0);
        jxrFetchSourceRow(e.context, 0);
        const int32_t* first = e.context->rowCoefficients[0][0];
        // A macroblock takes 256 values in the row buffer, one for each pixel, so the next column
        // begins 256 further on.
        const int32_t* second = first + 256;
        int factor = scaled ? 8 : 1;
        // Eight-bit samples are centred on 128 before they are scaled.
        EXPECT_EQ(first[0], (200 - 128) * factor); // 576 scaled, 72 lossless
        for (int y = 0; y < 16; ++y) {
            // The callback delivered 0 for rows 1-15. Left as they were, they would show up as
            // -128 times the factor and not as a copy of row 0.
            EXPECT_EQ(first[16 * y + 5], first[5]) << y;
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(second[16 * y + x], (184 - 128) * factor) << x << "," << y;
        }
    }
    // In each case v is b - r. Equal components give no chroma at all, and the last colour, with
    // its odd difference of 1, pins down the rounding.
    struct Rgb {
        int32_t r, g, b, y, u, v;
    } colours[] = { { 100, 100, 100, 100, 0, 0 }, { 255, 0, 0, 64, -128, -255 }, { 0, 0, 1, 0, -1, 1 } };
    for (const Rgb& c : colours) {
        // The conversion works in place, y replacing r, u replacing g and v replacing b, so it is
        // given copies.
        int32_t r = c.r, g = c.g, b = c.b;
        jxrRgbToYuvSample(r, g, b);
        EXPECT_EQ(r, c.y);
        EXPECT_EQ(g, c.u);
        EXPECT_EQ(b, c.v);
    }
}

// A global, because the callback is a plain function and the context's one user pointer already
// holds the raster.
int g_fetches = 0;
void countingSource(JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples)
{
    ++g_fetches;
    // The image has a single macroblock row. Steps that merely push rows through the pipeline must
    // not ask the source for another one.
    EXPECT_EQ(row, 0);
    fromRaster(context, column, row, samples);
}

TEST_F(JxrEncoderTest, TheRowPipelineFillsItsFiveRowsBeforeTheFirstIsCoded)
{
    Raster image = pattern(32, 16, 3, 2);
    Encoding e;
    configure(e, image, { .quantization = 10 });
    // Replaces the callback that configure installed; the user data stays, since countingSource
    // hands over to fromRaster.
    e.context->setInputCallback(countingSource);
    ASSERT_EQ(jxrEncodeSetUp(e.context), 0);
    // Set-up places the pipeline five rows ahead of the image, and the single call below has to
    // run through all of them to reach row 0.
    EXPECT_EQ(e.context->currentRow, -5);
    // Reset after the set-up, so that the count covers the row step alone.
    g_fetches = 0;
    jxrEncodeRowStep(e.context, 0, 0, 0, 1);
    EXPECT_EQ(e.context->error(), 0);
    EXPECT_EQ(e.context->currentRow, 0);
    EXPECT_EQ(g_fetches, 2); // each column of row 0, once
    // The coded row is the transformed one: its DC is no longer a sample.
    EXPECT_NE(e.context->storeAt(0, 0, 0)->coefficients[0], e.context->rowCoefficients[0][4][1]);

    // 7 / 4 is 1.75 and goes to the nearest level, 2. The dead zone rounds towards zero on both
    // sides: 5 / 4 gives 1, -5 / 4 gives -1, and 3 / 8 vanishes.
    EXPECT_EQ(jxrQuantiseToNearest(7, 4), 2);
    EXPECT_EQ(jxrQuantiseDeadZone(5, 4), 1);
    EXPECT_EQ(jxrQuantiseDeadZone(-5, 4), -1);
    EXPECT_EQ(jxrQuantiseDeadZone(3, 8), 0);
}

TEST_F(JxrEncoderTest, SymbolWritersWriteTheirBits)
{
    // A bare context is enough: the writers need its code tables but no image set-up.
    JxrCodecContext* c = JxrCodecContext::allocate();
    ASSERT_NE(c, nullptr);
    // Signs are written only where they are needed. DC 0 has none. Refining -5 by 3 bits gives 101
    // and sign 1, because nothing of it remains above those bits; 9 is 8 + 1, so 001 goes out
    // without a sign. A run whose maximum is 1 has a single possible value and takes no bits.
    struct Case {
        const char* what;
        void (*write)(JxrCodecContext*, JxrOutputStream&);
        const char* bits;
    } cases[] = {
        { "DC -1, 8 model bits",
            [](JxrCodecContext* c, JxrOutputStream& o) { jxrDcValueWrite(c, o, -1, 8, 0); }, "000000011" },
        { "DC 300, 8 model bits: level 2, then 44, sign 0",
            [](JxrCodecContext* c, JxrOutputStream& o) { jxrDcValueWrite(c, o, 300, 8, 0); },
            "01"
            "00101100"
            "0" },
        { "DC 0", [](JxrCodecContext* c, JxrOutputStream& o) { jxrDcValueWrite(c, o, 0, 3, 0); }, "000" },
        { "LP level 20: the escape, 0000 then 0010",
            [](JxrCodecContext* c, JxrOutputStream& o) { jxrAbsLevelWrite(c, o, 1, 0, 20); },
            "00001"
            "0000"
            "0010" },
        { "level 5: bin 2 and one bit",
            [](JxrCodecContext* c, JxrOutputStream& o) { jxrAbsLevelWrite(c, o, 2, 0, 5); },
            "11"
            "1" },
        { "run 3 of at most 4", [](JxrCodecContext* c, JxrOutputStream& o) { jxrRunWrite(c, o, 4, 3); },
            "001" },
        { "run 4 of at most 4", [](JxrCodecContext* c, JxrOutputStream& o) { jxrRunWrite(c, o, 4, 4); },
            "000" },
        { "run 1 of at most 1", [](JxrCodecContext* c, JxrOutputStream& o) { jxrRunWrite(c, o, 1, 1); }, "" },
        { "refinement of -5 in 3 bits",
            [](JxrCodecContext*, JxrOutputStream& o) { jxrRefineWrite(o, -5, 3); }, "1011" },
        { "refinement of 9 in 3 bits", [](JxrCodecContext*, JxrOutputStream& o) { jxrRefineWrite(o, 9, 3); },
            "001" },
    };
    for (const Case& k : cases) {
        // The tables are put back before each case, so the expected bits do not depend on the
        // cases written earlier.
        c->resetVlcTable(0);
        c->resetVlcTable(3);
        c->resetVlcTable(5);
        JxrOutputStream out;
        k.write(c, out);
        EXPECT_EQ(bitsOf(out), k.bits) << k.what;
        EXPECT_EQ(c->error(), 0) << k.what;
    }

    // Only the last highpass value: one pair, run 14.
    int32_t values[15] = {};
    values[14] = -3;
    // Fifteen values can give at most fifteen pairs, so the array is large enough for any block.
    JxrRunLevel pairs[16];
    ASSERT_EQ(jxrRunLevelPairs(values, 15, pairs), 1);
    // The run counts the zeros before the value, here the fourteen entries in front of the last.
    EXPECT_EQ(pairs[0].run, 14);
    EXPECT_EQ(pairs[0].level, -3);

    // Flexbits: none at all when the trim takes every model bit; one a
    // value (and a sign for a value that is only flexbits) one below.
    int32_t hp[15] = { 3, 0, -1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5 };
    JxrOutputStream none, one;
    jxrBlockFlexbitsEncode(none, hp, 2, 2);
    EXPECT_EQ(bitsOf(none), "");
    // Two model bits less a trim of 1 leave one bit for each of the fifteen values. With the signs
    // of 3 and 2, which have nothing above their flexbits, that makes 17 bits; -1 loses its only
    // bit to the trim and writes no sign.
    jxrBlockFlexbitsEncode(one, hp, 2, 1);
    // In the order 3, 7, 11, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14 with
    // g = |v| >> 1: 1 (sign 0), 0, 0, 1 (sign 0), 0, 0, 0, 0, 0, 0, 0,
    // 0 (|-1| >> 1), 0, 0, 0 (5 >> 1 = 2: bit 0, the coarse part carries it).
    EXPECT_EQ(bitsOf(one),
        "10"
        "0"
        "0"
        "10"
        "0"
        "0"
        "0"
        "0"
        "0"
        "0"
        "0"
        "0"
        "0"
        "0"
        "0");

    // An out-of-range run is refused.
    JxrOutputStream bad;
    // Done last, because the error stays in the context and would spoil the error checks of the
    // cases above.
    jxrRunWrite(c, bad, 3, 4);
    EXPECT_EQ(c->error(), -5);
    JxrCodecContext::destroy(c);
}

} // namespace encodertest
