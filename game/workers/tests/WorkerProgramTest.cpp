// game/workers/tests/WorkerProgramTest.cpp: the premade female chosen from
// the main program: `parlour --input` tapping Play, New on slot 1 and her
// place in the worker choice writes her look into the slot; the choice's
// four avatars dressed, painted as a whole repaint paints them.
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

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
    const ProgramRun run = play("run", "");
    const ProgramRun whole = play("whole", "--repaint-whole");
    // Every layer the four outfits ask for is in the movie.
    for (const ProgramRun* each : { &run, &whole }) {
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

} // namespace
