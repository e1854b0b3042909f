// game/minigames/tests/MiniGameProgramTest.cpp: minigames as the main
// program plays them. The game writes slot 1 at day 8 with 2 tickets; then
// `parlour --data D --seed S --game-log --input minigame.txt` switches cheat
// mode on at the title, continues slot 1 and, on the between-days panel,
// opens the settings and picks a game in their minigame menu. For
// "Zozevoz Ovoz" the host screen opens: Verovev slides in and speaks, Play
// spends a ticket, a power press at 80 and a launch with the ball at x 334
// drop the ball into the prize hole, the reveal shows the prize and one
// bronze star, Skip hands over to the next day's set-up and its panel, and
// Start leads on through the day's unlocks to the street with its day
// ribbon. The batting game is won by three strikes; in the shooting game
// the shots go where the finger taps; the maze is won by swipes, the mess
// by tapping its objects, the mannequin by the outfit remembered, the pipes
// by turning three tiles. The host is also reached as a player reaches
// it, by ending a played day: each of the seven games on its own day, the
// day after the one played (days 7 to 13). The slot holds
// 1 ticket, the play's prize count, the prize (or the tips) and the
// minigame badges' progress; the frames equal those of the same run painted
// whole.
#include "game/core/tests/DayEndFixture.h"
#include "game/core/tests/PlayedInput.h"
#include "game/progress/tests/SlotRuns.h"
#include "game/screens/tests/CheatTaps.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace tvmplus::gametest::minigameprogram {

namespace fs = std::filesystem;

// Screen pixels at 1136 x 640, where stage (x, y) is at (88 + 2x, 2y); the
// minigame's 640 x 480 field is drawn at 1.5 screen pixels a unit.
// The menu's choice on frame kChoose; the panel leaves and the host's
// frame 1 shows 9 frames later. The host's own frames count from there.
constexpr int kChoose = 160;
constexpr int kHostOpens = kChoose + 9;
constexpr int host(int frame)
{
    return kHostOpens + frame - 1;
}
constexpr int kPlay = host(102); // the host waits from its frame 98
// A game's frame n: its first step comes 41 frames after Play's.
constexpr int game(int n)
{
    return host(142 + n);
}
// After a played day, the host's frame 1 shows on kDayHostOpens.
constexpr int kDayHostOpens = 7750;
constexpr int afterDay(int frame)
{
    return kDayHostOpens + frame - 1;
}
constexpr int dayGame(int n)
{
    return afterDay(142 + n);
}
// Day 8 ends this many frames later: its closer is the food critic.
constexpr int kCriticLater = 30;
// The day a person plays to a won prize (content/play), played from slot 1
// on day 7 with one ticket.
constexpr const char* kPrizeDay = "minigame-prize-day.txt";
constexpr int kPngEvery = 10;
// The first frame written once the host shows, the first compared with its
// whole repaint.
constexpr int kFirstCompared = kHostOpens / kPngEvery * kPngEvery + kPngEvery;

struct Tap {
    int frame;
    int x, y;
};

