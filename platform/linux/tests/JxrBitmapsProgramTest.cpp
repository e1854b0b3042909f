// JPEG XR bitmaps end to end: a movie whose bitmap of code 90 holds a JPEG
// XR file (made by the encoder tool of libjxr-tools) placed as an image at
// its own size, and a JPEG XR file loaded by script and drawn into a
// BitmapData, played by the main program. The pixels on the stage are
// those of the decoder tool's decoding of the same file, and every frame
// equals the same run repainted whole.
#include "media/jpegxr/tests/oracle/JxrOracle.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "tools/movie/Container.h"
#include "tools/movie/Tags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::jxrbitmapsprogram {
namespace {

constexpr int kFrames = 3;
constexpr uint32_t kWidth = 40, kHeight = 30;
constexpr int32_t kLeft = 30, kTop = 20;
constexpr uint32_t kBackground = 0x336699;

std::vector<uint8_t> movieWith(const std::vector<uint8_t>& jxr)
{
    qmvwriter::TagStream tags;
    qmvwriter::appendSetBackgroundColor(tags, { 0x33, 0x66, 0x99, 255 });
    qmvwriter::ImageBitmap bitmap;
    bitmap.id = 1;
    bitmap.image = jxr;
    qmvwriter::appendDefineBitsJpeg4(tags, bitmap);
    qmvwriter::Placement place;
    place.version = 3;
    place.depth = 1;
    place.characterId = 1;
    place.image = true;
    qmvwriter::Matrix at;
    at.tx = kLeft * 20;
    at.ty = kTop * 20;
    place.matrix = at;
    qmvwriter::appendPlaceObject(tags, place);
    for (int i = 0; i < kFrames; ++i)
        tags.showFrame();
    tags.end();
    qmvwriter::MovieHeader header;
    header.version = 10;
    header.frame = { 0, 160 * 20, 0, 120 * 20 };
    header.rate = 12 * 256;
    header.frameCount = uint32_t(kFrames);
    return qmvwriter::writeMovie(header, tags.bytes());
}

// A fresh folder for one test's frames.
std::string scratchFolder(const std::string& name)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/" + name + "-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    return dir;
}

// A pattern of the test's size encoded by the encoder tool, and the
// decoder tool's decoding of it (empty when the tools are missing).
struct Reference {
    std::vector<uint8_t> file;
    jxrtest::Raster pixels;
};
Reference referenceFile(int seed, const std::string& arguments)
{
    Reference r;
    r.file = jxrtest::encodeWithTool(jxrtest::pattern(kWidth, kHeight, 3, seed), arguments);
    if (!r.file.empty())
        r.pixels = jxrtest::decodeWithTool(r.file, 3);
    return r;
}

// The decoder tool's pixels of the image at (left, top) of a frame.
void expectReferencePixels(
    const std::string& frames, int frame, int32_t left, int32_t top, const jxrtest::Raster& expected)
{
    int mismatches = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const int32_t* s = &expected.samples[(y * kWidth + x) * 3];
            const uint32_t want = uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | uint32_t(s[2]);
            const uint32_t got = rgbAt(frames, frame, left + int32_t(x), top + int32_t(y));
            if (got != want && mismatches++ < 3)
                ADD_FAILURE() << "at (" << left << ", " << top << "), pixel (" << x << ", " << y
                              << "): " << std::hex << got << " want " << want;
        }
}

TEST(JxrBitmapsProgramTest, AMovieBitmapOfJpegXrDataShowsTheReferenceDecoding)
{
    const std::string dir = scratchFolder("vh-jxr-bitmaps");
    const Reference reference = referenceFile(9, "-q 1 -s 3 -l 1 -f -d 3");
    ASSERT_EQ(reference.pixels.samples.size(), size_t(kWidth) * kHeight * 3)
        << "the tools (libjxr-tools) must be installed";
    const std::vector<uint8_t> movie = movieWith(reference.file);
    const std::string moviePath = dir + "/jxr-bitmap.qmv";
    std::ofstream(moviePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));

    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
            + moviePath);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string frames = dir + "/dirty";
    expectReferencePixels(frames, 1, kLeft, kTop, reference.pixels);
    EXPECT_EQ(rgbAt(frames, 1, kLeft - 1, kTop), kBackground);
    EXPECT_EQ(rgbAt(frames, 1, kLeft + int32_t(kWidth), kTop + int32_t(kHeight)), kBackground);
    EXPECT_EQ(framesDifferingFromWhole(frames, dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

// The document class of the JPEG XR loader movie loads the file beside the
// movie into a Loader at (10, 10) and shows a BitmapData drawn from the
// loaded image at (60, 10): both show the decoder tool's pixels.
TEST(JxrBitmapsProgramTest, ALoadedJpegXrFileAndABitmapDataDrawnFromItShowTheReferenceDecoding)
{
    constexpr int kLoaderFrames = 6;
    const std::string dir = scratchFolder("vh-jxr-loader");
    const Reference reference = referenceFile(11, "-q 1 -s 3 -l 2 -f -d 3");
    ASSERT_EQ(reference.pixels.samples.size(), size_t(kWidth) * kHeight * 3)
        << "the tools (libjxr-tools) must be installed";
    const std::filesystem::path picture
        = std::filesystem::path(VH_JXR_LOADER_MOVIE).parent_path() / "jxr-loader.jxr";
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(reference.file.data()), std::streamsize(reference.file.size()));

    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kLoaderFrames) + wholeBeside(dir + "/whole") + " --out " + dir
            + "/dirty " + VH_JXR_LOADER_MOVIE);
    std::filesystem::remove(picture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("HostJxrLoader complete 40 30\n"), std::string::npos) << run.output;
    const std::string frames = dir + "/dirty";
    for (int32_t left : { 10, 60 })
        expectReferencePixels(frames, kLoaderFrames, left, 10, reference.pixels);
    EXPECT_EQ(rgbAt(frames, kLoaderFrames, 55, 20), kBackground);
    EXPECT_EQ(framesDifferingFromWhole(frames, dir + "/whole", kLoaderFrames), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::jxrbitmapsprogram
