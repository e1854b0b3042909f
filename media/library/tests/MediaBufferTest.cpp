// media/library/tests/MediaBufferTest.cpp: a picture's buffer encodes once,
// as PNG when the picture carries alpha and as JPEG at quality 0.9 when it
// does not, and reads only inside its data.
#include "media/library/MediaBuffer.h"

#include "render/bitmap/codecs/tests/oracle/JpegOracle.h"
#include "render/bitmap/codecs/tests/oracle/PngOracle.h"

#include <gtest/gtest.h>

namespace medialibrary {
namespace {

// Builds 16 by 8 pictures of one repeated word, loads them through MediaBuffer and checks the
// encoded bytes by signature, through the oracle decoders and, for JPEG, against a direct
// encoding. The cases cover the choice of format by alpha info, the single encoding, and the
// bounds of reads. MediaBufferSource is taken through the same states last: without a picture,
// then given one and loaded.
std::shared_ptr<PickedImage> picture(uint32_t alphaInfo, uint32_t word = 0x80402010u)
{
    auto image = std::make_shared<PickedImage>();
    image->width = 16;
    image->height = 8;
    image->alphaInfo = alphaInfo;
    image->pixels.assign(16 * 8, word);
    return image;
}

bool isPng(const std::vector<uint8_t>& data)
{
    // The size is tested first so that short or empty data is not indexed. The PNG signature is 8
    // bytes long, and its first four are compared.
    return data.size() > 8 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G';
}

bool isJpeg(const std::vector<uint8_t>& data)
{
    return data.size() > 2 && data[0] == 0xFF && data[1] == 0xD8;
}

TEST(MediaBufferTest, AlphaChoosesPngAndOpaquePicturesGoAsJpegAtNinetyPercent)
{
    const struct {
        uint32_t alphaInfo;
        bool png;
    } cases[] = {
        { kAlphaNone, false },
        { kAlphaPremultipliedLast, true },
        { kAlphaPremultipliedFirst, true },
        { kAlphaLast, true },
        { kAlphaFirst, true },
        { kAlphaNoneSkipLast, false },
        { kAlphaNoneSkipFirst, false },
    };
    for (const auto& c : cases) {
        // The test keeps its own share of the picture, because the buffer drops its share on
        // loading and the JPEG branch encodes from the picture afterwards.
        std::shared_ptr<PickedImage> image = picture(c.alphaInfo);
        MediaBuffer buffer(image);
        ASSERT_TRUE(buffer.loadDataBuffer());
        const std::vector<uint8_t>& data = buffer.data();
        if (c.png) {
            ASSERT_TRUE(isPng(data)) << c.alphaInfo;
            const OracleImage decoded = readPngWithOracle(data);
            ASSERT_TRUE(decoded.ok);
            // Byte 3 of the RGBA output is the first pixel's alpha, which comes from the top byte
            // of the default word 0x80402010.
            EXPECT_EQ(decoded.rgba[3], 0x80) << "alpha kept";
        } else {
            ASSERT_TRUE(isJpeg(data)) << c.alphaInfo;
            EXPECT_EQ(data, encodePictureJpeg(*image, 90)) << c.alphaInfo;
            EXPECT_TRUE(readJpegWithOracle(data, 1).ok);
        }
    }
}

TEST(MediaBufferTest, ASecondLoadDoesNotEncodeAgain)
{
    MediaBuffer buffer(picture(kAlphaNoneSkipFirst));
    EXPECT_FALSE(buffer.isBufferLoaded());
    EXPECT_EQ(buffer.availableSize(), 0u);
    ASSERT_TRUE(buffer.loadDataBuffer());
    EXPECT_FALSE(buffer.holdsImage()) << "the picture goes once encoded";
    const uint8_t* first = buffer.data().data();
    const uint32_t size = buffer.availableSize();
    ASSERT_TRUE(buffer.loadDataBuffer());
    // The address is compared too, since encoding the same picture twice could give the same size.
    EXPECT_EQ(buffer.data().data(), first);
    EXPECT_EQ(buffer.availableSize(), size);

    // Without a picture nothing loads; with one that has no pixels the
    // buffer is loaded and empty.
    EXPECT_FALSE(MediaBuffer().loadDataBuffer());
    MediaBuffer empty(std::make_shared<PickedImage>());
    EXPECT_TRUE(empty.loadDataBuffer());
    EXPECT_TRUE(empty.isBufferLoaded());
    EXPECT_EQ(empty.availableSize(), 0u);
}

TEST(MediaBufferTest, ReadsStayInsideTheData)
{
    MediaBuffer buffer(picture(kAlphaNoneSkipFirst));
    ASSERT_TRUE(buffer.loadDataBuffer());
    const uint32_t n = buffer.availableSize();
    uint8_t byte = 0x5A;
    EXPECT_TRUE(buffer.readBufferTo(&byte, 1, n - 1));
    EXPECT_EQ(byte, buffer.data()[n - 1]);
    // Offset n is just past the last byte. At 0xFFFFFFFF, offset plus size wraps to 0 in 32 bits,
    // so a check on that sum alone would let the read through.
    for (uint32_t offset : { n, n + 1, 0xFFFFFFFFu }) {
        byte = 0x5A;
        EXPECT_FALSE(buffer.readBufferTo(&byte, 1, offset)) << offset;
        EXPECT_EQ(byte, 0x5A) << "nothing copied";
    }
    EXPECT_FALSE(buffer.readBufferTo(&byte, 0xFFFFFFFFu, 1)) << "a size that wraps";

    MediaBufferSource source;
    EXPECT_FALSE(source.load());
    EXPECT_FALSE(source.isLoaded());
    EXPECT_EQ(source.availableSize(), 0u);
    // Even a read of zero bytes at offset 0 fails while nothing is loaded.
    EXPECT_FALSE(source.read(&byte, 0, 0));
    source.setImage(picture(kAlphaNoneSkipFirst));
    EXPECT_TRUE(source.load());
    EXPECT_EQ(source.availableSize(), n);
}

} // namespace
} // namespace medialibrary