class MiniGameProgramTest : public DayEndFixture {
protected:
    // Each test writes its slot from a new one, the same bytes whichever
    // tests the game served before, so the suite shares one game.
    MiniGameProgramTest()
        : DayEndFixture(GameStart::kOncePerSuite)
    {
    }
    // Slot 1 at day 8 with 2 tickets, its waiter hired already, so that
    // the day's unlocks lead straight to the street.
    void SetUp() override
    {
        DayEndFixture::SetUp();
        ASSERT_EQ(inMovie([&] {
            newSlot();
            const Atom user = get(module(), "userData");
            put(user, "currentDay", num(8));
            put(user, "totalTickets", num(2));
            put(user, "didCreateWaiter", kTrueAtom);
            call(user, "saveData", { kFalseAtom });
        }),
            "");
    }
    // Cheat mode at the title, slot 1, the panel's settings, their
    // minigame menu and its entry (0 to 6), Play on the host, then taps.
    static std::string inputFile(int entry, std::initializer_list<Tap> taps)
    {
        std::string script = screenstest::cheatModeTaps();
        const std::vector<Tap> menu = {
            { 100, 568, 440 }, // Play at the title
            { 115, 192, 312 }, // slot 1: its between-days panel
            { 135, 934, 36 }, // the panel's settings tab, once it has come in
            { 150, 248, 196 }, // the settings' minigame menu
            { kChoose, 248, 234 + 36 * entry }, // the entry
            { kPlay, 1010, 540 }, // the host's Play
        };
        for (const std::vector<Tap>& each : { menu, std::vector<Tap>(taps) })
            for (const Tap& tap : each)
                script += std::to_string(tap.frame) + " tap " + std::to_string(tap.x) + " "
                    + std::to_string(tap.y) + "\n";
        return script;
    }
    // The run, writing every kPngEvery-th frame from the first compared
    // (no check reads one before), each also painted whole beside it.
    void play(const std::string& input, int frames, int seed = 1)
    {
        run(input, frames, seed, pngFrames({ { kFirstCompared, frames, kPngEvery } }),
            wholeBeside(m_root + "/program/whole-frames", 0, kFirstCompared));
    }
    // The run writing only the frames given, each also painted whole.
    void playWriting(const std::string& input, int frames, const std::vector<int>& written)
    {
        std::string spans;
        for (int frame : written)
            spans += (spans.empty() ? "" : ",") + std::to_string(frame) + "-" + std::to_string(frame);
        run(input, frames, 1, " --png-frames " + spans,
            " --whole-out " + m_root + "/program/whole-frames --whole-frames " + spans);
    }
    void run(
        const std::string& input, int frames, int seed, const std::string& written, const std::string& whole)
    {
        const std::string dir = m_root + "/program";
        fs::create_directories(dir);
        std::ofstream(dir + "/minigame.txt") << input;
        m_run = progresstest::playOverCopy(progresstest::writtenSlots(m_root), m_root + "/run",
            "--frames " + std::to_string(frames) + written + " --seed " + std::to_string(seed)
                + " --game-log --input " + dir + "/minigame.txt --out " + dir + "/run-frames" + whole);
        m_frames = dir + "/run-frames";
        m_wholeFrames = dir + "/whole-frames";
        m_last = frames;
    }
    // The slot saved on day (the name, then the integer).
    void expectSlotOnDay(int day)
    {
        const std::string field = std::string("\x07") + "day" + std::string("\x04", 1) + char(day);
        EXPECT_NE(slot().find(field), std::string::npos) << "day " << day;
    }
    // The shooting game's wall at a shot that hit nothing: a splat of one
    // of its four kinds.
    void expectWallSplat(int frame, int x, int y)
    {
        const uint32_t splat = rgbAt(m_frames, frame, x, y);
        EXPECT_TRUE(splat == 0x3090E0 || splat == 0x40A0F0 || splat == 0x2080D0 || splat == 0x50B0F0)
            << std::hex << splat << " on frame " << std::dec << frame;
    }
    // Screen pixels of the run's frames, each what a user sees there.
    struct Seen {
        int frame;
        int x, y;
        uint32_t rgb;
        const char* what;
    };
    // Slot 1 at day (1 ticket) played to its end the way a player ends a
    // day, by the steps of content/play/minigame-prize-day.txt up to the
    // host. Days 6 to 10 of this slot bring the same four customers bar the
    // closer: Alberto, Joy phoning in to dine, Ivy with the new special and
    // the day's closer, each served a plain cookie with one scoop, no
    // topping. The results save the next day and the one ticket the meter
    // gave (2 in all), then hand over to the host on kDayHostOpens, or
    // kCriticLater frames on for day 8's food critic: his first order is
    // taken with the critic's hint up and he speaks longer, so the counter
    // shows again on 6000, and he gets the fudge dough he asks for.
    PlayedInput playedDay(int day)
    {
        EXPECT_EQ(inMovie([&] {
            const Atom user = get(module(), "userData");
            put(user, "currentDay", num(day));
            put(user, "totalTickets", num(1));
            call(user, "saveData", { kFalseAtom });
        }),
            "");
        constexpr int kCloserServed = 5970;
        PlayedInput in = PlayedInput::fromPlayFile(kPrizeDay, day == 8 ? kCloserServed : kDayHostOpens);
        EXPECT_NE(in.script.find("\n5560 tap 200 350\n"), std::string::npos) << "no closer in " << kPrizeDay;
        if (day == 8) {
            // The fudge bin, the first of the dough bins, then the ticket
            // onto its holder.
            in.orderToDarid(6000, false, 278);
            in.drag(6000 + 1020, 10, 1040, 300, 240, 400);
        }
        return in;
    }
    // The course of a played day in the log, from the slot to its end.
    void expectDayLogged(int day)
    {
        const std::string start = "START OF DAY " + std::to_string(day) + "\n";
        expectLogged({ "]   Load from Existing Slot 1\n", start.c_str(), "]   Scoring order for Joy:\n",
            "]   Scoring order for Alberto:\n", "]   Scoring order for Ivy:\n",
            "]   No more customers! Time to end it!\n", "]   Saved.\n",
            "]   End Of Day Backdrop: ", "]   Earned 0 prizes.  Show 0 bronze Stars.\n" });
    }
    // A played day's run writing only the frames seen and extra, each
    // also painted whole.
    void playDayWriting(
        const PlayedInput& in, int frames, const std::vector<Seen>& seen, std::vector<int> extra = {})
    {
        for (const Seen& each : seen)
            extra.push_back(each.frame);
        std::sort(extra.begin(), extra.end());
        extra.erase(std::unique(extra.begin(), extra.end()), extra.end());
        m_written = extra;
        m_seen = seen;
        playWriting(in.script, frames, m_written);
    }
    // A played day's run that ended well, the day in the log, then the
    // game's own lines; what it was to show; the slot holding the play's
    // prize counts and what it won, saved on the next day; every frame
    // written equal to its whole repaint.
    void expectPlayedDayWon(int day, std::initializer_list<const char*> logged,
        std::initializer_list<char> counts, const std::string& won)
    {
        ASSERT_NO_FATAL_FAILURE(expectRan());
        expectDayLogged(day);
        expectLogged(logged);
        expectSeen(m_seen);
        expectSlotHolds(counts, won);
        expectSlotOnDay(day + 1);
        for (int frame : m_written)
            expectPaintedAsWhole(frame);
    }
    // The lines in this order in the run's log.
    void expectLogged(std::initializer_list<const char*> lines)
    {
        size_t at = 0;
        for (const char* line : lines) {
            const size_t found = m_run.output.find(line, at);
            ASSERT_NE(found, std::string::npos) << "in order: " << line << m_run.output;
            at = found;
        }
    }
    std::string slot()
    {
        for (const auto& entry : fs::recursive_directory_iterator(m_root + "/run"))
            if (entry.path().filename() == "zumpasdollopiatogo1.sol")
                return readAll(entry.path());
        return {};
    }
    // "minigamePrizes" as saved: seven small integers.
    static std::string prizeCounts(std::initializer_list<char> counts)
    {
        std::string bytes = "\x1dminigamePrizes\x09\x0f\x01";
        for (char count : counts)
            bytes += std::string("\x04", 1) + count;
        return bytes;
    }
    // The run ended well and no script error escaped a frame.
    void expectRan()
    {
        ASSERT_EQ(m_run.status, 0) << m_run.output;
        EXPECT_EQ(m_run.output.find("Error #"), std::string::npos) << m_run.output;
    }
    // The slot: the ticket spent, the play's prize counts (seven) and what
    // it won.
    void expectSlotHolds(std::initializer_list<char> counts, const std::string& won)
    {
        const std::string bytes = slot();
        ASSERT_FALSE(bytes.empty());
        for (const std::string& field : { std::string("\x0ftickets\x04\x01", 10), prizeCounts(counts), won })
            EXPECT_NE(bytes.find(field), std::string::npos) << field;
    }
    void expectSeen(const std::vector<Seen>& seen)
    {
        for (const Seen& c : seen) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(rgbAt(m_frames, c.frame, c.x, c.y), c.rgb) << c.frame;
        }
    }
    // Painting only what changed shows what painting the whole stage
    // shows, from the host's first frame on.
    void expectPaintedAsWhole()
    {
        for (int frame = kFirstCompared; frame <= m_last; frame += kPngEvery)
            expectPaintedAsWhole(frame);
    }
    void expectPaintedAsWhole(int frame)
    {
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(m_frames, frame), a)) << frame;
        ASSERT_TRUE(readPng(framePath(m_wholeFrames, frame), b)) << frame;
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        EXPECT_EQ(frameDifference(a, b).worst, 0) << "frame " << frame;
    }

    ProgramRun m_run;
    std::string m_frames, m_wholeFrames;
    int m_last = 0;
    std::vector<int> m_written;
    std::vector<Seen> m_seen;
};

