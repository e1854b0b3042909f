// game/customers/tests/GalleryProgramTest.cpp: the customer gallery as the
// main program shows it. A save slot after day 1, with Alberto and Ivy met,
// is written by the game itself; `parlour --data D --game-log --input`
// continues it (Play, Select), the between-days panel's customers tab slides
// the gallery in, and a tap on Ivy's portrait shows her. The frames equal
// the run repainted whole, and the GPU mode's agree with software.
#include "game/core/ScriptCalls.h"
#include "game/core/tests/GameMovieTest.h"
#include "game/customers/tests/GalleryRuns.h"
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
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tvmplus::gametest::galleryprogramtest {
namespace {

namespace fs = std::filesystem;
using galleryruns::frameOf;
using galleryruns::ParlourRun;
using galleryruns::stageRgbAt;

constexpr int kAlberto = 8;
constexpr int kIvy = 10;
// At 1136 x 640 the design area is scaled 2 from x 88: stage (x, y) is at
// (88 + 2x, 2y).
struct Tap {
    int frame;
    double x, y;
};
constexpr int kTabFrame = 260;
constexpr int kIvyFrame = 320;
constexpr int kFrames = 360;
const Tap kTaps[] = {
    { 100, 240, 220 }, // Play
    { 115, 208, 156 }, // Select slot 2
    { kTabFrame, 300, 18 }, // the customers tab, at x 285 for the width of 568
    // Ivy, second of the page: the grid at -39 + 29 + 52, y 36.
    { kIvyFrame, -39 + 29 + 52 + 23, 36 + 23 },
};

// Slot 2 after its first day: Alberto and Ivy served, the next day 2.
void writeSlot(const std::string& data)
{
    EXPECT_EQ(inGameOver(data,
                  [](Toplevel* t, Atom module) {
                      const Atom user = game::get(t, module, "userData");
                      game::call(t, user, "createNewSlot",
                          { game::number(t, 2), game::textAtom(t, "Tester"), game::textAtom(t, "zorev") });
                      for (const char* field : { "customerVisits", "customerFirstVisit" }) {
                          const Atom list = game::get(t, user, field);
                          if (!game::objectOf(list))
                              continue;
                          for (int c : { kAlberto, kIvy })
                              game::objectOf(list)->setUintProperty(uint32_t(c), game::number(t, 1));
                      }
                      game::set(t, user, "currentDay", game::number(t, 2));
                      game::call(t, user, "saveData", { kTrueAtom });
                  }),
        "");
}

ParlourRun play(const std::string& dir, const std::string& name, const std::string& extra)
{
    return galleryruns::play(dir, name, kFrames, 1, extra);
}

TEST(GalleryProgramTest, TheBetweenDaysGalleryShowsTheMetCustomersAndIvysDetails)
{
    const std::string dir = fs::current_path().string() + "/vh-gallery-program-" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir + "/slot");
    writeSlot(dir + "/slot");
    {
        std::ofstream input(dir + "/gallery.txt");
        for (const Tap& tap : kTaps)
            input << tap.frame << " tap " << int(88 + 2 * tap.x) << " " << int(2 * tap.y) << "\n";
    }
    {
        std::ofstream(dir + "/gpu.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n"
                                           "  <initialWindow>\n    <renderMode>gpu</renderMode>\n"
                                           "  </initialWindow>\n</application>\n";
    }
    // Only the frames read are written: from the tab on, each also painted
    // whole.
    const std::string read = pngFrames({ { kTabFrame, kFrames, 1 } });
    const ParlourRun run = play(dir, "run", read + wholeBeside(dir + "/whole-frames", 0, kTabFrame));
    ASSERT_EQ(run.program.status, 0) << run.program.output;
    const std::string& log = run.program.output;
    // The panel's customers section: the list, its first page, the first
    // customer on show; then Ivy.
    const size_t section = log.find("Switched to section: customers");
    ASSERT_NE(section, std::string::npos) << log;
    // The section's screen is built before the switch is logged.
    const size_t first = log.find("BUILD CUSTOMER: 8,");
    EXPECT_LT(first, section) << log;
    EXPECT_NE(log.find("BUILD CUSTOMER: 10,", section), std::string::npos) << log;
    EXPECT_EQ(log.find("Error", section), std::string::npos) << log;

    // The gallery in the panel: the tally, and the portraits' colour frames
    // of Alberto and Ivy leading the grid (the slots after them unmet).
    const PngImage before = frameOf(run, kIvyFrame - 1);
    const PngImage after = frameOf(run, kFrames);
    EXPECT_EQ(stageRgbAt(before, 300, 300 - 60), 0xFFF6ECu) << std::hex << stageRgbAt(before, 300, 240);
    const uint32_t disabled = stageRgbAt(before, -39 + 29 + 2 * 52 + 10, 36 + 5);
    EXPECT_NE(stageRgbAt(before, -39 + 29 + 10, 36 + 5), disabled);
    EXPECT_NE(stageRgbAt(before, -39 + 29 + 52 + 10, 36 + 5), disabled);
    // Tapping Ivy changes the details side: her figure and name.
    int changed = 0;
    for (double y = 120; y < 300; y += 4)
        for (double x = 350; x < 520; x += 4)
            changed += stageRgbAt(before, x, y) != stageRgbAt(after, x, y);
    EXPECT_GT(changed, 0);

    // Painting only what changed shows what painting the whole stage
    // shows, pixel for pixel, also while the panel slides in: the
    // portraits' bitmaps are no longer copied apart from the rest, a copy
    // that split the whole repaint in passes.
    const ParlourRun whole { run.program, dir + "/whole-frames" };
    for (int frame = kTabFrame; frame <= kFrames; ++frame) {
        const PngImage a = frameOf(run, frame), b = frameOf(whole, frame);
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        size_t off = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            off += a.pixels[i] != b.pixels[i];
        EXPECT_EQ(off, 0u) << "frame " << frame;
    }
    // The GPU mode's frames agree with software within 2 a channel but for
    // text edges and the portraits, which are bitmaps smoothed at half
    // their pixels and filtered apart by the two renderers: at most 6% of
    // the pixels (the panel alone, before the gallery, differs in 0.6%).
    // It writes only the three frames compared.
    constexpr int kGpuCompared[] = { kTabFrame + 40, kIvyFrame - 1, kFrames };
    std::string gpuFrames;
    for (int frame : kGpuCompared)
        gpuFrames += (gpuFrames.empty() ? " --png-frames " : ",") + std::to_string(frame) + "-"
            + std::to_string(frame);
    const ParlourRun gpu = play(dir, "gpu", "--descriptor " + dir + "/gpu.xml" + gpuFrames);
    ASSERT_EQ(gpu.program.status, 0) << gpu.program.output;
    for (int frame : kGpuCompared) {
        const PngImage a = frameOf(run, frame), b = frameOf(gpu, frame);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        size_t off = 0;
        const size_t channels = size_t(a.channels);
        for (size_t p = 0; p + channels <= a.pixels.size(); p += channels) {
            bool differs = false;
            for (size_t c = 0; c < 3; ++c)
                differs = differs || std::abs(int(a.pixels[p + c]) - int(b.pixels[p + c])) > 2;
            off += differs;
        }
        EXPECT_LT(double(off) / double(a.pixels.size() / channels), 0.06) << "frame " << frame;
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
} // namespace tvmplus::gametest::galleryprogramtest
