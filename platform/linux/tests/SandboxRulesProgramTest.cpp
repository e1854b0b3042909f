// The sandbox's rules for remote content end to end: the main program plays
// a local movie that loads a remote movie from an HTTP server on 127.0.0.1.
// That movie sends pages of its server with sendToURL: only a header a
// form could send goes out; another content type, or a header value that
// would slip in a line of its own, is refused with 3769 and never reaches
// the server, as a body that may hold a file is (2176: only privileged
// content sends one). Then its exactSettings switch may be set until a shared
// object has named the movie's origin, and not after (2054).
#include "net/access/url/tests/LoopbackHttpServer.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace linuxhost::sandboxrulesprogram {
namespace {

std::string fileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SandboxRulesProgramTest, RemoteContentSendsOnlySimpleHeadersAndItsSettingsDomainIsFixedOnceNamed)
{
    const std::string dir = "/tmp/vh-sandbox-rules-test-" + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/bundle");
    std::filesystem::copy_file(VH_POLICY_LOADER_MOVIE, dir + "/bundle/policy-loader.qmv");
    const std::string movie = fileBytes(VH_SANDBOX_RULES_MOVIE);
    LoopbackHttpServer server([&](const HttpRequestSeen& seen, int) {
        if (seen.path == "/sandbox-rules.qmv")
            return LoopbackHttpServer::response(200, "OK", movie);
        return LoopbackHttpServer::response(200, "OK", "taken");
    });
    std::ofstream(dir + "/bundle/policy-child.txt") << server.url("/sandbox-rules.qmv") << "\n";

    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 120 --png-every 0 " + dir + "/bundle/policy-loader.qmv");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line : {
             "HostSandboxRules sent/accept sent\n",
             "HostSandboxRules sent/json 3769\n",
             "HostSandboxRules sent/injected 3769\n",
             "HostSandboxRules sent/upload 2176\n",
             "HostSandboxRules exactSettings set\nHostSandboxRules getLocal opened\n"
             "HostSandboxRules exactSettings 2054\n",
         })
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    std::string paths;
    for (const HttpRequestSeen& seen : server.requests()) {
        paths += seen.path + "\n";
        if (seen.path == "/sent/accept") {
            EXPECT_TRUE(seen.hasHeader("Accept: text/plain")) << seen.head;
        }
        EXPECT_FALSE(seen.hasHeader("X-Custom: 1")) << seen.head;
    }
    EXPECT_NE(paths.find("/sent/accept\n"), std::string::npos) << paths;
    EXPECT_EQ(paths.find("/sent/json"), std::string::npos) << paths;
    EXPECT_EQ(paths.find("/sent/injected"), std::string::npos) << paths;
    EXPECT_EQ(paths.find("/sent/upload"), std::string::npos) << paths;
}

} // namespace
} // namespace linuxhost::sandboxrulesprogram