TEST_F(MiniGameProgramTest, TheMenusSkeeballIsWonItsPrizeRevealedAndSkipLeadsToTheNextDay)
{
    // The meter climbs 8 a frame, so its tenth step shows 80, and the ball
    // then rolls from x 46 at 16 a frame: 18 steps bring it to 334.
    constexpr int kPower = game(11);
    constexpr int kSkip = host(402); // the title again, the last ticket left
    constexpr int kStart = host(502); // the next day's panel has come in
    play(inputFile(5,
             {
                 { kPower, 928, 628 }, // the power button
                 { kPower + 18, 928, 628 }, // the launch button in its place
                 { kSkip, 40, 540 }, // the host's Skip
                 { kStart, 1088, 600 }, // the panel's Start
             }),
        host(560));
    ASSERT_EQ(m_run.status, 0) << m_run.output;
    EXPECT_EQ(m_run.output.find("Error #"), std::string::npos) << m_run.output;

    // The course in the log, in order: the menu's game at its first
    // difficulty, its prize saved and counted, then the next day's panel
    // and, from Start, the day's lineup and the street.
    expectLogged({ "]   Load from Existing Slot 1\n", "]   Switched to section: settings\n",
        "]   Earned 0 prizes.  Show 0 bronze Stars.\n", "]   Get starting level: 0\n", "]   Regular Prize\n",
        "]   (poster_chocolateicecream)\n", "]   Saved.\n", "]   Earned 1 prizes.  Show 1 bronze Stars.\n",
        "]   Switched to section: stats\n", "]   Chosen Customers Today: ", "]   No unlocks.\n",
        "]   Start Day Backdrop Width: " });
    // One play, one save: Skip spends nothing and writes nothing.
    const size_t saved = m_run.output.find("]   Saved.\n");
    EXPECT_EQ(m_run.output.find("]   Saved.\n", saved + 1), std::string::npos);

    // What a user sees (screen pixels).
    expectSeen({
        { host(62), 190, 330, 0xD8E8F8u, "the host's backdrop: Verovev not yet in" },
        { host(72), 190, 330, 0xE17FB6u, "Verovev slid in" },
        { host(82), 300, 230, 0xD8E8F8u, "no speech bubble yet" },
        { host(92), 300, 230, 0xFFFFFFu, "Verovev speaks" },
        { host(92), 180, 565, 0x505050u, "no star earned yet" },
        { host(202), 587, 140, 0x4050B0u, "the skeeball board's prize hole" },
        { host(262), 400, 240, 0xFFF8E0u, "the prize revealed" },
        { host(262), 180, 565, 0xC07830u, "one bronze star" },
        { host(492), 568, 320, 0xF8F0E0u, "the next day's panel" },
        { host(552), 940, 585, 0x3060D0u, "the street's day ribbon" },
    });

    // The slot: the ticket spent, skeeball's prize count and the poster.
    const std::string bytes = slot();
    ASSERT_FALSE(bytes.empty());
    for (const std::string& field : { std::string("\x0ftickets\x04\x01", 10),
             prizeCounts({ 0, 1, 0, 0, 0, 0, 0 }), std::string("poster_chocolateicecream") })
        EXPECT_NE(bytes.find(field), std::string::npos) << field;
    // The badges of playing Verovev's minigames and of earning their
    // prizes, entries 42 to 44 of "medalProgress", count the play and the
    // prize; none before them moved (an array of small integers, each 0x04
    // and one byte).
    const size_t medals = bytes.find("\x1bmedalProgress\x09");
    ASSERT_NE(medals, std::string::npos);
    // The name and the marker, the length (90, two bytes), no named entries.
    const size_t first = medals + 15 + 2 + 1;
    ASSERT_LT(first + 2 * 45, bytes.size());
    for (int i = 0; i < 45; ++i) {
        ASSERT_EQ(bytes[first + 2 * size_t(i)], '\x04') << i;
        EXPECT_EQ(int(bytes[first + 2 * size_t(i) + 1]), i >= 42 ? 1 : 0) << "entry " << i;
    }
    expectPaintedAsWhole();
}

