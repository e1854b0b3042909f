// Policy files end to end: the main program plays a movie that loads a
// remote movie from one HTTP server on 127.0.0.1; that movie's URLLoader
// reads a file of a second server, reached as "localhost" (another host to
// the sandbox). The second server's "/crossdomain.xml" decides: with a
// grant for 127.0.0.1 the file's text is traced, without one the load ends
// in the security error 2048, and the policy file was asked for either way.
// A remote movie's remoting call to a gateway on "localhost" goes likewise
// only by that host's policy file.
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"
#include "platform/linux/tests/FolderServer.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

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

TEST_F(PolicyProgramTest, ARemotingCallToAnotherHostGoesOnlyWithItsPolicyFilesGrant)
{
    std::filesystem::copy_file(VH_REMOTING_CHILD_MOVIE, m_dir + "/movies/remoting-child.qmv");
    struct Case {
        const char* name;
        const char* policy; // null: the gateway serves no policy file
        const char* heard;
    } cases[] = {
        { "granted", "<cross-domain-policy><allow-access-from domain=\"127.0.0.1\"/></cross-domain-policy>",
            "HostRemotingChild echo cone\n" },
        { "granted to another domain",
            "<cross-domain-policy><allow-access-from domain=\"a.example.test\"/></cross-domain-policy>",
            "HostRemotingChild securityError 2048\n" },
        { "not a policy file", "<cross-domain-policy><allow-access-from domain=\"127.0.0.1\"",
            "HostRemotingChild securityError 2048\n" },
        { "no policy file", nullptr, "HostRemotingChild securityError 2048\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options;
        if (c.policy) {
            std::ofstream(m_dir + "/policy.xml") << c.policy;
            options = { "--policy", m_dir + "/policy.xml" };
        }
        mediaserver_peer::PeerProcess gateway("", options, REMOTING_GATEWAY_PATH);
        FolderServer movies(m_dir + "/movies");
        ASSERT_GT(movies.port(), 0);
        ASSERT_NE(gateway.port(), 0);
        std::ofstream(m_dir + "/bundle/policy-child.txt")
            << "http://127.0.0.1:" << movies.port() << "/remoting-child.qmv\n";
        std::ofstream(m_dir + "/movies/target.txt") << "http://localhost:" << gateway.port() << "/gateway\n";
        const ProgramRun run
            = runProgramAt(VH_PARLOUR, "--frames 300 --png-every 0 " + m_dir + "/bundle/policy-loader.qmv");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("HostRemotingChild sandboxType remote\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.heard), std::string::npos) << run.output;
        std::string asked;
        for (const std::string& line : gateway.logLines())
            asked += line + "\n";
        EXPECT_NE(asked.find("request /crossdomain.xml"), std::string::npos) << asked;
        // A refused call never reaches the gateway.
        EXPECT_EQ(asked.find("request /gateway") != std::string::npos, std::string(c.name) == "granted")
            << asked;
    }
}

} // namespace
} // namespace linuxhost::policyprogram
