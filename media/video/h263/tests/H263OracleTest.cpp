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

#include <string>

namespace {

constexpr double kMinimumPsnr = 48.0;

h263test::Picture ourPicture(VideoCodecContext* handle)
{
    const uint8_t* planes[3] = {handle->planes->y, handle->planes->u, handle->planes->v};
    const int strides[3] = {handle->lumaStride, handle->chromaStride, handle->chromaStride};
    return h263test::copyPicture(planes, strides, handle->width, handle->height);
}

struct FixtureCase {
    const char* name;
    int width, height;
};

class H263Oracle : public testing::TestWithParam<FixtureCase> {};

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
    const H263DecoderOption off {kH263OptionDeblocking, 1};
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

INSTANTIATE_TEST_SUITE_P(Fixtures, H263Oracle,
    testing::Values(FixtureCase {"sor_176x144.flv", 176, 144}, FixtureCase {"sor_320x240.flv", 320, 240},
        FixtureCase {"sor_352x288.flv", 352, 288}, FixtureCase {"sor_100x75.flv", 100, 75}),
    [](const testing::TestParamInfo<FixtureCase>& info) {
        return "W" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

} // namespace
