// game/shop/tests/LobbyProgramTest.cpp: the lobby editor and the lobby as
// the main program reaches them. The game itself writes save slot 1 (day 2,
// $1,234.56 of tips, a window, a back-row table and a jukebox standing in
// the lobby). A first run (`parlour --data D --game-log --input lobby.txt`)
// taps Play, continues slot 1, buys a table and a poster in the shop, opens
// the panel's lobby section, taps both in the strip, drags the table to
// column 5 of the front row, drops the poster on the tray, picks a trim
// colour and leaves; slot 1's file then holds the new lobby. A second run
// of that slot shows it in the editor, then at day 2's counter, baked and
// live; there a tap on the jukebox mutes its track (the `--wav` file), and
// quitting the day to the title takes the lobby down without an error.
// Each run's frames equal the same frames painted whole beside it.
#include "game/core/tests/DayEndFixture.h"
#include "game/core/tests/PlayedInput.h"
#include "game/progress/tests/SlotRuns.h"
#include "game/shop/tests/SlotFile.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "platform/linux/tests/ProgramSound.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace tvmplus::gametest::lobbyprogramtest {
namespace {

namespace fs = std::filesystem;

// At 1136 x 640 stage (x, y) is at (88 + 2x, 2y).
int sx(double x)
{
    return int(88 + 2 * x);
}
int sy(double y)
{
    return int(2 * y);
}

PngImage frameOf(const std::string& dir, int frame)
{
    PngImage image;
    EXPECT_TRUE(readPng(framePath(dir, frame), image)) << frame;
    return image;
}

// Pixels of that colour in the stage rectangle (design units).
int count(const PngImage& image, uint32_t rgb, double left, double top, double right, double bottom)
{
    int n = 0;
    if (image.pixels.empty())
        return -1;
    for (int y = sy(top); y < sy(bottom); ++y)
        for (int x = sx(left); x < sx(right); ++x)
            n += rgbAt(image, x, y) == rgb;
    return n;
}

// Painting only what changed shows what painting the whole stage shows,
// byte for byte.
void expectLikeWholeRepaint(const std::string& frames, const std::string& whole, int from, int to, int every)
{
    for (int frame = from; frame <= to; frame += every) {
        const PngImage a = frameOf(frames, frame), b = frameOf(whole, frame);
        ASSERT_EQ(a.pixels.size(), b.pixels.size()) << frame;
        EXPECT_EQ(frameDifference(a, b).worst, 0) << "frame " << frame;
    }
}

// The first run: the shop, then the editor.
constexpr int kShop = 140, kFurniture = 175, kPosters = 215, kShopBack = 240;
constexpr int kLobby = 256;
constexpr int kLeft = kLobby + 132;
constexpr int kFrames = kLeft + 18;
constexpr int kPngEvery = 2;
// The second run: the editor, then the day's counter, the jukebox, and
// the day quit to the title.
constexpr int kStart = 175, kJukebox = 415, kPause = 440, kFrames2 = 500, kEvery2 = 5;
// The stand-in art: a two-frame table's lobby drawing, a poster, a
// window's pane in the editor.
constexpr uint32_t kTable = 0xB88C58;
constexpr uint32_t kPoster = 0xA0C8E8;
constexpr uint32_t kPane = 0x864AC1;
// The tracks' tones (content/symbols.tsv) and the button click's.
constexpr double kClickHz = 1200, kOrderHz = 440, kJukeboxHz = 349;

std::string lobbyInput()
{
    PlayedInput in;
    in.tap(100, 568, 440); // Play
    in.tap(115, sx(52), sy(156)); // slot 1
    in.tap(kShop, sx(-40), sy(300));
    // Furniture: from the jukebox in the middle two cells on, to the
    // medium table, bought; then the posters' middle one, bought.
    in.tap(kFurniture, sx(152), sy(303));
    in.drag(kFurniture + 8, 6, sx(300), sy(193), sx(120), sy(193), 5);
    in.tap(kFurniture + 24, sx(240), sy(96)); // buy
    in.tap(kFurniture + 28, sx(185), sy(214)); // yes
    in.tap(kPosters, sx(223), sy(303));
    in.tap(kPosters + 7, sx(240), sy(96));
    in.tap(kPosters + 11, sx(185), sy(214));
    in.tap(kShopBack, sx(-40), sy(300));
    // The panel's lobby section, then the inventory.
    in.tap(kLobby, sx(101), sy(18));
    in.tap(kLobby + 20, sx(396), sy(298));
    in.tap(kLobby + 40, sx(237), sy(245)); // the table in the strip
    in.tap(kLobby + 46, sx(396), sy(298)); // the inventory again
    in.tap(kLobby + 64, sx(132), sy(197)); // the posters
    in.tap(kLobby + 68, sx(237), sy(245)); // the poster in the strip
    // The table from the front row's first tile to its sixth.
    in.add(kLobby + 75, "down", sx(53), sy(284));
    in.add(kLobby + 76, "move", sx(80), sy(280));
    in.add(kLobby + 77, "move", sx(110), sy(275));
    in.add(kLobby + 78, "move", sx(136), sy(270));
    in.add(kLobby + 82, "up", sx(136), sy(270));
    // The poster onto the tray.
    in.add(kLobby + 88, "down", sx(129), sy(63));
    for (const auto& [frame, x, y] : { std::tuple { 90, 100, 90 }, std::tuple { 92, 60, 120 },
             std::tuple { 94, 20, 140 }, std::tuple { 96, 0, 150 } })
        in.add(kLobby + frame, "move", sx(x), sy(y));
    in.add(kLobby + 100, "up", sx(0), sy(150));
    in.tap(kLobby + 106, sx(349), sy(40)); // the trim's colour button
    in.tap(kLobby + 124, sx(8), sy(71)); // a colour of the palette
    in.tap(kLeft, sx(60), sy(18)); // the stats section
    return in.script;
}

std::string counterInput()
{
    PlayedInput in;
    in.tap(100, 568, 440);
    in.tap(115, sx(52), sy(156));
    in.tap(140, sx(101), sy(18)); // the lobby section
    in.tap(kStart, sx(500), sy(300));
    in.tap(kJukebox, sx(249), sy(224));
    in.tap(kPause, 278, 36); // pause
    in.tap(kPause + 20, 1024, 36); // Close
    in.tap(kPause + 26, 478, 352); // Yes
    return in.script;
}

struct PairOfRuns {
    ProgramRun run;
    std::string frames, wholeFrames;
};
// Both pairs, kept for the suite; their folder goes with them.
struct Runs {
    std::string dir;
    PairOfRuns lobby, counter;
    ~Runs() { fs::remove_all(dir); }
};

class LobbyProgramTest : public DayEndFixture {
protected:
    // The game only writes the slot of the suite's runs.
    LobbyProgramTest()
        : DayEndFixture(GameStart::kOncePerSuite)
    {
    }
    // Both runs, played once for the suite: the first over
    // a copy of the slot the game wrote, the second over the first's.
    const Runs& runs()
    {
        if (s_runs)
            return *s_runs;
        EXPECT_EQ(inMovie([&] {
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
            call(user, "saveData", { kFalseAtom });
        }),
            "");
        auto made = std::make_unique<Runs>();
        made->dir = fs::temp_directory_path().string() + "/vh-lobby-program-" + std::to_string(getpid());
        fs::remove_all(made->dir);
        fs::create_directories(made->dir);
        std::ofstream(made->dir + "/lobby.txt") << lobbyInput();
        std::ofstream(made->dir + "/counter.txt") << counterInput();
        // Each run writes only the frames the tests read, and paints whole
        // beside it those they compare.
        const auto play = [&](PairOfRuns& into, const std::vector<fs::path>& slot, const char* name,
                              const std::string& arguments, std::initializer_list<FrameSpan> read,
                              std::initializer_list<FrameSpan> compared) {
            into.frames = made->dir + "/" + name + "-frames";
            into.wholeFrames = made->dir + "/" + name + "-whole-frames";
            into.run = progresstest::playOverCopy(slot, made->dir + "/" + name,
                arguments + pngFrames(read) + " --out " + into.frames
                    + wholeBeside(into.wholeFrames, compared));
        };
        constexpr FrameSpan kLobbyCompared { kShop, kLeft, kPngEvery };
        play(made->lobby, progresstest::writtenSlots(m_root), "lobby",
            "--frames " + std::to_string(kFrames) + " --game-log --input " + made->dir + "/lobby.txt",
            { kLobbyCompared }, { kLobbyCompared });
        constexpr FrameSpan kCounterCompared { kStart + 180, kFrames2, kEvery2 };
        play(made->counter, progresstest::writtenSlots(made->dir + "/lobby"), "counter",
            "--frames " + std::to_string(kFrames2) + " --game-log --input " + made->dir
                + "/counter.txt --wav " + made->dir + "/counter.wav",
            { { kStart - 5, kStart - 5, 1 }, kCounterCompared }, { kCounterCompared });
        s_runs = std::move(made);
        return *s_runs;
    }
    static inline std::unique_ptr<Runs> s_runs;
};

TEST_F(LobbyProgramTest, PiecesAreBoughtPlacedMovedPutAwayAndKept)
{
    const Runs& r = runs();
    const ProgramRun& run = r.lobby.run;
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* fault :
        { "Error #", "Error Playing Sound", "Can't grab", "COULDN'T ADD", "ERROR PURCHASING" })
        EXPECT_EQ(run.output.find(fault), std::string::npos) << fault << "\n" << run.output;
    size_t from = 0;
    for (const char* line : { "]   Centered Index: 5.  SKU: furni_easter_table_medium\n",
             "]   Centered Index: 3.  SKU: poster_easter\n", "]   Switched to section: lobby\n",
             "]   Existing Furni: Add poster_window at 0, 0 (1/3)\n",
             "]   CLICKED furni_easter_table_medium\n",
             "]   PLACE FURNI: furni_easter_table_medium at 0, 1\n", "]   CLICKED poster_easter\n",
             "]   PLACE FURNI: poster_easter at 3, 0\n", "]   GRAB FURNI: furni_easter_table_medium\n",
             "]   PLACE FURNI: furni_easter_table_medium at 5, 1\n", "]   GRAB FURNI: poster_easter\n",
             "]   Saved.\n", "]   Switched to section: stats\n" }) {
        const size_t found = run.output.find(line, from);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        from = found + 1;
    }

