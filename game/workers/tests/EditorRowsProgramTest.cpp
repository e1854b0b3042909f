// game/workers/tests/EditorRowsProgramTest.cpp: the character editor's rows
// from the main program. Slot 1 is written by the game itself (day 2, a
// custom male chef owning a red tee beside his starting clothes, and an
// item the catalogue lacks);
// `parlour --data D --input` continues it, the statistics page's clothes
// button slides the editor in, a tap on the red tee in the shirt row
// dresses both avatars and the hat tab's row takes its place; the mode
// strip turns to the body's tabs, whose hair tab offers the hairstyles, and
// one is chosen; on the body tab the head height's knob is dragged to the
// end of its track. Leaving it saves the record, and Start keeps it in the
// slot's store with the day-start street showing the chef so dressed. The
// frames are those of a whole repaint. A run choosing only a hair colour
// saves it too.
#include "game/core/ScriptCalls.h"
#include "game/core/tests/GameMovieTest.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "platform/linux/tests/ProgramRun.h"
#include "player/core/PlayerEntry.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace tvmplus::gametest::editorrowsprogramtest {

namespace fs = std::filesystem;

// At 1136 x 640 stage (x, y) is at (88 + 2x, 2y).
struct Tap {
    int frame;
    double x, y;
    // A tap, or one step of a drag: "down", "move" or "up".
    const char* action = "tap";
};

// Runs work in the game's movie over a data folder, as the main program
// starts it; "" or the script error's text.
// Runs work with the save record in a run of the game over data.
template <class Work> std::string inGame(const std::string& data, Work work)
{
    return inGameOver(data, [&](Toplevel* t, Atom module) { work(t, game::get(t, module, "userData")); });
}

// Slot 1 after its first day: a custom chef who owns a red tee, and an
// item no longer in the catalogue.
void writeSlot(const std::string& data)
{
    ASSERT_EQ(inGame(data,
                  [](Toplevel* t, Atom user) {
                      // The kind of worker is written with the slot's character,
                      // not by the full save below.
                      game::call(t, user, "createNewSlot",
                          { game::number(t, 1), game::textAtom(t, "Tester"), game::textAtom(t, "custom") });
                      game::call(t, game::get(t, user, "clothingInventory"), "push",
                          { game::textAtom(t, "tint_tshirt_solid:R") });
                      // An SKU the catalogue lacks, as an older or damaged slot may hold.
                      game::call(t, game::get(t, user, "clothingInventory"), "push",
                          { game::textAtom(t, "tint_nosuch:R") });
                      game::set(t, user, "currentDay", game::number(t, 2));
                      game::call(t, user, "saveData", { kTrueAtom });
                  }),
        "");
}

// The saved chef's clothing in one slot.
std::string savedChef(const std::string& data, const char* field)
{
    std::string value;
    EXPECT_EQ(inGame(data,
                  [&](Toplevel* t, Atom user) {
                      game::call(t, user, "loadData", { game::number(t, 1) });
                      const Atom record = game::get(t, game::get(t, user, "gameObj"), "workerData");
                      value = StringUtf8Copy(t->core()->atomToString(game::get(t, record, field))).c_str();
                  }),
        "");
    return value;
}

class EditorRowsProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::current_path().string() + "/vh-editor-rows-" + std::to_string(getpid());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir + "/slot");
        writeSlot(m_dir + "/slot");
    }
    void TearDown() override
    {
        if (!HasFailure() || !std::getenv("VH_KEEP_RUNS"))
            fs::remove_all(m_dir);
    }

    // A run over a copy of the slot's data folder, from (the slot by default).
    ProgramRun play(const std::string& name, const std::vector<Tap>& taps, int frames,
        const std::string& extra, const std::string& from = "slot")
    {
        fs::copy(m_dir + "/" + from, m_dir + "/" + name, fs::copy_options::recursive);
        {
            std::ofstream input(m_dir + "/" + name + ".txt");
            for (const Tap& tap : taps)
                input << tap.frame << " " << tap.action << " " << int(88 + 2 * tap.x) << " " << int(2 * tap.y)
                      << "\n";
        }
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(frames) + " --seed 1 --data " + m_dir + "/" + name
                + " --game-log --input " + m_dir + "/" + name + ".txt --out " + m_dir + "/" + name
                + "-frames " + extra);
    }
    std::string slotBytes(const std::string& name)
    {
        for (const auto& entry : fs::recursive_directory_iterator(m_dir + "/" + name)) {
            if (entry.path().filename() == "zumpasdollopiatogo1.sol") {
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
        EXPECT_TRUE(readPng(m_dir + "/" + run + "-frames" + name, image)) << run << name;
        return image;
    }
    // Pixels of two frames that differ, within a stage rectangle.
    int changed(const PngImage& a, const PngImage& b, double x0, double y0, double x1, double y1)
    {
        int n = 0;
        for (double y = y0; y < y1; y += 2)
            for (double x = x0; x < x1; x += 2) {
                const size_t at = (size_t(2 * y) * size_t(a.width) + size_t(88 + 2 * x)) * size_t(a.channels);
                if (at + 2 < a.pixels.size() && at + 2 < b.pixels.size())
                    n += a.pixels[at] != b.pixels[at] || a.pixels[at + 1] != b.pixels[at + 1]
                        || a.pixels[at + 2] != b.pixels[at + 2];
            }
        return n;
    }

    std::string m_dir;
};

TEST_F(EditorRowsProgramTest, TheShirtRowDressesBothAvatarsAndTheChoiceIsSaved)
{
    // Start is tapped on kStart; the day-start street is up by kStartShown.
    constexpr int kStart = 340, kStartShown = 380, kLast = 390;
    const std::vector<Tap> taps = {
        { 100, 240, 220 }, // Play
        { 115, 32, 156 }, // Select slot 1
        { 200, 10, 266 }, // the statistics page's clothes button, bottom left
        { 220, 160, 167 }, // the red tee, below his own shirt in the row's first column
        { 240, 275, 45 }, // the hat tab
        { 252, 165, 273 }, // the mode strip: the body's tabs
        { 264, 183, 53 }, // the hair tab
        { 278, 230, 97 }, // a hairstyle, second of the hair row
        { 284, 140, 53 }, // the body tab
        // The head height's knob, pressed and drawn past the track's end.
        { 290, 190, 110, "down" }, { 292, 200, 110, "move" }, { 294, 230, 110, "move" },
        { 296, 250, 110, "move" }, { 298, 250, 110, "up" },
        { 310, 128, 18 }, // the stickers tab: the editor leaves
        { 340, 500, 300 }, // the panel's Start
    };
    const ProgramRun run = play("run", taps, kLast,
        pngFrames({ { 200, kLast, 10 } }) + wholeBeside(m_dir + "/whole-frames", { { 200, kLast, 10 } }));
    const std::string& log = run.output;
    const size_t opened = log.find("CLICKED: shirt");
    ASSERT_NE(opened, std::string::npos) << log;
    EXPECT_NE(log.find("CLICKED tint_tshirt_solid:R", opened), std::string::npos) << log;
    EXPECT_NE(log.find("CLICKED: hat", opened), std::string::npos) << log;
    const size_t hair = log.find("CLICKED: hair", opened);
    ASSERT_NE(hair, std::string::npos) << log;
    EXPECT_NE(log.find("Selected Body Item: hair, hair_messyleft", hair), std::string::npos) << log;
    // The knob follows the finger along the track, each step a new height.
    size_t at = log.find("CLICKED: body", hair);
    ASSERT_NE(at, std::string::npos) << log;
    for (const char* step :
        { "Head Height: -2, Body Stretch: 1.02, Neck: -2", "Head Height: -8, Body Stretch: 1.05, Neck: -5",
            "Head Height: -10, Body Stretch: 1.05, Neck: -5" }) {
        at = log.find(step, at);
        ASSERT_NE(at, std::string::npos) << step << log;
    }
    EXPECT_NE(log.find("SAVE CHARACTER CHANGES", opened), std::string::npos) << log;
    for (const char* fault : { "Error", "not written" })
        EXPECT_EQ(log.find(fault, opened), std::string::npos) << fault << log;
    // The unknown item is left out of the shirt row with one line as the
    // row opens, never a fault.
    const std::string unknown = "ERROR - tint_nosuch:R is not in the clothing catalogue.";
    const size_t once = log.find(unknown, opened);
    EXPECT_LT(once, log.find("CLICKED tint_tshirt_solid:R", opened)) << log;
    EXPECT_GT(log.find(unknown, once + 1), log.find("CLICKED: hat", opened)) << log;
    // Both avatars change with the shirt: the chef left of the row, his
    // mirror image behind him, above and right of him (its shirt's tinted
    // parts).
    EXPECT_GT(changed(frame("run", 210), frame("run", 230), 0, 100, 120, 280), 0);
    EXPECT_GT(changed(frame("run", 210), frame("run", 230), 64, 96, 120, 168), 0);
    // The hat row's thumbnails replace the shirts'.
    EXPECT_GT(changed(frame("run", 230), frame("run", 260), 128, 65, 400, 206), 0);
    // The saved chef wears the red tee.
    EXPECT_EQ(savedChef(m_dir + "/run", "shirt"), "tint_tshirt_solid:R");
    EXPECT_EQ(savedChef(m_dir + "/run", "hair"), "hair_messyleft");
    EXPECT_EQ(savedChef(m_dir + "/run", "headHeight"), "-10");
    // Start keeps the record in the slot's store, and the day-start street
    // shows the chef as a run continuing that slot builds him.
    const std::string slot = slotBytes("run");
    for (const char* kept : { "workerdata", "tint_tshirt_solid:R", "hair_messyleft" })
        EXPECT_NE(slot.find(kept), std::string::npos) << kept;
    constexpr int kShownAgain = kStartShown - kStart + 170;
    play("again", { { 100, 240, 220 }, { 115, 32, 156 }, { 170, 500, 300 } }, kShownAgain,
        pngFrames({ { kShownAgain, kShownAgain, 1 } }), "run");
    EXPECT_EQ(frame("again", kShownAgain).pixels, frame("run", kStartShown).pixels);
    // Beside the street of the slot as it was, only the chef's place (between
    // the first customer and the entry's) differs.
    play("before", { { 100, 240, 220 }, { 115, 32, 156 }, { 170, 500, 300 } }, kShownAgain,
        pngFrames({ { kShownAgain, kShownAgain, 1 } }));
    const PngImage before = frame("before", kShownAgain), after = frame("run", kStartShown);
    ASSERT_EQ(before.pixels.size(), after.pixels.size());
    size_t chef = 0, elsewhere = 0;
    for (size_t i = 0; i < before.pixels.size(); ++i) {
        const size_t x = i / before.channels % before.width, y = i / before.channels / before.width;
        if (before.pixels[i] != after.pixels[i])
            ++(x >= 545 && x < 636 && y >= 330 && y < 530 ? chef : elsewhere);
    }
    EXPECT_GT(chef, 0u);
    EXPECT_EQ(elsewhere, 0u);
    // The knob where the press found it, then at the end of its track.
    const auto knobAt = [&](int number, double x) {
        const PngImage image = frame("run", number);
        const size_t at
            = (size_t(2 * 113) * size_t(image.width) + size_t(88 + 2 * x)) * size_t(image.channels);
        return at + 2 < image.pixels.size() && image.pixels[at] == 0xC0 && image.pixels[at + 1] == 0x80
            && image.pixels[at + 2] == 0x40;
    };
    EXPECT_TRUE(knobAt(290, 187));
    EXPECT_FALSE(knobAt(290, 239));
    EXPECT_TRUE(knobAt(300, 239));
    EXPECT_FALSE(knobAt(300, 187));

    // The frames as a whole repaint paints them, byte for byte, the rows'
    // cells in the frames their choices put them on.
    for (int number = 200; number <= kLast; number += 10) {
        const PngImage a = frame("run", number), b = frame("whole", number);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        size_t off = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            off += a.pixels[i] != b.pixels[i];
        EXPECT_EQ(off, 0u) << "frame " << number;
    }
}

// A hair colour is the run's only choice: leaving the editor saves it all
// the same.
TEST_F(EditorRowsProgramTest, AHairColourAloneIsSaved)
{
    const std::vector<Tap> taps = {
        { 100, 240, 220 }, // Play
        { 115, 32, 156 }, // Select slot 1
        { 200, 10, 266 }, // the clothes button
        { 252, 165, 273 }, // the mode strip: the body's tabs
        { 264, 226, 53 }, // the colour tab
        { 278, 230, 179 }, // a hair colour, second of the lower row
        { 290, 128, 18 }, // the stickers tab: the editor leaves
    };
    const ProgramRun run = play("colour", taps, 300, "--png-every 0");
    const std::string& log = run.output;
    ASSERT_NE(log.find("CLICKED: color"), std::string::npos) << log;
    const std::string line = "Selected Body Item: hairColor, ";
    const size_t chosen = log.find(line);
    ASSERT_NE(chosen, std::string::npos) << log;
    const std::string colour
        = log.substr(chosen + line.size(), log.find('\n', chosen) - chosen - line.size());
    EXPECT_NE(colour, savedChef(m_dir + "/slot", "hairColor"));
    EXPECT_NE(log.find("SAVE CHARACTER CHANGES", chosen), std::string::npos) << log;
    EXPECT_EQ(savedChef(m_dir + "/colour", "hairColor"), colour);
}

} // namespace tvmplus::gametest::editorrowsprogramtest
