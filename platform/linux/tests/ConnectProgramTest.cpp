// Events and input as the window delivers them, end to end: the connect
// movie's script (HostConnect, tests/script/HostScript.decl) played by the
// main program with scripted input hears "render" once on each frame it
// invalidated, the mouse with buttonDown only while a button is held, an
// error its button throws as an uncaught-error event that keeps the
// player quiet, and the text typed into its placed input field, which the
// frames show. In process, the same session turns the device and finds the
// hand cursor over the button.
#include "platform/linux/HostSession.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "player/input/View.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::connectprogram {
namespace {

class ConnectProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = "/tmp/vh-connect-test-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The dark pixels of a frame inside the field (20, 20, 150 x 20).
    int darkPixelsInField(int frame)
    {
        const int dark = darkPixelsIn(m_dir + "/frames", frame, 20, 20, 150, 20);
        if (dark < 0)
            ADD_FAILURE() << "no frame " << frame;
        return dark;
    }

    std::string m_dir;
};

TEST_F(ConnectProgramTest, TheWindowsInputReachesTheMoviesListeners)
{
    std::ofstream(m_dir + "/input.txt") << "2 hover 60 60\n"
                                           "3 hover 130 100\n"
                                           "4 down 10 130\n"
                                           "5 move 50 130\n"
                                           "6 up 50 130\n"
                                           "7 hover 60 60\n"
                                           "8 tap 140 110\n"
                                           "9 tap 60 30\n"
                                           "10 text hello\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 14 --input " + m_dir + "/input.txt --out " + m_dir + "/frames " + VH_CONNECT_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;

    // The window's stage offers content the device's four orientations.
    EXPECT_NE(run.output.find("supportedOrientations default,rotatedLeft,rotatedRight,upsideDown\n"),
        std::string::npos)
        << run.output;

    // One "render" on each frame that asked for one, heard on that frame.
    const std::vector<std::string> asked = linesStarting(run.output, "invalidate ");
    const std::vector<std::string> rendered = linesStarting(run.output, "render ");
    ASSERT_EQ(asked.size(), 5u) << run.output; // the movie's frames 1, 4, 7, 10 and 13
    ASSERT_EQ(rendered.size(), asked.size()) << run.output;
    for (size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ(rendered[i].substr(7), asked[i].substr(11));

    // The hover moves with no button, the drag's with one, and the hover
    // over the button reaches it.
    const std::vector<std::string> moves = linesStarting(run.output, "mouseMove ");
    ASSERT_FALSE(moves.empty()) << run.output;
    EXPECT_EQ(moves.front(), "mouseMove buttonDown false 60 60");
    EXPECT_NE(run.output.find("mouseOver buttonDown false 130 100\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("mouseMove buttonDown true 50 130\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("mouseMove buttonDown false 60 60\n", run.output.find("buttonDown true")),
        std::string::npos)
        << "the hover after the drag holds no button:\n"
        << run.output;
    for (const std::string& move : moves) {
        if (move.find("true") != std::string::npos) {
            EXPECT_TRUE(
                move == "mouseMove buttonDown true 10 130" || move == "mouseMove buttonDown true 50 130")
                << move;
        }
    }

    // The button's error reached the listener, and the player said nothing.
    EXPECT_NE(run.output.find("button throws\nuncaught Error: button failed\n"), std::string::npos)
        << run.output;
    size_t reports = 0;
    for (size_t at = run.output.find("button failed"); at != std::string::npos;
         at = run.output.find("button failed", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << run.output;

    // The typed text went into the field, a character at a time, and shows.
    const std::vector<std::string> typed = linesStarting(run.output, "textInput ");
    ASSERT_EQ(typed.size(), 5u) << run.output;
    EXPECT_EQ(typed.front(), "textInput h after ");
    EXPECT_EQ(typed.back(), "textInput o after hell");
    // (A focused field's caret is dark too: the text adds to it.)
    EXPECT_GT(darkPixelsInField(14), darkPixelsInField(9) + 20);
}

class ConnectSessionTest : public ::testing::Test {
protected:
    ConnectSessionTest() { tvmplus::installCompiledBlockTable(programBlocks()); }
    ~ConnectSessionTest() override { tvmplus::installCompiledBlockTable(nullptr); }
};

TEST_F(ConnectSessionTest, TheHandOverTheButtonAndTheDeviceTurning)
{
    testing::internal::CaptureStderr();
    {
        HostSession session;
        ASSERT_TRUE(session.open(VH_CONNECT_MOVIE, nullptr)) << session.error();
        session.runFrame();
        // The cursor kinds: 1 the arrow, 2 the button's pointing hand.
        session.hover(60, 60);
        EXPECT_EQ(session.view().computeCursor(), 1);
        session.hover(130, 100);
        EXPECT_EQ(session.view().computeCursor(), 2) << "the hand over a buttonMode sprite";

        // A quarter turn swaps the screen's sides; the script prevents the
        // second turn it hears of, which keeps the orientation; a window
        // resized across its aspect turns the device too.
        EXPECT_TRUE(session.rotate());
        EXPECT_EQ(session.orientation(), "rotatedRight");
        EXPECT_EQ(session.stageWidth(), 150);
        EXPECT_EQ(session.stageHeight(), 200);
        EXPECT_FALSE(session.rotate());
        EXPECT_EQ(session.orientation(), "rotatedRight");
        EXPECT_EQ(session.stageWidth(), 150);
        session.resizeWindow(300, 200);
        EXPECT_EQ(session.orientation(), "default");
        session.resizeWindow(320, 200);
        EXPECT_EQ(session.orientation(), "default") << "still wider than high";
    }
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("orientationChanging default rotatedRight\n"
                         "orientationChange default rotatedRight\n"
                         "orientationChanging rotatedRight default\n"
                         "orientationChanging rotatedRight default\n"
                         "orientationChange rotatedRight default\n"),
        std::string::npos)
        << trace;
}

// The descriptor's initialWindow / aspectRatio is the view's forced
// aspect ratio: "landscape" 1, "portrait" 2, anything else (or none) 0.
TEST_F(ConnectSessionTest, TheDescriptorsAspectRatioIsTheViews)
{
    struct Case {
        const char* value;
        int32_t aspect;
    };
    const std::string path = "/tmp/vh-connect-descriptor-" + std::to_string(getpid()) + ".xml";
    for (const Case& c : { Case { "landscape", 1 }, Case { "portrait", 2 }, Case { "any", 0 },
             Case { "Portrait", 0 }, Case { nullptr, 0 } }) {
        SCOPED_TRACE(c.value ? c.value : "none");
        testing::internal::CaptureStderr();
        {
            HostSession session;
            std::ofstream(path) << "<?xml version=\"1.0\"?>\n<application><initialWindow>"
                                << (c.value ? std::string("<aspectRatio>") + c.value + "</aspectRatio>" : "")
                                << "</initialWindow></application>\n";
            ASSERT_TRUE(session.readDescriptor(path)) << session.error();
            ASSERT_TRUE(session.open(VH_CONNECT_MOVIE, nullptr)) << session.error();
            EXPECT_EQ(session.view().aspectRatio, c.aspect);
        }
        testing::internal::GetCapturedStderr();
    }
    std::remove(path.c_str());
}

} // namespace
} // namespace linuxhost::connectprogram
