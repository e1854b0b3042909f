// A native extension's status event, end to end: the main program plays
// the extension-status movie (HostExtensionStatus,
// tests/extensionscript/HostExtension.decl) from a bundle that packages the
// host's test extension; the movie's context calls a native function that
// sends a status event from a thread of its own, which script hears on the
// player's thread after the call.
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::extensionprogram {
namespace {

TEST(ExtensionProgramTest, AStatusEventSentFromANativeWorkerThreadIsTraced)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-extension-" + std::to_string(getpid());
    const std::string zne = dir + "/META-INF/ZARN/extensions/parlour.status/META-INF/ZNE";
    std::filesystem::create_directories(zne + "/iPhone-ARM");
    std::ofstream(zne + "/extension.xml")
        << "<extension><id>parlour.status</id><platforms><platform name=\"iPhone-ARM\">"
           "<applicationDeployment><nativeLibrary>libStatus.a</nativeLibrary>"
           "<initializer>HostStatusInitializer</initializer><finalizer>HostStatusFinalizer</finalizer>"
           "</applicationDeployment></platform></platforms></extension>";
    std::filesystem::copy_file(VH_DEMO_MOVIE, zne + "/iPhone-ARM/library.qmv");
    std::ofstream(dir + "/application.xml")
        << "<application><extensions><extensionID>parlour.status</extensionID></extensions></application>";
    std::filesystem::copy_file(VH_EXTENSION_STATUS_MOVIE, dir + "/status.qmv");
    const ProgramRun run = runProgramAt(VH_PARLOUR, "--frames 4 " + dir + "/status.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("parlour: extension parlour.status iPhone-ARM"), std::string::npos)
        << run.output;
    const size_t sent = run.output.find("context made\nsent 0\n");
    ASSERT_NE(sent, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("status Worker.Sent status\n", sent), std::string::npos)
        << "the event arrives after the call: " << run.output;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::extensionprogram
