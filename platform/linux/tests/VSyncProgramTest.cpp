// Vsync availability end to end: the vsync movie (HostVSync, tests/script/
// HostScript.decl) played by the main program. The document class listens
// before the view has a display context, so the listener's own request
// finds none; the Stage then hears what the view reports as it installs
// its context: no vsync control, which the device's contexts never offer.
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace linuxhost::vsyncprogram {
namespace {

TEST(VSyncProgramTest, TheStageHearsTheViewsVsyncAvailability)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-vsync-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const ProgramRun run = runProgramAt(VH_PARLOUR, "--frames 3 --out " + dir + "/frames " + VH_VSYNC_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("vsync false\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("vsync true"), std::string::npos) << run.output;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::vsyncprogram
