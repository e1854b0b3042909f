// game/workers/tests/CustomWorkerProgramTest.cpp: a custom chef made from
// the main program: `parlour --input` tapping Play, New on slot 1 and Custom
// slides the editor in under "CREATE YOUR CHEF!"; Start with the suggested
// name shows the warning; a typed name then makes the slot and slides out
// to the intro. The frames are those of a whole repaint. With cheat mode
// switched on at the title, a typed code word starts the slot advanced.
#include "game/core/tests/GameMovieTest.h"
#include "game/screens/tests/CheatTaps.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace customworkerprogramtest {

using tvmplus::Atom;
using tvmplus::Toplevel;

// At 1136 x 640 stage (x, y) is at (88 + 2x, 2y): Play, slot 1's New, the
// worker choice's third place (Custom), then Start (its button drawn left of
// its place at the screen's right edge).
constexpr const char* kToTheEditor = "100 tap 568 440\n130 tap 192 312\n165 tap 880 500\n220 tap 1068 600\n";

class CustomWorkerProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::current_path().string() + "/vh-custom-worker-" + std::to_string(getpid());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    ProgramRun play(const std::string& name, int frames, const char* extra)
    {
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(frames) + " --png-every 10 --seed 1 --data " + m_dir + "/" + name
                + "-data --game-log --input " + m_dir + "/input.txt --out " + m_dir + "/" + name + " "
                + extra);
    }
    std::string slotBytes(const std::string& data, int slot = 1)
    {
        const std::string file = "zumpasdollopiatogo" + std::to_string(slot) + ".sol";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
            if (entry.path().filename() == file) {
                std::ifstream in(entry.path(), std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return {};
    }
    PngImage frame(const std::string& run, int number)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", number);
        PngImage image;
        EXPECT_TRUE(readPng(m_dir + "/" + run + name, image)) << run << name;
        return image;
    }
    uint32_t pixel(const PngImage& image, int x, int y)
    {
        const size_t at = (size_t(y) * image.width + x) * image.channels;
        if (at + 2 >= image.pixels.size())
            return 0;
        return uint32_t(image.pixels[at]) << 16 | uint32_t(image.pixels[at + 1]) << 8 | image.pixels[at + 2];
    }
    // The same frames as a whole repaint, byte for byte.
    void sameAsWholeRepaint(int from, int to)
    {
        for (int number = from; number <= to; number += 10) {
            const PngImage a = frame("run", number), b = frame("whole", number);
            ASSERT_EQ(a.pixels.size(), b.pixels.size()) << number;
            size_t off = 0;
            for (size_t i = 0; i < a.pixels.size(); ++i)
                off += a.pixels[i] != b.pixels[i];
            EXPECT_EQ(off, 0u) << number;
        }
    }

    std::string m_dir;
};

