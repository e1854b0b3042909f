// game/progress/tests/ParadeProgramTest.cpp: the parade as the main program
// reaches it. The game writes slot 1 (day 2, twelve gold-sealed customers
// outside the named groups and a gold closer); then `parlour --data D
// --game-log --input parade.txt` taps Play, continues slot 1, turns to the
// parade's tab and taps its start button. The parade walks its groups and
// the three gold sets by and ends ready to run again; its start equals the
// same run painted whole each frame (the whole parade, some 1,800 frames,
// is played once).
#include "game/progress/tests/ParadeFixture.h"
#include "game/progress/tests/SlotRuns.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace tvmplus::progresstest::paradeprogram {

namespace fs = std::filesystem;

// At 1136 x 640 stage (x, y) is at (88 + 2x, 2y).
constexpr int screenX(double x)
{
    return int(88 + 2 * x);
}
constexpr int screenY(double y)
{
    return int(2 * y);
}

class ParadeProgramTest : public ParadeFixture { };

TEST_F(ParadeProgramTest, TheParadeWalksItsGroupsAndTheGoldSetsAndEndsReadyAgain)
{
    ASSERT_EQ(inMovie([&] {
        start();
        twelveGoldAndACloser();
        put(user(), "currentDay", num(2));
        call(user(), "saveData", { kFalseAtom });
    }),
        "");
    constexpr int kFrames = 2100, kStart = 190, kWholeFrames = 330;
    const std::string dir = m_root + "/program";
    fs::create_directories(dir);
    std::ofstream(dir + "/parade.txt") << "100 tap 568 440\n" // Play
                                       << "115 tap " << screenX(52) << " " << screenY(156) << "\n" // slot 1
                                       << "150 tap " << screenX(340) << " " << screenY(18) << "\n" // parade
                                       << kStart << " tap " << screenX(240) << " " << screenY(140) << "\n";
    const std::vector<fs::path> saved = writtenSlots(m_root);
    const auto play = [&](const std::string& name, int frames, const char* extra) {
        return playOverCopy(saved, m_root + "/" + name,
            "--frames " + std::to_string(frames) + " --png-every 10 --game-log --input " + dir
                + "/parade.txt --out " + dir + "/" + name + "-frames" + extra);
    };
    // The whole parade once; its start beside it painted whole each frame.
    std::future<ProgramRun> repainted
        = std::async(std::launch::async, [&] { return play("whole", kWholeFrames, " --repaint-whole"); });
    const ProgramRun run = play("run", kFrames, "");
    const ProgramRun whole = repainted.get();
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(whole.status, 0) << whole.output;
    for (const char* fault : { "Error #", "not written" })
        EXPECT_EQ(run.output.find(fault), std::string::npos) << fault << run.output;
    size_t at = 0;
    for (const char* line :
        { "Award Level 3: 3 sets.", "Switched to section: parade", "Parade: Finished with parade lineup." }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        at = found + 1;
    }
    // The start button goes while the parade walks the street and is back
    // once it has ended.
    const std::string frames = dir + "/run-frames";
    const int buttonX = screenX(240), buttonY = screenY(140);
    const uint32_t button = rgbAt(frames, kStart - 10, buttonX, buttonY);
    EXPECT_NE(rgbAt(frames, kStart + 110, buttonX, buttonY), button);
    EXPECT_EQ(rgbAt(frames, kFrames, buttonX, buttonY), button);
    // Somebody walks by on the street.
    PngImage before, walking;
    ASSERT_TRUE(readPng(framePath(frames, kStart - 10), before));
    ASSERT_TRUE(readPng(framePath(frames, 600), walking));
    int changed = 0;
    for (int y = 0; y < before.height; y += 8)
        for (int x = 0; x < before.width; x += 8)
            changed += rgbAt(before, x, y) != rgbAt(walking, x, y);
    EXPECT_GT(changed, 50);
    // The parade's start as a whole repaint paints it.
    for (int frame = kStart - 10; frame <= kWholeFrames; frame += 20) {
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(frames, frame), a));
        ASSERT_TRUE(readPng(framePath(dir + "/whole-frames", frame), b));
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        int off = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            off += std::abs(int(a.pixels[i]) - int(b.pixels[i])) > 16;
        EXPECT_LT(off, 200) << "frame " << frame;
    }
}

} // namespace tvmplus::progresstest::paradeprogram
