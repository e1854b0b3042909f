// A multiline input field scrolled by the keyboard (movies/scroll-field.qmvd),
// played by the main program with scripted input: the script's "scroll"
// listener hears one event for each line the field moves and none while it
// stands still, and the frames show the lines it scrolled to. The same field
// edited through the soft keyboard's editor (movies/held-field.qmvd) scrolls
// while the pointer selecting in it is held below or above it; the editor
// shows the text meanwhile, so the trace is what shows the scroll.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::scrollfieldprogram {
namespace {

constexpr int32_t kFieldX = 20;
constexpr int32_t kFieldY = 20;
constexpr int32_t kFieldWidth = 160;
constexpr int32_t kFieldHeight = 60;
// The rows compared: the top line's ink, below the field's inset.
constexpr int32_t kBand = 12;

class ScrollFieldProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = "/tmp/vh-scroll-field-test-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The field's pixels of a frame, as 0xRRGGBB, row by row.
    std::vector<uint32_t> fieldPixels(int frame)
    {
        PngImage image;
        EXPECT_TRUE(readPng(framePath(m_dir + "/frames", frame), image)) << frame;
        std::vector<uint32_t> pixels;
        for (int32_t y = kFieldY; y < kFieldY + kFieldHeight; ++y)
            for (int32_t x = kFieldX; x < kFieldX + kFieldWidth; ++x)
                pixels.push_back(image.pixels.empty() ? 0 : rgbAt(image, x, y));
        return pixels;
    }

    std::string m_dir;
};

TEST_F(ScrollFieldProgramTest, KeysThatMoveTheFieldTellItsListenerOnceALine)
{
    // The caret goes to the first line; four Down keys take it to the
    // fifth, two lines past the three shown; Up, a typed letter and Down
    // again stay within the lines shown.
    std::ofstream(m_dir + "/input.txt") << "2 tap 60 25\n"
                                           "3 key down\n"
                                           "4 key down\n"
                                           "5 key down\n"
                                           "6 key down\n"
                                           "7 key up\n"
                                           "8 text l\n"
                                           "9 key down\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 12 --input " + m_dir + "/input.txt --out " + m_dir + "/frames " + VH_SCROLL_FIELD_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(linesStarting(run.output, "scroll "), (std::vector<std::string> { "scroll 2", "scroll 3" }))
        << run.output;

    // The frames show the field two lines on: its first line now is what
    // was its third, and it stays there.
    const std::vector<uint32_t> before = fieldPixels(2);
    const std::vector<uint32_t> after = fieldPixels(12);
    EXPECT_EQ(after, fieldPixels(11));
    int32_t shift = -1;
    for (int32_t dy = 1; dy < kFieldHeight - kBand && shift < 0; ++dy)
        if (std::equal(after.begin(), after.begin() + kBand * kFieldWidth, before.begin() + dy * kFieldWidth))
            shift = dy;
    EXPECT_GT(shift, kBand) << "the third line of frame 2 is the first of frame 12";
}

TEST_F(ScrollFieldProgramTest, APointerHeldOutsideTheFieldScrollsItALineAtMostEveryTenthOfASecond)
{
    // The field asks for the keyboard, whose editor then edits it; a press
    // in it and a move below start a selection, held below the field for
    // six frames, then above it for six, then let go.
    std::ofstream(m_dir + "/input.txt") << "3 down 60 25\n"
                                           "4 move 60 120\n"
                                           "10 move 60 5\n"
                                           "16 up 60 5\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 22 --input " + m_dir + "/input.txt --out " + m_dir + "/frames " + VH_HELD_FIELD_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(linesStarting(run.output, "requestSoftKeyboard "),
        (std::vector<std::string> { "requestSoftKeyboard true" }))
        << run.output;

    // "scroll <scrollV> <frame>": down a line at a time, then up to the
    // top; nothing once the pointer is up.
    std::vector<int> lines;
    std::vector<int> frames;
    for (const std::string& line : linesStarting(run.output, "scroll ")) {
        std::istringstream in(line.substr(7));
        int scrollV = 0;
        int frame = 0;
        in >> scrollV >> frame;
        lines.push_back(scrollV);
        frames.push_back(frame);
    }
    EXPECT_EQ(lines, (std::vector<int> { 2, 3, 4, 3, 2, 1 })) << run.output;
    // At 12 frames a second a frame lasts 83 ms: the field moves on every
    // second frame, the first one past 100 ms since it last moved.
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(frames[i] - frames[i - 1], 2) << run.output;
}

} // namespace
} // namespace linuxhost::scrollfieldprogram
