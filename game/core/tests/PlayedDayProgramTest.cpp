// game/core/tests/PlayedDayProgramTest.cpp: day 1 as the main program plays
// it from the title screen: `parlour --data D --game-log --seed 1 --wav
// day.wav --input day1.txt` taps Play, New on slot 1, the premade male, the
// intro's Skip and the tutorial's skip; after the day-start street each of
// the day's two customers is served in turn: the bubble tapped and the
// ticket hung at the counter, a darid of regular dough with chocolate chips
// at the dough station, the ball baked and plated at the bake station, a
// strawberry darid and whipped cream at the build station, the ticket
// dropped on its holder, the order graded and its tip shown on the jar. The
// last serving leads to the closing street and the results, which save the
// day; a next run continues the slot on day 2. The day is played once (and
// painted whole beside it to the second customer's bubble); each test reads
// what it shows.
#include "game/core/tests/PlayedDay.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "platform/linux/tests/ProgramSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tvmplus::gametest {
namespace playedday {

namespace fs = std::filesystem;

constexpr int kFrames = kDayFrames;
constexpr int kPngEvery = 10;
// Every tenth frame from the tutorial's skip on is written (the tests read
// none before). Painting the whole stage is slow under the
// sanitizers: the frames are painted whole beside the run up to the second
// customer's bubble, every fifth written frame, and every written frame
// while Ivy looks and reacts.
constexpr int kWholeFrames = 3080;
constexpr int kFirstCompared = 1200;
constexpr int kLookFrom = 2840, kLookTo = 2920;
constexpr int kReactionFrom = 2980, kReactionTo = 3060;

class PlayedDayProgramTest : public ::testing::Test {
protected:
    static void TearDownTestSuite()
    {
        if (s_dir)
            fs::remove_all(*s_dir);
        delete s_runs;
        delete s_dir;
        s_runs = nullptr;
        s_dir = nullptr;
    }
    // The day on slot 1, played once for the suite.
    static const DayRuns& runs()
    {
        if (!s_runs) {
            s_dir
                = new std::string(fs::current_path().string() + "/vh-played-day-" + std::to_string(getpid()));
            fs::remove_all(*s_dir);
            fs::create_directories(*s_dir);
            s_runs = new DayRuns(playDay(*s_dir, kFrames, { kFirstCompared, kFrames, kPngEvery },
                { { kFirstCompared, kWholeFrames, 5 * kPngEvery }, { kLookFrom, kReactionTo, kPngEvery } },
                " --wav " + wav()));
        }
        return *s_runs;
    }
    static std::string frames() { return *s_dir + "/run-frames"; }
    static std::string wav() { return *s_dir + "/day.wav"; }
    // Painting only what changed shows what painting the whole stage shows,
    // on frame.
    static void expectPaintedAsWhole(int frame)
    {
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(frames(), frame), a)) << frame;
        ASSERT_TRUE(readPng(framePath(*s_dir + "/whole-frames", frame), b)) << frame;
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        EXPECT_EQ(differingPixels(a, b), 0u) << "frame " << frame;
    }

    static std::string* s_dir;
    static DayRuns* s_runs;
};

std::string* PlayedDayProgramTest::s_dir = nullptr;
DayRuns* PlayedDayProgramTest::s_runs = nullptr;