    // The frames: the window's pane; the table on the front row's first
    // tile, then on its sixth; the poster on the wall, then gone.
    const PngImage placed = frameOf(r.lobby.frames, kLobby + 72),
                   moved = frameOf(r.lobby.frames, kLobby + 86), gone = frameOf(r.lobby.frames, kLobby + 104);
    EXPECT_GT(count(placed, kPane, -67 + 98, 42, -67 + 98 + 66, 42 + 66), 500);
    EXPECT_GT(count(placed, kTable, -67 + 88, 274, -67 + 88 + 66, 296), 100);
    EXPECT_EQ(count(moved, kTable, -67 + 88, 274, -67 + 88 + 66, 296), 0);
    EXPECT_GT(count(moved, kTable, -67 + 88 + 110, 274, -67 + 88 + 176, 296), 100);
    EXPECT_GT(count(moved, kPoster, -67 + 98 + 66, 42, -67 + 98 + 132, 86), 100);
    EXPECT_EQ(count(gone, kPoster, -67 + 98 + 66, 42, -67 + 98 + 132, 86), 0);
    expectLikeWholeRepaint(r.lobby.frames, r.lobby.wholeFrames, kShop, kLeft, kPngEvery);

    // Slot 1's file: both prices paid, the table at 5, 1 in "lobby", the
    // trim's new colour, the poster unplaced in "inventory" as
    // [tag, 1, 0, 1, 0].
    const std::string slot = slotFileOf(r.dir + "/lobby");
    ASSERT_FALSE(slot.empty());
    EXPECT_NE(slot.find("\x09tips" + savedInteger(123456 - 5500 - 4500)), std::string::npos);
    // (A tag written before is written again as a reference, so the
    // entries are read by their tiles: four entries [tag, x, y].)
    const size_t lobby = slot.find("\x0blobby\x09\x09");
    ASSERT_NE(lobby, std::string::npos);
    const std::string entries = slot.substr(lobby, 160);
    EXPECT_NE(entries.find(savedInteger(5) + savedInteger(1) + std::string(1, '\0')), std::string::npos);
    EXPECT_EQ(entries.find(savedInteger(3) + savedInteger(0)), std::string::npos); // the poster
    EXPECT_NE(slot.find("lobbytrim" + savedInteger(0xFFFFFF)), std::string::npos); // the palette's white
    const size_t inventory = slot.find("\x13inventory\x09");
    ASSERT_NE(inventory, std::string::npos);
    EXPECT_NE(
        slot.find("poster_easter" + savedInteger(1) + savedInteger(0) + savedInteger(1) + savedInteger(0),
            inventory),
        std::string::npos);

