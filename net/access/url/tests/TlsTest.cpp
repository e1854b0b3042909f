// net/access/url/tests/TlsTest.cpp: https through the provider against a
// TLS server of the openssl command on 127.0.0.1, with a certificate
// authority made for the test: its chain loads; an untrusted chain, a
// wrong host name and a TLS 1.1 server fail.
#include "net/access/url/Zarn_PlayerURLAdapter.h"
#include "net/access/url/tests/ProviderHarness.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// The suite's setup has openssl write an authority and a server certificate signed by it into a
// directory named after the process. Each test starts its own s_server child on a free port, loads
// pages from it and compares the event strings the harness recorded; TearDown stops the child. The
// trusted certificates are set through a static call and outlast a test, so each test sets them
// before it loads.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Port 0 in the zeroed address lets the kernel pick a free port, which getsockname reads back. The
// socket is closed again because openssl has to bind that port itself.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// A bare TCP connect, closed without a TLS handshake: true once something listens on the port.
bool accepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

class TlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / ("vh-tls-" + std::to_string(::getpid()));
        fs::create_directories(s_dir);
        std::ofstream(s_dir / "ext") << "subjectAltName=IP:127.0.0.1\n";
        const std::string d = s_dir.string();
        // The parentheses put all three commands under the redirection below, and && stops at the
        // first failure, so s_made is true only if each step succeeded.
        const std::string script = "(cd '" + d
            + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "
              "/CN=TestCA"
              " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1"
              " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem"
              " -days 2 -extfile ext)";
        s_made = std::system((script + " >/dev/null 2>&1").c_str()) == 0;
    }
    static void TearDownTestSuite()
    {
        Zarn_PlayerURLAdapter::setTrustedCertificates(std::string());
        fs::remove_all(s_dir);
    }

    // A TLS server answering every connection with a status page.
    void startServer(std::vector<std::string> extra = {})
    {
        m_port = freePort();
        std::vector<std::string> args
            = { "openssl", "s_server", "-quiet", "-www", "-accept", std::to_string(m_port), "-cert",
                  (s_dir / "server.pem").string(), "-key", (s_dir / "server.key").string() };
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // argv points into the strings of args, so args must not change between here and the
        // spawn.
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawnp(&m_server, "openssl", nullptr, nullptr, argv.data(), environ), 0);
        // Up to 100 tries 50 ms apart give the server about 5 seconds to listen.
        for (int i = 0; i < 100 && !accepts(m_port); ++i)
            usleep(50000);
        ASSERT_TRUE(accepts(m_port));
    }
    void TearDown() override
    {
        // Without a server m_server is 0, and kill with pid 0 would signal the test's own process
        // group.
        if (m_server > 0) {
            ::kill(m_server, SIGTERM);
            ::waitpid(m_server, nullptr, 0);
        }
    }

    std::vector<std::string> load(const std::string& host)
    {
        ProviderHarness harness;
        CocoaURLStreamProvider& provider
            = harness.make("https://" + host + ":" + std::to_string(m_port) + "/");
        EXPECT_TRUE(provider.start());
        EXPECT_TRUE(harness.pumpUntilEnded());
        return harness.stream.events;
    }

    static fs::path s_dir;
    static bool s_made;
    int m_port = 0;
    pid_t m_server = 0;
};

fs::path TlsTest::s_dir;
bool TlsTest::s_made = false;

TEST_F(TlsTest, ATrustedChainLoadsAnUncheckedOneNever)
{
    ASSERT_TRUE(s_made);
    startServer();
    Zarn_PlayerURLAdapter::setTrustedCertificates(std::string());
    EXPECT_EQ(load("127.0.0.1"), (std::vector<std::string> { "failed 0" }))
        << "a chain of no known authority";
    Zarn_PlayerURLAdapter::setTrustedCertificates((s_dir / "ca.pem").string());
    const std::vector<std::string> events = load("127.0.0.1");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "complete");
    // The authority is still trusted here, so only the host check can fail this load.
    EXPECT_EQ(load("localhost"), (std::vector<std::string> { "failed 0" }))
        << "the certificate names another host";
}

TEST_F(TlsTest, ATls11ServerIsRefused)
{
    ASSERT_TRUE(s_made);
    // OpenSSL 3 offers TLS 1.1 only at security level 0; without this the server itself would turn
    // the handshake down.
    startServer({ "-tls1_1", "-cipher", "DEFAULT@SECLEVEL=0" });
    // With the authority trusted, the chain cannot be the cause of the failure.
    Zarn_PlayerURLAdapter::setTrustedCertificates((s_dir / "ca.pem").string());
    EXPECT_EQ(load("127.0.0.1"), (std::vector<std::string> { "failed 0" }));
}

} // namespace
