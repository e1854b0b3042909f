// render/bitmap/bitmapdata/tests/PixelTransferTest.cpp: pixels to and from
// byte arrays and vectors, and the histogram.
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace tvmplus::player_vm_test {
namespace {

class PixelTransferTest : public BitmapDataFixture {
protected:
    // An opaque 2 x 1 bitmap: red, then blue.
    BitmapDataObject* redBlue()
    {
        BitmapDataObject* b = bitmap(2, 1, false, 0xFFFF0000);
        b->setPixel32(1, 0, 0xFF0000FF);
        return b;
    }
    // Copies the bytes out, so the comparison does not depend on the array's buffer afterwards.
    // The position plays no part in it.
    static std::vector<uint8_t> content(ByteArrayObject* data)
    {
        const uint8_t* p = data->store().readableBuffer();
        return std::vector<uint8_t>(p, p + data->getLength());
    }
};

TEST_F(PixelTransferTest, GetPixelsFollowsTheArraysByteOrder)
{
    ByteArrayObject* big = redBlue()->getPixels(rect(0, 0, 2, 1));
    // Each pixel goes out as one 32-bit ARGB word. Red, 0xFFFF0000, is FF FF 00 00 here and 00 00
    // FF FF in the little-endian array below.
    EXPECT_EQ(content(big), (std::vector<uint8_t> { 0xFF, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF }));
    // Writing leaves the position after the last pixel, at 2 pixels of 4 bytes.
    EXPECT_EQ(big->getPosition(), 8u);

    ByteArrayObject* little = bytes({}, true);
    redBlue()->copyPixelsToByteArray(rect(0, 0, 2, 1), little);
    EXPECT_EQ(content(little), (std::vector<uint8_t> { 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF }));
    EXPECT_EQ(little->getPosition(), 8u);
}

TEST_F(PixelTransferTest, TransparentPixelsLeaveUnpremultiplied)
{
    BitmapDataObject* b = bitmap(1, 1, true, 0x80FF0000);
    // The bitmap stores this red as 0x80, scaled by its alpha, and reading it out restores 0xFF.
    EXPECT_EQ(content(b->getPixels(rect(0, 0, 1, 1))), (std::vector<uint8_t> { 0x80, 0xFF, 0, 0 }));
}

TEST_F(PixelTransferTest, RectanglesAreClipped)
{
    struct Case {
        int32_t x, y, w, h;
        uint32_t bytes;
    };
    // The first rectangle covers x -1 to 1, of which one pixel lies in the bitmap, hence 4 bytes.
    // One that misses the bitmap or has no width gives an empty array and not an error.
    const Case cases[] = {
        { -1, 0, 2, 1, 4 },
        { 1, 0, 5, 5, 4 },
        { 5, 5, 2, 2, 0 },
        { 0, 0, 0, 1, 0 },
    };
    for (const Case& c : cases) {
        ByteArrayObject* data = redBlue()->getPixels(rect(c.x, c.y, c.w, c.h));
        EXPECT_EQ(data->getLength(), c.bytes) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    UIntVectorObject* none = static_cast<UIntVectorObject*>(redBlue()->getVector(rect(5, 5, 2, 2)));
    EXPECT_EQ(none->getLength(), 0u);
}

TEST_F(PixelTransferTest, SetPixelsPremultipliesOnATransparentBitmap)
{
    BitmapDataObject* b = bitmap(1, 1, true, 0);
    b->setPixels(rect(0, 0, 1, 1), bytes({ 0x80, 0xFF, 0, 0 }));
    // Red 255 at alpha 128 is stored as 128, and reading it back divides the alpha out again.
    EXPECT_EQ(stored(b, 0, 0), 0x80800000u);
    EXPECT_EQ(b->getPixel32(0, 0), 0x80FF0000u);

    BitmapDataObject* opaque = bitmap(1, 1, false, 0);
    opaque->setPixels(rect(0, 0, 1, 1), bytes({ 0x00, 0x11, 0x22, 0x33 }, true));
    // B, G, R, A in a little-endian array; the alpha byte is forced.
    EXPECT_EQ(stored(opaque, 0, 0), 0xFF221100u);
}

TEST_F(PixelTransferTest, ShortArrayWritesWholeRowsThenRaisesEndOfFile)
{
    BitmapDataObject* b = bitmap(2, 2, false, 0xFF000000);
    // One row and one pixel of the second.
    ByteArrayObject* data = bytes({ 0xFF, 1, 1, 1, 0xFF, 2, 2, 2, 0xFF, 3, 3, 3 });
    std::string message;
    // The rows need 8 bytes each and the array has 12. The first row is already in the bitmap when
    // the second runs short, so the error does not undo it.
    EXPECT_EQ(raised([&] { b->setPixels(rect(0, 0, 2, 2), data); }, &message), 2030);
    EXPECT_EQ(message, "Error #2030: End of file was encountered.");
    EXPECT_EQ(b->getPixel32(0, 0), 0xFF010101u);
    EXPECT_EQ(b->getPixel32(1, 0), 0xFF020202u);
}

TEST_F(PixelTransferTest, ShortArrayLeavesTheChangeUnmarked)
{
    BitmapDataObject* b = bitmap(2, 2, false, 0xFF000000);
    CharacterDefinition shows;
    shows.kind = CharacterDefinition::kBitmapShape;
    SObject* node = SObject::create(core()->gc(), &shows);
    keep(node);
    // Attached before any write, so that it hears of changes to the core on behalf of the node.
    BitmapReference reference(b->bitmapCore(), node, nullptr);
    // Four bytes are less than one row of 8. The error number is not looked at here, just the
    // missing mark.
    raised([&] { b->setPixels(rect(0, 0, 2, 2), bytes({ 0xFF, 1, 1, 1 })); });
    EXPECT_TRUE(reference.pendingChange.isEmpty());
    b->setPixels(rect(0, 0, 1, 1), bytes({ 0xFF, 1, 1, 1 }));
    // Shows that the reference does listen, without which the empty check above would prove
    // nothing. The pixel's area of 0 to 1 is heard grown by one on each side.
    EXPECT_EQ(reference.pendingChange, (SRECT { -1, 2, -1, 2 }));
}

TEST_F(PixelTransferTest, EndPastTheLargestPositionRaisesOutOfMemoryFirst)
{
    ByteArrayObject* data = bytes();
    data->setPosition(0xFFFFFFFCu);
    // Eight bytes from 0xFFFFFFFC would end beyond what a 32-bit position can hold. The length
    // check that follows shows that the error comes before anything is written.
    EXPECT_EQ(raised([&] { redBlue()->copyPixelsToByteArray(rect(0, 0, 2, 1), data); }), 1000);
    EXPECT_EQ(data->getLength(), 0u);
    // Exactly reaching it would be allowed; one pixel is 4 bytes.
    data->setPosition(0xFFFFFFFBu);
    EXPECT_EQ(raised([&] { redBlue()->copyPixelsToByteArray(rect(0, 0, 1, 1), data); }), 1000);
}

TEST_F(PixelTransferTest, VectorsRoundTrip)
{
    BitmapDataObject* b = bitmap(2, 2, true, 0);
    // Five values for four pixels: the surplus one is ignored.
    b->setVector(rect(0, 0, 2, 2), uints({ 0x80FF0000, 0xFF00FF00, 0x00FFFFFF, 0x400000FF, 0xDEADBEEF }));
    EXPECT_EQ(stored(b, 0, 0), 0x80800000u);
    // White at zero alpha premultiplies to 0, so its colour is lost and comes back as 0 below.
    EXPECT_EQ(stored(b, 0, 1), 0u);
    auto* back = static_cast<UIntVectorObject*>(b->getVector(rect(0, 0, 2, 2)));
    ASSERT_EQ(back->getLength(), 4u);
    EXPECT_EQ(back->element(0), 0x80FF0000u);
    EXPECT_EQ(back->element(1), 0xFF00FF00u);
    EXPECT_EQ(back->element(2), 0u);
}

TEST_F(PixelTransferTest, ShortVectorRaisesAndWritesNothing)
{
    BitmapDataObject* b = bitmap(2, 2, false, 0xFF000000);
    // Unlike setPixels, which keeps the rows it has finished, a short vector is refused before the
    // first pixel is written.
    EXPECT_EQ(raised([&] { b->setVector(rect(0, 0, 2, 2), uints({ 1, 2, 3 })); }), 2006);
    EXPECT_EQ(b->getPixel32(0, 0), 0xFF000000u);
    // raised gives 0 when nothing is raised, so exactly enough values are accepted. The alpha of 0
    // in them is replaced by 0xFF on this opaque bitmap.
    EXPECT_EQ(raised([&] { b->setVector(rect(0, 0, 2, 2), uints({ 1, 2, 3, 4 })); }), 0);
    EXPECT_EQ(b->getPixel32(1, 1), 0xFF000004u);
}

TEST_F(PixelTransferTest, HistogramCountsEveryChannel)
{
    BitmapDataObject* b = redBlue();
    // Null stands for the whole bitmap. The result has 256 bins for each channel, in the order
    // red, green, blue, alpha.
    auto* result = static_cast<ObjectVectorObject*>(b->histogram(nullptr));
    ASSERT_EQ(result->elementCount(), 4u);
    // Captures result by reference, so after the later assignment the same lambda reads the second
    // histogram.
    auto bin = [&](uint32_t channel, uint32_t value) {
        auto* bins
            = static_cast<DoubleVectorObject*>(atomPointer<ScriptObject>(result->getUintProperty(channel)));
        EXPECT_EQ(bins->elementCount(), 256u);
        return bins->element(value);
    };
    EXPECT_EQ(bin(3, 255), 2.0);
    EXPECT_EQ(bin(0, 255), 1.0);
    EXPECT_EQ(bin(0, 0), 1.0);
    EXPECT_EQ(bin(2, 255), 1.0);
    EXPECT_EQ(bin(1, 0), 2.0);
    // A rectangle limits it.
    result = static_cast<ObjectVectorObject*>(b->histogram(rect(1, 0, 1, 1)));
    EXPECT_EQ(bin(3, 255), 1.0);
    // The rectangle holds just the blue pixel, so the alpha count drops from 2 to 1 while blue
    // still has its one.
    EXPECT_EQ(bin(2, 255), 1.0);
}

} // namespace
} // namespace tvmplus::player_vm_test