// The menu's fifth entry, the batting game, with the draws of seed 7: three
// taps with the dot clear of the first bat shape are three strikes, the
// batter is out and the reveal shows the pitching board's first prize.
TEST_F(MiniGameProgramTest, TheMenusBattingGameStrikesTheBatterOutForItsPrize)
{
    // Each pitch waits out a pause and the batter box's 50 frames; these
    // taps find the dot away from the bat.
    play(inputFile(4, { { game(130), 568, 400 }, { game(272), 568, 400 }, { game(414), 568, 400 } }),
        game(502), 7);
    ASSERT_NO_FATAL_FAILURE(expectRan());
    expectLogged({ "]   Get starting level: 0\n", "]   Bat Shape: 1\n", "]    - Didn't hit at all.",
        "]    - Didn't hit at all.", "]    - Didn't hit at all.", "]   Regular Prize\n", "]   Saved.\n",
        "]   Earned 1 prizes.  Show 1 bronze Stars.\n" });
    EXPECT_EQ(m_run.output.find("HIT CENTER"), std::string::npos) << m_run.output;
    // The strike lights come on one by one; "out" follows the third.
    constexpr uint32_t kOff = 0x404040, kOn = 0xF0C000; // the lights' own art, off and on
    const struct {
        int frame;
        uint32_t lights[3];
        int x, y;
        uint32_t rgb;
        const char* what;
    } seen[] = {
        { game(170), { kOn, kOff, kOff }, 568, 252, 0xFFFFFFu, "the first strike" },
        { game(310), { kOn, kOn, kOff }, 568, 252, 0xFFFFFFu, "the second strike" },
        { game(450), { kOn, kOn, kOn }, 568, 252, 0x60E060u, "out" },
    };
    for (const auto& c : seen) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rgbAt(m_frames, c.frame, c.x, c.y), c.rgb);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rgbAt(m_frames, c.frame, 136 + 45 * i, 30), c.lights[i]) << i;
    }
    // The reveal: the prize and one bronze star.
    EXPECT_EQ(rgbAt(m_frames, game(500), 400, 240), 0xFFF8E0u);
    EXPECT_EQ(rgbAt(m_frames, game(500), 180, 565), 0xC07830u);
    // The slot: the ticket spent, the batting game's prize count and the
    // prize among the clothes.
    expectSlotHolds({ 0, 0, 0, 0, 0, 0, 1 }, "tint_polo_4");
    expectPaintedAsWhole();
}

// The menu's last entry, Duvo Dezo at level 1: shots go where the finger
// taps. Three habanditos and the chilifeather are hit as they stand, a tap
// on the sky leaves a splat; four hits of the ten needed lose and pay 10
// tips each.
TEST_F(MiniGameProgramTest, TheMenusShootingGameHitsTheTargetsTappedAndPaysForThem)
{
    // Screen points of the level's targets at their height, and a point
    // of sky: the scene's (x, y) lies at (88 + 1.5x, 1.5y).
    constexpr Tap kFirst { game(130), 472, 457 }, kSecond { game(140), 604, 442 },
        kSky { game(160), 568, 150 }, kThird { game(185), 170, 309 }, kFeather { game(305), 568, 99 };
    play(inputFile(6, { kFirst, kSecond, kSky, kThird, kFeather }), game(550));
    ASSERT_NO_FATAL_FAILURE(expectRan());
    expectLogged({ "]   Get starting level: 0\n", "]   Hit 1 Chilifeathers\n", "]   Saved.\n",
        "]   Earned 0 prizes.  Show 0 bronze Stars.\n" });
    EXPECT_EQ(m_run.output.find("Regular Prize"), std::string::npos) << m_run.output;
    constexpr uint32_t kSkyColour = 0x9CC8E8, kHabandito = 0xE04020, kSplat = 0x60C0FF;
    expectSeen({
        { game(120), 470, 436, kHabandito, "the first target risen, dry" },
        { game(130), 470, 436, kSplat, "the first target splashed where tapped" },
        { game(150), 472, 457, kSkyColour, "the first target fallen away" },
        { game(190), 169, 250, kSplat, "the guacamonster splashed" },
        { game(310), 568, 40, kSplat, "the chilifeather splashed" },
        { game(520), 660, 300, 0xE0FFE0u, "the host's tips for the hits" },
    });
    // The shot at the sky leaves a splat of the wall's four kinds there,
    // to the end of play.
    for (int frame : { game(190), game(290) })
        expectWallSplat(frame, kSky.x, kSky.y);
    // The slot: the ticket spent, no prize, 40 tips.
    expectSlotHolds({ 0, 0, 0, 0, 0, 0, 0 }, std::string("\x09tips\x04\x28", 7));
    expectPaintedAsWhole();
}

// The menu's first entry, Ravura Rivuze's first maze: five swipes slide the
// ball from its start at the top through three turns to the goal.
TEST_F(MiniGameProgramTest, TheMenusSliderIsWonBySwipesToTheGoal)
{
    // A swipe: a press, a move of 40 units on the next frame, a release.
    std::string swipes;
    const struct {
        int dx, dy;
    } ways[] = { { 0, 60 }, { 60, 0 }, { 0, -60 }, { 60, 0 }, { 0, 60 } };
    int frame = game(10);
    for (const auto& way : ways) {
        const std::string to = std::to_string(568 + way.dx) + " " + std::to_string(320 + way.dy) + "\n";
        swipes += std::to_string(frame) + " down 568 320\n" + std::to_string(frame + 1) + " move " + to
            + std::to_string(frame + 2) + " up " + to;
        frame += 30;
    }
    play(inputFile(0, {}) + swipes, game(230));
    ASSERT_NO_FATAL_FAILURE(expectRan());
    expectLogged({ "]   Get starting level: 0\n", "]   Play Boing\n", "]   Regular Prize\n",
        "]   (tint_tshirt_splatter:S-LO-FU)\n", "]   Saved.\n",
        "]   Earned 1 prizes.  Show 1 bronze Stars.\n" });
    constexpr uint32_t kBall = 0xF0F0F0, kGoal = 0xF0D040;
    expectSeen({
        { game(130), 845, 113, kBall, "the ball come to rest right of the maze's top" },
        { game(130), 875, 440, kGoal, "the goal four tiles below it" },
        { game(130), 875, 522, 0x406080u, "the wall under the goal" },
        { game(130), 957, 440, 0x406080u, "the wall right of the goal" },
        { game(170), 845, 413, kBall, "the ball on the goal" },
        { game(230), 400, 240, 0xFFF8E0u, "the prize revealed" },
        { game(230), 180, 565, 0xC07830u, "one bronze star" },
    });
    expectSlotHolds({ 0, 0, 0, 1, 0, 0, 0 }, "tint_tshirt_splatter");
    expectPaintedAsWhole();
}

