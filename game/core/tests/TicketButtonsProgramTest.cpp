// game/core/tests/TicketButtonsProgramTest.cpp: the display's ticket step
// buttons as a person presses them: day 1 played from its input file, then
// content/play/ticket-buttons.txt continues the slot on day 2, takes Doan's
// and Edna's orders so that two tickets hang, and presses the left button,
// then the right. The first press ends the buttons' training and hangs
// Doan's ticket; the second hangs Edna's again; the frames equal their
// whole repaint.
#include "game/core/tests/PlayedDay.h"
#include "game/core/tests/PlayedWeek.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace tvmplus::gametest::playedweek {
namespace {

namespace fs = std::filesystem;
using playedday::differingPixels;
using playedday::linesInOrder;

TEST(TicketButtonsProgramTest, TheLeftButtonHangsTheFirstTicketAndTheRightOneTheSecondAgain)
{
    const std::string dir = fs::current_path().string() + "/vh-ticket-buttons-" + std::to_string(getpid());
    fs::remove_all(dir);
    const std::string data = dir + "/data";
    const ProgramRun day1 = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(framesOf("day1.txt")) + " --png-every 0 --seed 1 --data " + data
            + " --input " + playFile("day1.txt"));
    ASSERT_EQ(day1.status, 0) << day1.output;

    // Both tickets hung and the training up; Doan's hung; Edna's again.
    constexpr int kTwoHung = 1370, kFirst = 1400, kSecondAgain = 1460;
    const std::string frames = dir + "/frames";
    const std::string spans = std::to_string(kTwoHung) + "-" + std::to_string(kSecondAgain) + "/30";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(framesOf("ticket-buttons.txt")) + " --png-frames " + spans
            + " --seed 1 --data " + data + " --game-log --input " + playFile("ticket-buttons.txt") + " --out "
            + frames + " --whole-out " + frames + "-whole --whole-frames " + spans);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(linesInOrder(run.output,
        { "START OF DAY 2\n", "]   Trigger Transition: takeOrder --> order\n",
            "]   Trigger Transition: takeOrder --> order\n", "]   Show Context Training: ticketbuttons\n",
            "]   [[CHECK FOR CONTEXTUAL TRAINING -- from ticket swap = true]]\n",
            "]   SHOULD CLEANUP CONTEXTUAL TRAINING: ticketbuttons\n", "]   Remove Context Training: null\n",
            "]   [[CHECK FOR CONTEXTUAL TRAINING -- from ticket swap = true]]\n" }));
    EXPECT_EQ(errorLines(run.output), std::vector<std::string> {});

    // The hanger ticket's number at the rail's top left: 2, then 1, then 2.
    const auto number = [&](int frame) {
        PngImage image;
        EXPECT_TRUE(readPng(framePath(frames, frame), image)) << frame;
        return image.pixels.empty() ? std::vector<uint32_t> {} : pixelsIn(image, 966, 96, 26, 22);
    };
    EXPECT_NE(number(kFirst), number(kTwoHung));
    EXPECT_EQ(number(kSecondAgain), number(kTwoHung));
    for (int frame : { kTwoHung, kFirst, kSecondAgain }) {
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(frames, frame), a)) << frame;
        ASSERT_TRUE(readPng(framePath(frames + "-whole", frame), b)) << frame;
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        EXPECT_EQ(differingPixels(a, b), 0u) << "frame " << frame;
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace tvmplus::gametest::playedweek
