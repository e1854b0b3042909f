// game/minigames/tests/MiniGameProgramTest.cpp: a minigame as the main
// program plays it. The game writes slot 1 at day 8 with 2 tickets; then
// `parlour --data D --seed 1 --game-log --input minigame.txt` switches cheat
// mode on at the title, continues slot 1 and, on the between-days panel,
// opens the settings and picks "Zozevoz Ovoz" in their minigame menu. The
// host screen opens on it: Verovev slides in and speaks, Play spends a
// ticket, a power press at 80 and a launch with the ball at x 334 drop the
// ball into the prize hole, the reveal shows the prize and one bronze star,
// Skip hands over to the next day's set-up and its panel, and Start leads
// on through the day's unlocks to the street with its day ribbon. The slot
// holds 1 ticket, the play's prize count, the prize and the minigame
// badges' progress; the frames equal those of the same run painted whole.
#include "game/core/tests/DayEndFixture.h"
#include "game/progress/tests/SlotRuns.h"
#include "game/screens/tests/CheatTaps.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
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
// The game starts on the frame Play's fade reaches "showgame"; the meter
// climbs 8 a frame, so the tenth step shows 80, and the ball then rolls
// from x 46 at 16 a frame: 18 steps bring it to 334.
constexpr int kPower = host(153);
constexpr int kLaunch = kPower + 18;
constexpr int kSkip = host(402); // the title again, the last ticket left
constexpr int kStart = host(502); // the next day's panel has come in
constexpr int kFrames = host(560);
constexpr int kPngEvery = 10;

std::string inputFile()
{
    std::string script = screenstest::cheatModeTaps();
    const struct {
        int frame;
        int x, y;
    } taps[] = {
        { 100, 568, 440 }, // Play at the title
        { 115, 192, 312 }, // slot 1: its between-days panel
        { 135, 934, 36 }, // the panel's settings tab, once it has come in
        { 150, 248, 196 }, // the settings' minigame menu
        { kChoose, 248, 414 }, // its sixth entry, Zozevoz Ovoz
        { kPlay, 1010, 540 }, // the host's Play
        { kPower, 928, 628 }, // the power button
        { kLaunch, 928, 628 }, // the launch button in its place
        { kSkip, 40, 540 }, // the host's Skip
        { kStart, 1240, 600 }, // the panel's Start, right of the screen's edge
    };
    for (const auto& tap : taps)
        script += std::to_string(tap.frame) + " tap " + std::to_string(tap.x) + " " + std::to_string(tap.y)
            + "\n";
    return script;
}

class MiniGameProgramTest : public DayEndFixture { };

