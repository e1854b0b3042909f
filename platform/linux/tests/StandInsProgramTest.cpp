// Accessibility, printing and the external interface asked for end to
// end: the stand-in classes' movie (HostStandIns,
// tests/stubscript/HostStubs.decl) played by the main program. Its script
// finds no accessibility aid and no printer, catches the error a print
// job's start raises and the one an implementation that names only its
// role raises for its state, finds no page to call and catches the error a
// call raises, and finds the player's input-method object; the timeline's rectangle shows, and every frame
// equals the same run repainted whole.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace linuxhost::standinsprogram {
namespace {

constexpr int kFrames = 3;

// The stand-in classes' movie played once by the main program: its trace,
// and its frames' folder beside their whole repaints (removed with the
// process). Every test reads the same run.
struct StandInsRun {
    StandInsRun()
        : dir(std::filesystem::temp_directory_path().string() + "/vh-stand-ins-" + std::to_string(getpid()))
    {
        std::filesystem::create_directories(dir);
        run = runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
                + VH_STAND_INS_MOVIE);
    }
    ~StandInsRun() { std::filesystem::remove_all(dir); }

    std::string dir;
    ProgramRun run;
};

const StandInsRun& standInsRun()
{
    static const StandInsRun made;
    return made;
}

// What the script traces of the accessibility aid and the printer, then of
// the page that hosts no player.
const std::string kAidAndPrinterLines
    = "accessibility false\n"
      "printing false\n"
      "start vexa.errors::IOError Error #2055: The print job could not be started.\n"
      "role 43\n"
      "state Error Error #2144: AccessibilityImplementation.get_accState() must be "
      "overridden from its default.\n";
const std::string kHostPageLines
    = "external false\n"
      "call Error Error #2067: The ExternalInterface is not available in this container. "
      "ExternalInterface requires Internet Explorer ActiveX, Firefox, Mozilla 1.7.5 and "
      "greater, or other browsers that support NPRuntime.\n";

// The timeline's rectangle shows, and every frame equals its whole repaint.
void expectTheFramesShowTheRectangle(const StandInsRun& standIns)
{
    const std::string frames = standIns.dir + "/dirty";
    EXPECT_GT(darkPixelsIn(frames, 1, 20, 20, 40, 30), 0) << "the rectangle";
    EXPECT_EQ(framesDifferingFromWhole(frames, standIns.dir + "/whole", kFrames), "");
}

TEST(StandInsProgramTest, ContentFindsNoAccessibilityAidAndNoPrinter)
{
    const StandInsRun& standIns = standInsRun();
    const ProgramRun& run = standIns.run;
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(kAidAndPrinterLines), std::string::npos) << run.output;
    expectTheFramesShowTheRectangle(standIns);
}

// After those lines: no page hosts the player, and a call to one refuses.
TEST(StandInsProgramTest, ContentFindsNoHostPage)
{
    const ProgramRun& run = standInsRun().run;
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("overridden from its default.\n" + kHostPageLines), std::string::npos)
        << run.output;
}

// Last, the player's input-method object: one object, made once and kept,
// whose class says the device has no input-method control.
TEST(StandInsProgramTest, ContentFindsTheInputMethodObjectMadeOnce)
{
    const ProgramRun& run = standInsRun().run;
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(kHostPageLines + "ime vexa.system::IME true false\n"), std::string::npos)
        << run.output;
}

// The whole trace in its order, under the name the test had before.
TEST(StandInsProgramTest, ContentFindsNoAccessibilityAidNoPrinterAndNoHostPage)
{
    const StandInsRun& standIns = standInsRun();
    const ProgramRun& run = standIns.run;
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(kAidAndPrinterLines + kHostPageLines), std::string::npos) << run.output;
    expectTheFramesShowTheRectangle(standIns);
}

} // namespace
} // namespace linuxhost::standinsprogram
