// render/bitmap/codecs/tests/ContentImageSizeTest.cpp: the sizes the
// codecs read from loaded images' headers, and a real PNG of 100 x 50
// pixels becoming a Loader's movie of 2000 x 1000 twips.
#include "render/bitmap/codecs/ContentDecodeHooks.h"

#include "player/movie/ContentMovieBuilder.h"
#include "render/bitmap/codecs/tests/RecordFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace recordtest;

class ContentImageSize : public Records { };

TEST_F(ContentImageSize, HeadersOfEachFormatGiveTheirSize)
{
    struct Case {
        const char* name;
        int32_t type;
        std::vector<uint8_t> bytes;
        int32_t width, height;
    };
    const Case cases[] = {
        { "JPEG", 1, jpegFile(37, 21), 37, 21 },
        { "PNG", 2, pngFile(100, 50, true), 100, 50 },
        { "GIF", 3, gifFile(9, 4, -1), 9, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(readContentImageSize(
            player(), c.type, c.bytes.data(), uint32_t(c.bytes.size()), &width, &height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // Cut inside the header: unreadable, never a read past the end.
        const uint32_t cut = c.type == 1 ? 20 : 12;
        EXPECT_FALSE(readContentImageSize(player(), c.type, c.bytes.data(), cut, &width, &height));
    }
    const std::vector<uint8_t> png = pngFile(4, 4, false);
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_FALSE(readContentImageSize(player(), 1, png.data(), uint32_t(png.size()), &width, &height))
        << "not a JPEG";
    EXPECT_FALSE(readContentImageSize(player(), 4, png.data(), uint32_t(png.size()), &width, &height))
        << "no JPEG XR decoder registered";
}

TEST_F(ContentImageSize, ARealPngBecomesALoaderMovieOfItsSize)
{
    installContentDecodeHooks();
    const std::vector<uint8_t> png = pngFile(100, 50, true);
    ContentMovieWriter out;
    content::ImageMovieOptions options;
    options.player = player();
    options.forLoader = true;
    ASSERT_TRUE(content::buildImageMovie(out, 2, png.data(), uint32_t(png.size()), options));
    // 2000 x 1000 twips: the 15-bit rectangle fields hold xmax and ymax.
    EXPECT_EQ(out.data()[8] >> 3, 15);
    content::setImageSizeReader(nullptr);
}

} // namespace
