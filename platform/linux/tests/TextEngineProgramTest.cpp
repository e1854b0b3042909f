// The text engine's value classes end to end: the text-engine movie
// (HostTextFormats, tests/textscript/HostText.decl) played by the main
// program builds element formats and font descriptions, clones them, meets
// a locked format and description, asks for font metrics at two sizes and
// for font compatibility, makes both kinds of justifier, and breaks a text
// block into lines it adds to the stage, then shows a line of text whose
// glyphs are drawn; a tap on that word reaches the event mirror of its
// element. What it traces
// is compared line by line with tests/movies/text-engine.trace; its frames
// equal the same run repainted whole.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::textengineprogram {
namespace {

constexpr int kFrames = 2;

TEST(TextEngineProgramTest, TheScriptTracesWhatFormatsAndJustifiersAnswer)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-text-engine-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
            + VH_TEXT_ENGINE_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;

    std::ifstream file(std::string(VH_SOURCE_ROOT) + "/platform/linux/tests/movies/text-engine.trace");
    const std::vector<std::string> expected = linesOf(file);
    ASSERT_FALSE(expected.empty());
    // The trace is what the program prints before its closing summary.
    std::istringstream output(run.output);
    std::vector<std::string> traced;
    for (const std::string& line : linesOf(output)) {
        if (line.rfind("parlour: ", 0) == 0)
            break;
        traced.push_back(line);
    }
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(i < traced.size() ? traced[i] : "(no line)", expected[i]) << "line " << i + 1;
    EXPECT_EQ(traced.size(), expected.size()) << run.output;

    EXPECT_EQ(rgbAt(dir + "/dirty", 1, 60, 40), 0x336699u) << "the stage's background";
    // "Scoops" at 16 pixels stands on the baseline at (40, 30): its glyphs
    // darken the box above the baseline and nothing left of the line.
    for (int frame = 1; frame <= kFrames; ++frame) {
        EXPECT_GT(darkPixelsIn(dir + "/dirty", frame, 40, 16, 60, 16), 40) << "frame " << frame;
        EXPECT_EQ(darkPixelsIn(dir + "/dirty", frame, 32, 16, 8, 16), 0) << "frame " << frame;
    }
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

// A person taps the shown word, whose element has an event mirror, and
// then the stage below every line: the mirror hears the first press, as
// the line's own event at the point in the line, and only that one.
TEST(TextEngineProgramTest, ATapOnAMirroredWordReachesItsEventMirror)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-text-mirror-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 4 --png-every 0 --input " + std::string(VH_SOURCE_ROOT)
            + "/platform/linux/tests/movies/text-engine-taps.txt --out " + dir + " " + VH_TEXT_ENGINE_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t first = run.output.find("mirror ");
    EXPECT_NE(run.output.find("\nmirror mouseDown 12 -5 [object TextLine] true\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("mirror ", first + 1), std::string::npos) << run.output;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::textengineprogram
