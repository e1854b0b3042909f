// game/shop/tests/LobbyProgramTest.cpp: the lobby editor as the main
// program reaches it. The game itself writes save slot 1 (day 2, $1,234.56
// of tips, a window, a back-row table and a jukebox standing in the lobby);
// `parlour --data D --game-log --input lobby.txt` taps Play, continues slot
// 1, buys a table and a poster in the shop, opens the panel's lobby section,
// taps both in the strip, drags the table to column 5 of the front row,
// drops the poster on the tray, picks a trim colour and leaves. Slot 1's
// file then holds the new lobby; a second run shows it in the editor. Day 2
// shows such a lobby at the counter, baked and live. The frames equal those
// of the same run painted whole.
#include "game/core/tests/DayEndFixture.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace tvmplus::gametest::lobbyprogramtest {
namespace {

namespace fs = std::filesystem;

// At 1136 x 640 stage (x, y) is at (88 + 2x, 2y).
std::string at(double x, double y)
{
    return std::to_string(int(88 + 2 * x)) + " " + std::to_string(int(2 * y));
}

std::string slotFileOf(const std::string& data)
{
    for (const auto& entry : fs::recursive_directory_iterator(data))
        if (entry.path().filename() == "zumpasdollopiatogo1.sol") {
            std::ifstream in(entry.path(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
    return {};
}
// A whole number as the save file's format writes it.
std::string savedInteger(uint32_t value)
{
    std::string out(1, '\x04');
    if (value >= 0x4000)
        out += char(0x80 | (value >> 14 & 0x7F));
    if (value >= 0x80)
        out += char(0x80 | (value >> 7 & 0x7F));
    out += char(value & 0x7F);
    return out;
}

class LobbyProgramTest : public DayEndFixture {
protected:
    PngImage frameOf(const std::string& dir, int frame)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
        PngImage image;
        EXPECT_TRUE(readPng(dir + name, image)) << name;
        return image;
    }
    // Slot 1 as the game writes it, copied for each run.
    void writeSlot(bool frontTable = false)
    {
        ASSERT_EQ(inMovie([&] {
            newSlot();
            const Atom user = get(module(), "userData");
            put(user, "currentDay", num(2));
            put(user, "totalTips", num(123456));
            for (const auto& [tag, x, y] :
                { std::tuple { "poster_window", 0, 0 }, std::tuple { "furni_holi_table_large", 0, 0 },
                    std::tuple { "furni_holi_jukebox", 8, 0 } }) {
                call(user, "earnMinigameFurniture", { text(tag) });
                call(user, "placeFurniInLobby", { text(tag), num(x), num(y) });
            }
            for (const char* tag : { "furni_holi_table_medium", "poster_holi" })
                call(user, "earnMinigameFurniture", { text(tag) });
            if (frontTable)
                call(user, "placeFurniInLobby", { text("furni_holi_table_medium"), num(5), num(1) });
            call(user, "saveData", { kFalseAtom });
        }),
            "");
    }
};

constexpr int kFrames = 290;
constexpr int kPngEvery = 2;
constexpr int kLeft = 272;
// The stand-in art: a two-frame table's lobby drawing, a poster, a
// window's pane in the editor.
constexpr uint32_t kTable = 0xB88C58;
constexpr uint32_t kPoster = 0xA0C8E8;
constexpr uint32_t kPane = 0x864AC1;

// Pixels of that colour in the stage rectangle (design units).
int count(const PngImage& image, uint32_t rgb, double left, double top, double right, double bottom)
{
    int n = 0;
    if (image.pixels.empty())
        return -1;
    for (int y = int(2 * top); y < int(2 * bottom); ++y)
        for (int x = int(88 + 2 * left); x < int(88 + 2 * right); ++x)
            n += rgbAt(image, x, y) == rgb;
    return n;
}

TEST_F(LobbyProgramTest, PiecesArePlacedMovedPutAwayAndKept)
{
    writeSlot();
    const std::string dir = m_root + "/program";
    fs::create_directories(dir);
    // Play, slot 1, the panel's lobby section, then the inventory.
    const std::string opening = "100 tap 568 440\n115 tap " + at(52, 156) + "\n140 tap " + at(101, 18) + "\n";
    std::ofstream(dir + "/second.txt") << opening;
    std::ofstream(dir + "/lobby.txt")
        << opening << "160 tap " << at(440, 298) << "\n"
        << "180 tap " << at(237, 245) << "\n" // the table in the strip
        << "186 tap " << at(440, 298) << "\n" // the inventory again
        << "204 tap " << at(132, 197) << "\n" // the posters
        << "208 tap " << at(237, 245)
        << "\n" // the poster in the strip
        // the table from the front row's first tile to its sixth
        << "215 down " << at(53, 284) << "\n216 move " << at(80, 280) << "\n217 move " << at(110, 275)
        << "\n218 move " << at(136, 270) << "\n222 up " << at(136, 270)
        << "\n"
        // the poster onto the tray
        << "228 down " << at(129, 63) << "\n230 move " << at(100, 90) << "\n232 move " << at(60, 120)
        << "\n234 move " << at(20, 140) << "\n236 move " << at(0, 150) << "\n240 up " << at(0, 150) << "\n"
        << "246 tap " << at(349, 40) << "\n" // the trim's colour button
        << "264 tap " << at(8, 71) << "\n" // a colour of the palette
        << kLeft << " tap " << at(60, 18) << "\n"; // the stats section
    const auto play = [&](const char* name, int frames, const char* input, const char* extra) {
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(frames) + " --png-every " + std::to_string(kPngEvery) + " --data "
                + m_root + "/" + name + " --game-log --input " + dir + "/" + input + " --out " + dir + "/"
                + name + "-frames" + extra);
    };
    std::vector<fs::path> saved;
    for (const auto& entry : fs::directory_iterator(m_root))
        if (entry.path().filename() != "program")
            saved.push_back(entry.path());
    for (const char* name : { "run", "whole" }) {
        fs::create_directories(m_root + "/" + name);
        for (const fs::path& each : saved)
            fs::copy(each, m_root + "/" + name + "/" + each.filename().string(), fs::copy_options::recursive);
    }
    auto painted = std::async(
        std::launch::async, [&] { return play("whole", kFrames, "lobby.txt", " --repaint-whole"); });
    const ProgramRun run = play("run", kFrames, "lobby.txt", "");
    const ProgramRun whole = painted.get();
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(whole.status, 0) << whole.output;
    for (const char* fault : { "Error #", "Error Playing Sound", "Can't grab", "COULDN'T ADD" })
        EXPECT_EQ(run.output.find(fault), std::string::npos) << fault << "\n" << run.output;
    size_t from = 0;
    for (const char* line :
        { "]   Switched to section: lobby\n", "]   Existing Furni: Add poster_window at 0, 0 (1/3)\n",
            "]   CLICKED furni_holi_table_medium\n", "]   PLACE FURNI: furni_holi_table_medium at 0, 1\n",
            "]   CLICKED poster_holi\n", "]   PLACE FURNI: poster_holi at 3, 0\n",
            "]   GRAB FURNI: furni_holi_table_medium\n", "]   PLACE FURNI: furni_holi_table_medium at 5, 1\n",
            "]   GRAB FURNI: poster_holi\n", "]   Saved.\n", "]   Switched to section: stats\n" }) {
        const size_t found = run.output.find(line, from);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        from = found + 1;
    }

    // The frames: the window's pane; the table on the front row's first
    // tile, then on its sixth; the poster on the wall, then gone.
    const std::string frames = dir + "/run-frames";
    const PngImage placed = frameOf(frames, 212), moved = frameOf(frames, 226), gone = frameOf(frames, 244);
    EXPECT_GT(count(placed, kPane, -67 + 98, 42, -67 + 98 + 66, 42 + 66), 500);
    EXPECT_GT(count(placed, kTable, -67 + 88, 274, -67 + 88 + 66, 296), 100);
    EXPECT_EQ(count(moved, kTable, -67 + 88, 274, -67 + 88 + 66, 296), 0);
    EXPECT_GT(count(moved, kTable, -67 + 88 + 110, 274, -67 + 88 + 176, 296), 100);
    EXPECT_GT(count(moved, kPoster, -67 + 98 + 66, 42, -67 + 98 + 132, 86), 100);
    EXPECT_EQ(count(gone, kPoster, -67 + 98 + 66, 42, -67 + 98 + 132, 86), 0);
    // Painting only what changed shows what painting the whole stage shows.
    // The scaled captions of the stand-in pieces come out a few dozen
    // pixels apart where a repainted region cuts through them (the text
    // path's fault); a region left unpainted or painted wrong differs in
    // thousands.
    int inexact = 0, compared = 0;
    for (int frame = 140; frame < kLeft; frame += kPngEvery, ++compared) {
        const PngImage a = frameOf(frames, frame), b = frameOf(dir + "/whole-frames", frame);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        if (std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size()) == 0)
            continue;
        ++inexact;
        int apart = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            apart += std::abs(int(a.pixels[i]) - int(b.pixels[i])) > 16;
        ASSERT_LE(apart, 3 * 64) << "frame " << frame;
    }
    EXPECT_LT(inexact, compared);

    // Slot 1's file: the table at 5, 1 in "lobby", the trim's new colour,
    // the poster unplaced in "inventory" as [tag, 1, 0, 1, 0].
    const std::string slot = slotFileOf(m_root + "/run");
    ASSERT_FALSE(slot.empty());
    // (A tag written before is written again as a reference, so the
    // entries are read by their tiles: four entries [tag, x, y].)
    const size_t lobby = slot.find("\x0blobby\x09\x09");
    ASSERT_NE(lobby, std::string::npos);
    const std::string entries = slot.substr(lobby, 160);
    EXPECT_NE(entries.find(savedInteger(5) + savedInteger(1) + std::string(1, '\0')), std::string::npos);
    EXPECT_EQ(entries.find(savedInteger(3) + savedInteger(0)), std::string::npos); // the poster
    EXPECT_EQ(slot.find("lobbytrim" + savedInteger(0xFFDBAF)), std::string::npos);
    EXPECT_NE(slot.find("lobbytrim\x04"), std::string::npos);
    const size_t inventory = slot.find("\x13inventory\x09");
    ASSERT_NE(inventory, std::string::npos);
    EXPECT_NE(slot.find("poster_holi" + savedInteger(1) + savedInteger(0) + savedInteger(1) + savedInteger(0),
                  inventory),
        std::string::npos);

    // A second run of that slot shows the table on its sixth tile.
    fs::copy(m_root + "/run", m_root + "/second", fs::copy_options::recursive);
    const ProgramRun second = play("second", 170, "second.txt", "");
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("]   Existing Furni: Add furni_holi_table_medium at 5, 1 (4/4)\n"),
        std::string::npos)
        << second.output;
    const PngImage again = frameOf(dir + "/second-frames", 170);
    EXPECT_GT(count(again, kTable, -67 + 88 + 110, 274, -67 + 88 + 176, 296), 100);
    EXPECT_EQ(count(again, kPoster, -67 + 98 + 66, 42, -67 + 98 + 132, 86), 0);
}

