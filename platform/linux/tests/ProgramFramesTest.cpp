// The frame files the end-to-end checks read, decoded once and kept: a
// frame read again shows what its file holds now, after another run wrote
// it anew with other pixels, left something that is no PNG there, or
// removed it, and after many other frames were read in between.
#include "platform/linux/tests/ProgramFrames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kFrameWidth = 4, kFrameHeight = 3;
constexpr uint32_t kNoFrame = 0xFFFFFFFFu;

TEST(ProgramFramesTest, AFrameReadAgainShowsWhatItsFileHoldsNow)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-program-frames-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto paint = [&](int frame, uint32_t rgb) {
        return writeImagePng(std::vector<uint32_t>(size_t(kFrameWidth * kFrameHeight), 0xFF000000u | rgb),
            kFrameWidth, kFrameHeight, framePath(dir, frame));
    };
    enum Step { kPaint, kAgain, kNoPng, kRemove, kOthers };
    const struct {
        Step step;
        uint32_t rgb; // painted, or what frame 1 reads back
        int dark;
    } steps[] = {
        { kPaint, 0x000000, kFrameWidth * kFrameHeight },
        { kAgain, 0x000000, kFrameWidth * kFrameHeight },
        // The same size and path, other pixels: what a later run writes.
        { kPaint, 0xF0F0F0, 0 },
        { kAgain, 0xF0F0F0, 0 },
        { kNoPng, kNoFrame, -1 },
        { kPaint, 0x102030, kFrameWidth * kFrameHeight },
        { kRemove, kNoFrame, -1 },
        { kPaint, 0xC08040, 0 },
        // More frames than are kept, read in between.
        { kOthers, 0xC08040, 0 },
        { kPaint, 0x204070, kFrameWidth * kFrameHeight },
    };
    for (const auto& each : steps) {
        const std::string path = framePath(dir, 1);
        switch (each.step) {
        case kPaint:
            ASSERT_TRUE(paint(1, each.rgb));
            break;
        case kAgain:
            break;
        case kNoPng:
            std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a picture";
            break;
        case kRemove:
            std::filesystem::remove(path);
            break;
        case kOthers:
            for (int frame = 2; frame < 12; ++frame) {
                ASSERT_TRUE(paint(frame, uint32_t(frame)));
                EXPECT_EQ(rgbAt(dir, frame, 1, 1), uint32_t(frame));
            }
            break;
        }
        EXPECT_EQ(rgbAt(dir, 1, 3, 2), each.rgb) << "step " << &each - steps;
        EXPECT_EQ(darkPixelsIn(dir, 1, 0, 0, kFrameWidth, kFrameHeight), each.dark)
            << "step " << &each - steps;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
