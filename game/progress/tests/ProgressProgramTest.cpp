// game/progress/tests/ProgressProgramTest.cpp: the statistics page and the
// cookbook as the main program reaches them. The game writes slot 1 (a
// worker of the player's own, day 2, three specials owned, none set); then
// `parlour --data D --game-log --input progress.txt` taps Play, continues
// slot 1, renames the worker on the statistics page (its name box opens the
// text entry: the old name erased, "Ada" typed, Return), turns to the
// cookbook, opens the first recipe, sets it as today's special and turns to
// the next tab. The log and the slot hold the name and the special; the
// frames show the set-special button before and after and equal those of
// the same run painted whole each frame.
#include "game/core/tests/DayEndFixture.h"
#include "game/progress/tests/SlotRuns.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tvmplus::progresstest::program {

namespace fs = std::filesystem;

// At 1136 x 640 stage (x, y) is at (88 + 2x, 2y).
constexpr int screenX(int x)
{
    return 88 + 2 * x;
}
constexpr int screenY(int y)
{
    return 2 * y;
}

constexpr int kFrames = 206;
constexpr int kCookbookOpen = 150;
constexpr int kSetSpecial = 188;
// The set-special button's stand-in fills: offered, then today's.
constexpr uint32_t kOffered = 0xF0A040;
constexpr uint32_t kToday = 0x60C060;

class ProgressProgramTest : public tvmplus::gametest::DayEndFixture {
protected:
    PngImage frameOf(const std::string& dir, int frame)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
        PngImage image;
        EXPECT_TRUE(readPng(dir + name, image)) << name;
        return image;
    }
    static uint32_t rgbAt(const PngImage& image, int x, int y)
    {
        if (image.pixels.empty())
            return 0xFFFFFFFFu;
        const uint8_t* p
            = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels)];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    static std::string slotBytes(const std::string& data)
    {
        for (const auto& entry : fs::recursive_directory_iterator(data))
            if (entry.path().filename() == "zumpasdollopiatogo1.sol") {
                std::ifstream in(entry.path(), std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            }
        return {};
    }
};

TEST_F(ProgressProgramTest, TheWorkerIsRenamedAndTodaysSpecialSetAndBothAreSaved)
{
    double first = -1;
    ASSERT_EQ(inMovie([&] {
        // A worker the player made, whose name the statistics page edits.
        const Atom user = get(module(), "userData");
        call(user, "createNewSlot", { num(1), text("Tester"), text("custom") });
        put(user, "currentDay", num(2));
        for (int i : { 0, 1, 2 })
            call(user, "earnSpecial", { num(i), num(1) });
        call(user, "saveData", { kFalseAtom });
        first = numberOf(get(call(get(module(), "gameData"), "getSpecials", { text("abc") }), "0"), "index");
    }),
        "");
    const std::string dir = m_root + "/program";
    fs::create_directories(dir);
    std::ofstream(dir + "/progress.txt")
        << "100 tap 568 440\n" // Play
        << "115 tap " << screenX(52) << " " << screenY(156) << "\n" // slot 1
        << "136 tap " << screenX(40) << " " << screenY(300)
        << "\n" // the worker's name
        // The name box's editor takes keys once the tap's release has
        // opened it; backspaces past the name's start delete nothing.
        << "138 key backspace\n139 key backspace\n140 key backspace\n141 key backspace\n"
        << "142 key backspace\n143 key backspace\n144 key backspace\n145 key backspace\n"
        << "146 text Ada\n148 key Return\n"
        << kCookbookOpen << " tap " << screenX(192) << " " << screenY(18) << "\n" // cookbook
        << "175 tap " << screenX(77) << " " << screenY(89) << "\n" // the first row
        << kSetSpecial << " tap " << screenX(239) << " " << screenY(288) << "\n" // set special
        << "200 tap " << screenX(128) << " " << screenY(18) << "\n"; // the next tab
    const std::vector<fs::path> saved = writtenSlots(m_root);
    const auto play = [&](const char* name, const char* extra) {
        return playOverCopy(saved, m_root + "/" + name,
            "--frames " + std::to_string(kFrames) + " --game-log --input " + dir + "/progress.txt --out "
                + dir + "/" + name + "-frames" + extra);
    };
    // Written: the frames read below, no others.
    const ProgramRun run = play("run",
        (pngFrames({ { 140, kFrames, 4 }, { kSetSpecial - 2, kSetSpecial - 2, 1 },
             { kSetSpecial + 2, kSetSpecial + 2, 1 } })
            + wholeBeside(dir + "/whole-frames", 0, 140, 4))
            .c_str());
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* fault : { "Error #", "not written" })
        EXPECT_EQ(run.output.find(fault), std::string::npos) << fault << run.output;
    size_t at = 0;
    for (const std::string& line : { std::string("]   Switched to section: stats\n"),
             std::string("STAT SCREEN - CHANGED NAME - SAVE CHARACTER CHANGES"),
             std::string("]   Switched to section: cookbook\n"),
             "Click link for " + std::to_string(int(first)), std::string("SAVE SPECIAL DATA"),
             std::string("]   Switched to section: ") }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        at = found + 1;
    }
    // The slot holds the worker's new name and today's special.
    const std::string slot = slotBytes(m_root + "/run");
    ASSERT_FALSE(slot.empty());
    EXPECT_NE(slot.find("\x15playername\x06\x07"
                        "Ada"),
        std::string::npos)
        << slot.substr(std::min(slot.find("playername"), slot.size()), 40);
    EXPECT_NE(slot.find(std::string("\x1D"
                                    "currentSpecial\x04",
                            16)
                  + char(first)),
        std::string::npos);
    // The set-special button offered, then today's.
    const std::string frames = dir + "/run-frames";
    EXPECT_EQ(rgbAt(frameOf(frames, kSetSpecial - 2), screenX(192), screenY(280)), kOffered);
    EXPECT_EQ(rgbAt(frameOf(frames, kSetSpecial + 2), screenX(192), screenY(280)), kToday);
    // Painting only what changed shows what painting the whole stage shows,
    // byte for byte, the recipe page's smoothed bitmaps too.
    for (int frame = 140; frame <= kFrames; frame += 4) {
        const PngImage a = frameOf(frames, frame), b = frameOf(dir + "/whole-frames", frame);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        EXPECT_EQ(frameDifference(a, b).worst, 0) << "frame " << frame;
    }
}

