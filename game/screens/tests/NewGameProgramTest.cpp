// game/screens/tests/NewGameProgramTest.cpp: a new game as the main program
// plays it from taps: `parlour --data D --game-log --input newgame.txt`
// pressing the title's hidden sequence, Play, New on slot 2, the premade
// male, then Skip in the intro, which hands over to the first day. The
// slot's file holds the player's name, the frames written equal those of
// the same run painted whole each frame, and a next run continues the slot
// into its first day; once the slot's file is damaged, the slot offers New.
#include "game/core/tests/GameMovieTest.h"
#include "gen/title/TitleSettings.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "platform/linux/tests/ProgramSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// At 1136 x 640 the design area is scaled 2 from x 88: stage (x, y) is at
// (88 + 2x, 2y).
struct Tap {
    int frame;
    double x, y; // stage units
};

// The panel's hidden buttons sit in its corners: cheat1 top left, cheat2
// top right, cheat3 bottom left, cheat4 bottom right.
constexpr double kCheatX[] = { 0, 132, 348, 132, 348 };
constexpr double kCheatY[] = { 0, 20, 20, 156, 156 };

// The frame on which the intro's first frame shows, in this run: the
// worker choice's tray has hidden by then. A tap is taken before its
// frame's step, while the scene still shows the frame before, so this tap
// skips at the intro's frame 900.
constexpr int kIntroStart = 129;
constexpr int kSkipFrame = kIntroStart + 900;
constexpr int kFrames = kSkipFrame + 41;
// Frames are written every other frame from the first compared; no check
// reads one before it.
constexpr int kPngEvery = 2;
constexpr int kFirstCompared = 50;

std::vector<Tap> newGame()
{
    std::vector<Tap> taps = { { 60, -14, 290 } }; // Settings, at x -24 for the width of 568
    int frame = 70;
    for (const char* at = tvmplus::game::title::cheatSequence; *at; ++at)
        if (*at >= '1' && *at <= '4') {
            taps.push_back({ frame, kCheatX[*at - '0'], kCheatY[*at - '0'] });
            frame += 4;
        }
    taps.push_back({ 100, 240, 220 }); // Play
    taps.push_back({ 115, 208, 156 }); // New on slot 2
    taps.push_back({ 125, 40, 250 }); // the premade male, the first choice
    taps.push_back({ kSkipFrame, 490, 298 }); // Skip
    return taps;
}

// Both runs draw the same random numbers: the first day's street picks its
// customers by them.
ProgramRun play(const std::string& dir, const char* name, const std::string& extra)
{
    return runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + pngFrames({ { kFirstCompared, kFrames, kPngEvery } })
            + " --seed 1 --data " + dir + "/" + name + " --game-log --input " + dir + "/newgame.txt --out "
            + dir + "/" + name + "-frames " + extra);
}

