// render/bitmap/bitmapdata/tests/JxrBitmapEncoderTest.cpp: the bitmap side of
// JPEG XR encoding: its source callbacks and the settings it hands the
// codec.
#include "render/bitmap/bitmapdata/JxrBitmapEncoder.h"

#include "media/jpegxr/JxrCodecContext.h"
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace tvmplus::player_vm_test {
namespace {

// The fixture's player supplies the heap the codec allocates from.
class JxrBitmapEncoderTest : public BitmapDataFixture { };

TEST_F(JxrBitmapEncoderTest, TheSourceCallbacksGiveRedGreenBlueAndAlphaOfTheStoredWords)
{
    // 20 x 18 words stored blue, green, red, alpha.
    const int width = 20, height = 18;
    // Each byte encodes its pixel's position, so a sample that comes from the wrong place or
    // channel shows up as a wrong number. The largest value is 219, which fits a byte.
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * width + size_t(x)) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x + y);
            p[3] = uint8_t(200 + x);
        }
    JpegXrEncodeRequest request;
    request.pixels = pixels.data();
    request.rowStep = width * 4;
    request.width = width;
    request.height = height;
    request.hasAlpha = true;
    jpegxr::JxrWindow window = {};
    jpegxr::JxrCodecContext* context = jpegxr::JxrCodecContext::createForEncoding(width, height, &window);
    ASSERT_NE(context, nullptr);
    // The callbacks are given just the context, so the request has to be attached before they are
    // called and must outlive those calls.
    context->setUserData(&request);
    // Filled with -1 so that a sample the callback skips can't pass for the zero expected outside
    // the image.
    std::vector<int32_t> samples(256 * 4, -1);
    // Macroblocks are 16 x 16, so block (1, 1) starts at pixel (16, 16). Of it, 4 columns and 2
    // rows lie inside the 20 x 18 image.
    jxrSourceMacroblockAlpha(context, 1, 1, samples.data());
    // Pixel (17, 16) is block pixel (1, 0); (16, 18) lies below the image.
    const int32_t* inside = &samples[(0 * 16 + 1) * 4];
    // Pixel (17, 16) is stored as 17, 16, 33, 217, and the callback turns the first three round
    // into red, green, blue.
    EXPECT_EQ(std::vector<int32_t>(inside, inside + 4), (std::vector<int32_t> { 33, 16, 17, 217 }));
    const int32_t* below = &samples[(2 * 16 + 0) * 4];
    EXPECT_EQ(std::vector<int32_t>(below, below + 4), (std::vector<int32_t> { 0, 0, 0, 0 }));
    std::vector<int32_t> opaque(256 * 3, -1);
    // The context still points at this same request, so the change reaches the next callback
    // without attaching it again.
    request.hasAlpha = false;
    jxrSourceMacroblockOpaque(context, 0, 0, opaque.data());
    const int32_t* p = &opaque[(3 * 16 + 5) * 3];
    // Three samples a pixel here. Block pixel (5, 3) has red 5 + 3, green 3 and blue 5.
    EXPECT_EQ(std::vector<int32_t>(p, p + 3), (std::vector<int32_t> { 8, 3, 5 }));
    jpegxr::JxrCodecContext::destroy(context);
}

TEST_F(JxrBitmapEncoderTest, ATrimAboveFifteenOnAnOpaqueBitmapFailsTheCodec)
{
    std::vector<uint8_t> pixels(16 * 16 * 4, 0x80);
    JpegXrEncodeRequest request;
    request.pixels = pixels.data();
    request.rowStep = 16 * 4;
    request.width = request.height = 16;
    request.quality = 40;
    request.trimFlexBits = 16;
    // Starts with bytes in it, so the empty check shows that a failed encode clears the output and
    // doesn't merely leave it alone.
    std::vector<uint8_t> out = { 1, 2, 3 };
    EXPECT_FALSE(encodeBitmapJpegXr(request, &out));
    EXPECT_TRUE(out.empty());
}

} // namespace
} // namespace tvmplus::player_vm_test
