// game/anim/tests/CustomerBodyProgramTest.cpp: the customer body as the
// main program shows it. A first `parlour --data D --input new.txt` taps
// Play, New on slot 2 and the premade male, which writes the slot; the run
// that continues it (`parlour --data D --seed 1 --input day1.txt`: Play, the
// slot, the tutorial's skip) opens day 1 without the intro. Ivy walks in,
// waits at the counter and, her bubble tapped, orders. Each posed part's
// stand-in art is captioned with its own frame number, so the PNGs show her
// shoes stepping as she walks and her mouth moving as she orders; the walk's
// frames equal those of the same run painted whole.
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tvmplus::gametest {
namespace customerbodyprogram {

namespace fs = std::filesystem;

constexpr int kPngEvery = 5;
// Ivy's body stands on its frame 10 ("walk") on 350, and loops 10 to 39
// (40 jumps back) as she crosses the lobby until 410; her bubble, tapped on
// 612, opens the order scene, where the body plays "takeorder" (323) from 630.
constexpr int kWalkFrom = 350;
constexpr int kWalkTo = 410;
constexpr int kTakeOrderAt = 630;
constexpr int kFrames = 645;
// The walk painted whole (painting the whole stage is slow under the
// sanitizers; the order scene is held to it by the played day's test).
constexpr int kWholeFrames = kWalkTo;

// The walk's shoes (front, back) on each body frame the PNGs fall on, and
// the mouth on each frame of the order scene, as the body's rows set them.
int bodyFrameOfWalk(int frame)
{
    return 10 + (frame - kWalkFrom) % 30;
}
struct Shoes {
    int front, back;
};
Shoes shoesOn(int bodyFrame)
{
    switch (bodyFrame) {
    case 15:
        return { 1, 2 };
    case 20:
        return { 1, 3 };
    case 30:
        return { 2, 1 };
    case 35:
        return { 3, 1 };
    default: // 10 and 25
        return { 1, 1 };
    }
}
const struct {
    int bodyFrame, mouth;
} kMouths[] = { { 323, 1 }, { 328, 15 }, { 333, 16 }, { 338, 15 } };

// Where a caption's frame number stands, inside its part's art: a cell of
// screen pixels, from the body's outline's left edge (walking) or on the
// screen (the order scene, the face beside the order's bubble).
struct Cell {
    int x, y, w, h;
};
constexpr Cell kBackShoeDigit = { 24, 422, 7, 6 };
constexpr Cell kFrontShoeDigit = { 8, 422, 7, 6 };
constexpr Cell kMouthDigits = { 614, 186, 18, 12 };
// The body's outline (customerMC's stand-in box) at this screen row.
constexpr uint32_t kOutline = 0x9C8064u;
constexpr int kOutlineRow = 380;

// The body's left edge: the first column of its outline on the row (-1: none).
int outlineLeft(const PngImage& image)
{
    for (int x = 90; x + 1 < image.width; ++x)
        if (rgbAt(image, x, kOutlineRow) == kOutline && rgbAt(image, x, kOutlineRow + 20) == kOutline)
            return x;
    return -1;
}

std::vector<uint32_t> cellPixels(const PngImage& image, const Cell& cell, int left)
{
    std::vector<uint32_t> out;
    for (int y = cell.y; y < cell.y + cell.h; ++y)
        for (int x = left + cell.x; x < left + cell.x + cell.w; ++x)
            out.push_back(x >= 0 && x < image.width ? rgbAt(image, x, y) : 0xFFFFFFFFu);
    return out;
}

// Each cell shows one number: two frames' cells agree exactly when their
// numbers do.
struct Seen {
    int frame, number;
    std::vector<uint32_t> pixels;
};
void expectCellsFollowTheirNumbers(const std::vector<Seen>& seen, const char* part)
{
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j)
            EXPECT_EQ(seen[i].pixels == seen[j].pixels, seen[i].number == seen[j].number)
                << part << " on " << seen[i].frame << " (" << seen[i].number << ") and " << seen[j].frame
                << " (" << seen[j].number << ")";
}

TEST(CustomerBodyProgramTest, IvysShoesStepAsSheWalksInAndHerMouthMovesAsSheOrders)
{
    const std::string dir = fs::current_path().string() + "/vh-body-program-" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir + "/new.txt") << "100 tap 568 440\n" // Play
                                       "115 tap 504 312\n" // New on slot 2
                                       "125 tap 168 500\n"; // the premade male
    std::ofstream(dir + "/day1.txt") << "100 tap 568 440\n" // Play
                                        "115 tap 504 312\n" // slot 2, continued
                                        "310 tap 908 100\n" // the tutorial's skip button
                                        "320 tap 498 344\n" // its yes_btn
                                        "612 tap 200 350\n"; // Ivy's bubble at the counter
    const ProgramRun made = runProgramAt(
        VH_PARLOUR, "--frames 160 --png-every 0 --seed 1 --data " + dir + "/run --input " + dir + "/new.txt");
    ASSERT_EQ(made.status, 0) << made.output;

    const auto play = [&](const char* name, int frames, const char* extra) {
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(frames) + " --png-every " + std::to_string(kPngEvery)
                + " --seed 1 --data " + dir + "/" + name + " --game-log --input " + dir + "/day1.txt --out "
                + dir + "/" + name + "-frames" + extra);
    };
    // Written: the frames read below (the walk, and the order scene from
    // its start), no others.
    const ProgramRun run = play("run", kFrames,
        (pngFrames({ { kWalkFrom - 25, kWalkTo, kPngEvery }, { kTakeOrderAt, kFrames, kPngEvery } })
            + wholeBeside(dir + "/whole-frames", kWholeFrames, kWalkFrom - 25))
            .c_str());
    ASSERT_EQ(run.status, 0) << run.output;
    size_t at = 0;
    for (const char* line : { "]   Load from Existing Slot 2\n", "START OF DAY 1\n", "]   SKIP TRAINING\n",
             "]   Trigger Transition: order --> takeOrder\n" }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "in order: " << line << run.output;
        at = found;
    }
    EXPECT_EQ(run.output.find("Error #"), std::string::npos) << run.output;

    // The walk: each shoe's caption number, inside the shoe, which moves with the body's outline.
    const std::string frames = dir + "/run-frames";
    std::vector<Seen> back, front;
    for (int frame = kWalkFrom; frame <= kWalkTo; frame += kPngEvery) {
        PngImage image;
        ASSERT_TRUE(readPng(framePath(frames, frame), image)) << frame;
        const int left = outlineLeft(image);
        ASSERT_GE(left, 0) << "no body on " << frame;
        const Shoes shoes = shoesOn(bodyFrameOfWalk(frame));
        back.push_back({ frame, shoes.back, cellPixels(image, kBackShoeDigit, left) });
        front.push_back({ frame, shoes.front, cellPixels(image, kFrontShoeDigit, left) });
    }
    // Both cycles show the body frames 15 (back 2), 20 (back 3) and 35 (front 3).
    ASSERT_EQ(back.size(), 13u);
    expectCellsFollowTheirNumbers(back, "the back shoe");
    expectCellsFollowTheirNumbers(front, "the front shoe");

    // The order: the mouth's caption number, the body standing still.
    std::vector<Seen> mouth;
    for (const auto& m : kMouths) {
        const int frame = kTakeOrderAt + m.bodyFrame - 323;
        ASSERT_EQ(frame % kPngEvery, 0) << frame;
        PngImage image;
        ASSERT_TRUE(readPng(framePath(frames, frame), image)) << frame;
        mouth.push_back({ frame, m.mouth, cellPixels(image, kMouthDigits, 0) });
    }
    expectCellsFollowTheirNumbers(mouth, "the mouth");

    // Painting only what changed shows what painting the whole stage shows.
    for (int frame = kWalkFrom - 25; frame <= kWholeFrames; frame += kPngEvery) {
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(frames, frame), a)) << frame;
        ASSERT_TRUE(readPng(framePath(dir + "/whole-frames", frame), b)) << frame;
        EXPECT_TRUE(a.pixels == b.pixels) << "frame " << frame;
    }
    fs::remove_all(dir);
}

} // namespace customerbodyprogram
} // namespace tvmplus::gametest
