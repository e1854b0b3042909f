// The launch end to end: the main program opens a bundle of the shell and
// gesture movies (tests/script/HostScript.decl) as the system would, with the arguments
// after "--", with a URL and the application that opened it, from a
// notification, or plainly,
// and the launch's status and invoke events on the application object
// follow the root's first frame (the movies' scripts trace them);
// a URL the system opens the running application with later is an invoke
// of its own. The extensions the descriptor lists are located in the bundle
// as the root content starts.
#include "platform/linux/HostLaunch.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::launchprogram {
namespace {

class LaunchProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path().string() + "/vh-launch-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
        for (const auto& [from, to] :
            { std::pair { VH_GESTURES_MOVIE, "/gestures.qmv" }, { VH_SHELL_MOVIE, "/shell.qmv" } })
            std::filesystem::copy_file(from, m_dir + to, std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The shell movie's content runs at API 75, the gesture movie's at 21.
    ProgramRun play(
        const std::string& options, const std::string& after = "", const char* movie = "shell") const
    {
        return runProgramAt(VH_PARLOUR,
            "--frames 3 --png-every 0 --out " + m_dir + "/frames " + options + " " + m_dir + "/" + movie
                + ".qmv" + after);
    }

    // The launch's lines ("status ..." and "invoke ..."), in order.
    static std::string launchLines(const std::string& output)
    {
        std::string lines;
        for (size_t at = 0; at < output.size();) {
            const size_t end = std::min(output.find('\n', at), output.size());
            const std::string line = output.substr(at, end - at);
            if (line.rfind("status ", 0) == 0 || line.rfind("invoke ", 0) == 0)
                lines += line + "\n";
            at = end + 1;
        }
        return lines;
    }

    std::string m_dir;
};

TEST_F(LaunchProgramTest, TheLaunchInvokeSaysHowTheApplicationWasOpened)
{
    const struct {
        const char* name;
        std::string options;
        std::string after;
        const char* invoke;
        const char* movie = "shell";
    } cases[] = {
        { "arguments", "", " -- a b", "invoke standard [\"a\", \"b\"]\n" },
        { "a second --", "", " -- a -- --b", "invoke standard [\"a\", \"--\", \"--b\"]\n" },
        { "a URL", "--open-url 'parlour://day?1'", " -- a",
            "invoke openUrl [\"parlour://day?1\", null, null]\n" },
        { "a URL and its opener", "--open-url 'parlour://day?1' --source-app parlour.maps", "",
            "invoke openUrl [\"parlour://day?1\", \"parlour.maps\", null]\n" },
        { "a URL below API 25", "--open-url 'parlour://day?1'", "", "invoke standard [\"parlour://day?1\"]\n",
            "gestures" },
        { "a notification", "--notification aps=sundae --notification day=3", " -- a",
            "invoke notification [{aps: \"sundae\", day: \"3\"}]\n" },
        { "a notification below API 25", "--notification aps=sundae", " -- a", "invoke standard [\"a\"]\n",
            "gestures" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = play(c.options, c.after, c.movie);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(launchLines(run.output), std::string("status primary status\n") + c.invoke) << run.output;
    }
    // A plain launch has no arguments to give.
    EXPECT_EQ(launchLines(play("").output), "status primary status\ninvoke standard []\n");
    const ProgramRun alone = play("--source-app parlour.maps");
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.output.find("--source-app comes with --open-url"), std::string::npos) << alone.output;
}

// A URL opened while the application runs is its own invoke.
TEST_F(LaunchProgramTest, ALaterURLIsItsOwnInvoke)
{
    std::ofstream(m_dir + "/input.txt") << "2 open-url parlour://later\n";
    const ProgramRun run = play("--input " + m_dir + "/input.txt");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(launchLines(run.output),
        "status primary status\ninvoke standard []\ninvoke openUrl [\"parlour://later\", null, null]\n")
        << run.output;
}

// Files the system opens the running application with are one invoke of
// their paths, after the launch's.
TEST_F(LaunchProgramTest, OpenedFilesAreAnInvokeAfterTheLaunch)
{
    const ProgramRun run = play("--open-file /a/first.txt --open-file '/b/second one.txt'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(launchLines(run.output),
        "status primary status\ninvoke standard []\ninvoke standard [\"/a/first.txt\", \"/b/second "
        "one.txt\"]\n")
        << run.output;
}

// Of the extensions the descriptor lists, those with a package, an entry
// for this platform and a library movie for it are registered, in the
// descriptor's order; one whose library cannot be read is not.
TEST_F(LaunchProgramTest, TheDescriptorsExtensionsFoundInTheBundle)
{
    const std::string root = m_dir + "/META-INF/ZARN/extensions";
    for (const char* id : { "parlour.bars", "parlour.other", "parlour.bare" }) {
        const std::string zne = root + "/" + id + "/META-INF/ZNE";
        std::filesystem::create_directories(zne);
        std::ofstream(zne + "/extension.xml")
            << "<extension><id>" << id << "</id><platforms><platform name=\"default\"/>"
            << (std::string(id) == "parlour.bars" ? "<platform name=\"iPhone-ARM\"/>" : "")
            << "</platforms></extension>";
        if (std::string(id) == "parlour.bare")
            continue;
        const std::string platform = std::string(id) == "parlour.bars" ? "iPhone-ARM" : "default";
        std::filesystem::create_directories(zne + "/" + platform);
        std::filesystem::copy_file(VH_DEMO_MOVIE, zne + "/" + platform + "/library.qmv");
    }
    std::ofstream(m_dir + "/application.xml")
        << "<application><extensions><extensionID>parlour.other</extensionID><extensionID>parlour.missing"
           "</extensionID><extensionID>parlour.bare</extensionID><extensionID>parlour.bars</extensionID>"
           "</extensions></application>";
    const ProgramRun run = play("");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string lines = "parlour: extension parlour.other default " + root + "/parlour.other\n"
        + "parlour: extension parlour.bare not registered: no library movie\n"
        + "parlour: extension parlour.bars iPhone-ARM " + root + "/parlour.bars\n";
    EXPECT_NE(run.output.find(lines), std::string::npos) << run.output;
}

// The screen shows the bundle's launch picture (here the tablet's default,
// "Default.png") from the launch until the stage has loaded, then the
// stage as its frames show it.
TEST_F(LaunchProgramTest, TheScreenShowsTheLaunchPictureUntilTheStageHasLoaded)
{
    const uint32_t red = 0xFFC81E28;
    ASSERT_TRUE(writeImagePng(std::vector<uint32_t>(8 * 6, red), 8, 6, m_dir + "/Default.png"));
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 2 --out " + m_dir + "/frames --screen-png " + m_dir
            + "/screens --open-url 'parlour://day?1' " + m_dir + "/shell.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(
        launchLines(run.output), "status primary status\ninvoke openUrl [\"parlour://day?1\", null, null]\n");
    PngImage launch, stage, frame;
    ASSERT_TRUE(readPng(m_dir + "/screens/screen-0000.png", launch));
    ASSERT_TRUE(readPng(m_dir + "/frames/frame-0001.png", frame));
    EXPECT_EQ(launch.width, frame.width);
    EXPECT_EQ(launch.height, frame.height);
    for (size_t i = 0; i < launch.pixels.size(); i += size_t(launch.channels))
        ASSERT_EQ(
            (std::vector<uint8_t>(launch.pixels.begin() + long(i), launch.pixels.begin() + long(i) + 3)),
            (std::vector<uint8_t> { 0xC8, 0x1E, 0x28 }))
            << i;
    for (const char* name : { "0001", "0002" }) {
        ASSERT_TRUE(readPng(m_dir + "/screens/screen-" + name + ".png", stage));
        ASSERT_TRUE(readPng(m_dir + "/frames/frame-" + name + ".png", frame));
        EXPECT_EQ(stage.pixels, frame.pixels) << name;
    }
}

