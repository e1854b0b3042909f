// The frame files the end-to-end checks read, decoded once and kept: a
// frame read again shows what its file holds now, after another run wrote
// it anew with other pixels, left something that is no PNG there, or
// removed it, and after many other frames were read in between.
#include "platform/linux/tests/ProgramFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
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

// Two frames' difference is counted over every byte both hold, wherever the
// differing bytes lie: at either end, on either side of where one block of
// bytes compared whole ends, in a last block shorter than the others, and
// past the shorter frame's end (not counted).
TEST(ProgramFramesTest, FramesDifferByEveryByteBothHoldWhereverItLies)
{
    const struct {
        size_t size, otherSize;
        std::vector<std::pair<size_t, int>> changes; // byte, 0 in the one frame and this in the other
        int worst, off;
    } cases[] = {
        { 10000, 10000, {}, 0, 0 },
        { 10000, 10000, { { 0, 17 } }, 17, 1 },
        { 10000, 10000, { { 9999, 200 } }, 200, 1 },
        { 10000, 10000, { { 4095, 16 }, { 4096, 40 } }, 40, 1 },
        { 10000, 10000, { { 8191, 3 }, { 8192, 90 }, { 8193, 17 } }, 90, 2 },
        { 4096, 4096, { { 4095, 255 } }, 255, 1 },
        { 9000, 10000, { { 8999, 30 }, { 9500, 250 } }, 30, 1 },
    };
    for (const auto& each : cases) {
        PngImage a, b;
        a.pixels.resize(each.size);
        b.pixels.resize(each.otherSize);
        for (size_t i = 0; i < std::max(each.size, each.otherSize); ++i) {
            const uint8_t value = uint8_t(i * 7 % 200);
            if (i < a.pixels.size())
                a.pixels[i] = value;
            if (i < b.pixels.size())
                b.pixels[i] = value;
        }
        for (const auto& [at, amount] : each.changes) {
            if (at < a.pixels.size())
                a.pixels[at] = 0;
            b.pixels[at] = uint8_t(amount);
        }
        const FrameDifference seen = frameDifference(a, b);
        EXPECT_EQ(seen.worst, each.worst) << "case " << &each - cases;
        EXPECT_EQ(seen.off, each.off) << "case " << &each - cases;
        const FrameDifference back = frameDifference(b, a);
        EXPECT_EQ(back.worst, seen.worst) << "case " << &each - cases;
        EXPECT_EQ(back.off, seen.off) << "case " << &each - cases;
    }
}

} // namespace
