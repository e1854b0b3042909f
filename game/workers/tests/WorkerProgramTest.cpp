// game/workers/tests/WorkerProgramTest.cpp: the premade female chosen from
// the main program: `parlour --input` tapping Play, New on slot 1 and her
// place in the worker choice writes her look into the slot; the choice's
// four avatars dressed, painted as a whole repaint paints them. Her first
// day's street shows her blinking, and a look read back damaged still
// starts her next day.
#include "game/core/tests/GameMovieTest.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string slotBytes(const std::string& data)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        if (entry.path().filename() == "zumpasdollopiatogo1.sol") {
            std::ifstream in(entry.path(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return {};
}

TEST(WorkerProgramTest, ThePremadeFemaleIsSavedWithHerWholeLook)
{
    const std::string dir
        = std::filesystem::current_path().string() + "/vh-worker-program-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // At 1136 x 640 stage (x, y) is at (88 + 2x, 2y): Play, slot 1's New
        // button, then the second place of the worker choice.
        std::ofstream input(dir + "/input.txt");
        input << "100 tap 568 440\n130 tap 192 312\n165 tap 568 500\n";
    }
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 200 --data " + dir + "/data --game-log --input " + dir + "/input.txt --out " + dir
            + "/frames");
    EXPECT_NE(run.output.find("Create New Slot: 1"), std::string::npos) << run.output;
    for (const char* fault :
        { "Error playing worker animation", "Error updating body weight", "No such type" })
        EXPECT_EQ(run.output.find(fault), std::string::npos) << run.output;
    // The slot's store names each key of her record once, and her own items.
    const std::string slot = slotBytes(dir + "/data");
    ASSERT_FALSE(slot.empty());
    for (const char* key : { "workerdata", "gender", "skinTone", "hairColor", "freckles", "eyeStyle",
             "eyeDefaultExpression", "eyeHeight", "eyeSpacing", "eyeNudge", "mouthStyle",
             "mouthDefaultExpression", "mouthHeight", "mouthNudge", "mouthScale", "headHeight", "headScale",
             "headForward", "neckScale", "weightScale", "bodyStretch", "neckStretchOffset", "isBulky",
             "shirt", "jacket", "pants", "hair", "hat", "shoes", "facialhair", "bangs", "acca", "accb",
             "accc", "accd", "hair_zevivu", "hairparts_b_zevivu", "hairclip_cookieclip" })
        EXPECT_NE(slot.find(key), std::string::npos) << key;
    EXPECT_EQ(slot.find("forceFacialHairColor"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(WorkerProgramTest, TheWorkerChoiceShowsItsAvatarsDressed)
{
    const std::string dir
        = std::filesystem::current_path().string() + "/vh-worker-dressed-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // Play, then slot 1's New: the worker choice with its four avatars.
        std::ofstream input(dir + "/input.txt");
        input << "100 tap 568 440\n130 tap 192 312\n";
    }
    const auto play = [&](const char* name, const char* extra) {
        return runProgramAt(VH_PARLOUR,
            std::string("--frames 170 --png-every 10 --data ") + dir + "/" + name
                + "-data --game-log --input " + dir + "/input.txt --out " + dir + "/" + name + " " + extra);
    };
    const ProgramRun run
        = play("run", (pngFrames({ { 140, 170, 10 } }) + wholeBeside(dir + "/whole", 0, 140)).c_str());
    // Every layer the four outfits ask for is in the movie.
    for (const ProgramRun* each : { &run }) {
        EXPECT_EQ(each->output.find("Error adding clothing"), std::string::npos) << each->output;
        EXPECT_EQ(each->output.find("Error adding hair clip"), std::string::npos) << each->output;
    }
    int compared = 0;
    for (int frame = 140; frame <= 170; frame += 10) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
        PngImage a, b;
        ASSERT_TRUE(readPng(dir + "/run" + name, a)) << name;
        ASSERT_TRUE(readPng(dir + "/whole" + name, b)) << name;
        EXPECT_EQ(a.pixels, b.pixels) << name;
        ++compared;
    }
    EXPECT_EQ(compared, 4);
    std::filesystem::remove_all(dir);
}

