// Policy files end to end: the main program plays a movie that loads a
// remote movie from one HTTP server on 127.0.0.1; that movie's URLLoader
// reads a file of a second server, reached as "localhost" (another host to
// the sandbox). The second server's "/crossdomain.xml" decides: with a
// grant for 127.0.0.1 the file's text is traced, without one the load ends
// in the security error 2048, and the policy file was asked for either way.
#include "platform/linux/tests/FolderServer.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace linuxhost::policyprogram {
namespace {

using linuxhost::folderserver::FolderServer;

class PolicyProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = "/tmp/vh-policy-test-" + std::to_string(getpid());
        for (const char* sub : { "/bundle", "/movies", "/data" })
            std::filesystem::create_directories(m_dir + sub);
        std::filesystem::copy_file(VH_POLICY_LOADER_MOVIE, m_dir + "/bundle/policy-loader.qmv");
        std::filesystem::copy_file(VH_POLICY_CHILD_MOVIE, m_dir + "/movies/policy-child.qmv");
        std::ofstream(m_dir + "/data/data.txt") << "served text\n";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Plays the loader with the two servers up; the program's output.
    std::string play(FolderServer& movies, FolderServer& data)
    {
        std::ofstream(m_dir + "/bundle/policy-child.txt")
            << "http://127.0.0.1:" << movies.port() << "/policy-child.qmv\n";
        std::ofstream(m_dir + "/movies/target.txt") << "http://localhost:" << data.port() << "/data.txt\n";
        const ProgramRun run
            = runProgramAt(VH_PARLOUR, "--frames 300 --png-every 0 " + m_dir + "/bundle/policy-loader.qmv");
        EXPECT_EQ(run.status, 0) << run.output;
        return run.output;
    }

    std::string m_dir;
};

TEST_F(PolicyProgramTest, AnotherHostsFileIsReadOnlyWithItsPolicyFilesGrant)
{
    struct Case {
        const char* name;
        const char* policy; // null: no policy file
        const char* heard;
    } cases[] = {
        { "granted",
            "<?xml version=\"1.0\"?>\n<cross-domain-policy>\n"
            "  <allow-access-from domain=\"127.0.0.1\"/>\n</cross-domain-policy>\n",
            "HostPolicyChild data served text\n" },
        { "granted to another domain",
            "<cross-domain-policy><allow-access-from domain=\"a.example.test\"/>"
            "</cross-domain-policy>",
            "HostPolicyChild securityError 2048\n" },
        { "no policy file", nullptr, "HostPolicyChild securityError 2048\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_dir + "/data/crossdomain.xml");
        if (c.policy)
            std::ofstream(m_dir + "/data/crossdomain.xml") << c.policy;
        FolderServer movies(m_dir + "/movies");
        FolderServer data(m_dir + "/data");
        ASSERT_GT(movies.port(), 0);
        ASSERT_GT(data.port(), 0);
        const std::string output = play(movies, data);
        EXPECT_NE(output.find("HostPolicyChild sandboxType remote\n"), std::string::npos) << output;
        EXPECT_NE(output.find(c.heard), std::string::npos) << output;
        const std::string asked = data.requests();
        EXPECT_NE(asked.find("GET /crossdomain.xml"), std::string::npos) << asked;
        EXPECT_EQ(asked.find("GET /data.txt") != std::string::npos, std::string(c.name) == "granted")
            << asked;
    }
}

} // namespace
} // namespace linuxhost::policyprogram
