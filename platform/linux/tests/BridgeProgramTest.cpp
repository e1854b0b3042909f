// Sandbox bridges end to end: the main program plays a local movie that
// loads a remote movie from one HTTP server on 127.0.0.1; that movie
// publishes an object on its child's LoaderInfo and loads the child from a
// second server (reached as "localhost", another site to the sandbox). The
// child publishes an object of its own, and each calls the other's through
// the proxy its LoaderInfo hands out: what arrives is traced on both sides.
#include "platform/linux/tests/FolderServer.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::bridgeprogram {
namespace {

using linuxhost::folderserver::FolderServer;

TEST(BridgeProgramTest, TwoSitesMoviesCallEachOtherThroughTheirBridges)
{
    const std::string dir = "/tmp/vh-bridge-test-" + std::to_string(getpid());
    for (const char* sub : { "/bundle", "/first", "/second" })
        std::filesystem::create_directories(dir + sub);
    std::filesystem::copy_file(VH_POLICY_LOADER_MOVIE, dir + "/bundle/policy-loader.qmv");
    std::filesystem::copy_file(VH_BRIDGE_PARENT_MOVIE, dir + "/first/bridge-parent.qmv");
    std::filesystem::copy_file(VH_BRIDGE_CHILD_MOVIE, dir + "/second/bridge-child.qmv");
    FolderServer first(dir + "/first");
    FolderServer second(dir + "/second");
    ASSERT_GT(first.port(), 0);
    ASSERT_GT(second.port(), 0);
    std::ofstream(dir + "/bundle/policy-child.txt")
        << "http://127.0.0.1:" << first.port() << "/bridge-parent.qmv\n";
    std::ofstream(dir + "/first/bridge-child.txt")
        << "http://localhost:" << second.port() << "/bridge-child.qmv\n";

    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 300 --png-every 0 " + dir + "/bundle/policy-loader.qmv");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(run.status, 0) << run.output;
    // Each side reads and calls the other's object once it finds it: the
    // child the parent's, the parent the child's. A set through the proxy
    // changes nothing, and the child's Error arrives as the parent's own
    // with its code.
    for (const char* line : {
             "HostBridgeChild parent name parent\n",
             "HostBridgeParent hello from child\n",
             "HostBridgeChild hello answered welcome\n",
             "HostBridgeParent child name child\n",
             "HostBridgeParent child name after a set child\n",
             "HostBridgeChild add 2 3\n",
             "HostBridgeParent add 5\n",
             "HostBridgeParent caught its own Error code 7\n",
         })
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
}

} // namespace
} // namespace linuxhost::bridgeprogram