// A descriptor that wants landscape and names its interface orientation
// shows that orientation's picture turned right, as the shell turns an
// image: the picture's top row ends up along the screen's right side.
TEST_F(LaunchProgramTest, TheLaunchPictureIsShownTurnedAsTheDescriptorAsks)
{
    const uint32_t red = 0xFFC81E28, blue = 0xFF1E28C8;
    std::vector<uint32_t> picture(8 * 6, red);
    std::fill(picture.begin(), picture.begin() + 8, blue);
    ASSERT_TRUE(writeImagePng(picture, 8, 6, m_dir + "/Default-LandscapeRight.png"));
    const std::string descriptor = m_dir + "/application.xml";
    std::ofstream(descriptor)
        << "<application><id>test.launch</id><initialWindow><content>shell.qmv</content>"
           "<aspectRatio>landscape</aspectRatio></initialWindow><iPhone><InfoAdditions>"
           "<![CDATA[<key>UIInterfaceOrientation</key><string>"
           "UIInterfaceOrientationLandscapeRight</string>]]></InfoAdditions></iPhone>"
           "</application>";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 1 --out " + m_dir + "/frames --screen-png " + m_dir + "/screens --descriptor " + descriptor
            + " " + m_dir + "/shell.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    PngImage launch;
    ASSERT_TRUE(readPng(m_dir + "/screens/screen-0000.png", launch));
    const auto rgb = [&](int32_t x, int32_t y) {
        const uint8_t* p
            = &launch.pixels[(size_t(y) * size_t(launch.width) + size_t(x)) * size_t(launch.channels)];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    // The turned picture is 6 wide: its last sixth is the top row.
    const int32_t w = launch.width, h = launch.height, edge = w * 5 / 6;
    const struct {
        int32_t x;
        int32_t y;
        uint32_t colour;
    } cases[] = { { 0, h / 2, red & 0xFFFFFF }, { w / 2, 0, red & 0xFFFFFF },
        { edge - 4, h / 2, red & 0xFFFFFF }, { edge + 4, h / 2, blue & 0xFFFFFF },
        { w - 1, 0, blue & 0xFFFFFF }, { w - 1, h - 1, blue & 0xFFFFFF } };
    for (const auto& c : cases)
        EXPECT_EQ(rgb(c.x, c.y), c.colour) << c.x << "," << c.y << " of " << w << "x" << h;
}

// A picture's file tells the scale it was drawn at; only an "@Nx" with a
// digit does.
TEST(LaunchPictureScale, IsReadFromTheFilesName)
{
    const struct {
        const char* name;
        int32_t scale;
    } cases[] = { { "Default.png", 1 }, { "Default@2x.png", 2 }, { "Default-Portrait@3x~ipad.png", 3 },
        { "Default@x.png", 1 }, { "Default@", 1 }, { "Default@0x.png", 1 }, { "a@2b@2x.png", 2 } };
    for (const auto& c : cases)
        EXPECT_EQ(hostlaunch::LaunchScreen::fileScale(c.name), c.scale) << c.name;
}

} // namespace
} // namespace linuxhost::launchprogram
