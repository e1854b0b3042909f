// The application object and the screen end to end: the application movie
// (HostApplication, tests/script/HostScript.decl) copied into the bundle kept
// in tests/bundle (an Info.plist that asks for the screen's high
// resolution, a descriptor with the application's id, the newest
// namespace and one file type) and played by the main program on a 320 x 480 point device at
// scale 2. Its script traces the main screen in pixels, the application's
// id and descriptor (the bundle's file as XML), the runtime's version and patch level, its own URL ("app:/"),
// the application's directory and storage directory and its own File by URL, the idle mode it set (the
// device's idle timer then off), the windows it may list (none; one it makes has no stage, and the stage's
// window is the launch's, not that one), that neither windows nor menus are supported (a menu it makes keeps
// no item), and no "userIdle" over 600 frames (50 s) with a 5 s threshold. The same movie marked as a newer
// version than the bundle allows is never loaded: the runtime's error 3311 and the screen's background alone.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::applicationprogram {
namespace {

class ApplicationProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir
            = std::filesystem::temp_directory_path().string() + "/vh-application-" + std::to_string(getpid());
        std::filesystem::remove_all(m_dir);
        std::filesystem::copy(std::string(VH_SOURCE_ROOT) + "/platform/linux/tests/bundle", m_dir,
            std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(VH_APPLICATION_MOVIE, m_dir + "/application.qmv");
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string m_dir;
};

TEST_F(ApplicationProgramTest, TheScriptSeesTheDevicesScreenAndApplication)
{
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 600 --png-every 0 --screen 320x480@2 --out " + m_dir + "/frames " + m_dir
            + "/application.qmv");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line : { "screen 640 960 32\n", "applicationID example.parlour.application\n",
             "applicationDescriptor http://ns.zarn.example/zarn/application/32.0::application\n",
             "runtimeVersion 32.0.0.89 89\n", "loaderInfo.url app:/application.qmv\n",
             "systemIdleMode keepAwake\n", "idle timer disabled true\n", "openedWindows 0\n",
             "NativeWindow.isSupported false\n", "NativeMenu.isSupported false\n", "menu addItem null 0 -1\n",
             "script window stage null\n", "stage.nativeWindow true true\n" })
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    EXPECT_EQ(run.output.find("userIdle"), std::string::npos) << run.output;
    // The bundle is the application's directory; the storage directory
    // lies under the device's application support, named by the id.
    for (const std::string& line : { "applicationDirectory " + m_dir + " app:/\n",
             "app:/application.qmv " + m_dir + "/application.qmv\n",
             std::string(
                 "/Library/Application Support/example.parlour.application/Local Store app-storage:/\n") })
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
}

// After the window lines the movie traces what the desktop members answer
// (its window's sizes, flags and order calls, window and browser events
// through clone, the application's menu and the bundle's one file type);
// those lines are compared, in order and without a gap, with
// tests/movies/application-desktop.trace.
TEST_F(ApplicationProgramTest, TheScriptsDesktopAnswersAreTheKeptTrace)
{
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 3 --png-every 0 --screen 320x480@2 --data " + m_dir + "/data --out " + m_dir + "/frames "
            + m_dir + "/application.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream file(
        std::string(VH_SOURCE_ROOT) + "/platform/linux/tests/movies/application-desktop.trace");
    const std::vector<std::string> expected = linesOf(file);
    ASSERT_FALSE(expected.empty());
    std::istringstream output(run.output);
    const std::vector<std::string> lines = linesOf(output);
    const auto first = std::find(lines.begin(), lines.end(), expected.front());
    ASSERT_NE(first, lines.end()) << run.output;
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto at = first + std::ptrdiff_t(i);
        EXPECT_EQ(at < lines.end() ? *at : "(no line)", expected[i]) << "line " << i + 1;
    }
    EXPECT_NE(run.output.find("thisApplicationPath " + m_dir + "\n"), std::string::npos) << run.output;
}

TEST_F(ApplicationProgramTest, AMovieNewerThanTheBundleAllowsIsNeverLoaded)
{
    {
        std::fstream movie(m_dir + "/application.qmv", std::ios::in | std::ios::out | std::ios::binary);
        movie.seekp(3);
        movie.put(char(44));
    }
    std::ofstream(m_dir + "/Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<plist version=\"1.0\"><dict>\n"
                                            "<key>CTMaxQMVMajorVersion</key><integer>43</integer>\n"
                                            "</dict></plist>\n";
    const ProgramRun run = runProgramAt(
        VH_PARLOUR, "--frames 3 --png-every 1 --out " + m_dir + "/frames " + m_dir + "/application.qmv");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Error #3311"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("screen "), std::string::npos) << "the movie's script never ran\n"
                                                             << run.output;
    PngImage frame;
    ASSERT_TRUE(readPng(framePath(m_dir + "/frames", 3), frame));
    const std::vector<uint32_t> stage = pixelsIn(frame, 0, 0, frame.width, frame.height);
    EXPECT_EQ(std::count(stage.begin(), stage.end(), stage[0]), std::ptrdiff_t(stage.size()))
        << "only the background";
    EXPECT_EQ(stage[0], 0x000000u) << "the screen's background, not the movie's";
}

} // namespace
} // namespace linuxhost::applicationprogram