TEST_F(CustomWorkerProgramTest, StartWithTheSuggestedNameShowsTheWarning)
{
    std::ofstream(m_dir + "/input.txt") << kToTheEditor;
    const ProgramRun run = play("run", 240, wholeBeside(m_dir + "/whole", 0, 170).c_str());
    EXPECT_NE(run.output.find("CREATING YOUR FIRST CHARACTER!"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("CLICKED: body"), std::string::npos) << run.output;
    for (const char* fault : { "Error", "not written", "Create New Slot" })
        EXPECT_EQ(run.output.find(fault), std::string::npos) << fault << run.output;
    // The create panel's warning strip, shown only after the refused Start.
    EXPECT_EQ(pixel(frame("run", 210), 690, 146), 0xFFF4DCu);
    EXPECT_EQ(pixel(frame("run", 240), 690, 146), 0xF06040u);
    sameAsWholeRepaint(170, 240);
}

TEST_F(CustomWorkerProgramTest, ATypedNameMakesTheSlotAndGoesToTheIntro)
{
    std::ofstream(m_dir + "/input.txt")
        << kToTheEditor << "230 tap 488 80\n240 text Ada\n250 key Return\n285 tap 1068 600\n";
    const ProgramRun run = play("run", 340, wholeBeside(m_dir + "/whole", 0, 170).c_str());
    EXPECT_NE(run.output.find("Create New Slot: 1"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
    // "Ada" in black where the grey suggestion stood, then the intro.
    EXPECT_EQ(pixel(frame("run", 280), 690, 146), 0xFFF4DCu);
    const std::string slot = slotBytes(m_dir + "/run-data");
    ASSERT_FALSE(slot.empty());
    EXPECT_NE(slot.find(std::string("\x15playername\x06\x07"
                                    "Ada",
                  16)),
        std::string::npos);
    EXPECT_NE(slot.find("workerdata"), std::string::npos);
    EXPECT_NE(slot.find(std::string("\x07hat\x06\x01", 6)), std::string::npos);
    bool randomHair = false;
    for (const char* hair : { "altback1", "altfront1", "short02", "messyback2", "messyfront1", "smoothleft",
             "smoothback2", "wavyleft" })
        randomHair = randomHair || slot.find(std::string("hair_") + hair) != std::string::npos;
    EXPECT_TRUE(randomHair);
    // The intro's panels.
    EXPECT_EQ(pixel(frame("run", 330), 300, 300), 0xF0E0C8u);
    sameAsWholeRepaint(170, 340);
}

// The words typed in the editor's name field as a player types them: slot 1
// named "gloomvest12" starts at rank 12 on day 72; in the next run slot 2
// named "woolcabin" owns every minigame prize, and slot 1's file, whose
// labels the slot screen read, is left as it was.
TEST_F(CustomWorkerProgramTest, CodeWordsTypedAsANameStartTheSlotAdvanced)
{
    namespace game = tvmplus::game;
    const auto typed = [&](const char* newButton, const char* name) {
        std::ofstream(m_dir + "/input.txt") << tvmplus::screenstest::cheatModeTaps() << "100 tap 568 440\n"
                                            << newButton << "165 tap 880 500\n230 tap 488 80\n240 text "
                                            << name << "\n250 key Return\n285 tap 1068 600\n";
        return play("run", 300, "--png-every 0");
    };
    const ProgramRun first = typed("130 tap 192 312\n", "gloomvest12");
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("Cheat Leveling up to Rank 12"), std::string::npos) << first.output;
    const std::string slot1 = slotBytes(m_dir + "/run-data");
    ASSERT_FALSE(slot1.empty());
    const ProgramRun second = typed("130 tap 504 312\n", "woolcabin");
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("Create New Slot: 2"), std::string::npos) << second.output;
    EXPECT_EQ(slotBytes(m_dir + "/run-data"), slot1);

    const std::string error
        = tvmplus::gametest::inGameOver(m_dir + "/run-data", [&](Toplevel* t, Atom module) {
              const Atom user = game::get(t, module, "userData");
              const auto number = [&](Atom value) { return t->core()->atomToNumber(value); };
              const Atom labels = game::call(t, user, "loadLabelsForSlot", { game::number(t, 1) });
              EXPECT_EQ(number(game::get(t, labels, "rank")), 12);
              EXPECT_EQ(number(game::get(t, labels, "day")), 72);
              game::call(t, user, "loadData", { game::number(t, 2) });
              EXPECT_EQ(number(game::get(t, user, "myRank")), 80);
              const Atom catalogue = game::get(t, module, "gameData");
              const Atom boards = game::get(t, catalogue, "minigamePrizes");
              int prizes = 0;
              for (int m = 0; m < number(game::get(t, boards, "length")); ++m) {
                  const Atom board = game::get(t, boards, std::to_string(m));
                  for (int i = 0; i < number(game::get(t, board, "length")); ++i, ++prizes) {
                      const Atom prize = game::get(t, board, std::to_string(i));
                      const bool furniture = !tvmplus::atomIsNullOrUndefined(
                          game::call(t, catalogue, "getFurniFromTag", { prize }));
                      EXPECT_EQ(game::call(t, user,
                                    furniture ? "alreadyOwnsFurniture" : "alreadyOwnsClothing", { prize }),
                          tvmplus::kTrueAtom)
                          << tvmplus::StringUtf8Copy(t->core()->atomToString(prize)).c_str();
                  }
              }
              EXPECT_GT(prizes, 20);
          });
    EXPECT_EQ(error, "");
}

} // namespace customworkerprogramtest
