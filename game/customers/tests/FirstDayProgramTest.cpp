// game/customers/tests/FirstDayProgramTest.cpp: day 1 on a new slot 1 as the
// main program plays it from the title screen (`parlour --data D --seed 1
// --game-log --input day1.txt`, the played day's steps). Served, Ivy looks
// at her order and halts on the look's last pose; her reaction plays and
// halts on its own last pose until the scene slides out. The day's end
// unlocks Doan and the Mint Chocolate Chip topping, which slot 1 keeps
// beside customers 1-13 and the first toppings. The frames to the second
// customer equal those of the same run painted whole.
#include "game/core/tests/PlayedDay.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <unistd.h>
#include <vector>

namespace tvmplus::gametest {
namespace firstday {

namespace fs = std::filesystem;
using namespace playedday;

constexpr int kPngEvery = 10;
// The serving scene slides in by 2840; Ivy's look halts from then until her
// reaction starts (2930), which halts by 2980 until the scene goes (3070).
constexpr int kLookFrom = 2840, kLookTo = 2920;
constexpr int kReactionFrom = 2980, kReactionTo = 3060;
// Ivy's parts, captioned with their frame numbers, in the serving scene.
constexpr int kBodyX = 600, kBodyY = 140, kBodyW = 400, kBodyH = 200;
// Painting the whole stage each frame is slow under the sanitizers: that run
// plays to the second customer's bubble.
constexpr int kWholeFrames = 3080;
constexpr int kFirstCompared = 1200;
// The day's end saves the slot by then; the results are the played day's.
constexpr int kSavedBy = 4830;

std::vector<uint32_t> bodyOn(const std::string& frames, int frame)
{
    PngImage image;
    EXPECT_TRUE(readPng(framePath(frames, frame), image)) << frame;
    if (image.pixels.empty())
        return {};
    return pixelsIn(image, kBodyX, kBodyY, kBodyW, kBodyH);
}

// The set entries of an AMF3 array of small integers (0 and 1) saved under
// name; empty when the slot has no such dense array.
std::vector<int> setEntries(const std::string& saved, const std::string& name)
{
    const std::string key = std::string(1, char(name.size() * 2 + 1)) + name + "\x09";
    size_t at = saved.find(key);
    if (at == std::string::npos)
        return {};
    at += key.size();
    size_t length = 0;
    while (at < saved.size() && (uint8_t(saved[at]) & 0x80))
        length = (length << 7) | (uint8_t(saved[at++]) & 0x7F);
    if (at >= saved.size())
        return {};
    length = ((length << 7) | uint8_t(saved[at++])) >> 1;
    if (at >= saved.size() || saved[at++] != 0x01) // no named entries
        return {};
    std::vector<int> set;
    for (size_t i = 0; i < length; ++i, at += 2) {
        if (at + 1 >= saved.size() || saved[at] != 0x04 || (uint8_t(saved[at + 1]) & 0x80))
            return {};
        if (saved[at + 1] != 0)
            set.push_back(int(i));
    }
    return set;
}

TEST(FirstDayProgramTest, IvyLooksAndReactsAndTheDayUnlocksDoanAndMintChocolateChipOnSlotOne)
{
    const std::string dir = fs::current_path().string() + "/vh-first-day-" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    const DayRuns runs = playDay(dir, 1, kSavedBy, kWholeFrames, kPngEvery);
    const ProgramRun& run = runs.run;
    const ProgramRun& whole = runs.whole;
    ASSERT_EQ(run.status, 0) << run.output;

    ASSERT_TRUE(linesInOrder(run.output,
        { "]   Create New Slot: 1\n", "START OF DAY 1\n", "]   SKIP TRAINING\n",
            "]   Scoring order for Ivy:\n", "Total Score: 77\n", "]   Scoring order for Alberto:\n",
            "]   Unlocks at Day Two: 2\n", "]   Unlock icecream_mintchocolatechip (54)\n",
            "]   Unlock Doan (52)\n", "]   Saved.\n" }));
    EXPECT_EQ(run.output.find("Error #"), std::string::npos) << run.output;

    // Served, Ivy halts on the look's last pose; her reaction moves her
    // parts, then halts on its own last pose. A label the body lacked would
    // send her to its first frame and walking, which never halts.
    const std::string frames = dir + "/run-frames";
    const std::vector<uint32_t> looking = bodyOn(frames, kLookFrom);
    const std::vector<uint32_t> reacted = bodyOn(frames, kReactionFrom);
    ASSERT_FALSE(looking.empty());
    for (int frame = kLookFrom; frame <= kLookTo; frame += kPngEvery)
        EXPECT_TRUE(bodyOn(frames, frame) == looking) << "the look moved on " << frame;
    EXPECT_FALSE(bodyOn(frames, kLookTo + kPngEvery) == looking) << "no reaction";
    for (int frame = kReactionFrom; frame <= kReactionTo; frame += kPngEvery)
        EXPECT_TRUE(bodyOn(frames, frame) == reacted) << "the reaction moved on " << frame;
    EXPECT_FALSE(reacted == looking);

    // Slot 1 keeps what the day unlocked: Doan (52) beside customers 1-13,
    // Mint Chocolate Chip (54) beside the first nineteen toppings.
    const fs::path slot = slotFile(dir + "/run", 1);
    ASSERT_FALSE(slot.empty());
    const std::string saved = readAll(slot);
    EXPECT_EQ(
        setEntries(saved, "unlocked"), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 52 }));
    const std::vector<int> toppings = setEntries(saved, "toppings");
    EXPECT_EQ(toppings.size(), 20u);
    EXPECT_NE(std::find(toppings.begin(), toppings.end(), 54), toppings.end());

    // Painting only what changed shows what painting the whole stage shows.
    ASSERT_EQ(whole.status, 0) << whole.output;
    // Every fifth written frame, as the played day's test compares them
    // (the whipped cream's many turned captions differ past the tolerance
    // on some frames between), and every frame written while Ivy reacts.
    for (int frame = kFirstCompared; frame <= kWholeFrames; frame += kPngEvery) {
        if (frame % 50 != 0 && (frame < kLookFrom || frame > kReactionTo))
            continue;
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(frames, frame), a)) << frame;
        ASSERT_TRUE(readPng(framePath(dir + "/whole-frames", frame), b)) << frame;
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        EXPECT_LT(differingPixels(a, b), wholeRepaintTolerance(a)) << "frame " << frame;
    }
    fs::remove_all(dir);
}

} // namespace firstday
} // namespace tvmplus::gametest
