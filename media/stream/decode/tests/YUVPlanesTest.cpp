// media/stream/decode/tests/YUVPlanesTest.cpp: the colour matrices of each
// type and range, the planes' layout and reuse, and the converter's life.
#include "media/stream/decode/YUVPlanes.h"

#include "media/video/YuvToRgbConverter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Row-major product a times b. The output must not overlap an input, since entries already written
// would be read again for later ones.
void multiply(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
}

TEST(ColorMatrixTest, WeightsAndRangeScales)
{
    float m[9];
    colorMatrixBase(0, 1, m);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    // With the BT.601 weights, 1.772 is 2 - 2 * 0.114 for blue and 1.402 is 2 - 2 * 0.299 for red.
    // Full range adds no further scale.
    EXPECT_FLOAT_EQ(m[1], 1.772f);
    EXPECT_EQ(m[2], 0.0f);
    EXPECT_FLOAT_EQ(m[8], 1.402f);
    colorMatrixBase(0, 0, m);
    // Limited range stretches 219 luma steps to 255, a factor of about 1.1644, and 224 chroma
    // steps by 255 / 224, about 1.1384.
    EXPECT_EQ(m[0], 255.0f / 219.0f);
    EXPECT_FLOAT_EQ(m[0], 1.1643835f);
    // Compared exactly, so the product has to be formed in double and rounded to float once, as
    // written here.
    EXPECT_EQ(m[1], float(double(2 - 2 * 0.114f) * 1.1383928571428572));
    // BT.709 green terms: -Kb Cb / Kg and -Kr Cr / Kg.
    colorMatrixBase(1, 1, m);
    const float kg = 1 - 0.0722f - 0.2126f;
    EXPECT_FLOAT_EQ(m[4], -0.0722f * (2 - 2 * 0.0722f) / kg);
    EXPECT_FLOAT_EQ(m[5], -0.2126f * (2 - 2 * 0.2126f) / kg);
}

TEST(ColorMatrixTest, PrimariesAndTheSrgbStep)
{
    // Type 5 uses the BT.601 weights without a primaries table: the base
    // matrix times the sRGB matrix.
    float base[9], full[9], bt601[9];
    colorMatrixBase(5, 1, base);
    colorMatrixBase(0, 1, bt601);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(base[i], bt601[i]);
    colorMatrixFor(5, 1, full);
    const float srgb[9]
        = { 3.2405f, -1.5371f, -0.4985f, -0.9693f, 1.8760f, 0.0416f, 0.0556f, -0.2040f, 1.0572f };
    float expected5[9];
    multiply(base, srgb, expected5);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(full[i], expected5[i]) << i;
    // Type 0 folds in its primaries before the sRGB step.
    const float ebu[9] = { 0.4306f, 0.3415f, 0.1783f, 0.2220f, 0.7066f, 0.0713f, 0.0202f, 0.1296f, 0.9391f };
    float withPrimaries[9];
    colorMatrixFor(0, 1, withPrimaries);
    float expected[9];
    multiply(bt601, ebu, expected);
    // The first factor is copied into a vector because expected is also the output, and multiply
    // cannot work in place.
    multiply(std::vector<float>(expected, expected + 9).data(), srgb, expected);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(withPrimaries[i], expected[i], 1e-5) << i;
}

// Steps of 7 modulo 256 repeat only after 256 bytes. The largest plane here has 224, so no two of
// its bytes are equal and a shifted row or swapped plane shows up.
std::vector<uint8_t> ramp(size_t n, uint8_t seed)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

TEST(YUVPlanesTest, OddHeightCopyAndReuse)
{
    // 10 x 7 with strides 16, 8 and an alpha plane of 12.
    auto y = ramp(16 * 7, 1), u = ramp(8 * 4, 2), v = ramp(8 * 4, 3), a = ramp(12 * 7, 4);
    CodecPicture picture { y.data(), u.data(), v.data(), a.data(), 16, 8, 12, 10, 7 };
    YUVPlanes planes;
    // A width and height of 0 take the picture's own size, 10 by 7 here; the borrow further down
    // passes 8 and 6 and gets a width of 8.
    planes.copyFrom(picture, 0, 0);
    ASSERT_EQ(planes.planeKind(), YUVPlanes::kYuvAlpha);
    EXPECT_TRUE(planes.ownsPlanes());
    EXPECT_EQ(planes.width, 10);
    EXPECT_EQ(planes.height, 7);
    // Four chroma rows for seven luma rows, all in one block.
    EXPECT_EQ(planes.planes[1], planes.planes[0] + 16 * 7);
    EXPECT_EQ(planes.planes[2], planes.planes[1] + 8 * 4);
    EXPECT_EQ(planes.alphaPlane(), planes.planes[2] + 8 * 4);
    // The start of the block must be aligned to 4 bytes.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(planes.planes[0]) % 4, 0u);
    EXPECT_EQ(std::vector<uint8_t>(planes.planes[2], planes.planes[2] + 32), v);
    EXPECT_EQ(std::vector<uint8_t>(planes.alphaPlane(), planes.alphaPlane() + 84), a);

    const uint8_t* block = planes.block();
    picture.alpha = nullptr;
    // Only the alpha pointer goes away while the strides stay the same, and the copy is expected
    // to land in the block already held.
    picture.alphaStride = 12;
    planes.copyFrom(picture, 0, 0);
    EXPECT_EQ(planes.block(), block);
    // Doubling the luma stride makes that plane 32 * 7 = 224 bytes instead of 112, so the layout
    // has to be worked out again rather than kept from the last copy.
    picture.lumaStride = 32;
    std::vector<uint8_t> wider = ramp(32 * 7, 9);
    picture.y = wider.data();
    planes.copyFrom(picture, 0, 0);
    EXPECT_EQ(planes.pitches[0], 32);
    EXPECT_EQ(std::vector<uint8_t>(planes.planes[0], planes.planes[0] + 32 * 7), wider);

    // A borrowed picture points at the codec's planes.
    CodecPicture plain { y.data(), u.data(), v.data(), nullptr, 16, 8, 0, 10, 7 };
    // Borrowing after a copy has to switch ownership off, as these planes belong to the vectors
    // above and must not be freed by the object.
    planes.borrow(plain, 8, 6);
    EXPECT_EQ(planes.planeKind(), YUVPlanes::kYuv);
    EXPECT_FALSE(planes.ownsPlanes());
    EXPECT_EQ(planes.planes[0], y.data());
    EXPECT_EQ(planes.width, 8);
    EXPECT_EQ(planes.usePlanes().planes[1], u.data());
    EXPECT_EQ(planes.useCount(), 1);

    YUVPlanes empty;
    // A picture without planes leaves the object empty.
    empty.copyFrom(CodecPicture {}, 0, 0);
    EXPECT_EQ(empty.planeKind(), YUVPlanes::kEmpty);
}

TEST(YUVPlanesTest, ConverterKeptUntilTheColourSpaceChanges)
{
    YUVPlanes planes;
    planes.setColorSpace(0, 0);
    YuvToRgbConverter* first = planes.converter();
    ASSERT_NE(first, nullptr);
    // A type of -1 keeps the current one, so nothing has changed and the converter must be the
    // same object.
    planes.setColorSpace(-1, 0);
    EXPECT_EQ(planes.converter(), first);
    planes.setColorSpace(1, 1);
    EXPECT_EQ(planes.matrixType(), 1);
    ASSERT_NE(planes.converter(), nullptr);
    // The converter is checked by its matrix, not by a new address, since a replacement may be
    // allocated where the old one was.
    EXPECT_EQ(planes.converter()->matrix(), 1);
}

} // namespace
