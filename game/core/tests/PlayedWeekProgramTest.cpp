// game/core/tests/PlayedWeekProgramTest.cpp: a week as a person plays it
// from the title, headless: `parlour --seed 1 --game-log --input dayN.txt`
// plays days 1 to 7 in seven runs over one data folder, each continuing
// the slot the run before saved, and `--input week.txt` plays the same
// seven days in one run (the minigame host skipped after each day's
// results, the panel's Start pressed). On the way: the large-sundae
// training of day 2's closer, day 5's hiring and the waiter serving the
// dining room, the phone's orders of days 5 to 7. Either way the log holds
// no error, the slot ends on day 8 with the points the log's gradings add
// up to, and a sample of the frames written (every 1,000th) equals its
// whole repaint. Day 4 is also played, over a copy of the slot day 3
// saved, as doorbell-day.txt: the panel's shop sells the doorbell, and
// each customer who comes in while the player is at another station rings
// the chime and lights the counter's marker.
#include "game/core/tests/PlayedDay.h"
#include "game/core/tests/PlayedWeek.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "platform/linux/tests/ProgramSound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <unistd.h>
#include <vector>

namespace tvmplus::gametest::playedweek {
namespace {

namespace fs = std::filesystem;
using playedday::differingPixels;
using playedday::linesInOrder;
using playedday::slotFile;

constexpr int kSampleEvery = 1000;

class PlayedWeekProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::current_path().string() + "/vh-played-week-" + std::to_string(getpid());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The file played over data folder data, its frames written every
    // kSampleEvery-th into out and painted whole beside into out-whole.
    ProgramRun play(const std::string& file, const std::string& data, const std::string& out)
    {
        const int frames = framesOf(file);
        EXPECT_GT(frames, 0) << file;
        const FrameSpan sample { kSampleEvery, frames, kSampleEvery };
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(frames) + pngFrames({ sample }) + " --seed 1 --data " + data
                + " --game-log --input " + playFile(file) + " --out " + out
                + wholeBeside(out + "-whole", { sample }));
    }
    // Each frame a run wrote equals its whole repaint.
    static void expectPaintedAsWhole(const std::string& out, int frames)
    {
        for (int frame = kSampleEvery; frame <= frames; frame += kSampleEvery) {
            PngImage a, b;
            ASSERT_TRUE(readPng(framePath(out, frame), a)) << out << " " << frame;
            ASSERT_TRUE(readPng(framePath(out + "-whole", frame), b)) << out << " " << frame;
            ASSERT_EQ(a.pixels.size(), b.pixels.size());
            EXPECT_EQ(differingPixels(a, b), 0u) << out << " frame " << frame;
        }
    }
    // The slot after the week: on day 8 with the points of every order the
    // log graded.
    static void expectSlotAfterTheWeek(const std::string& data, const std::string& log)
    {
        const fs::path slot = slotFile(data, 1);
        ASSERT_FALSE(slot.empty());
        const std::string saved = readAll(slot);
        EXPECT_EQ(savedInteger(saved, "day"), 8);
        const std::vector<long> points = pointsLogged(log);
        EXPECT_GE(points.size(), 30u);
        EXPECT_EQ(savedInteger(saved, "score"), std::accumulate(points.begin(), points.end(), 0L));
        EXPECT_GT(savedInteger(saved, "tips"), 0);
    }
    // What each day of the week shows in the log, in order, from the start
    // of day first.
    static void expectTheWeekLogged(const std::string& log, int first = 1)
    {
        for (int day = first; day <= kDays; ++day) {
            SCOPED_TRACE(day);
            const std::string start = "START OF DAY " + std::to_string(day) + "\n";
            EXPECT_TRUE(linesInOrder(log.substr(log.find(start) == std::string::npos ? 0 : log.find(start)),
                { start.c_str(), "]   Scoring order for ", "]   No more customers! Time to end it!\n",
                    "]   Saved.\n" }));
        }
        // The panel's Start plays day 2's unlocks, the new customer and
        // topping, before the day; day 2's closer learns the large sundae;
        // day 5 hires the waiter, who serves the dining room; the phone
        // rings from then on.
        EXPECT_TRUE(linesInOrder(log,
            { "]   Unlocks: fadein,customer,topping,fadeout\n", "]   1 < 4 -- Do the next unlock.\n",
                "]   3 < 4 -- Do the next unlock.\n", "]   Finished with the unlock lineup.\n",
                "START OF DAY 2\n",
                "]   Day 2, all regular orders completed, bring in the Closer for large-sundae",
                "]   Show the NEW HIRE screen before doing anything!\n", "]   Set new clothing flags: zaro\n",
                "START OF DAY 5\n",
                "]   I'm a Waiter, move to Dining Waiting instead of the regular waiting line!\n",
                "]   Trigger Transition: build --> diningGiveOrder\n",
                "]   Set the phone the phone started ringing for the first-in-line customer.\n",
                "START OF DAY 7\n",
                "]   Set the phone the phone started ringing for the first-in-line customer.\n",
                "]   Trigger Transition: build --> diningGiveOrder\n" }));
        EXPECT_EQ(errorLines(log), std::vector<std::string> {});
    }

