// Drop targets end to end: the drop-target movie (HostDropTargets,
// tests/script/HostScript.decl) played by the main program with a scripted
// pointer. Clip "a" is dragged onto "target" and released, then clip "b"
// onto "other": each clip's dropTarget keeps what lay under it at its own
// release, and the second drag leaves the first clip's as it was.
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::droptargetsprogram {
namespace {

TEST(DropTargetsProgramTest, EachDraggedClipKeepsItsOwnDropTarget)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-drop-targets-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/input.txt") << "2 down 15 15\n" // clip a
                                         "3 move 115 25\n"
                                         "4 up 115 25\n" // over target
                                         "5 down 15 65\n" // clip b
                                         "6 move 115 95\n"
                                         "7 up 115 95\n"; // over other
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 8 --input " + dir + "/input.txt --out " + dir + "/frames " + VH_DROP_TARGETS_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("drop a target b none\n"
                              "drop a target b other\n"),
        std::string::npos)
        << run.output;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::droptargetsprogram
