// The bundle's settings end to end: the gesture movie (HostGestures,
// tests/script/HostScript.decl) copied into a folder of its own beside an
// Info.plist that asks for the screen's high resolution except on the
// "iPad4" machines, and played by the main program with two fingers
// spreading apart. On an excluded machine the application is shown at scale
// 1 (the zoom begins 20 stage pixels out, at the stage midpoint); on another
// at the device's scale of 2 (20 points, 40 pixels; the midpoint in whole
// points). A broken Info.plist stops the program with its reason.
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::bundleprogram {
namespace {

class BundleProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path().string() + "/vh-bundle-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
        std::filesystem::copy_file(
            VH_GESTURES_MOVIE, m_dir + "/gestures.qmv", std::filesystem::copy_options::overwrite_existing);
        std::ofstream input(m_dir + "/input.txt");
        // 12 stage pixels a frame.
        input << "10 down 70 75 finger 0\n10 down 130 75 finger 1\n";
        for (int i = 1; i <= 5; ++i)
            input << 10 + i << " move " << 70 - 12 * i << " 75 finger 0\n"
                  << 10 + i << " move " << 130 + 12 * i << " 75 finger 1\n";
        input << "16 up 10 75 finger 0\n16 up 190 75 finger 1\n";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    ProgramRun play(const std::string& infoList, const char* machine) const
    {
        std::ofstream(m_dir + "/Info.plist") << infoList;
        return runProgramAt(VH_PARLOUR,
            std::string("--frames 18 --png-every 0 --machine ") + machine + " --input " + m_dir
                + "/input.txt --out " + m_dir + "/frames " + m_dir + "/gestures.qmv");
    }

    std::string m_dir;
};

TEST_F(BundleProgramTest, InfoListDecidesTheScaleByMachine)
{
    const std::string infoList = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<plist version=\"1.0\"><dict>\n"
                                 "<key>CTRequestedDisplayResolution</key><string>high</string>\n"
                                 "<key>CTDisplayResolutionExcludedDevices</key><string>iPad4</string>\n"
                                 "</dict></plist>\n";
    const struct {
        const char* machine;
        const char* zoom;
    } cases[] = {
        { "iPad4,1", "gestureZoom begin 100 75 scale 1.7999999523162842 offset 0 0\n" },
        { "iPad5,3", "gestureZoom begin 100 74 scale 2.5999999046325684 offset 0 0\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        const ProgramRun run = play(infoList, c.machine);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.zoom), std::string::npos) << run.output;
    }
    const ProgramRun broken = play("<plist><dict><key>renderMode</key></dict></plist>", "iPad4,1");
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.output.find("Info.plist is not a property list: the key \"renderMode\" has no value"),
        std::string::npos)
        << broken.output;
}

} // namespace
} // namespace linuxhost::bundleprogram
