// The input method end to end: the composition movie (HostComposer,
// tests/script/HostScript.decl) played by the main program with scripted
// compositions. The focused document class is no text field: its first
// update asks it for a client ("imeStartComposition"), the client hears
// each update with its clauses and the confirmation typed text makes,
// then the "textInput" of the confirmed text; the next composition asks
// again, and an empty one reaches the client as an empty update.
#include "platform/linux/HostSession.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "platform/linux/tests/ProgramRun.h"
#include "player/display/natives/InteractiveObject.h"
#include "player/input/IMEClient.h"
#include "player/input/View.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::composeprogram {
namespace {

TEST(ComposeProgramTest, AnObjectsClientHearsTheCompositionAndItsConfirmation)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-compose-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/input.txt") << "2 compose 2 2 ka\n"
                                         "3 compose 0 3 kan\n"
                                         "4 text KAN\n"
                                         "5 compose 1 1 x\n"
                                         "6 compose 0 0\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 7 --input " + dir + "/input.txt --out " + dir + "/frames " + VH_COMPOSITION_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("start\n"
                              "update ka 0-2* 2 2\n"
                              "update kan 0-3,0-3* 0 3\n"
                              "confirm KAN\n"
                              "textInput KAN\n"
                              "start\n"
                              "update x 0-1* 1 1\n"
                              "update  none 0 0\n"),
        std::string::npos)
        << run.output;
    std::filesystem::remove_all(dir);
}

// What the platform asks of the object's client while it composes, as
// the bridge answers it: the composition's range, the selection ordered,
// a character's bounds rounded to whole pixels (none where the client
// throws, its error reported as uncaught), the text of a range; an empty
// range lets the client go, and then nothing is answered.
TEST(ComposeProgramTest, TheBridgeAnswersThePlatformsQueriesFromTheClient)
{
    tvmplus::installCompiledBlockTable(programBlocks());
    testing::internal::CaptureStderr();
    {
        HostSession session;
        ASSERT_TRUE(session.open(VH_COMPOSITION_MOVIE, nullptr)) << session.error();
        session.runFrame();
        session.composeText("ka", 2, 2);
        View& view = session.view();
        IIMEClientInterface* client = view.imeClient();
        auto* bridge = dynamic_cast<tvmplus::InteractiveObject*>(client);
        ASSERT_NE(bridge, nullptr);
        ASSERT_NE(bridge->imeScriptClient(), nullptr) << "the first update asked for a client";
        int32_t begin = 0, end = 0;
        bool editable = false;
        EXPECT_TRUE(client->getMarkedRange(&begin, &end));
        EXPECT_EQ(begin, 1);
        EXPECT_EQ(end, 3);
        EXPECT_TRUE(client->getSelectedRange(&begin, &end, &editable));
        EXPECT_EQ(begin, 2);
        EXPECT_EQ(end, 4);
        SRECT bounds {};
        EXPECT_TRUE(client->getCharacterRect(0, &bounds));
        EXPECT_EQ(bounds.xmin, 10);
        EXPECT_EQ(bounds.xmax, 15);
        EXPECT_EQ(bounds.ymin, 21);
        EXPECT_EQ(bounds.ymax, 26);
        EXPECT_FALSE(client->getCharacterRect(-1, &bounds));
        EXPECT_FALSE(client->getCharacterRect(100, &bounds)) << "the client's error ends the call";
        EXPECT_TRUE(client->getCharacterRect(1, &bounds)) << "and the bridge goes on";
        EXPECT_TRUE(client->setSelectedRange(4, 1));
        std::u16string text;
        EXPECT_TRUE(client->getTextInRange(1, 3, &text));
        EXPECT_EQ(text, u"[1,3)");
        EXPECT_FALSE(client->getTextInRange(2, 2, &text));
        EXPECT_EQ(bridge->imeScriptClient(), nullptr);
        EXPECT_FALSE(client->getMarkedRange(&begin, &end));
    }
    const std::string traced = testing::internal::GetCapturedStderr();
    EXPECT_NE(traced.find("start\nupdate ka 0-2* 2 2\n"), std::string::npos) << traced;
    EXPECT_NE(traced.find("no bounds there"), std::string::npos) << "reported as uncaught: " << traced;
    EXPECT_NE(traced.find("select 4 1\n"), std::string::npos) << traced;
    tvmplus::installCompiledBlockTable(nullptr);
}

} // namespace
} // namespace linuxhost::composeprogram
