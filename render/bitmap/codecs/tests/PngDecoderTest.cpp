// render/bitmap/codecs/tests/PngDecoderTest.cpp: the PNG decoder beside
// libpng over files libpng writes, and hand-made chunk streams for the
// header, CRC, gamma and size rules.
#include "render/bitmap/codecs/PngDecoder.h"

#include "render/bitmap/codecs/tests/CodecTestPlayer.h"
#include "render/bitmap/codecs/tests/oracle/PngOracle.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// PNG stores its integers with the highest byte first: 13 becomes 0, 0, 0, 13.
void putBE32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// A chunk with its CRC, computed by zlib.
void appendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    putBE32(out, uint32_t(data.size()));
    // The length field counts the data alone, and the CRC covers type and data but not the length.
    // The type's offset is therefore taken after the length is written, and the CRC runs over 4 +
    // data.size() bytes, which is just the type for an empty IEND.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBE32(out, uint32_t(crc32(0, out.data() + typeAt, uInt(4 + data.size()))));
}

// The 13 bytes of IHDR; the two zeros are the compression and filter methods. Nothing is
// validated, so the failure tests can ask for sizes, depths and interlace values that PNG forbids.
std::vector<uint8_t> header(
    uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace)
{
    std::vector<uint8_t> data;
    putBE32(data, width);
    putBE32(data, height);
    data.insert(data.end(), { depth, colourType, 0, 0, interlace });
    return data;
}

std::vector<uint8_t> compressed(const std::vector<uint8_t>& bytes)
{
    // compressBound gives the worst case; compress then overwrites length with the size really
    // used, and the buffer is cut to it so that no stray bytes follow the zlib stream.
    uLongf length = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(length);
    compress(out.data(), &length, bytes.data(), uLong(bytes.size()));
    out.resize(length);
    return out;
}

// An empty gama writes no gAMA chunk. An empty idats list writes no IDAT at all, while a list
// holding one empty vector writes an IDAT of length zero; the failure tests need both. gAMA goes
// before the IDATs, as PNG requires.
std::vector<uint8_t> handMadePng(const std::vector<uint8_t>& ihdr,
    const std::vector<std::vector<uint8_t>>& idats, const std::vector<uint8_t>& gama = {})
{
    std::vector<uint8_t> file = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    appendChunk(file, "IHDR", ihdr);
    if (!gama.empty())
        appendChunk(file, "gAMA", gama);
    for (const auto& idat : idats)
        appendChunk(file, "IDAT", idat);
    appendChunk(file, "IEND", {});
    return file;
}

