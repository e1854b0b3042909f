// game/core/tests/PlayedDayProgramTest.cpp: day 1 as the main program plays
// it from the title screen: `parlour --data D --game-log --seed 1 --input
// day1.txt` taps Play, New on slot 2, the premade male, the intro's Skip and
// the tutorial's skip; after the day-start street each of the day's two
// customers is served in turn: the bubble tapped and the ticket hung at the
// counter, a darid of regular dough with chocolate chips at the dough
// station, the ball baked and plated at the bake station, a strawberry
// darid and whipped cream at the build station, the ticket dropped on its
// holder and the order graded. The last serving leads to the closing street
// and the results, which save the day; a next run continues the slot on
// day 2. The frames show each station and, through the first serving,
// equal those of the same run painted whole each frame.
#include "game/core/tests/PlayedDay.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <numbers>
#include <string>
#include <unistd.h>

namespace tvmplus::gametest {
namespace playedday {

namespace fs = std::filesystem;

constexpr int kFrames = kDayFrames;
constexpr int kPngEvery = 50;
// Painting the whole stage each frame is slow under the sanitizers: that run
// plays through the first serving, beside the other.
constexpr int kWholeFrames = 2900;
constexpr int kFirstCompared = 1200;

TEST(PlayedDayProgramTest, DayOneFromTheTitleThroughEveryStationToTheResultsThenTheNextDay)
{
    const std::string dir = fs::current_path().string() + "/vh-played-day-" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    const DayRuns runs = playDay(dir, 2, kFrames, kWholeFrames, kPngEvery);
    const ProgramRun& run = runs.run;
    const ProgramRun& whole = runs.whole;
    ASSERT_EQ(run.status, 0) << run.output;

    // The day's course in the log, in order.
    size_t at = 0;
    for (const char* line : { "]   Create New Slot: 2\n", "START OF DAY 1\n", "]   SKIP TRAINING\n",
             "]   Trigger Transition: order --> takeOrder\n", "]   Trigger Transition: takeOrder --> order\n",
             "]   Trigger Transition: order --> dough\n", "]   CLICK DOUGH: cookie_regular\n",
             "]   === DARID SCORE: 100\n", "]   CLICKED MIXABLE: mix_chocolatechips (14)\n",
             "]   Trigger Transition: dough --> bake\n", "]   [Added cookie to Plate]\n",
             "]   Move plate to Build Screen\n", "]   Clicked icecream_strawberry\n",
             "]   -- DONE SCOOPING ICE CREAM.  Time Duration = 2500, Target = 2500.  Percent = 100\n",
             "]   Enough scoops, switch to Topping\n",
             "]   Start Pouring syrup_whippedcream, Cookies :1, Capacity: 50\n",
             "]   RELEASE TICKET.  USE X: 76, USE Y: 200\n", "]   Trigger Transition: build --> giveOrder\n",
             "]   Scoring order for Ivy:\n", "]   Dough Score: 100\n", "Total Score: 77\n",
             "]   Trigger Transition: giveOrder --> order\n", "]   Scoring order for Alberto:\n",
             "Total Score: 56\n", "]   No more customers! Time to end it!\n",
             "]   Trigger Transition: giveOrder --> ending\n", "]   Unlock Doan (52)\n", "]   Saved.\n",
             "]   End Of Day Backdrop: 1387 x 640, RAM = 3467.5 K\n" }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "in order: " << line << run.output;
        at = found;
    }
    // No script error escaped a frame.
    EXPECT_EQ(run.output.find("Error #"), std::string::npos) << run.output;

    // What a user sees at each station (screen pixels).
    const std::string frames = dir + "/run-frames";
    const struct {
        int frame;
        int x, y;
        uint32_t rgb;
        const char* what;
    } seen[] = {
        { 1500, 200, 330, 0xFFFFFFu, "the counter: Ivy's bubble" },
        { 1800, 380, 160, 0xE8C898u, "the dough station: the zoomed bin's dough" },
        { 2300, 490, 240, 0x6B2C19u, "the bake station: the chips of the cookie in its oven spot" },
        { 2500, 145, 190, 0xF4B8C8u, "the build station: the strawberry bin" },
        { 2750, 560, 360, 0xF4B8C8u, "the build station: the strawberry darid" },
        { 2750, 600, 480, 0x602410u, "the build station: the baked cookie under it" },
        { 2900, 944, 430, 0x3060D0u, "serving: the award ribbon" },
        { 4750, 300, 400, 0x75C270u, "the closing street" },
        { 4900, 464, 300, 0xE8F0F8u, "the results counting up" },
        { 5250, 568, 320, 0xD8E8F8u, "the minigame host after the results" },
    };
    for (const auto& c : seen) {
        SCOPED_TRACE(c.what);
        PngImage image;
        ASSERT_TRUE(readPng(framePath(frames, c.frame), image)) << c.frame;
        EXPECT_EQ(rgbAt(image, c.x, c.y), c.rgb) << c.frame;
    }

    // The day is saved: the slot moves on to day 2 with the day's tips
    // ($3.30) and tickets (AMF3 integers after their names).
    const fs::path slot = slotFile(dir + "/run", 2);
    ASSERT_FALSE(slot.empty());
    const std::string saved = readAll(slot);
    for (const std::string& field : { std::string("\x07"
                                                  "day\x04\x02",
                                          6),
             std::string("\x0f"
                         "tickets\x04\x02",
                 10),
             std::string("\x09"
                         "tips\x04\x82\x4a",
                 8) })
        EXPECT_NE(saved.find(field), std::string::npos) << field;

    // Painting only what changed shows what painting the whole stage shows.
    ASSERT_EQ(whole.status, 0) << whole.output;
    int compared = 0;
    for (int frame = kFirstCompared; frame <= kWholeFrames; frame += kPngEvery) {
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(frames, frame), a)) << frame;
        ASSERT_TRUE(readPng(framePath(dir + "/whole-frames", frame), b)) << frame;
        ++compared;
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        EXPECT_LT(differingPixels(a, b), wholeRepaintTolerance(a)) << "frame " << frame;
    }
    EXPECT_EQ(compared, (kWholeFrames - kFirstCompared) / kPngEvery + 1);

    // A next run with the same data folder: Play and slot 2 continue the
    // slot on day 2, at the between-days panel, and leave its day as saved.
    std::ofstream(dir + "/next.txt") << "100 tap 568 440\n115 tap 504 312\n";
    const ProgramRun next = runProgramAt(VH_PARLOUR,
        "--frames 200 --png-every 0 --seed 1 --data " + dir + "/run --game-log --input " + dir + "/next.txt");
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_NE(next.output.find("]   Load from Existing Slot 2\n"), std::string::npos) << next.output;
    EXPECT_EQ(next.output.find("Create New Slot"), std::string::npos) << next.output;
    EXPECT_NE(next.output.find("]   Switched to section: stats\n"), std::string::npos) << next.output;
    EXPECT_EQ(next.output.find("START OF DAY 1"), std::string::npos) << next.output;
    EXPECT_EQ(readAll(slot), saved);
    fs::remove_all(dir);
}

} // namespace playedday
} // namespace tvmplus::gametest
