// Remote notifications end to end: the push movie (HostPush,
// tests/script/HostScript.decl) played by the main program with a scripted
// push service. Its notifier subscribes as it starts; the device token,
// a notification and a failed registration the service then reports reach
// its listeners as events in the order given, and every frame equals the
// same run repainted whole.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::pushprogram {
namespace {

constexpr int kFrames = 6;

TEST(PushProgramTest, TheServicesTokenNotificationAndFailureReachTheSubscribedNotifier)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-push-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/input.txt") << "3 push-token c0ffee42\n"
                                         "4 push-notification aps=sundae badge=2\n"
                                         "5 push-failure no network\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + " --input " + dir + "/input.txt" + wholeBeside(dir + "/whole")
            + " --out " + dir + "/dirty " + VH_PUSH_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("HostPush subscribed\n"
                              "HostPush token c0ffee42\n"
                              "HostPush notification sundae\n"
                              "HostPush status no network error\n"),
        std::string::npos)
        << run.output;
    const std::string frames = dir + "/dirty";
    EXPECT_GT(darkPixelsIn(frames, 1, 20, 20, 40, 40), 0) << "the square";
    EXPECT_EQ(framesDifferingFromWhole(frames, dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::pushprogram