// The menu's second entry, Dazuz's Mess's first game: a tap on each of its
// three objects where the scene holds them ticks its thumbnail, and the
// third wins.
TEST_F(MiniGameProgramTest, TheMenusMessIsWonByTappingItsObjects)
{
    // Objects 40, 64 and 42 at the scene's (230, 210), (230, 330) and
    // (330, 210): the game's clip stands 21 units higher than the others.
    play(
        inputFile(1, { { game(60), 433, 273 }, { game(80), 433, 453 }, { game(100), 583, 273 } }), game(170));
    ASSERT_NO_FATAL_FAILURE(expectRan());
    EXPECT_EQ(m_run.output.find("Clicked Cookie"), std::string::npos) << m_run.output;
    expectLogged({ "]   Get starting level: 0\n", "]   Regular Prize\n", "]   (furni_bigtop_balloons)\n",
        "]   Saved.\n", "]   Earned 1 prizes.  Show 1 bronze Stars.\n" });
    // The scene shows each object in its picture's colour where it lies.
    expectSeen({
        { game(50), 433, 273, 0x7878A0u, "object 40 in the scene" },
        { game(50), 433, 453, 0xA848A0u, "object 64 in the scene" },
        { game(50), 583, 273, 0x7C74A0u, "object 42 in the scene" },
    });
    // Each thumbnail's left edge: its picture, then the tick's outline.
    constexpr uint32_t kTick = 0x30A030;
    const struct {
        int x;
        uint32_t picture;
    } thumbs[] = { { 119, 0x7878A0 }, { 201, 0xA7479F }, { 284, 0x7C74A0 } };
    const struct {
        int frame, ticked;
    } seen[] = { { game(50), 0 }, { game(90), 2 }, { game(110), 3 } };
    for (const auto& at : seen)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rgbAt(m_frames, at.frame, thumbs[i].x, 600), i < at.ticked ? kTick : thumbs[i].picture)
                << "thumbnail " << i << " on frame " << at.frame;
    EXPECT_EQ(rgbAt(m_frames, game(170), 568, 320), 0xFFF8E0u);
    EXPECT_EQ(rgbAt(m_frames, game(170), 180, 565), 0xC07830u);
    expectSlotHolds({ 0, 0, 0, 0, 0, 1, 0 }, "furni_bigtop_balloons");
    expectPaintedAsWhole();
}

// The menu's fourth entry, Zuza's Vevazuveru's first board: three free
// tiles turned a quarter each and the wheel tapped, the chili runs from the
// spigot through every tile of the way to the end piece and fills the bowl.
TEST_F(MiniGameProgramTest, TheMenusPipesAreTurnedAndFillTheBowl)
{
    // Tile (x, y) at the screen's (376 + 96x, 104 + 96y); the wheel above
    // the spigot on row 3.
    play(inputFile(3,
             { { game(40), 664, 200 }, { game(50), 664, 392 }, { game(60), 472, 296 },
                 { game(80), 868, 347 } }),
        game(210));
    ASSERT_NO_FATAL_FAILURE(expectRan());
    expectLogged({ "]   Get starting level: 0\n", "]   CHECK PIPES\n",
        "--> 4,3 --> 4,2 --> 4,1 --> 3,1 --> 3,2 --> 3,3 --> 2,3 --> 1,3 --> 1,2 OK, 0, 2 -- straight",
        "]   Regular Prize\n", "]   Success?: true.  Did reach end?: true\n", "]   Finish filling bowl!\n",
        "]   Saved.\n", "]   Earned 1 prizes.  Show 1 bronze Stars.\n" });
    expectSeen({
        { game(90), 150, 625, 0x402010u, "the bowl empty" },
        { game(150), 150, 625, 0xC01810u, "the bowl filled" },
        { game(210), 400, 240, 0xFFF8E0u, "the prize revealed" },
        { game(210), 180, 565, 0xC07830u, "one bronze star" },
    });
    expectSlotHolds({ 0, 0, 0, 0, 1, 0, 0 }, "furni_easter_table_small");
    expectPaintedAsWhole();
}

