// The application object and the screen end to end: the application movie
// (HostApplication, tests/script/HostScript.decl) copied beside an
// Info.plist that asks for the screen's high resolution and played by the
// main program on a 320 x 480 point device at scale 2. Its script traces
// the main screen in pixels, the idle mode it set, the windows it may list
// (none; one it makes has no stage, and the stage's window is the
// launch's, not that one), that neither windows nor menus are supported, and no "userIdle" over 600 frames
// (50 s) with a 5 s threshold.
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::applicationprogram {
namespace {

TEST(ApplicationProgramTest, TheScriptSeesTheDevicesScreenAndApplication)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-application-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(
        VH_APPLICATION_MOVIE, dir + "/application.qmv", std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir + "/Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<plist version=\"1.0\"><dict>\n"
                                          "<key>CTRequestedDisplayResolution</key><string>high</string>\n"
                                          "</dict></plist>\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 600 --png-every 0 --screen 320x480@2 --out " + dir + "/frames " + dir + "/application.qmv");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line : { "screen 640 960 32\n", "systemIdleMode keepAwake\n", "openedWindows 0\n",
             "NativeWindow.isSupported false\n", "NativeMenu.isSupported false\n",
             "script window stage null\n", "stage.nativeWindow true true\n" })
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    EXPECT_EQ(run.output.find("userIdle"), std::string::npos) << run.output;
}

} // namespace
} // namespace linuxhost::applicationprogram