// Day 2's counter over that lobby: the window and the back-row table baked
// into the backdrop, the street showing through the window, the front-row
// table and the jukebox live, and a tap on the jukebox.
class LobbyCounterProgramTest : public LobbyProgramTest { };

TEST_F(LobbyCounterProgramTest, TheCounterShowsTheLobbyBakedAndLive)
{
    constexpr int kDayFrames = 400, kEvery = 10;
    constexpr uint32_t kBehind = 0x9FD0F0, kWall = 0xE0C8E8, kInner = 0x906840, kJukebox = 0xC8A070;
    writeSlot(true);
    const std::string dir = m_root + "/program";
    fs::create_directories(dir);
    std::ofstream(dir + "/day.txt") << "100 tap 568 440\n115 tap " << at(52, 156) << "\n140 tap "
                                    << at(588, 300) << "\n380 tap " << at(249, 224) << "\n";
    std::vector<fs::path> saved;
    for (const auto& entry : fs::directory_iterator(m_root))
        if (entry.path().filename() != "program")
            saved.push_back(entry.path());
    for (const char* name : { "run", "whole" }) {
        fs::create_directories(m_root + "/" + name);
        for (const fs::path& each : saved)
            fs::copy(each, m_root + "/" + name + "/" + each.filename().string(), fs::copy_options::recursive);
    }
    const auto play = [&](const char* name, const char* extra) {
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(kDayFrames) + " --png-every " + std::to_string(kEvery) + " --data "
                + m_root + "/" + name + " --game-log --input " + dir + "/day.txt --out " + dir + "/" + name
                + "-frames" + extra);
    };
    auto painted = std::async(std::launch::async, [&] { return play("whole", " --repaint-whole"); });
    const ProgramRun run = play("run", "");
    const ProgramRun whole = painted.get();
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(whole.status, 0) << whole.output;
    EXPECT_EQ(run.output.find("Error #"), std::string::npos) << run.output;
    size_t from = 0;
    for (const char* line :
        { "]   Create furni bitmap for Lg. Holi Table ", "]   Create furni bitmap for Jukebox ",
            "]   Cut out smart window: Backdrop Scale: 2.  Cut out 132 x 132\n", "START OF DAY 2" }) {
        const size_t found = run.output.find(line, from);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        from = found + 1;
    }
    const PngImage counter = frameOf(dir + "/run-frames", 370);
    ASSERT_FALSE(counter.pixels.empty());
    EXPECT_EQ(rgbAt(counter, 214, 160), kBehind); // through the window
    EXPECT_EQ(rgbAt(counter, 300, 120), kWall);
    EXPECT_GT(count(counter, kInner, -67 + 108, 213, -67 + 108 + 88, 236), 100); // the back row's live layer
    EXPECT_GT(count(counter, kTable, -67 + 88 + 110, 274, -67 + 88 + 176, 296), 100);
    EXPECT_GT(count(counter, kJukebox, -67 + 108 + 176, 213, -67 + 108 + 240, 236), 100);
    // From the counter's first frames (the street before it is the day
    // scene's own).
    for (int frame = 330; frame <= kDayFrames; frame += kEvery) {
        const PngImage a = frameOf(dir + "/run-frames", frame), b = frameOf(dir + "/whole-frames", frame);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        int apart = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            apart += std::abs(int(a.pixels[i]) - int(b.pixels[i])) > 16;
        EXPECT_LE(apart, 3 * 64) << "frame " << frame;
    }
}

} // namespace
} // namespace tvmplus::gametest::lobbyprogramtest
