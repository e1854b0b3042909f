// Accessibility, printing and the external interface asked for end to
// end: the stand-in classes' movie (HostStandIns,
// tests/stubscript/HostStubs.decl) played by the main program. Its script
// finds no accessibility aid and no printer, catches the error a print
// job's start raises and the one an implementation that names only its
// role raises for its state, finds no page to call and catches the error a
// call raises; the timeline's rectangle shows, and every frame equals the
// same run repainted whole.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace linuxhost::standinsprogram {
namespace {

constexpr int kFrames = 3;

// The stand-in classes' movie played by the main program: its trace, and
// its frames' folder beside their whole repaints (removed with the run).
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

TEST(StandInsProgramTest, ContentFindsNoAccessibilityAidAndNoPrinter)
{
    const StandInsRun standIns;
    const ProgramRun& run = standIns.run;
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("accessibility false\n"
                              "printing false\n"
                              "start vexa.errors::IOError Error #2055: The print job could not be started.\n"
                              "role 43\n"
                              "state Error Error #2144: AccessibilityImplementation.get_accState() must be "
                              "overridden from its default.\n"),
        std::string::npos)
        << run.output;
    const std::string frames = standIns.dir + "/dirty";
    EXPECT_GT(darkPixelsIn(frames, 1, 20, 20, 40, 30), 0) << "the rectangle";
    EXPECT_EQ(framesDifferingFromWhole(frames, standIns.dir + "/whole", kFrames), "");
}

// After those lines: no page hosts the player, and a call to one refuses.
TEST(StandInsProgramTest, ContentFindsNoHostPage)
{
    const StandInsRun standIns;
    const ProgramRun& run = standIns.run;
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(
        run.output.find("overridden from its default.\n"
                        "external false\n"
                        "call Error Error #2067: The ExternalInterface is not available in this container. "
                        "ExternalInterface requires Internet Explorer ActiveX, Firefox, Mozilla 1.7.5 and "
                        "greater, or other browsers that support NPRuntime.\n"),
        std::string::npos)
        << run.output;
}

} // namespace
} // namespace linuxhost::standinsprogram