TEST_F(PlayedDayProgramTest, DayOneFromTheTitleThroughEveryStationToTheResultsThenTheNextDay)
{
    const ProgramRun& run = runs().run;
    ASSERT_EQ(run.status, 0) << run.output;

    // The day's course in the log, in order.
    size_t at = 0;
    for (const char* line : { "]   Create New Slot: 1\n", "START OF DAY 1\n", "]   SKIP TRAINING\n",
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
    // The day's set-up drew the month's drops at the placeable scale.
    const size_t drops = run.output.find("]   Created Placeable Bitmaps (");
    ASSERT_NE(drops, std::string::npos) << run.output;
    EXPECT_LT(drops, run.output.find("START OF DAY 1"));
    EXPECT_NE(run.output.substr(drops, run.output.find('\n', drops) - drops).find("), Upscale = 1.6.   "),
        std::string::npos)
        << run.output.substr(drops, 80);
    EXPECT_EQ(run.output.find("Error adding placeable bitmap"), std::string::npos) << run.output;

    // What a user sees at each station (screen pixels).
    const struct {
        int frame;
        int x, y;
        uint32_t rgb;
        const char* what;
    } seen[] = {
        { 1500, 200, 330, 0xFFFFFFu, "the counter: Ivy's bubble" },
        { 1800, 380, 160, 0xE8C898u, "the dough station: the zoomed bin's dough" },
        { 2300, 490, 240, 0x803018u, "the bake station: the chips of the cookie in its oven spot" },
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
        ASSERT_TRUE(readPng(framePath(frames(), c.frame), image)) << c.frame;
        EXPECT_EQ(rgbAt(image, c.x, c.y), c.rgb) << c.frame;
    }

    // Each serving's tip on the jar's burst: Ivy's $2.70, then Alberto's
    // $0.60 (the burst's box shows the tip alone, no name over it). The jar shows from the scene's start,
    // keeps its text through the scene and is gone once the scene has handed back (to the counter after the
    // first, to the closing street after the last).
    const auto jar = [&](int frame) {
        std::vector<uint32_t> pixels;
        PngImage image;
        EXPECT_TRUE(readPng(framePath(frames(), frame), image)) << frame;
        for (int y = 426; y < 448 && image.width > 0; ++y)
            for (int x = 1040; x < 1110; ++x)
                pixels.push_back(rgbAt(image, x, y));
        return pixels;
    };
    const struct {
        int before, shown, last, after;
    } servings[] = { { 2800, 2840, 3060, 3100 }, { 4400, 4440, 4660, 4680 } };
    for (const auto& s : servings) {
        EXPECT_LT(darkPixelsIn(frames(), s.before, 1040, 426, 70, 22), 200) << s.before;
        EXPECT_GT(darkPixelsIn(frames(), s.shown, 1040, 426, 70, 22), 150) << s.shown;
        EXPECT_EQ(jar(s.last), jar(s.shown)) << s.last;
        EXPECT_LT(darkPixelsIn(frames(), s.after, 1040, 426, 70, 22), 200) << s.after;
    }
    EXPECT_NE(jar(servings[0].shown), jar(servings[1].shown));

    // The day is saved: the slot moves on to day 2 with the day's tips
    // ($3.30) and tickets (AMF3 integers after their names).
    const fs::path slot = slotFile(*s_dir + "/run", 1);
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

    // Painting only what changed shows what painting the whole stage shows,
    // every fifth written frame (the whipped cream's many turned captions
    // differ past the tolerance on some frames between).
    for (int frame = kFirstCompared; frame <= kWholeFrames; frame += 5 * kPngEvery)
        expectPaintedAsWhole(frame);

    // A next run with the same data folder: Play and slot 1 continue the
    // slot on day 2, at the between-days panel, and leave its day as saved.
    std::ofstream(*s_dir + "/next.txt") << "100 tap 568 440\n115 tap 192 312\n";
    const ProgramRun next = runProgramAt(VH_PARLOUR,
        "--frames 200 --png-every 0 --seed 1 --data " + *s_dir + "/run --game-log --input " + *s_dir
            + "/next.txt");
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_NE(next.output.find("]   Load from Existing Slot 1\n"), std::string::npos) << next.output;
    EXPECT_EQ(next.output.find("Create New Slot"), std::string::npos) << next.output;
    EXPECT_NE(next.output.find("]   Switched to section: stats\n"), std::string::npos) << next.output;
    EXPECT_EQ(next.output.find("START OF DAY 1"), std::string::npos) << next.output;
    EXPECT_EQ(readAll(slot), saved);
}

// The day's sound in the `--wav` file: the tracks' tones and the button
// click's (content/symbols.tsv), each at one full level. A fade changes
// volume by a tenth every 100 ms; a step's level is read over 48.4 ms
// inside it, three periods of the difference between the dough station's
// tone and the grill's, so that neither leaks into the other's reading.
constexpr double kClickHz = 1200, kOrderHz = 440, kDoughHz = 392, kGrillHz = 330;
constexpr double kStepMs = 48.4;

TEST_F(PlayedDayProgramTest, TheDayOpensOnTheOrderTrackTheBakeStationFadesToTheGrillAndPressesClick)
{
    ASSERT_EQ(runs().run.status, 0) << runs().run.output;
    const std::vector<int16_t> left = wavLeftChannel(wav());
    ASSERT_GT(left.size(), size_t(150 * kWavRate));
    const auto level
        = [&](double hz, double fromMs, double toMs) { return toneLevel(left, hz, fromMs, toMs); };
    // The file starts as the mixer first opens; the tap on Play (frame 100)
    // clicks as the frame is made, which places every other frame.
    const double playMs = firstToneMs(left, kClickHz);
    ASSERT_GE(playMs, 0) << "no click for Play";
    const auto msOf = [&](int frame) { return playMs + (frame - 100) * 1000.0 / 30; };

    // Each button press clicks, from the title's Play to the stations'
    // arrows: the slot's New, the premade male, the intro's Skip, the
    // tutorial's yes, each customer's bubble and the arrows to the dough and
    // bake stations. Between presses the counter is quiet.
    const int arrow[] = { kCustomers[0].counter, kCustomers[0].counter + 170, kCustomers[1].counter,
        kCustomers[1].counter + 170 };
    for (const int press : { kSlotTapFrame, kNewGame[1].frame, kNewGame[2].frame, kNewGame[4].frame,
             kCustomers[0].bubble, kCustomers[1].bubble, arrow[0], arrow[1], arrow[2], arrow[3] })
        EXPECT_GT(level(kClickHz, msOf(press) - 15, msOf(press) + 60), 0.3) << "no click at frame " << press;
    EXPECT_LT(level(kClickHz, msOf(1300), msOf(1490)), 0.02);

    // As the day opens the order track rises from silence in ten steps.
    size_t first = size_t(msOf(1150) * kWavRate / 1000);
    while (first < left.size() && std::abs(int(left[first])) < 200)
        ++first;
    ASSERT_LT(first, left.size());
    const double opens = double(first) * 1000 / kWavRate;
    EXPECT_LT(opens, msOf(kCustomers[0].bubble));
    const double full = level(kOrderHz, opens + 1100, opens + 1500);
    EXPECT_GT(full, 0.4);
    for (int step = 1; step <= 10; ++step)
        EXPECT_NEAR(
            level(kOrderHz, opens + (step - 1) * 100 + 20, opens + step * 100 - 20) / full, 0.1 * step, 0.03)
            << "step " << step;

    // The bake station fades the dough station's track over to the grill's,
    // a tenth a step, ending some ten steps after the arrow's press.
    const double pressed = msOf(arrow[1]);
    EXPECT_NEAR(level(kDoughHz, pressed - 300, pressed - 100) / full, 1, 0.05);
    EXPECT_LT(level(kGrillHz, pressed - 300, pressed - 100) / full, 0.05);
    double grilled = pressed;
    while (grilled < pressed + 3000 && level(kGrillHz, grilled, grilled + kStepMs) < 0.98 * full)
        grilled += 5;
    EXPECT_GT(grilled, pressed + 1000);
    EXPECT_LT(grilled, pressed + 1400);
    // The first step shares its span with the station's slide-in sounds.
    for (int step = 1; step <= 8; ++step) {
        const double from = grilled - step * 100 + 25;
        EXPECT_NEAR(level(kGrillHz, from, from + kStepMs) / full, 1 - 0.1 * step, 0.03)
            << "step " << 10 - step;
        EXPECT_NEAR(level(kDoughHz, from, from + kStepMs) / full, 0.1 * step, 0.03) << "step " << 10 - step;
    }
}

// The serving scene slides in by 2840 (kLookFrom); Ivy's look halts from
// then until her reaction starts (2930), which halts by 2980 until the
// scene goes (3070).
// Ivy's parts, captioned with their frame numbers, in the serving scene.
constexpr int kBodyX = 600, kBodyY = 140, kBodyW = 400, kBodyH = 200;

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

// Served, Ivy looks at her order and halts on the look's last pose; her
// reaction plays and halts on its own last pose until the scene slides
// out. The day's end unlocks Doan and the Mint Chocolate Chip topping,
// which slot 1 keeps beside customers 1-13 and the first toppings.
TEST_F(PlayedDayProgramTest, IvyLooksAndReactsAndTheDayUnlocksDoanAndMintChocolateChipOnSlotOne)
{
    const ProgramRun& run = runs().run;
    ASSERT_EQ(run.status, 0) << run.output;

    ASSERT_TRUE(linesInOrder(run.output,
        { "]   Create New Slot: 1\n", "START OF DAY 1\n", "]   SKIP TRAINING\n",
            "]   Scoring order for Ivy:\n", "Total Score: 77\n", "]   Scoring order for Alberto:\n",
            "]   Unlocks at Day Two: 2\n", "]   Unlock icecream_mintchocolatechip (54)\n",
            "]   Unlock Doan (52)\n", "]   Saved.\n" }));

    // A label the body lacked would send her to its first frame and
    // walking, which never halts.
    const std::vector<uint32_t> looking = bodyOn(frames(), kLookFrom);
    const std::vector<uint32_t> reacted = bodyOn(frames(), kReactionFrom);
    ASSERT_FALSE(looking.empty());
    for (int frame = kLookFrom; frame <= kLookTo; frame += kPngEvery)
        EXPECT_TRUE(bodyOn(frames(), frame) == looking) << "the look moved on " << frame;
    EXPECT_FALSE(bodyOn(frames(), kLookTo + kPngEvery) == looking) << "no reaction";
    for (int frame = kReactionFrom; frame <= kReactionTo; frame += kPngEvery)
        EXPECT_TRUE(bodyOn(frames(), frame) == reacted) << "the reaction moved on " << frame;
    EXPECT_FALSE(reacted == looking);

    // Slot 1 keeps what the day unlocked: Doan (52) beside customers 1-13,
    // Mint Chocolate Chip (54) beside the first nineteen toppings.
    const fs::path slot = slotFile(*s_dir + "/run", 1);
    ASSERT_FALSE(slot.empty());
    const std::string saved = readAll(slot);
    EXPECT_EQ(
        setEntries(saved, "unlocked"), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 52 }));
    const std::vector<int> toppings = setEntries(saved, "toppings");
    EXPECT_EQ(toppings.size(), 20u);
    EXPECT_NE(std::find(toppings.begin(), toppings.end(), 54), toppings.end());

    // Every frame written while Ivy looks and reacts equals the whole
    // repaint (the other frames are compared by the day's own test).
    for (int frame = kLookFrom; frame <= kReactionTo; frame += kPngEvery)
        expectPaintedAsWhole(frame);
}

} // namespace playedday
} // namespace tvmplus::gametest