// The menu's third entry, Zeravid Urezev's first game with the draws of
// seed 1: the worker shows an outfit of shirt, trousers and shoes, the
// curtain closes, and the three thumbnails of what she wore, picked from the
// nine and confirmed, dress the mannequin to a match.
TEST_F(MiniGameProgramTest, TheMenusFashionIsWonByTheOutfitRemembered)
{
    // Thumbnail i in column i / 3, row i % 3 of the panel, from the
    // screen's (595, 172) 120 pixels apart; the panel's Done below them.
    const auto thumb = [](int frame, int i) {
        return Tap { frame, 595 + 120 * (i / 3), 172 + 120 * (i % 3) };
    };
    play(inputFile(
             2, { thumb(game(300), 0), thumb(game(310), 4), thumb(game(320), 8), { game(330), 932, 522 } }),
        game(470));
    ASSERT_NO_FATAL_FAILURE(expectRan());
    expectLogged({ "]   Get starting level: 0\n", "]   (Not using jacket/acc: Difficulty = 1, Thumbs = 9)\n",
        "]   Clicked Thumb: 0\n", "]   Clicked Thumb: 4\n", "]   Clicked Thumb: 8\n", "]   CLICKED DONE\n",
        "]   Num Correct: 3/3 (0 Wrong)\n", "]   Regular Prize\n", "]   Saved.\n",
        "]   Earned 1 prizes.  Show 1 bronze Stars.\n" });
    // The thumbnails picked turn green, the others stay (each seen at its
    // top right corner, clear of the garment's art); the match shows "yes", then
    // the prize is revealed.
    constexpr uint32_t kOff = 0xF0F0F0, kOn = 0xA0E0A0;
    expectSeen({
        { game(290), 640, 125, kOff, "no thumbnail picked yet" },
        { game(320), 640, 125, kOn, "thumbnail 0 picked" },
        { game(320), 760, 245, kOn, "thumbnail 4 picked" },
        { game(320), 880, 365, kOn, "thumbnail 8 picked" },
        { game(320), 640, 245, kOff, "thumbnail 1 left" },
        { game(320), 760, 125, kOff, "thumbnail 3 left" },
        { game(390), 568, 320, 0x60E060u, "the match's \"yes\"" },
        { game(470), 400, 240, 0xFFF8E0u, "the prize revealed" },
        { game(470), 180, 565, 0xC07830u, "one bronze star" },
    });
    expectSlotHolds({ 0, 0, 1, 0, 0, 0, 0 }, "furni_bigtop_gumball_caramelapple");
    expectPaintedAsWhole();
}

// Day 7 played to its end from slot 1 (1 ticket) by the file a person
// plays, the way a player ends a day: its four customers (Alberto, Joy
// phoning in to dine, Ivy with the new special, Zorizod closing) each
// served a plain cookie with one scoop, no topping. The day's results save day 8 and the one ticket the meter
// gave (2 in all), then hand over to the host, which plays the day's game,
// Zozevoz Ovoz, won as from the menu; Skip leads to the between-days panel.
TEST_F(MiniGameProgramTest, APlayedDaysEndOpensTheHostWhoseSkeeballIsWonAndSkipped)
{
    // The whole day and the host's taps as a person plays them.
    playedDay(7);
    const PlayedInput in = PlayedInput::fromPlayFile(kPrizeDay);
    const auto at = afterDay;
    const std::vector<Seen> seen = {
        { at(63), 190, 330, 0xD8E8F8u, "the host's backdrop: Verovev not yet in" },
        { at(72), 190, 330, 0xE17FB6u, "Verovev slid in" },
        { at(82), 300, 230, 0xD8E8F8u, "no speech bubble yet" },
        { at(92), 300, 230, 0xFFFFFFu, "Verovev speaks" },
        { at(92), 180, 565, 0x505050u, "no star earned yet" },
        { at(202), 587, 140, 0x4050B0u, "the skeeball board's prize hole" },
        { at(262), 400, 240, 0xFFF8E0u, "the prize revealed" },
        { at(262), 180, 565, 0xC07830u, "one bronze star" },
        { at(492), 568, 320, 0xF8F0E0u, "the between-days panel" },
    };
    playDayWriting(in, at(492), seen);
    ASSERT_EQ(m_run.status, 0) << m_run.output;
    // No script error escaped a frame (the waiter's phone pose included).
    const size_t error = m_run.output.find("Error #");
    EXPECT_EQ(error, std::string::npos) << m_run.output.substr(error == std::string::npos ? 0 : error, 200);

    // The day served and ended, its results saved, then the day's game.
    expectLogged({ "]   Load from Existing Slot 1\n", "START OF DAY 7\n", "]   Scoring order for Joy:\n",
        "]   Scoring order for Alberto:\n", "]   Scoring order for Ivy:\n",
        "]   Scoring order for Zorizod:\n", "]   No more customers! Time to end it!\n", "]   Saved.\n",
        "]   End Of Day Backdrop: ", "]   Earned 0 prizes.  Show 0 bronze Stars.\n",
        "]   Get starting level: 0\n", "]   Regular Prize\n", "]   (poster_chocolateicecream)\n",
        "]   Saved.\n", "]   Earned 1 prizes.  Show 1 bronze Stars.\n", "]   Switched to section: stats\n" });
    expectSeen(seen);
    // The ticket spent, skeeball's prize count and the poster, on day 8.
    expectSlotHolds({ 0, 1, 0, 0, 0, 0, 0 }, "poster_chocolateicecream");
    expectSlotOnDay(8);
    for (int frame : m_written)
        expectPaintedAsWhole(frame);
}