class PngDecoderTest : public ::testing::Test {
protected:
    // Decodes file into core; 0 header failed, 1 decode failed, 2 decoded.
    int decode(const std::vector<uint8_t>& file, SBitmapCore& core, int version = 13)
    {
        // The decoder lives only for this call; the pixels stay in the caller's core.
        PngDecoder decoder(file.data(), uint32_t(file.size()), &core, m_players.player(version));
        if (!decoder.readHeader())
            return 0;
        return decoder.decodeAll() ? 2 : 1;
    }
    uint32_t pixel(SBitmapCore& core, int x, int y)
    {
        // The buffer is read only between lock and unlock, and rows are stepped by rowBytes, which
        // need not be width * 4. The word holds alpha in its top byte, then red, green and blue.
        core.lockBits(false);
        uint32_t v;
        std::memcpy(&v, core.getPixelBuffer() + y * core.rowBytes() + x * 4, 4);
        core.unlockBits();
        return v;
    }
    // Every pixel of the core against libpng's reading premultiplied.
    void expectMatchesOracle(const std::vector<uint8_t>& file, SBitmapCore& core)
    {
        const OracleImage oracle = readPngWithOracle(file);
        // A failed ASSERT leaves only this helper, so the calling test carries on with its next
        // statement.
        ASSERT_TRUE(oracle.ok);
        ASSERT_EQ(core.getWidth(), oracle.width);
        ASSERT_EQ(core.getHeight(), oracle.height);
        int mismatches = 0;
        for (int y = 0; y < oracle.height; ++y) {
            for (int x = 0; x < oracle.width; ++x) {
                const uint32_t want
                    = premultiplyLikeDecoder(&oracle.rgba[(size_t(y) * oracle.width + x) * 4]);
                const uint32_t got = pixel(core, x, y);
                // The counter rises at each mismatch but only the first five are printed, so a
                // badly wrong image does not flood the log and the final check still sees them
                // all.
                if (got != want && mismatches++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << " want "
                                  << want;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }

    CodecTestPlayer m_players;
};

// Packed sample rows without filter bytes. Samples narrower than a byte share bytes: 13 one-bit
// pixels take two, and the spare bits at the end are random too.
std::vector<uint8_t> randomRows(int width, int height, int colourType, int depth, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> rows(packedRowBytes(width, colourType, depth) * size_t(height));
    for (auto& b : rows)
        b = uint8_t(random());
    // 16-bit samples equal in both bytes, so a colour key on the high byte
    // and libpng's on the whole sample agree.
    if (depth == 16) {
        // A high byte of 0xAB makes the sample 0xABAB, which is 0xAB * 257; the key computations
        // in the test below rely on this.
        for (size_t i = 0; i + 1 < rows.size(); i += 2)
            rows[i + 1] = rows[i];
    }
    return rows;
}

TEST_F(PngDecoderTest, EveryColourTypeDepthAndInterlaceMatchesTheOracle)
{
    struct Case {
        int colourType, depth;
        bool palette;
        enum { kNoKey, kPaletteAlpha, kGreyKey, kRgbKey } key;
    };
    // The first fifteen rows are the pairs of colour type and depth that PNG allows; the others
    // repeat some of them with transparency from a tRNS chunk.
    const Case cases[] = {
        { 0, 1, false, Case::kNoKey },
        { 0, 2, false, Case::kNoKey },
        { 0, 4, false, Case::kNoKey },
        { 0, 8, false, Case::kNoKey },
        { 0, 16, false, Case::kNoKey },
        { 2, 8, false, Case::kNoKey },
        { 2, 16, false, Case::kNoKey },
        { 3, 1, true, Case::kNoKey },
        { 3, 2, true, Case::kNoKey },
        { 3, 4, true, Case::kNoKey },
        { 3, 8, true, Case::kNoKey },
        { 4, 8, false, Case::kNoKey },
        { 4, 16, false, Case::kNoKey },
        { 6, 8, false, Case::kNoKey },
        { 6, 16, false, Case::kNoKey },
        { 3, 8, true, Case::kPaletteAlpha },
        { 3, 2, true, Case::kPaletteAlpha },
        { 0, 4, false, Case::kGreyKey },
        { 0, 8, false, Case::kGreyKey },
        { 0, 1, false, Case::kGreyKey },
        { 0, 16, false, Case::kGreyKey },
        { 2, 8, false, Case::kRgbKey },
        { 2, 16, false, Case::kRgbKey },
    };
    uint32_t seed = 1;
    for (const Case& c : cases) {
        for (bool interlaced : { false, true }) {
            // 13 and 37 are not multiples of eight, so rows of narrow samples end inside a byte.
            // In Adam7, 1 x 1 leaves passes 2 to 7 empty, and a height of 3 leaves pass 3 empty,
            // since that pass starts at row 4.
            for (auto [width, height] : { std::pair { 13, 11 }, std::pair { 1, 1 }, std::pair { 37, 3 } }) {
                SCOPED_TRACE("type " + std::to_string(c.colourType) + " depth " + std::to_string(c.depth)
                    + " key " + std::to_string(int(c.key)) + (interlaced ? " adam7 " : " ")
                    + std::to_string(width) + "x" + std::to_string(height));
                PngImageSpec spec;
                spec.width = width;
                spec.height = height;
                spec.colourType = c.colourType;
                spec.depth = c.depth;
                spec.interlaced = interlaced;
                spec.rows = randomRows(width, height, c.colourType, c.depth, seed++);
                if (c.palette) {
                    // The table has an entry for each value an index can take, four at depth 2, so
                    // no random index falls outside it.
                    const int entries = 1 << c.depth;
                    std::mt19937 random(seed);
                    for (int j = 0; j < 3 * entries; ++j)
                        spec.paletteRgb.push_back(uint8_t(random()));
                }
                // Three alphas for 4 or 256 entries: PNG treats the entries beyond a short tRNS as
                // opaque.
                if (c.key == Case::kPaletteAlpha)
                    spec.trnsAlpha = { 0, 128, 7 };
                if (c.key == Case::kGreyKey) {
                    // The key is the first sample, so some pixel matches.
                    const int level = c.depth == 16 ? spec.rows[0] * 257 : spec.rows[0] >> (8 - c.depth);
                    spec.trnsGrey = level;
                }
                if (c.key == Case::kRgbKey) {
                    // At 16 bits the high bytes of red, green and blue lie at 0, 2 and 4; at 8
                    // bits the samples are at 0, 1 and 2.
                    const int step = c.depth == 16 ? 2 : 1;
                    for (int k = 0; k < 3; ++k)
                        spec.trnsRgb[k]
                            = c.depth == 16 ? spec.rows[size_t(k * step)] * 257 : spec.rows[size_t(k)];
                }
                const std::vector<uint8_t> file = writePngWithOracle(spec);
                ASSERT_FALSE(file.empty());
                SBitmapCore core;
                ASSERT_EQ(decode(file, core), 2);
                EXPECT_EQ(core.format(), SBitmapCore::kFormat32);
                // Types 4 and 6 carry alpha themselves; the others count as transparent only when
                // the file has a tRNS chunk.
                EXPECT_EQ(core.isTransparent(), c.colourType >= 4 || c.key != Case::kNoKey);
                expectMatchesOracle(file, core);
                // The palette case is left out because the first pixel's index is random and may
                // name an opaque entry.
                if (c.key == Case::kGreyKey || c.key == Case::kRgbKey) {
                    EXPECT_EQ(pixel(core, 0, 0), 0u) << "the key's pixel is transparent black";
                }
            }
        }
    }
}

TEST_F(PngDecoderTest, AnAdam7PixelComesFromPassOneAlone)
{
    // 1 x 1 grey: pass 1 is the filter byte and one sample; passes 2 to 7
    // are empty, so two bytes are the whole data.
    SBitmapCore core;
    const auto file = handMadePng(header(1, 1, 8, 0, 1), { compressed({ 0, 0x80 }) });
    ASSERT_EQ(decode(file, core), 2);
    EXPECT_EQ(pixel(core, 0, 0), 0xFF808080u);
}

TEST_F(PngDecoderTest, GammaTableFollowsTheMovieVersion)
{
    const std::vector<uint8_t> gama = { 0, 0, 0xB1, 0x8F }; // 45455
    const auto file = handMadePng(header(1, 1, 8, 0, 0), { compressed({ 0, 0xFF }) }, gama);
    for (int version : { 12, 13 }) {
        SCOPED_TRACE(version);
        SBitmapCore core;
        // The decoder is made here rather than through decode(), because its gamma table is read
        // after the decode.
        PngDecoder decoder(file.data(), uint32_t(file.size()), &core, m_players.player(version));
        ASSERT_TRUE(decoder.readHeader());
        ASSERT_TRUE(decoder.decodeAll());
        if (version == 13) {
            EXPECT_EQ(decoder.gammaTable()[128], 128u);
            EXPECT_EQ(decoder.gammaTable()[255], 255u);
        } else {
            EXPECT_EQ(decoder.gammaTable()[255], 254u);
        }
        // The single white sample goes through the table: entry 255 is 254 for version 12, so
        // white comes out as 0xFEFEFE, and stays 255 for version 13.
        EXPECT_EQ(pixel(core, 0, 0), version == 13 ? 0xFFFFFFFFu : 0xFFFEFEFEu);
    }
}

TEST_F(PngDecoderTest, ABadCrcEndsTheWalkKeepingEarlierData)
{
    // RGB rows in IDATs of 64 bytes; the CRC of the third IDAT is broken:
    // rows inflated from the first two convert, the rest stay zero samples
    // (opaque black).
    PngImageSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.colourType = 2;
    // Each row is 49 bytes with its filter byte. Stored uncompressed, row 0 fits in the first
    // 64-byte IDAT even with the zlib headers, while row 15 starts at byte 735, far beyond the two
    // good IDATs.
    spec.level = 0;
    spec.idatSize = 64;
    spec.rows = randomRows(16, 16, 2, 8, 99);
    std::vector<uint8_t> file = writePngWithOracle(spec);
    // Find the third IDAT and break its CRC.
    size_t position = 8;
    int idats = 0;
    // A chunk is 12 bytes around its data: length, type and CRC. Its CRC starts at position + 8 +
    // length, and flipping bits there leaves the length intact, so the file can still be walked.
    while (position + 12 <= file.size()) {
        const uint32_t length = uint32_t(file[position]) << 24 | uint32_t(file[position + 1]) << 16
            | uint32_t(file[position + 2]) << 8 | file[position + 3];
        if (std::memcmp(&file[position + 4], "IDAT", 4) == 0 && ++idats == 3) {
            file[position + 8 + length] ^= 0xFF;
            break;
        }
        position += 12 + length;
    }
    // With fewer than three IDATs the file would be undamaged and the checks below would say
    // nothing about CRCs.
    ASSERT_EQ(idats, 3);
    SBitmapCore core;
    ASSERT_EQ(decode(file, core), 2);
    // The file is written afresh from spec for libpng, since the copy in hand is now damaged.
    const OracleImage oracle = readPngWithOracle(writePngWithOracle(spec));
    EXPECT_EQ(pixel(core, 0, 0), premultiplyLikeDecoder(&oracle.rgba[0]));
    EXPECT_EQ(pixel(core, 15, 15), 0xFF000000u);
}

TEST_F(PngDecoderTest, HeadersAndChunksThatFail)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        // The result of decode(): 0 for a refused header, 1 for a failed decode, 2 for success.
        int expected;
    };
    // A filter byte and one RGB pixel, just right for 1 x 1 at depth 8, so the bad-signature and
    // interlace cases differ from a good file in one respect only.
    const std::vector<uint8_t> data = compressed({ 0, 1, 2, 3 });
    std::vector<uint8_t> badSignature = handMadePng(header(1, 1, 8, 2, 0), { data });
    badSignature[1] = 'Q';
    std::vector<uint8_t> longPalette = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    appendChunk(longPalette, "IHDR", header(1, 1, 8, 3, 0));
    // 771 bytes are 257 entries of three, one more than PNG permits. The file is put together by
    // hand because handMadePng writes no PLTE.
    appendChunk(longPalette, "PLTE", std::vector<uint8_t>(771));
    appendChunk(longPalette, "IDAT", compressed({ 0, 0 }));
    appendChunk(longPalette, "IEND", {});
    const Case cases[] = {
        { "0 x 10", handMadePng(header(0, 10, 8, 2, 0), { data }), 0 },
        { "negative width", handMadePng(header(0x80000000u, 10, 8, 2, 0), { data }), 0 },
        { "bad signature", badSignature, 0 },
        { "RGB of depth 4", handMadePng(header(1, 1, 4, 2, 0), { data }), 0 },
        { "palette of depth 16", handMadePng(header(1, 1, 16, 3, 0), { data }), 0 },
        { "interlace 2", handMadePng(header(1, 1, 8, 2, 2), { data }), 0 },
        { "palette without PLTE", handMadePng(header(1, 1, 8, 3, 0), { compressed({ 0, 0 }) }), 1 },
        { "PLTE of 257 entries", longPalette, 1 },
        { "empty IDAT", handMadePng(header(1, 1, 8, 2, 0), { {} }), 1 },
        { "no IDAT: nothing written", handMadePng(header(1, 1, 8, 2, 0), {}), 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SBitmapCore core;
        EXPECT_EQ(decode(c.file, core), c.expected);
        if (c.expected == 2) {
            // Without an IDAT the decode reports success, yet the core gets no bits, so success
            // alone does not promise pixels.
            EXPECT_FALSE(core.hasBits());
        }
    }
}

TEST_F(PngDecoderTest, DataBeyondThirtyOneBitsFailsTheDecode)
{
    // 23170 x 23170 16-bit RGBA passes the version-13 size rule, but its
    // data (8 bytes a pixel) does not fit 31 bits: the decode fails, in
    // both layouts, rather than ending the process.
    for (uint8_t interlace : { 0, 1 }) {
        SCOPED_TRACE(int(interlace));
        SBitmapCore core;
        // 23170 * 23170 * 8 is 4,294,791,200, above 2,147,483,647, while the same image at 4 bytes
        // a pixel is 2,147,395,600 and still fits. The IDAT can be tiny because the size is what
        // is tested.
        const auto file = handMadePng(header(23170, 23170, 16, 6, interlace), { compressed({ 0 }) });
        EXPECT_EQ(decode(file, core), 1);
        EXPECT_FALSE(core.hasBits());
    }
}

} // namespace
