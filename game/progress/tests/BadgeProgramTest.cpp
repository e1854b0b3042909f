// game/progress/tests/BadgeProgramTest.cpp: a badge earned in a day the main
// program plays. The game writes slot 1 on day 1 with Piggy Bank one day
// short (six days without a purchase); `parlour --seed 1 --game-log --input
// day.txt` taps Play, continues the slot, skips the tutorial and serves
// both of the day's customers as the played day does, buying nothing. The
// results earn the badge, its drop-down shows its number, task and sticker,
// and the day's save holds it. A next run continues the slot to the
// between-days panel, opens its stickers tab and sorts by earned: the
// badge's panel comes first, the album turns to its sticker's page and
// outlines the sticker. Frames equal those of the same runs painted whole.
#include "game/core/tests/DayEndFixture.h"
#include "game/core/tests/PlayedDay.h"
#include "game/progress/tests/SlotRuns.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace tvmplus::progresstest::badgeprogram {

namespace fs = std::filesystem;
using gametest::PlayedInput;
using gametest::playedday::differingPixels;
using gametest::playedday::kNewGame;
using gametest::playedday::linesInOrder;

// A continued day-1 slot reaches the day's street 911 frames sooner than a
// new game, which first plays its intro.
constexpr int kSooner = 911;
// The results come up on 3860; the drop-down has come down by 3880, rests
// to 3990 and has gone by 4010.
constexpr int kDayFrames = 4100;
constexpr int kPngEvery = 10;
constexpr int kWholeEvery = 50;
constexpr int kBannerBefore = 3850, kBannerFrom = 3890, kBannerTo = 3990, kBannerGone = 4050;

// The between-days run: the stickers tab, the sort button, SORT: EARNED.
constexpr int kAlbumFrames = 270;
constexpr int kSortShown = 195, kSorted = 265;

// The pixels of exactly rgb inside a rectangle of a frame.
int pixelsOf(const std::string& frames, int frame, uint32_t rgb, int x, int y, int width, int height)
{
    PngImage image;
    EXPECT_TRUE(readPng(framePath(frames, frame), image)) << frame;
    if (image.pixels.empty())
        return -1;
    int count = 0;
    for (const uint32_t pixel : pixelsIn(image, x, y, width, height))
        count += pixel == rgb;
    return count;
}

void expectPaintedAsWhole(const std::string& frames, const std::string& whole, int frame)
{
    PngImage a, b;
    ASSERT_TRUE(readPng(framePath(frames, frame), a)) << frame;
    ASSERT_TRUE(readPng(framePath(whole, frame), b)) << frame;
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    EXPECT_EQ(differingPixels(a, b), 0u) << "frame " << frame;
}

class BadgeProgramTest : public gametest::DayEndFixture {
protected:
    // The run, writing only the frames read (into <name>-frames) and
    // beside them the frames compared painted whole (into
    // <name>-whole-frames).
    struct Runs {
        ProgramRun run;
    };
    Runs playBoth(const std::vector<fs::path>& slots, const std::string& name, const std::string& input,
        int frames, std::initializer_list<FrameSpan> read, std::initializer_list<FrameSpan> compared)
    {
        const std::string dir = m_root + "/program";
        return { playOverCopy(slots, m_root + "/" + name,
            "--frames " + std::to_string(frames) + pngFrames(read) + " --seed 1 --game-log --input " + dir
                + "/" + input + " --out " + dir + "/" + name + "-frames"
                + wholeBeside(dir + "/" + name + "-whole-frames", compared)) };
    }
};