TEST_F(MiniGameProgramTest, TheMenusSkeeballIsWonItsPrizeRevealedAndSkipLeadsToTheNextDay)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        const Atom user = get(module(), "userData");
        put(user, "currentDay", num(8));
        put(user, "totalTickets", num(2));
        // Hired already: the day's unlocks lead straight to the street.
        put(user, "didCreateWaiter", kTrueAtom);
        call(user, "saveData", { kFalseAtom });
    }),
        "");
    const std::string dir = m_root + "/program";
    fs::create_directories(dir);
    std::ofstream(dir + "/minigame.txt") << inputFile();
    const std::vector<fs::path> saved = progresstest::writtenSlots(m_root);
    const auto play = [&](const char* name, const char* extra) {
        return progresstest::playOverCopy(saved, m_root + "/" + name,
            "--frames " + std::to_string(kFrames) + " --png-every " + std::to_string(kPngEvery)
                + " --seed 1 --game-log --input " + dir + "/minigame.txt --out " + dir + "/" + name
                + "-frames" + extra);
    };
    std::future<ProgramRun> repainted
        = std::async(std::launch::async, [&] { return play("whole", " --repaint-whole"); });
    const ProgramRun run = play("run", "");
    const ProgramRun whole = repainted.get();
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(whole.status, 0) << whole.output;
    EXPECT_EQ(run.output.find("Error #"), std::string::npos) << run.output;

    // The course in the log, in order: the menu's game at its first
    // difficulty, its prize saved and counted, then the next day's panel
    // and, from Start, the day's lineup.
    size_t at = 0;
    for (const char* line : { "]   Load from Existing Slot 1\n", "]   Switched to section: settings\n",
             "]   Earned 0 prizes.  Show 0 bronze Stars.\n", "]   Get starting level: 0\n",
             "]   Regular Prize\n", "]   (poster_chocolateicecream)\n", "]   Saved.\n",
             "]   Earned 1 prizes.  Show 1 bronze Stars.\n", "]   Switched to section: stats\n",
             "]   Chosen Customers Today: ", "]   No unlocks.\n", "]   Start Day Backdrop Width: " }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "in order: " << line << run.output;
        at = found;
    }
    // One play, one save: Skip spends nothing and writes nothing.
    EXPECT_EQ(run.output.find("]   Saved.\n", run.output.find("]   Saved.\n") + 1), std::string::npos);

    // What a user sees (screen pixels).
    const std::string frames = dir + "/run-frames";
    const struct {
        int frame;
        int x, y;
        uint32_t rgb;
        const char* what;
    } seen[] = {
        { host(62), 190, 330, 0xD8E8F8u, "the host's backdrop: Verovev not yet in" },
        { host(72), 190, 330, 0xE17FB6u, "Verovev slid in" },
        { host(82), 300, 230, 0xD8E8F8u, "no speech bubble yet" },
        { host(92), 300, 230, 0xFFFFFFu, "Verovev speaks" },
        { host(92), 180, 565, 0x444444u, "no star earned yet" },
        { host(202), 587, 140, 0x4050B0u, "the skeeball board's prize hole" },
        { host(262), 568, 320, 0xFFF8E0u, "the prize revealed" },
        { host(262), 180, 565, 0x98622Cu, "one bronze star" },
        { host(492), 568, 320, 0xF8F0E0u, "the next day's panel" },
        { host(552), 940, 585, 0x3060D0u, "the street's day ribbon" },
    };
    for (const auto& c : seen) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rgbAt(frames, c.frame, c.x, c.y), c.rgb) << c.frame;
    }

    // The slot: the ticket spent, skeeball's prize count and the poster.
    std::string slot;
    for (const auto& entry : fs::recursive_directory_iterator(m_root + "/run"))
        if (entry.path().filename() == "zumpasdollopiatogo1.sol")
            slot = readAll(entry.path());
    ASSERT_FALSE(slot.empty());
    for (const std::string& field :
        { std::string("\x0ftickets\x04\x01", 10),
            std::string(
                "\x1dminigamePrizes\x09\x0f\x01\x04\x00\x04\x01\x04\x00\x04\x00\x04\x00\x04\x00\x04\x00", 29),
            std::string("poster_chocolateicecream") })
        EXPECT_NE(slot.find(field), std::string::npos) << field;
    // The badges of playing Verovev's minigames and of earning their
    // prizes, entries 42 to 44 of "medalProgress", count the play and the
    // prize; none before them moved (an array of small integers, each 0x04
    // and one byte).
    const size_t medals = slot.find("\x1bmedalProgress\x09");
    ASSERT_NE(medals, std::string::npos);
    // The name and the marker, the length (90, two bytes), no named entries.
    const size_t first = medals + 15 + 2 + 1;
    ASSERT_LT(first + 2 * 45, slot.size());
    for (int i = 0; i < 45; ++i) {
        ASSERT_EQ(slot[first + 2 * size_t(i)], '\x04') << i;
        EXPECT_EQ(int(slot[first + 2 * size_t(i) + 1]), i >= 42 ? 1 : 0) << "entry " << i;
    }

    // Painting only what changed shows what painting the whole stage shows,
    // from the host's first frame on.
    for (int frame = kHostOpens / kPngEvery * kPngEvery + kPngEvery; frame <= kFrames; frame += kPngEvery) {
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(frames, frame), a)) << frame;
        ASSERT_TRUE(readPng(framePath(dir + "/whole-frames", frame), b)) << frame;
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        int worst = 0, off = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) {
            const int d = std::abs(int(a.pixels[i]) - int(b.pixels[i]));
            worst = std::max(worst, d);
            off += d > 16;
        }
        EXPECT_LE(worst, 48) << "frame " << frame;
        EXPECT_LT(off, 200) << "frame " << frame;
    }
}

} // namespace tvmplus::gametest::minigameprogram