// The premade female on her first day's street: the intro skipped, the
// day-start scene builds her avatar, which animates each frame; about 104
// frames after it starts, her eyes blink 2, 3, 3, 2 and come back to rest
// (only her eyes change then). The frames equal those of a whole repaint.
// With her record's eye style and shirt damaged in the slot, the next run
// selects the slot and starts its day with no error line, and its street
// shows her in the white Solid Tee, her eyes of another style.
TEST(WorkerProgramTest, ThePremadeFemaleBlinksOnHerFirstStreetAndADamagedLookStillStartsHerDay)
{
    namespace game = tvmplus::game;
    using tvmplus::Atom;
    using tvmplus::Toplevel;
    const std::string dir
        = std::filesystem::current_path().string() + "/vh-worker-first-day-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Play, New on slot 1, her place in the worker choice, the intro's Skip;
    // the street shows from frame 215 to 344.
    std::ofstream(dir + "/new.txt")
        << "100 tap 568 440\n115 tap 192 312\n125 tap 568 500\n200 tap 1068 596\n";
    const auto play = [&](const char* name, const char* input, const char* extra) {
        return runProgramAt(VH_PARLOUR,
            std::string("--frames 320 --png-every 1 --seed 1 --data ") + dir + "/data-" + name
                + " --game-log --input " + dir + "/" + input + " --out " + dir + "/" + name + " " + extra);
    };
    // The frame her blink starts on. Written: the frames read below, no
    // others.
    constexpr int kBlink = 305;
    const ProgramRun run = play("run", "new.txt",
        (pngFrames({ { 215, 320, 5 }, { kBlink - 1, kBlink + 4, 1 } })
            + wholeBeside(dir + "/whole", 0, 215, 5))
            .c_str());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Create New Slot: 1"), std::string::npos) << run.output;
    const auto frame = [&](const std::string& name, int number) {
        char file[32];
        std::snprintf(file, sizeof file, "/frame-%04d.png", number);
        PngImage image;
        EXPECT_TRUE(readPng(dir + "/" + name + file, image)) << name << file;
        return image;
    };
    // Her eyes' row on the street (screen pixels): brows, lids and whites.
    const auto eyes = [&](const PngImage& image) {
        std::vector<uint8_t> part;
        for (size_t y = 380; y < 393; ++y)
            for (size_t x = 552; x < 571; ++x)
                for (size_t c = 0; c < 3; ++c)
                    part.push_back(image.pixels[(y * image.width + x) * image.channels + c]);
        return part;
    };
    std::vector<std::vector<uint8_t>> seen;
    for (int number = kBlink - 1; number <= kBlink + 4; ++number)
        seen.push_back(eyes(frame("run", number)));
    EXPECT_EQ(seen[0], seen[5]) << "at rest before and after";
    EXPECT_EQ(seen[1], seen[4]) << "frame 2 of the eyes, twice";
    EXPECT_EQ(seen[2], seen[3]) << "frame 3 of the eyes, twice";
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[0], seen[2]);
    EXPECT_NE(seen[1], seen[2]);
    for (int number = 215; number <= 320; number += 5) {
        const PngImage a = frame("run", number), b = frame("whole", number);
        EXPECT_EQ(a.pixels, b.pixels) << number;
    }

    // Her record read back with an eye style that is no number and no shirt.
    std::filesystem::copy(dir + "/data-run", dir + "/data-damaged", std::filesystem::copy_options::recursive);
    EXPECT_EQ(tvmplus::gametest::inGameOver(dir + "/data-damaged",
                  [](Toplevel* t, Atom module) {
                      const Atom user = game::get(t, module, "userData");
                      game::call(t, user, "loadData", { game::number(t, 1) });
                      const Atom record = game::get(t, module, "workerData");
                      EXPECT_EQ(t->core()->atomToNumber(game::get(t, record, "eyeStyle")), 25);
                      game::set(t, record, "eyeStyle", game::textAtom(t, "x"));
                      game::set(t, record, "shirt", tvmplus::kNullAtom);
                      game::call(t, user, "saveCharacterData");
                  }),
        "");
    // Play, then slot 1's Select where New was.
    std::ofstream(dir + "/continue.txt") << "100 tap 568 440\n115 tap 192 312\n";
    // Her street shows from frame 125 to 262; on kRest her eyes are open.
    constexpr int kRest = 200;
    const ProgramRun damaged = play("damaged", "continue.txt",
        (pngFrames({ { kRest, kRest, 1 } }) + wholeBeside(dir + "/damaged-whole", { { kRest, kRest, 1 } }))
            .c_str());
    ASSERT_EQ(damaged.status, 0) << damaged.output;
    EXPECT_NE(damaged.output.find("Load from Existing Slot 1"), std::string::npos) << damaged.output;
    EXPECT_NE(damaged.output.find("START OF DAY 1"), std::string::npos) << damaged.output;
    // No error line after the load.
    std::istringstream lines(damaged.output.substr(damaged.output.find("Load from Existing Slot")));
    for (std::string line; std::getline(lines, line);)
        if (line.find("Error") != std::string::npos || line.find("ERROR") != std::string::npos)
            ADD_FAILURE() << line;

    // Her look at rest on both streets, where no customer covers her. A
    // tint multiplies the art's channels (the renderer keeps multipliers in
    // 8.8, a step or two under the exact product); white shades a garment's
    // part to 0.7 of its grey plus 70.
    const PngImage first = frame("run", kBlink - 1), again = frame("damaged", kRest);
    EXPECT_EQ(again.pixels, frame("damaged-whole", kRest).pixels);
    const auto near = [](uint32_t seen, uint32_t expected) {
        for (int shift : { 16, 8, 0 })
            if (std::abs(int(seen >> shift & 0xFF) - int(expected >> shift & 0xFF)) > 2)
                return false;
        return true;
    };
    const auto tinted = [](uint32_t art, uint32_t colour) {
        uint32_t out = 0;
        for (int shift : { 16, 8, 0 })
            out |= ((art >> shift & 0xFF) * (colour >> shift & 0xFF) / 255) << shift;
        return out;
    };
    const uint32_t whiteShade = uint32_t(0.7 * 0x80 + 70) * 0x010101u, decal = tinted(0x808080, 0xA98FC0);
    const struct {
        const char* what;
        int x, y;
        uint32_t first, again;
    } looks[] = {
        // Her face: the skin art's #E8C8A8 in her tone, in both.
        { "her face's skin", 575, 372, tinted(0xE8C8A8, 0xFFDFBF), tinted(0xE8C8A8, 0xFFDFBF) },
        // The whites (#F0F0F0) in the eye colour of her style: 25 is shape 1
        // in colour 3 of her light skin's, 0xC4CF30; the damaged style is
        // no number, and the record keeps its default, style 1 (0xDB9C64).
        { "her left eye's white", 555, 389, tinted(0xF0F0F0, 0xC4CF30), tinted(0xF0F0F0, 0xDB9C64) },
        { "her right eye's white", 564, 388, tinted(0xF0F0F0, 0xC4CF30), tinted(0xF0F0F0, 0xDB9C64) },
        // Her back sleeve: the Dollopia Shirt's decal (grey 0x80) in the
        // shirt's fourth colour, dark lavender (0xA98FC0); then the Solid
        // Tee's first colour part shaded white, on the tee's own grey.
        { "her back sleeve's colour part", 572, 440, decal, whiteShade },
        { "her back sleeve below it", 572, 446, decal, 0x808080 },
    };
    for (const auto& look : looks) {
        EXPECT_PRED2(near, rgbAt(first, look.x, look.y), look.first) << look.what;
        EXPECT_PRED2(near, rgbAt(again, look.x, look.y), look.again) << look.what;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