// Day 6 played to its end opens the host on day 7's game, Duvo Dezo at
// level 1, played as from the menu: each target rises on its start frame,
// the taps hit three habanditos and the chilifeather, the tap on the sky
// leaves a splat, and the four hits pay 40 tips.
TEST_F(MiniGameProgramTest, APlayedDaysEndOpensTheShootingGameOnTheNextDay)
{
    PlayedInput in = playedDay(6);
    const auto game = dayGame;
    in.tap(afterDay(102), 1010, 540); // Play
    constexpr Tap kSky { game(160), 568, 150 };
    const Tap taps[] = { { game(130), 472, 457 }, { game(140), 604, 442 }, kSky, { game(185), 170, 309 },
        { game(305), 568, 99 } };
    for (const Tap& tap : taps)
        in.tap(tap.frame, tap.x, tap.y);
    // The level's first two targets start 15 play frames apart.
    constexpr uint32_t kSkyColour = 0x9CC8E8, kHabandito = 0xE04020, kSplat = 0x60C0FF;
    const std::vector<Seen> seen = {
        { game(111), 470, 436, kSkyColour, "the first target not yet risen" },
        { game(112), 470, 436, kHabandito, "the first target risen on its start" },
        { game(126), 604, 442, kSkyColour, "the second target not yet risen" },
        { game(127), 604, 442, kHabandito, "the second target risen on its start" },
        { game(130), 470, 436, kSplat, "the first target splashed where tapped" },
        { game(150), 472, 457, kSkyColour, "the first target fallen away" },
        { game(190), 169, 250, kSplat, "the guacamonster splashed" },
        { game(310), 568, 40, kSplat, "the chilifeather splashed" },
        { game(520), 660, 300, 0xE0FFE0u, "the host's tips for the hits" },
    };
    playDayWriting(in, game(520), seen, { game(290) });
    ASSERT_NO_FATAL_FAILURE(expectRan());
    expectDayLogged(6);
    expectLogged({ "]   Scoring order for Verudu:\n", "]   Saved.\n", "]   Get starting level: 0\n",
        "]   Hit 1 Chilifeathers\n", "]   Saved.\n", "]   Earned 0 prizes.  Show 0 bronze Stars.\n" });
    EXPECT_EQ(m_run.output.find("Regular Prize"), std::string::npos) << m_run.output;
    expectSeen(seen);
    for (int frame : { game(190), game(290) })
        expectWallSplat(frame, kSky.x, kSky.y);
    // The ticket spent, no prize and 40 tips, on day 7.
    expectSlotHolds({ 0, 0, 0, 0, 0, 0, 0 }, std::string("\x09tips\x04\x28", 7));
    expectSlotOnDay(7);
    for (int frame : m_written)
        expectPaintedAsWhole(frame);
}

// Day 10 played to its end opens the host on day 11's game, Vevazuveru's
// first board, played as from the menu: three tiles turned and the wheel
// tapped, the chili runs to the end piece and fills the bowl.
TEST_F(MiniGameProgramTest, APlayedDaysEndOpensThePipesOnTheNextDay)
{
    PlayedInput in = playedDay(10);
    const auto game = dayGame;
    in.tap(afterDay(102), 1010, 540); // Play
    const Tap taps[]
        = { { game(40), 664, 200 }, { game(50), 664, 392 }, { game(60), 472, 296 }, { game(80), 868, 347 } };
    for (const Tap& tap : taps)
        in.tap(tap.frame, tap.x, tap.y);
    const std::vector<Seen> seen = {
        { game(90), 150, 625, 0x402010u, "the bowl empty" },
        { game(170), 150, 625, 0xC07010u, "the bowl filled" },
        { game(210), 400, 240, 0xFFF8E0u, "the prize revealed" },
        { game(210), 180, 565, 0xC07830u, "one bronze star" },
    };
    playDayWriting(in, game(210), seen);
    expectPlayedDayWon(10,
        { "]   Scoring order for Zoduvor:\n", "]   Saved.\n", "]   Get starting level: 0\n",
            "]   CHECK PIPES\n",
            "--> 4,3 --> 4,2 --> 4,1 --> 3,1 --> 3,2 --> 3,3 --> 2,3 --> 1,3 --> 1,2 OK, 0, 2 -- straight",
            "]   Regular Prize\n", "]   Success?: true.  Did reach end?: true\n",
            "]   Finish filling bowl!\n", "]   Saved.\n", "]   Earned 1 prizes.  Show 1 bronze Stars.\n" },
        { 0, 0, 0, 0, 1, 0, 0 }, "furni_easter_table_small");
}

// Day 9 played to its end opens the host on day 10's game, Ravura Rivuze's
// first maze, won as from the menu: five swipes slide the ball to the goal.
TEST_F(MiniGameProgramTest, APlayedDaysEndOpensTheMazeOnTheNextDay)
{
    PlayedInput in = playedDay(9);
    const auto game = dayGame;
    in.tap(afterDay(102), 1010, 540); // Play
    const struct {
        int dx, dy;
    } ways[] = { { 0, 60 }, { 60, 0 }, { 0, -60 }, { 60, 0 }, { 0, 60 } };
    int frame = game(10);
    for (const auto& way : ways) {
        in.drag(frame, 1, 568, 320, 568 + way.dx, 320 + way.dy); // a swipe
        frame += 30;
    }
    const std::vector<Seen> seen = {
        { game(130), 845, 113, 0xF0F0F0u, "the ball come to rest right of the maze's top" },
        { game(170), 845, 413, 0xF0F0F0u, "the ball on the goal" },
        { game(230), 400, 240, 0xFFF8E0u, "the prize revealed" },
        { game(230), 180, 565, 0xC07830u, "one bronze star" },
    };
    playDayWriting(in, game(230), seen);
    expectPlayedDayWon(9,
        { "]   Scoring order for Vadezi:\n", "]   Saved.\n", "]   Get starting level: 0\n",
            "]   Play Boing\n", "]   Regular Prize\n", "]   Saved.\n",
            "]   Earned 1 prizes.  Show 1 bronze Stars.\n" },
        { 0, 0, 0, 1, 0, 0, 0 }, "tint_tshirt_splatter");
}

// Day 11 played to its end opens the host on day 12's game, Dazuz's Mess,
// won as from the menu by a tap on each of its three objects.
TEST_F(MiniGameProgramTest, APlayedDaysEndOpensTheMessOnTheNextDay)
{
    PlayedInput in = playedDay(11);
    const auto game = dayGame;
    in.tap(afterDay(102), 1010, 540); // Play
    for (const Tap& tap :
        { Tap { game(60), 433, 273 }, Tap { game(80), 433, 453 }, Tap { game(100), 583, 273 } })
        in.tap(tap.frame, tap.x, tap.y);
    const std::vector<Seen> seen = {
        { game(50), 433, 273, 0x7878A0u, "object 40 in the scene" },
        { game(50), 433, 453, 0xA848A0u, "object 64 in the scene" },
        { game(50), 583, 273, 0x7C74A0u, "object 42 in the scene" },
        { game(170), 400, 240, 0xFFF8E0u, "the prize revealed" },
        { game(170), 180, 565, 0xC07830u, "one bronze star" },
    };
    playDayWriting(in, game(170), seen);
    expectPlayedDayWon(11,
        { "]   Scoring order for DaVava:\n", "]   Saved.\n", "]   Get starting level: 0\n",
            "]   Regular Prize\n", "]   (furni_bigtop_balloons)\n", "]   Saved.\n",
            "]   Earned 1 prizes.  Show 1 bronze Stars.\n" },
        { 0, 0, 0, 0, 0, 1, 0 }, "furni_bigtop_balloons");
}