    // The second run shows that lobby in the editor: the table on its
    // sixth tile, no poster.
    const ProgramRun& second = r.counter.run;
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("]   Existing Furni: Add furni_easter_table_medium at 5, 1 (4/4)\n"),
        std::string::npos)
        << second.output;
    const PngImage again = frameOf(r.counter.frames, kStart - 5);
    EXPECT_GT(count(again, kTable, -67 + 88 + 110, 274, -67 + 88 + 176, 296), 100);
    EXPECT_EQ(count(again, kPoster, -67 + 98 + 66, 42, -67 + 98 + 132, 86), 0);
}

// Day 2's counter over that lobby: the window and the back-row table baked
// into the backdrop, the street showing through the window, the front-row
// table and the jukebox live; a tap on the jukebox mutes its track, and
// the quit takes the lobby down.
TEST_F(LobbyProgramTest, TheCounterShowsTheLobbyBakedAndLiveAndTheJukeboxMutes)
{
    constexpr uint32_t kBehind = 0x9FD0F0, kWall = 0xE0C8E8, kInner = 0x906840, kJukeboxArt = 0xC8A070;
    const Runs& r = runs();
    const ProgramRun& run = r.counter.run;
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Error #"), std::string::npos) << run.output;
    size_t from = 0;
    for (const char* line :
        { "]   Create furni bitmap for Lg. Holi Table ", "]   Create furni bitmap for Jukebox ",
            "]   Cut out smart window: Backdrop Scale: 2.  Cut out 132 x 132\n", "START OF DAY 2" }) {
        const size_t found = run.output.find(line, from);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        from = found + 1;
    }
    const int counterShown = kJukebox - 10;
    const PngImage counter = frameOf(r.counter.frames, counterShown);
    ASSERT_FALSE(counter.pixels.empty());
    EXPECT_EQ(rgbAt(counter, 214, 160), kBehind); // through the window
    EXPECT_EQ(rgbAt(counter, 300, 120), kWall);
    EXPECT_GT(count(counter, kInner, -67 + 108, 213, -67 + 108 + 88, 236), 100); // the back row's live layer
    EXPECT_GT(count(counter, kTable, -67 + 88 + 110, 274, -67 + 88 + 176, 296), 100);
    EXPECT_GT(count(counter, kJukeboxArt, -67 + 108 + 176, 213, -67 + 108 + 240, 236), 100);
    // From the counter's first frames (the street before it is the day
    // scene's own) to the title after the quit.
    expectLikeWholeRepaint(r.counter.frames, r.counter.wholeFrames, kStart + 180, kFrames2, kEvery2);

    // The sound: the Play button's click places the frames; the jukebox's
    // track plays beside the counter's until the tap, then only the
    // counter's.
    const std::vector<int16_t> left = wavLeftChannel(r.dir + "/counter.wav");
    const auto level
        = [&](double hz, double fromMs, double toMs) { return toneLevel(left, hz, fromMs, toMs); };
    const double playMs = firstToneMs(left, kClickHz);
    ASSERT_GE(playMs, 0) << "no click for Play";
    const auto msOf = [&](int frame) { return playMs + (frame - 100) * 1000.0 / 30; };
    const double order = level(kOrderHz, msOf(kJukebox - 20), msOf(kJukebox - 2));
    EXPECT_GT(order, 0.2);
    EXPECT_GT(level(kJukeboxHz, msOf(kJukebox - 20), msOf(kJukebox - 2)), 0.5 * order);
    EXPECT_LT(level(kJukeboxHz, msOf(kJukebox + 3), msOf(kPause - 2)), 0.02);
    EXPECT_GT(level(kOrderHz, msOf(kJukebox + 3), msOf(kPause - 2)), 0.5 * order);

    // The quit from the pause menu ends the day as its end does (the game
    // taken down, the lobby's pieces with it) without an error line.
    const size_t quit = run.output.find("QUIT");
    ASSERT_NE(quit, std::string::npos) << run.output;
    const std::string after = run.output.substr(quit);
    for (const char* fault : { "Error", "ERROR", "error" })
        EXPECT_EQ(after.find(fault), std::string::npos) << after;
}

} // namespace
} // namespace tvmplus::gametest::lobbyprogramtest
