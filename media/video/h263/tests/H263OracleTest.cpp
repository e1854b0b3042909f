// media/video/h263/tests/H263OracleTest.cpp
//
// Every picture of every fixture decoded here and by libavcodec from the
// same bytes. The integer transform differs from the oracle's, so the
// pictures agree within a PSNR bound rather than exactly. The oracle does
// not post-filter, so these decoders run with deblocking off.
#include "media/video/h263/H263Decoder.h"
#include "media/video/h263/H263Errors.h"
#include "media/video/h263/tests/H263TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr double kMinimumPsnr = 48.0;

h263test::Picture ourPicture(VideoCodecContext* handle)
{
    const uint8_t* planes[3] = { handle->planes->y, handle->planes->u, handle->planes->v };
    const int strides[3] = { handle->lumaStride, handle->chromaStride, handle->chromaStride };
    return h263test::copyPicture(planes, strides, handle->width, handle->height);
}

struct FixtureCase {
    const char* name;
    int width, height;
};

class H263Oracle : public testing::TestWithParam<FixtureCase> { };

TEST_P(H263Oracle, EveryPictureMatchesLibavcodec)
{
    h263test::HeldTables tables;
    const FixtureCase& fixture = GetParam();
    const auto pictures = h263test::readFixture(fixture.name);
    ASSERT_GE(pictures.size(), 4u);
    const auto expected = h263test::oracleDecode(pictures);
    ASSERT_EQ(expected.size(), pictures.size());
    h263test::Decoder decoder(fixture.width, fixture.height);
    VideoCodecContext* handle = decoder.handle;
    const H263DecoderOption off { kH263OptionDeblocking, 1 };
    ASSERT_EQ(h263SetDecoderOption(handle, &off), kH263Ok);
    int largest = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        ASSERT_EQ(decoder.decode(pictures[i]), kH263Ok) << i;
        const h263test::Picture ours = ourPicture(handle);
        for (int p = 0; p < 3; ++p) {
            const h263test::Comparison comparison = h263test::compare(ours.planes[p], expected[i].planes[p]);
            EXPECT_GE(comparison.psnr, kMinimumPsnr) << fixture.name << " picture " << i << " plane " << p;
            largest = std::max(largest, comparison.largestDifference);
        }
    }
    RecordProperty("largest_difference", largest);
    std::printf("%s: largest sample difference %d\n", fixture.name, largest);
}

// The picture type and deblocking flag follow the source format (and, for
// formats 0 and 1, the size) in every header.
int typeBitOf(const h263test::Bytes& picture)
{
    const uint32_t sourceFormat = ((picture[3] & 3u) << 1) | (picture[4] >> 7);
    return 33 + (sourceFormat == 0 ? 16 : sourceFormat == 1 ? 32 : 0);
}

uint32_t bitsOf(const h263test::Bytes& bytes, int position, int n)
{
    uint32_t value = 0;
    for (int i = 0; i < n; ++i)
        value = (value << 1) | ((bytes[size_t((position + i) / 8)] >> (7 - (position + i) % 8)) & 1u);
    return value;
}

void setBits(h263test::Bytes& bytes, int position, int n, uint32_t value)
{
    for (int i = 0; i < n; ++i) {
        const uint8_t mask = uint8_t(0x80u >> ((position + i) % 8));
        if ((value >> (n - 1 - i)) & 1u)
            bytes[size_t((position + i) / 8)] |= mask;
        else
            bytes[size_t((position + i) / 8)] &= uint8_t(~mask);
    }
}

// The fixtures' P pictures that precede a key picture are references to
// nobody, so marking them disposable (and clearing every deblocking flag)
// keeps the stream valid for both decoders: the disposable ones must not
// become references here either.
TEST_P(H263Oracle, DisposablePicturesAndDeblockingOff)
{
    h263test::HeldTables tables;
    const FixtureCase& fixture = GetParam();
    auto pictures = h263test::readFixture(fixture.name);
    int disposable = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const int typeBit = typeBitOf(pictures[i]);
        const bool unreferenced
            = i + 1 == pictures.size() || bitsOf(pictures[i + 1], typeBitOf(pictures[i + 1]), 2) == 0;
        if (unreferenced && bitsOf(pictures[i], typeBit, 2) == 1) {
            setBits(pictures[i], typeBit, 2, 2);
            ++disposable;
        }
        setBits(pictures[i], typeBit + 2, 1, 0);
    }
    EXPECT_EQ(disposable, 2);
    const auto expected = h263test::oracleDecode(pictures);
    ASSERT_EQ(expected.size(), pictures.size());
    h263test::Decoder decoder(fixture.width, fixture.height);
    for (size_t i = 0; i < pictures.size(); ++i) {
        ASSERT_EQ(decoder.decode(pictures[i]), kH263Ok) << i;
        const h263test::Picture ours = ourPicture(decoder.handle);
        for (int p = 0; p < 3; ++p)
            EXPECT_GE(h263test::compare(ours.planes[p], expected[i].planes[p]).psnr, kMinimumPsnr)
                << i << " " << p;
    }
}

// A size switch fails with 30 and changes nothing; a decoder made for the
// new size (as the front-end makes one) goes on.
TEST(H263OracleSizes, SwitchNeedsANewDecoder)
{
    h263test::HeldTables tables;
    const auto large = h263test::readFixture("sor_320x240.flv");
    const auto small = h263test::readFixture("sor_176x144.flv");
    const auto expected = h263test::oracleDecode(small);
    auto decoder = std::make_unique<h263test::Decoder>(320, 240);
    const H263DecoderOption off { kH263OptionDeblocking, 1 };
    h263SetDecoderOption(decoder->handle, &off);
    ASSERT_EQ(decoder->decode(large[0]), kH263Ok);
    const uint8_t* shown = decoder->handle->planes->y;
    EXPECT_EQ(decoder->decode(small[0]), kH263SizeMismatch);
    EXPECT_EQ(decoder->handle->planes->y, shown);
    decoder = std::make_unique<h263test::Decoder>(176, 144);
    h263SetDecoderOption(decoder->handle, &off);
    for (size_t i = 0; i < small.size(); ++i) {
        ASSERT_EQ(decoder->decode(small[i]), kH263Ok);
        EXPECT_GE(h263test::compare(ourPicture(decoder->handle).planes[0], expected[i].planes[0]).psnr,
            kMinimumPsnr);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, H263Oracle,
    testing::Values(FixtureCase { "sor_176x144.flv", 176, 144 }, FixtureCase { "sor_320x240.flv", 320, 240 },
        FixtureCase { "sor_352x288.flv", 352, 288 }, FixtureCase { "sor_100x75.flv", 100, 75 }),
    [](const testing::TestParamInfo<FixtureCase>& info) {
        return "W" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

} // namespace
