// The input method end to end: the composition movie (HostComposer,
// tests/script/HostScript.decl) played by the main program with scripted
// compositions. The focused document class is no text field: its first
// update asks it for a client ("imeStartComposition"), the client hears
// each update with its clauses and the confirmation typed text makes,
// then the "textInput" of the confirmed text; the next composition asks
// again, and an empty one reaches the client as an empty update.
#include "platform/linux/tests/ProgramRun.h"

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

} // namespace
} // namespace linuxhost::composeprogram