// Day 12 played to its end opens the host on day 13's game, the batting
// game, won by three pitches past the bat. The dot bounces from where the
// played day's draws start it, so the taps that find it away from the bat
// come later than the menu's.
TEST_F(MiniGameProgramTest, APlayedDaysEndOpensTheBattingGameOnTheNextDay)
{
    PlayedInput in = playedDay(12);
    const auto game = dayGame;
    in.tap(afterDay(102), 1010, 540); // Play
    for (int pitch : { 150, 320, 500 })
        in.tap(game(pitch), 568, 400);
    // The strike lights come on one by one; "out" follows the third.
    constexpr uint32_t kOff = 0x404040, kOn = 0xF0C000;
    const struct {
        int frame;
        uint32_t lights[3];
    } strikes[] = { { game(190), { kOn, kOff, kOff } }, { game(360), { kOn, kOn, kOff } },
        { game(536), { kOn, kOn, kOn } } };
    std::vector<Seen> seen = {
        { game(536), 568, 252, 0x60E060u, "out" },
        { game(590), 400, 240, 0xFFF8E0u, "the prize revealed" },
        { game(590), 180, 565, 0xC07830u, "one bronze star" },
    };
    for (const auto& at : strikes)
        for (int i = 0; i < 3; ++i)
            seen.push_back({ at.frame, 136 + 45 * i, 30, at.lights[i], "a strike light" });
    playDayWriting(in, game(590), seen);
    expectPlayedDayWon(12,
        { "]   Scoring order for Zuvev:\n", "]   Saved.\n", "]   Get starting level: 0\n",
            "]   Bat Shape: 1\n", "]    - Didn't hit at all.", "]    - Didn't hit at all.",
            "]    - Didn't hit at all.", "]   Regular Prize\n", "]   Saved.\n",
            "]   Earned 1 prizes.  Show 1 bronze Stars.\n" },
        { 0, 0, 0, 0, 0, 0, 1 }, "tint_polo_4");
    EXPECT_EQ(m_run.output.find("HIT CENTER"), std::string::npos) << m_run.output;
    EXPECT_EQ(m_run.output.find("HIT EDGE"), std::string::npos) << m_run.output;
}

// Day 8 played to its end, the food critic closing on a fudge cookie, opens
// the host on day 9's game, Zeravid Urezev's first, with the draws the
// played day leaves to seed 1: the three thumbnails of what the worker wore
// dress the mannequin to a match.
TEST_F(MiniGameProgramTest, APlayedDaysEndOpensTheDressUpGameOnTheNextDay)
{
    PlayedInput in = playedDay(8);
    const auto at = [](int frame) { return afterDay(frame) + kCriticLater; };
    const auto game = [](int n) { return dayGame(n) + kCriticLater; };
    in.tap(at(102), 1010, 540); // Play
    // Thumbnail i in column i / 3, row i % 3 of the panel. Which three are
    // right was read off this run's log, one thumbnail picked a run: 2, 4
    // and 8 each gave "Num Correct: 1/3 (2 Wrong)", the others none.
    const auto thumb = [&](int frame, int i) { in.tap(frame, 595 + 120 * (i / 3), 172 + 120 * (i % 3)); };
    thumb(game(300), 2);
    thumb(game(310), 4);
    thumb(game(320), 8);
    in.tap(game(330), 932, 522); // Done
    constexpr uint32_t kOff = 0xF0F0F0, kOn = 0xA0E0A0;
    const std::vector<Seen> seen = {
        { game(290), 640, 365, kOff, "no thumbnail picked yet" },
        { game(320), 640, 365, kOn, "thumbnail 2 picked" },
        { game(320), 760, 245, kOn, "thumbnail 4 picked" },
        { game(320), 880, 365, kOn, "thumbnail 8 picked" },
        { game(320), 640, 125, kOff, "thumbnail 0 left" },
        { game(320), 880, 245, kOff, "thumbnail 7 left" },
        { game(390), 568, 320, 0x60E060u, "the match's \"yes\"" },
        { game(470), 400, 240, 0xFFF8E0u, "the prize revealed" },
        { game(470), 180, 565, 0xC07830u, "one bronze star" },
    };
    playDayWriting(in, game(470), seen);
    expectPlayedDayWon(8,
        { "]   Food Critic Order: cookie_fudge,", "]   CLICK DOUGH: cookie_fudge\n",
            "]   Scoring order for Vuro:\n", "]   Saved.\n", "]   Get starting level: 0\n",
            "]   (Not using jacket/acc: Difficulty = 1, Thumbs = 9)\n", "]   Clicked Thumb: 2\n",
            "]   Clicked Thumb: 4\n", "]   Clicked Thumb: 8\n", "]   CLICKED DONE\n",
            "]   Num Correct: 3/3 (0 Wrong)\n", "]   Regular Prize\n", "]   Saved.\n",
            "]   Earned 1 prizes.  Show 1 bronze Stars.\n" },
        { 0, 0, 1, 0, 0, 0, 0 }, "furni_bigtop_gumball_caramelapple");
}

} // namespace tvmplus::gametest::minigameprogram
