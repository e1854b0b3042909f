// media/library/tests/ImageOrientationTest.cpp: pictures are turned
// upright as ImageMagick's -auto-orient turns a JPEG carrying the same
// orientation, with the corner cases of the quarter turns and of Up.
#include "media/library/PickedImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace medialibrary {
namespace {

// Distinct colours far apart, so that a JPEG's rounding keeps them apart.
std::shared_ptr<PickedImage> grid(int32_t orientation)
{
    auto image = std::make_shared<PickedImage>();
    image->width = 4;
    image->height = 3;
    image->orientation = orientation;
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            image->pixels.push_back(0xFF000000u | uint32_t(x * 80) << 16 | uint32_t(y * 120) << 8 | 0x40u);
    return image;
}

TEST(ImageOrientationTest, QuarterTurnsSwapTheSidesAndMoveTheCorners)
{
    const PickedImage source = *grid(kRight);
    const uint32_t topLeft = source.at(0, 0);
    const uint32_t topRight = source.at(3, 0);
    auto right = orientImage(source);
    ASSERT_EQ(right->width, 3);
    ASSERT_EQ(right->height, 4);
    EXPECT_EQ(right->orientation, kUp);
    EXPECT_EQ(right->at(2, 0), topLeft);

    PickedImage mirrored = source;
    mirrored.orientation = kLeftMirrored;
    auto leftMirrored = orientImage(mirrored);
    ASSERT_EQ(leftMirrored->width, 3);
    ASSERT_EQ(leftMirrored->height, 4);
    EXPECT_EQ(leftMirrored->at(2, 3), topLeft);
    EXPECT_EQ(leftMirrored->at(2, 0), topRight);
    // The whole canvas is drawn.
    for (uint32_t word : leftMirrored->pixels)
        EXPECT_NE(word, 0u);

    // Up, and an orientation the table does not know, give a new picture
    // with the same pixels.
    for (int32_t orientation : { int32_t(kUp), 8 }) {
        PickedImage up = source;
        up.orientation = orientation;
        auto same = orientImage(up);
        EXPECT_NE(same.get(), &up);
        EXPECT_EQ(same->width, 4);
        EXPECT_EQ(same->pixels, source.pixels) << orientation;
    }
}

TEST(ImageOrientationTest, TheShellsTurnKeepsUpAndDrawsAtTheScreensScale)
{
    auto image = std::make_shared<PickedImage>();
    image->width = 100;
    image->height = 50;
    image->pixels.assign(100 * 50, 0xFF102030u);
    image->pixels[0] = 0xFFFFFFFFu;
    EXPECT_EQ(rotatedToOrientation(image, kUp, 2), image) << "the very same picture";
    EXPECT_EQ(rotatedToOrientation(image, 8, 2), nullptr);
    auto left = rotatedToOrientation(image, kLeft, 2);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->width, 100) << "50 points of 2 pixels";
    EXPECT_EQ(left->height, 200);
    // The top-left point went to the bottom left, two by two pixels.
    EXPECT_EQ(left->at(0, 199), 0xFFFFFFFFu);
    EXPECT_EQ(left->at(1, 198), 0xFFFFFFFFu);
    EXPECT_EQ(left->at(2, 199), 0xFF102030u);
}

// --- The reference: ImageMagick, run as a program ----------------------------------------

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char chunk[4096];
        size_t n = 0;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
            out.append(chunk, n);
        if (pclose(pipe) != 0)
            out = "failed: " + out;
    }
    return out;
}

// A binary PPM's pixels as opaque words, with its size.
bool readPpm(const std::string& path, PickedImage* image)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image->width >> image->height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255)
        return false;
    image->pixels.clear();
    for (int32_t i = 0; i < image->width * image->height; ++i) {
        unsigned char rgb[3];
        if (!in.read(reinterpret_cast<char*>(rgb), 3))
            return false;
        image->pixels.push_back(0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]);
    }
    return true;
}

void writePpm(const std::string& path, const PickedImage& image)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    for (uint32_t word : image.pixels) {
        const char rgb[3] = { char(word >> 16), char(word >> 8), char(word) };
        out.write(rgb, 3);
    }
}

// jpeg with an EXIF segment right after its start that names orientation
// (1 to 8) and nothing else.
std::vector<char> withExifOrientation(const std::vector<char>& jpeg, uint16_t orientation)
{
    const unsigned char exif[] = { 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,
        // Little-endian TIFF header, the first directory at offset 8.
        'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,
        // One entry: Orientation (0x0112), SHORT, count 1, the value.
        0x01, 0x00, 0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, (unsigned char)orientation, 0x00, 0x00,
        0x00,
        // No next directory.
        0x00, 0x00, 0x00, 0x00 };
    std::vector<char> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), exif, exif + sizeof exif);
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(ImageOrientationTest, EveryOrientationMatchesAutoOrientOfTheSameJpeg)
{
    const std::string convert = "/usr/bin/convert";
    if (!std::filesystem::exists(convert))
        GTEST_SKIP() << "ImageMagick is not installed (scripts/setup.sh installs it)";
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-orient-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    writePpm(dir + "/grid.ppm", *grid(kUp));
    ASSERT_EQ(
        run(convert + " " + dir + "/grid.ppm -sampling-factor 1x1 -quality 100 " + dir + "/grid.jpg"), "");
    std::ifstream base(dir + "/grid.jpg", std::ios::binary);
    const std::vector<char> plain((std::istreambuf_iterator<char>(base)), std::istreambuf_iterator<char>());
    ASSERT_GT(plain.size(), 2u);
    // Each orientation and the EXIF value that shows the picture the same
    // way.
    const struct {
        int32_t orientation;
        uint16_t exif;
    } cases[] = {
        { kUp, 1 },
        { kDown, 3 },
        { kLeft, 8 },
        { kRight, 6 },
        { kUpMirrored, 2 },
        { kDownMirrored, 4 },
        { kLeftMirrored, 7 },
        { kRightMirrored, 5 },
    };
    for (const auto& c : cases) {
        const std::string jpeg = dir + "/tagged-" + std::to_string(c.exif) + ".jpg";
        const std::vector<char> tagged = withExifOrientation(plain, c.exif);
        std::ofstream(jpeg, std::ios::binary).write(tagged.data(), std::streamsize(tagged.size()));
        // The pixels as stored, and as ImageMagick shows them.
        ASSERT_EQ(run(convert + " " + jpeg + " " + dir + "/stored.ppm"), "");
        ASSERT_EQ(run(convert + " " + jpeg + " -auto-orient " + dir + "/shown.ppm"), "");
        PickedImage stored;
        PickedImage shown;
        ASSERT_TRUE(readPpm(dir + "/stored.ppm", &stored));
        ASSERT_TRUE(readPpm(dir + "/shown.ppm", &shown));
        stored.orientation = c.orientation;
        auto upright = orientImage(stored);
        EXPECT_EQ(upright->width, shown.width) << c.exif;
        EXPECT_EQ(upright->height, shown.height) << c.exif;
        EXPECT_EQ(upright->pixels, shown.pixels) << c.exif;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace medialibrary