TEST_F(BadgeProgramTest, PiggyBankIsEarnedAtAPlayedDaysEndSavedAndShownInTheAlbum)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        const Atom badges = get(get(module(), "challengeManager"), "badges");
        put(game::objectOf(badges)->getUintProperty(30), "tally", num(6));
        call(get(module(), "userData"), "saveData", { kFalseAtom });
    }),
        "");
    const std::string dir = m_root + "/program";
    fs::create_directories(dir);
    PlayedInput day;
    day.tap(100, 568, 440); // Play
    day.tap(115, 192, 312); // slot 1
    for (const auto& step : { kNewGame[3], kNewGame[4] }) // the tutorial's skip
        day.tap(step.frame - kSooner, step.x, step.y);
    gametest::playedday::serveTheDay(day, kSooner);
    std::ofstream(dir + "/day.txt") << day.script;
    constexpr FrameSpan kDayCompared { kWholeEvery, kDayFrames, kWholeEvery };
    const Runs played = playBoth(writtenSlots(m_root), "day", "day.txt", kDayFrames,
        { kDayCompared, { kBannerFrom, kBannerTo, kPngEvery } }, { kDayCompared });
    const ProgramRun& run = played.run;
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* fault : { "Error #", "not written" })
        EXPECT_EQ(run.output.find(fault), std::string::npos) << fault << run.output;
    EXPECT_TRUE(linesInOrder(run.output,
        { "]   Load from Existing Slot 1\n", "START OF DAY 1\n", "]   SKIP TRAINING\n",
            "]   Scoring order for Ivy:\n", "]   Scoring order for Alberto:\n",
            "]   No more customers! Time to end it!\n", "]   EARN BADGE #30. ADD TO QUEUE!\n",
            "]   Saved.\n" }));

    // The drop-down over the results: its face, the number and the task
    // on it, and the badge's sticker (the stand-in art of page 2's
    // stickers); none of it before or after.
    const std::string frames = dir + "/day-frames";
    constexpr uint32_t kFace = 0xFFF8D0, kSticker = 0x60A0E0;
    const auto banner = [&](int frame) {
        return pixelsOf(frames, frame, kFace, 268, 0, 600, 100) > 30000
            && pixelsOf(frames, frame, kSticker, 304, 30, 44, 44) > 1500; // under its caption
    };
    EXPECT_FALSE(banner(kBannerBefore));
    for (int frame = kBannerFrom; frame <= kBannerTo; frame += kPngEvery) {
        EXPECT_TRUE(banner(frame)) << frame;
        EXPECT_GT(darkPixelsIn(frames, frame, 390, 10, 120, 30), 100) << "the number, " << frame;
        EXPECT_GT(darkPixelsIn(frames, frame, 390, 46, 440, 40), 1000) << "the task, " << frame;
    }
    EXPECT_FALSE(banner(kBannerGone));

    // The day's save holds the badge earned and its tally at seven days.
    const std::string saved = readAll(gametest::playedday::slotFile(m_root + "/day", 1));
    EXPECT_EQ(savedIntegers(saved, "medalsEarned"), (std::map<long, long> { { 30, 1 } }));
    const std::map<long, long> progress = savedIntegers(saved, "medalProgress");
    ASSERT_TRUE(progress.count(30));
    EXPECT_EQ(progress.at(30), 7);

    for (int frame = kWholeEvery; frame <= kDayFrames; frame += kWholeEvery)
        expectPaintedAsWhole(frames, dir + "/day-whole-frames", frame);

    // Between days: the stickers tab, then SORT: EARNED in the sort box.
    std::ofstream(dir + "/album.txt") << "100 tap 568 440\n" // Play
                                      << "115 tap 192 312\n" // slot 1
                                      << "140 tap 372 36\n" // the stickers tab
                                      << "200 tap 60 28\n" // the sort button
                                      << "215 tap 190 202\n"; // earned
    constexpr FrameSpan kAlbumCompared { 150, kAlbumFrames, 5 };
    const Runs album = playBoth(writtenSlots(m_root + "/day"), "album", "album.txt", kAlbumFrames,
        { kAlbumCompared }, { kAlbumCompared });
    ASSERT_EQ(album.run.status, 0) << album.run.output;
    EXPECT_EQ(album.run.output.find("Error #"), std::string::npos) << album.run.output;
    EXPECT_TRUE(linesInOrder(album.run.output,
        { "]   Load from Existing Slot 1\n", "]   Switched to section: stats\n",
            "]   Switched to section: stickers\n" }));
    const std::string albumFrames = dir + "/album-frames";
    // The first panel's title: an unearned badge's before, Piggy Bank's in
    // the earned colour after.
    constexpr uint32_t kEarned = 0xFF8417, kUnearned = 0x1E6669;
    EXPECT_GT(pixelsOf(albumFrames, kSortShown, kUnearned, 10, 64, 380, 30), 20);
    EXPECT_EQ(pixelsOf(albumFrames, kSortShown, kEarned, 10, 64, 380, 30), 0);
    EXPECT_GT(pixelsOf(albumFrames, kSorted, kEarned, 10, 64, 380, 30), 20);
    // Page 2's dot lit, and its Piggy Bank sticker outlined.
    constexpr uint32_t kLit = 0xF08020;
    const auto dot = [&](int frame, int page) { return rgbAt(albumFrames, frame, 482 + 20 * page, 614); };
    EXPECT_EQ(dot(kSortShown, 0), kLit);
    EXPECT_NE(dot(kSortShown, 2), kLit);
    EXPECT_NE(dot(kSorted, 0), kLit);
    EXPECT_EQ(dot(kSorted, 2), kLit);
    EXPECT_EQ(rgbAt(albumFrames, kSorted, 312, 420), kLit);
    for (int frame = kAlbumCompared.first; frame <= kAlbumFrames; frame += kAlbumCompared.every)
        expectPaintedAsWhole(albumFrames, dir + "/album-whole-frames", frame);
}

} // namespace tvmplus::progresstest::badgeprogram