    // doorbell-day.txt over data: the doorbell bought, then at each
    // customer's coming in, the counter marker's alert lit (its red, at
    // the marker's lower right) and the door chime (784 Hz, heard from a
    // few frames before the alert shows) sounding.
    void expectTheDoorbellRings(const std::string& data)
    {
        constexpr int kAlerts[] = { 1239, 3039, 4839, 6639 };
        constexpr int kAlertX = 350, kAlertY = 620;
        constexpr uint32_t kAlert = 0xE03030;
        constexpr double kChimeHz = 784;
        const std::string out = m_dir + "/doorbell", wav = m_dir + "/doorbell.wav";
        // Each alert's frame and the one before it.
        const std::initializer_list<FrameSpan> written
            = { { 1238, 1239, 1 }, { 3038, 3039, 1 }, { 4838, 4839, 1 }, { 6638, 6639, 1 } };
        const ProgramRun run = runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(framesOf("doorbell-day.txt")) + pngFrames(written)
                + " --seed 1 --data " + data + " --game-log --input " + playFile("doorbell-day.txt")
                + " --out " + out + " --wav " + wav + wholeBeside(out + "-whole", written));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(linesInOrder(run.output,
            { "]   Load from Existing Slot 1\n", "]   Centered Index: 0.  SKU: doorbell\n", "]   Saved.\n",
                "START OF DAY 4\n", "]   No more customers! Time to end it!\n", "]   Saved.\n" }));
        EXPECT_EQ(errorLines(run.output), std::vector<std::string> {});
        const std::vector<int16_t> left = wavLeftChannel(wav);
        for (int frame : kAlerts) {
            SCOPED_TRACE(frame);
            EXPECT_NE(rgbAt(out, frame - 1, kAlertX, kAlertY), kAlert);
            EXPECT_EQ(rgbAt(out, frame, kAlertX, kAlertY), kAlert);
            const double ms = frame * 1000.0 / 30;
            EXPECT_LT(toneLevel(left, kChimeHz, ms - 1500, ms - 500), 0.05);
            EXPECT_GT(toneLevel(left, kChimeHz, ms - 400, ms + 100), 0.15);
            for (int each : { frame - 1, frame }) {
                PngImage a, b;
                ASSERT_TRUE(readPng(framePath(out, each), a));
                ASSERT_TRUE(readPng(framePath(out + "-whole", each), b));
                EXPECT_EQ(differingPixels(a, b), 0u) << each;
            }
        }
    }

    std::string m_dir;
};

TEST_F(PlayedWeekProgramTest, SevenRunsOfOneSlotPlayDayOneToSevenAndSaveDayEight)
{
    const std::string data = m_dir + "/data";
    std::string log;
    for (int day = 1; day <= kDays; ++day) {
        SCOPED_TRACE(day);
        const std::string file = "day" + std::to_string(day) + ".txt";
        const std::string out = m_dir + "/day" + std::to_string(day);
        const ProgramRun run = play(file, data, out);
        ASSERT_EQ(run.status, 0) << run.output;
        // Each day after the first continues the slot the last saved.
        EXPECT_TRUE(linesInOrder(run.output,
            { day == 1 ? "]   Create New Slot: 1\n" : "]   Load from Existing Slot 1\n",
                ("START OF DAY " + std::to_string(day) + "\n").c_str(), "]   Saved.\n" }));
        expectPaintedAsWhole(out, framesOf(file));
        fs::remove_all(out);
        fs::remove_all(out + "-whole");
        log += run.output;
        if (day == 3)
            fs::copy(data, m_dir + "/doorbell-data", fs::copy_options::recursive);
    }
    expectTheWeekLogged(log);
    expectSlotAfterTheWeek(data, log);
    expectTheDoorbellRings(m_dir + "/doorbell-data");
}

TEST_F(PlayedWeekProgramTest, OneRunPlaysTheWeekFromTheTitleAndSavesDayEight)
{
    const std::string data = m_dir + "/data";
    const ProgramRun run = play("week.txt", data, m_dir + "/week");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("]   Create New Slot: 1\n"), std::string::npos);
    EXPECT_EQ(run.output.find("Load from Existing Slot"), std::string::npos) << run.output;
    expectTheWeekLogged(run.output);
    expectSlotAfterTheWeek(data, run.output);
    expectPaintedAsWhole(m_dir + "/week", framesOf("week.txt"));
}

} // namespace
} // namespace tvmplus::gametest::playedweek