// Day 2 of a slot whose special is set: Start on the between-days panel
// leads through the day's street to the counter, where the heads-up
// display's special button drops the special's tray over a dimmed stage
// and a tap anywhere sends it out again.
TEST_F(ProgressProgramTest, TheHeadsUpDisplaysSpecialButtonDropsTheTrayAndATapSendsItOut)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        const Atom user = get(module(), "userData");
        put(user, "currentDay", num(2));
        for (int i : { 0, 1, 2 })
            call(user, "earnSpecial", { num(i), num(1) });
        const Atom special = get(call(get(module(), "gameData"), "getSpecials", { text("abc") }), "0");
        put(user, "currentSpecial", get(special, "index"));
        call(user, "saveData", { kFalseAtom });
    }),
        "");
    constexpr int kFrames = 590, kButton = 530, kDismiss = 560;
    const std::string dir = m_root + "/program";
    fs::create_directories(dir);
    // Start lies right of the screen's edge in the stand-in panel; the host
    // maps a tap there onto the stage all the same.
    std::ofstream(dir + "/tray.txt") << "100 tap 568 440\n" // Play
                                     << "115 tap " << screenX(52) << " " << screenY(156) << "\n" // slot 1
                                     << "170 tap " << screenX(500) << " " << screenY(300) << "\n" // Start
                                     << kButton << " tap " << screenX(414) << " " << screenY(18) << "\n"
                                     << kDismiss << " tap " << screenX(240) << " " << screenY(160) << "\n";
    const std::vector<fs::path> saved = writtenSlots(m_root);
    const auto play = [&](const char* name, const char* extra) {
        return playOverCopy(saved, m_root + "/" + name,
            "--frames " + std::to_string(kFrames) + " --game-log --input " + dir + "/tray.txt --out " + dir
                + "/" + name + "-frames" + extra);
    };
    // Written: the frames read below, no others.
    const ProgramRun run = play("run",
        (pngFrames(
             { { kButton - 2, kFrames, 4 }, { kDismiss - 2, kDismiss - 2, 1 }, { kFrames, kFrames, 1 } })
            + wholeBeside(dir + "/whole-frames", 0, kButton - 2, 4))
            .c_str());
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* fault : { "Error #", "not written" })
        EXPECT_EQ(run.output.find(fault), std::string::npos) << fault << run.output;
    size_t at = 0;
    for (const char* line : { "START OF DAY 2", "CLICK SPECIAL", "REMOVE SPECIAL POPUP" }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        at = found + 1;
    }
    // The tray's cream face where nothing cream lay before, the stage
    // around it dimmed by half, and both gone once the tray has left.
    const std::string frames = dir + "/run-frames";
    const PngImage before = frameOf(frames, kButton - 2), shown = frameOf(frames, kDismiss - 2),
                   after = frameOf(frames, kFrames);
    const int trayX = screenX(396), trayY = screenY(280), outX = 40, outY = screenY(50);
    EXPECT_NE(rgbAt(before, trayX, trayY), 0xFFF8E8u);
    EXPECT_EQ(rgbAt(shown, trayX, trayY), 0xFFF8E8u);
    const auto halved = [](uint32_t c) { return (c >> 1 & 0x7F7F7F); };
    const uint32_t dimmed = rgbAt(shown, outX, outY), lit = rgbAt(before, outX, outY);
    for (int shift : { 0, 8, 16 })
        EXPECT_NEAR(int(dimmed >> shift & 0xFF), int(halved(lit) >> shift & 0xFF), 2) << shift;
    EXPECT_EQ(rgbAt(after, outX, outY), lit);
    EXPECT_EQ(rgbAt(after, trayX, trayY), rgbAt(before, trayX, trayY));
    // The tray's frames as a whole repaint paints them, byte for byte.
    for (int frame = kButton - 2; frame <= kFrames; frame += 4) {
        const PngImage a = frameOf(frames, frame), b = frameOf(dir + "/whole-frames", frame);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        EXPECT_EQ(frameDifference(a, b).worst, 0) << "frame " << frame;
    }
}

} // namespace tvmplus::progresstest::program
