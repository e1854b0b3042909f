// game/customers/tests/ArcadeProgramTest.cpp: a customer at an arcade
// machine, from the main program. The game writes slot 1 on day 2 with an
// arcade machine bought and placed on the lobby's tile (1, 1), within reach
// of the first waiting place; `parlour --data D --seed 1 --input
// arcade.txt` taps Play, the slot and Start, takes the first customer's
// order, goes to the dough station and back. Shown again, the counter sets
// the waiting customer at the machine: drawn inside the machine's clip at
// its playing place, no longer at the waiting place. Frames equal those of
// the same run painted whole.
#include "game/core/tests/DayEndFixture.h"
#include "game/core/tests/PlayedDay.h"
#include "game/core/tests/PlayedInput.h"
#include "game/progress/tests/SlotRuns.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tvmplus::gametest {
namespace arcade {

namespace fs = std::filesystem;

constexpr int kPngEvery = 10;
constexpr int kBubble = 520;
// The dough station and back: the counter, shown again, sets each standing
// customer at what it can reach.
constexpr int kAway = 800, kBack = 860;
constexpr int kFrames = 960;
constexpr const char* kMachine = "furni_easter_arcade_sizzlewick";

class ArcadeProgramTest : public DayEndFixture {
protected:
    void TearDown() override
    {
        if (!m_dir.empty())
            fs::remove_all(m_dir);
        DayEndFixture::TearDown();
    }
    // The bounding box of a colour's pixels on the stage (its left, top,
    // right and bottom), or nothing.
    static std::vector<int> boxOf(const std::string& dir, int frame, uint32_t rgb)
    {
        PngImage image;
        if (!readPng(framePath(dir, frame), image))
            return {};
        std::vector<int> box;
        for (int y = 0; y < image.height; ++y)
            for (int x = 88; x < 1048; ++x)
                if (rgbAt(image, x, y) == rgb) {
                    if (box.empty())
                        box = { x, y, x, y };
                    box = { std::min(box[0], x), std::min(box[1], y), std::max(box[2], x),
                        std::max(box[3], y) };
                }
        return box;
    }
    std::string m_dir;
};

TEST_F(ArcadeProgramTest, TheWaitingCustomerPlaysInsideTheMachinesClip)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        const Atom user = get(module(), "userData");
        put(user, "currentDay", num(2));
        put(user, "totalTips", num(45000));
        EXPECT_EQ(call(user, "purchaseFurniture", { text(kMachine), kTrueAtom }), kTrueAtom);
        EXPECT_EQ(call(user, "placeFurniInLobby", { text(kMachine), num(1), num(1) }), kTrueAtom);
        call(user, "saveData", { kFalseAtom });
    }),
        "");
    m_dir = fs::temp_directory_path().string() + "/vh-arcade-program-" + std::to_string(getpid());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    PlayedInput in;
    in.tap(100, 568, 440); // Play
    in.tap(115, 192, 312); // slot 1
    in.tap(170, 1088, 600); // Start
    in.tap(kBubble, 200, 350);
    in.tap(kAway, 1096, 320); // the right arrow
    in.tap(kBack, 40, 320); // the left arrow
    std::ofstream(m_dir + "/arcade.txt") << in.script;
    const std::vector<fs::path> slot = progresstest::writtenSlots(m_root);
    // Written: the frames read below, no others.
    const auto play = [&](const char* name, const char* extra) {
        return progresstest::playOverCopy(slot, m_dir + "/" + name,
            "--frames " + std::to_string(kFrames)
                + pngFrames({ { kBubble, kFrames, 2 * kPngEvery }, { kAway - 10, kAway - 10, 1 },
                    { kBack + 30, kBack + 30, 1 } })
                + " --seed 1 --game-log --input " + m_dir + "/arcade.txt --out " + m_dir + "/" + name
                + "-frames" + extra);
    };
    const ProgramRun run
        = play("run", wholeBeside(m_dir + "/whole-frames", 0, kBubble, 2 * kPngEvery).c_str());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Error #"), std::string::npos) << run.output;
    // The machine's stand-in box (its top left at the clip's origin, four
    // thirds of a pixel a unit), and the customer's skin: at the waiting
    // place before the counter is shown again, then where (84, -190) in the
    // machine's clip puts the customer's clip (the skin a few pixels inside
    // the customer's own box), and there it stays.
    const std::string frames = m_dir + "/run-frames";
    constexpr uint32_t kMachineBox = 0xC8A070, kAlbertoSkin = 0xA1CB4B;
    const std::vector<int> machine = boxOf(frames, kFrames, kMachineBox);
    ASSERT_EQ(machine.size(), 4u);
    EXPECT_EQ(boxOf(frames, kAway - 10, kMachineBox), machine);
    const std::vector<int> waiting = boxOf(frames, kAway - 10, kAlbertoSkin);
    const std::vector<int> playing = boxOf(frames, kBack + 30, kAlbertoSkin);
    ASSERT_EQ(waiting.size(), 4u);
    ASSERT_EQ(playing.size(), 4u);
    const int originX = machine[0] - 1, originY = machine[1] - 1;
    EXPECT_NEAR(playing[0] - originX, 84 * 4 / 3, 8);
    EXPECT_NEAR(playing[1] - originY, -190 * 4 / 3, 8);
    EXPECT_GT(std::abs(waiting[0] - playing[0]) + std::abs(waiting[1] - playing[1]), 40);
    EXPECT_EQ(playing[2] - playing[0], waiting[2] - waiting[0]);
    EXPECT_EQ(boxOf(frames, kFrames, kAlbertoSkin), playing);
    // Painting only what changed shows what painting the whole stage shows.
    for (int frame = kBubble; frame <= kFrames; frame += 2 * kPngEvery) {
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(frames, frame), a)) << frame;
        ASSERT_TRUE(readPng(framePath(m_dir + "/whole-frames", frame), b)) << frame;
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        EXPECT_EQ(playedday::differingPixels(a, b), 0u) << "frame " << frame;
    }
}

} // namespace arcade
} // namespace tvmplus::gametest