TEST(NewGameProgramTest, TitleSlotsPremadeMaleIntroAndSkipToTheFirstDay)
{
    const std::string dir = fs::current_path().string() + "/vh-new-game-" + std::to_string(getpid());
    fs::create_directories(dir);
    {
        std::ofstream input(dir + "/newgame.txt");
        for (const Tap& tap : newGame())
            input << tap.frame << " tap " << int(88 + 2 * tap.x) << " " << int(2 * tap.y) << "\n";
    }
    const ProgramRun run = play(
        dir, "run", "--wav " + dir + "/run.wav" + wholeBeside(dir + "/whole-frames", 0, kFirstCompared));
    ASSERT_EQ(run.status, 0) << run.output;

    // The fifth right press switched cheat mode on with its jingle, 880 Hz
    // for 300 ms, and nothing before it played that tone. The file starts
    // as the mixer first opens, about 270 ms into the run.
    const std::vector<int16_t> wav = wavLeftChannel(dir + "/run.wav");
    const auto loudest = [&](double hz, double fromMs, double toMs) {
        double most = 0;
        for (double at = fromMs; at + 100 <= toMs; at += 50)
            most = std::max(most, toneLevel(wav, hz, at, at + 100));
        return most;
    };
    const double pressMs = 86 * 1000.0 / 30 - 270;
    EXPECT_GT(loudest(880, pressMs - 300, pressMs + 600), 0.3);
    EXPECT_LT(loudest(880, 0, pressMs - 300), 0.05);
    // The intro's music: "build" from the start, "other" from frame 300 and
    // "grill" from 660, each once its cross-fade is over.
    const struct {
        int from, to;
        double hz;
    } tracks[] = { { 40, 290, 550 }, { 340, 650, 392 }, { 700, 895, 330 } };
    for (const auto& track : tracks) {
        SCOPED_TRACE(track.from);
        const auto ms = [&](int introFrame) { return (kIntroStart - 1 + introFrame) * 1000.0 / 30 - 270; };
        for (double at = ms(track.from); at + 200 <= ms(track.to); at += 500)
            EXPECT_GT(toneLevel(wav, track.hz, at, at + 200), 0.3) << at;
    }

    // Slot 2 holds the new game's player.
    bool found = false;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir + "/run"))
        if (entry.is_regular_file()) {
            const std::string bytes = readAll(entry.path());
            found = found
                || (bytes.find("playername") != std::string::npos
                    && bytes.find("Vidur Vediru") != std::string::npos
                    && entry.path().filename().string().find('2') != std::string::npos);
        }
    EXPECT_TRUE(found) << "no slot 2 file naming Vidur Vediru";
    // His starting wardrobe, the uniform then his own clothes.
    constexpr const char* kWardrobe
        = "tint_buttondown_dollopia:W-W-LW-DL,tint_pants_1:L,tint_shoes_wingtips2:LW-BR-W-L,"
          "tint_suspenders_bowtie:LW-GR-L,tint_buttondown_vediru:W-W-LM,tint_pants_1:DR,tint_shoes1:LW-K-G,"
          "tint_suspenders_bowtie:LM-GO-DR";
    EXPECT_NE(run.output.find(std::string("Generate Inventory: ") + kWardrobe), std::string::npos)
        << run.output;

    // Each screen in turn, by its fill at a point of the stage.
    const auto rgbAt = [&](const std::string& frames, int frame, double x, double y) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
        PngImage image;
        EXPECT_TRUE(readPng(dir + "/" + frames + name, image)) << name;
        if (image.pixels.empty())
            return uint32_t(0);
        const size_t at = (size_t(2 * y) * size_t(image.width) + size_t(88 + 2 * x)) * size_t(image.channels);
        return uint32_t(image.pixels[at]) << 16 | uint32_t(image.pixels[at + 1]) << 8 | image.pixels[at + 2];
    };
    const struct {
        int frame;
        double x, y;
        uint32_t colour;
    } screens[] = {
        { 56, 300, 60, 0xF4B8C8 }, // the title
        { 124, 200, 20, 0xF8F0E0 }, // the slot screen
        { 124, 290, 195, 0xE0E0F0 }, // its worker choice, above the dressed avatars
        { kIntroStart + 209, 236, 156, 0xF0E0C8 }, // the intro at its frame 210
        { kSkipFrame - 1, 236, 156, 0xF0E0C8 }, // the intro at its frame 900
        { kSkipFrame - 1, 490, 298, 0xE0A040 }, // its skip button
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.frame);
        EXPECT_EQ(rgbAt("run-frames", s.frame, s.x, s.y), s.colour)
            << std::hex << rgbAt("run-frames", s.frame, s.x, s.y);
    }
    // A frame after the skip the scene is gone.
    EXPECT_NE(rgbAt("run-frames", kSkipFrame + 1, 236, 156), 0xF0E0C8u);

    // Painting only what changed shows what painting the whole stage shows.
    // The promotions' images come in from their loader at no fixed frame,
    // so the frames compared start once the title has them.
    int compared = 0;
    for (int frame = kFirstCompared; frame <= kFrames; frame += kPngEvery) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
        PngImage a, b;
        if (!readPng(dir + "/run-frames" + name, a) || !readPng(dir + "/whole-frames" + name, b))
            continue;
        ++compared;
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.pixels, b.pixels) << "frame " << frame;
    }
    EXPECT_EQ(compared, (kFrames - kFirstCompared) / kPngEvery + 1);

    // The next run continues slot 2: Play, then its Select (where New was),
    // into its first day. Once the slot's file is damaged, the same taps
    // find New there and the premade male makes a fresh slot.
    const auto again = [&](const char* name, int frames, std::initializer_list<Tap> taps) {
        {
            std::ofstream input(dir + "/" + name + ".txt");
            for (const Tap& tap : taps)
                input << tap.frame << " tap " << int(88 + 2 * tap.x) << " " << int(2 * tap.y) << "\n";
        }
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(frames) + " --png-every 0 --data " + dir + "/run --game-log --input "
                + dir + "/" + name + ".txt --out " + dir + "/" + name + "-frames");
    };
    const ProgramRun next = again("continue", 320, { { 100, 240, 220 }, { 115, 208, 156 } });
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_NE(next.output.find("Load from Existing Slot 2"), std::string::npos) << next.output;
    EXPECT_EQ(next.output.find("Create New Slot"), std::string::npos) << next.output;
    EXPECT_NE(next.output.find("START OF DAY 1"), std::string::npos) << next.output;
    // What the slot holds, as the game reads it back.
    const auto slot2 = [&](std::string& name, double& rank, double& day, std::string& customers,
                           std::string& wardrobe) {
        return tvmplus::gametest::inGameOver(dir + "/run", [&](tvmplus::Toplevel* t, tvmplus::Atom module) {
            namespace game = tvmplus::game;
            const tvmplus::Atom user = game::get(t, module, "userData");
            const auto text = [&](tvmplus::Atom value) {
                return std::string(tvmplus::StringUtf8Copy(t->core()->atomToString(value)).c_str());
            };
            const auto joined = [&](const char* list) {
                return text(game::call(t, game::get(t, user, list), "join", { game::textAtom(t, ",") }));
            };
            game::call(t, user, "loadData", { game::number(t, 2) });
            name = text(game::get(t, user, "myName"));
            rank = t->core()->atomToNumber(game::get(t, user, "myRank"));
            day = t->core()->atomToNumber(game::get(t, user, "currentDay"));
            // The customers unlocked, by number.
            std::istringstream flags(joined("customersUnlocked"));
            customers.clear();
            int number = 0;
            for (std::string flag; std::getline(flags, flag, ','); ++number)
                if (flag == "1")
                    customers += (customers.empty() ? "" : ",") + std::to_string(number);
            wardrobe = joined("clothingInventory");
        });
    };
    std::string name, customers, wardrobe;
    double rank = 0, day = 0;
    ASSERT_EQ(slot2(name, rank, day, customers, wardrobe), "");
    EXPECT_EQ(name, "Vidur Vediru");
    EXPECT_EQ(rank, 1);
    EXPECT_EQ(day, 1);
    EXPECT_EQ(customers, "1,2,3,4,5,6,7,8,9,10,11,12,13");
    EXPECT_EQ(wardrobe, kWardrobe);

    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir + "/run"))
        if (entry.path().filename() == "zumpasdollopiatogo2.sol") {
            std::string bytes = readAll(entry.path());
            ASSERT_GT(bytes.size(), size_t(12));
            bytes.replace(6, 6, "xxxxxx");
            std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << bytes;
        }
    const ProgramRun damaged
        = again("damaged", 140, { { 100, 240, 220 }, { 115, 208, 156 }, { 125, 40, 250 } });
    ASSERT_EQ(damaged.status, 0) << damaged.output;
    EXPECT_NE(damaged.output.find("Create New Slot: 2"), std::string::npos) << damaged.output;
    EXPECT_EQ(damaged.output.find("Load from Existing Slot"), std::string::npos) << damaged.output;
    rank = day = 0;
    ASSERT_EQ(slot2(name, rank, day, customers, wardrobe), "");
    EXPECT_EQ(rank, 1);
    EXPECT_EQ(customers, "1,2,3,4,5,6,7,8,9,10,11,12,13");
    fs::remove_all(dir);
}

} // namespace
