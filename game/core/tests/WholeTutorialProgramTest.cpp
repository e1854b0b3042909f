// game/core/tests/WholeTutorialProgramTest.cpp: day 1's tutorial played
// whole, not skipped, as a person plays it from the title:
// `parlour --seed 1 --game-log --input tutorial.txt` goes through the 35
// steps, Ivy's order made with the syrup, the peanuts and the waffle cone
// the lesson asks for, to "Training Complete!" at Alberto's order. The log
// shows each step's action in order and the end once, with no skip and no
// error; the overlay shows another instruction at each step; the frames
// sampled equal their whole repaint.
#include "game/core/tests/PlayedDay.h"
#include "game/core/tests/PlayedWeek.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace tvmplus::gametest::playedweek {
namespace {

namespace fs = std::filesystem;
using playedday::differingPixels;
using playedday::linesInOrder;

// A frame while each step is current, step 1 first, then one after the
// last: the tutorial's own clock of the file's presses.
constexpr int kStepFrames[] = { 1200, 1220, 1250, 1280, 1310, 1340, 1400, 1485, 1600, 1685, 1700, 1780, 1835,
    1860, 1895, 1950, 2200, 2380, 2398, 2405, 2480, 2600, 2670, 2750, 2825, 2870, 3000, 3150, 3200, 3300,
    3400, 3424, 3460, 3600, 3800, 3950 };
static_assert(std::size(kStepFrames) == 36);
// The overlay's panel, which shows the current step's instruction.
constexpr int kOverlayX = 368, kOverlayY = 88, kOverlayW = 400, kOverlayH = 48;

std::string stepFrameList()
{
    std::string list;
    for (const int frame : kStepFrames)
        list += (list.empty() ? "" : ",") + std::to_string(frame) + "-" + std::to_string(frame);
    return list;
}

TEST(WholeTutorialProgramTest, TheThirtyFiveStepsPlayedFromTheTitleCompleteTheTutorial)
{
    const std::string dir = fs::current_path().string() + "/vh-whole-tutorial-" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    const int frames = framesOf("tutorial.txt");
    ASSERT_GT(frames, kStepFrames[std::size(kStepFrames) - 1]);
    const std::string list = stepFrameList();
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(frames) + " --png-frames " + list + " --seed 1 --data " + dir
            + "/data --game-log --input " + playFile("tutorial.txt") + " --out " + dir + "/run --whole-out "
            + dir + "/whole --whole-frames " + list);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string& log = run.output;

    // Each step's action as the log traces it, in the tutorial's order
    // (the steps that complete by themselves follow from the one before).
    EXPECT_TRUE(linesInOrder(log,
        { "]   Create New Slot: 1\n", "START OF DAY 1\n",
            // 1 to 6: the arrows, right to the build station and back
            "]   Trigger Transition: order --> dough\n", "]   Trigger Transition: dough --> bake\n",
            "]   Trigger Transition: bake --> build\n", "]   Trigger Transition: build --> bake\n",
            "]   Trigger Transition: bake --> dough\n", "]   Trigger Transition: dough --> order\n",
            // 7 to 9: Ivy's order taken
            "]   Trigger Transition: order --> takeOrder\n", "]   Trigger Transition: takeOrder --> order\n",
            // 10 to 15: the dough
            "]   Trigger Transition: order --> dough\n", "]   SELECT cookie_regular\n",
            "]   FINISH BIN: cookie_regular\n", "]   CLICKED MIXABLE: mix_chocolatechips (14)\n",
            "]   Trigger Transition: dough --> bake\n",
            // 16 to 20: baked and plated
            "]   Release Cookie\n",
            "]   Cookie Target on Plate 0: ", "]   Trigger Transition: bake --> build\n",
            // 21 to 23: the ice cream
            "]   Clicked icecream_strawberry\n", "]   -- DONE SCOOPING ICE CREAM.",
            "]   ADD ICE CREAM DARID AT ",
            // 24 to 32: the toppings the lesson names
            "]   Start Pouring syrup_strawberry, ", "]   Start Pouring mix_peanuts, ",
            "]   CLICK - drop_wafflecone\n", "]   RELEASE DROP!\n",
            // 33 to 35: served, then the next customer's order taken
            "]   Trigger Transition: build --> giveOrder\n",
            "]   Scoring order for Ivy:", "]   Trigger Transition: giveOrder --> order\n",
            "]   Training Complete!\n", "]   Trigger Transition: order --> takeOrder\n" }));
    const size_t complete = log.find("Training Complete!");
    EXPECT_EQ(log.find("Training Complete!", complete + 1), std::string::npos);
    EXPECT_EQ(log.find("SKIP TRAINING"), std::string::npos);
    EXPECT_EQ(errorLines(log), std::vector<std::string> {});

    // The overlay moved on to another instruction at every step, and on
    // past the last; each frame sampled is painted as its whole repaint.
    std::vector<uint32_t> before;
    for (size_t step = 0; step < std::size(kStepFrames); ++step) {
        SCOPED_TRACE("step " + std::to_string(step + 1));
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(dir + "/run", kStepFrames[step]), a));
        ASSERT_TRUE(readPng(framePath(dir + "/whole", kStepFrames[step]), b));
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        EXPECT_EQ(differingPixels(a, b), 0u);
        const std::vector<uint32_t> panel = pixelsIn(a, kOverlayX, kOverlayY, kOverlayW, kOverlayH);
        EXPECT_NE(panel, before);
        before = panel;
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace tvmplus::gametest::playedweek
