// Socket policy files fetched over real connections from a policy server
// process on 127.0.0.1 (PolicyPeer.h), its port standing for the policy
// port 843: a granting answer lets the check through, a peer that never
// answers is given up after the manager's 3 seconds, and an answer that is
// no policy document is refused at its first data. A check that requires
// TLS is granted by a file fetched over TLS from the TLS peer, whose
// certificate authority the test made and trusts.
#include "net/access/security/sockets/PolicySocket.h"
#include "net/access/security/sockets/tests/PolicyPeer.h"
#include "net/access/security/tests/PolicyFileHarness.h"
#include "net/access/security/tests/SecurityTableHarness.h"
#include "net/access/sockets/tests/TlsPeer.h"
#include "platform/ios/services/tests/TestCertificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

class PolicySocketTest : public testing::Test {
protected:
    PolicySocketTest() { PolicyFileManager::setConnector(&connector); }
    ~PolicySocketTest() override
    {
        manager.clear();
        PolicyFileManager::setConnector(nullptr);
    }
    // Frames until done (each moves the player's clock by step ms), at most
    // about ten seconds of real time.
    bool frames(const std::function<bool()>& done, uint32_t step)
    {
        for (int i = 0; i < 2000 && !done(); ++i) {
            manager.poll();
            host.clock += step;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    int32_t check(const char* target, bool requiresTls = false)
    {
        auto made = recordedCheck(requester, target, &verdict);
        made->requiresTls = requiresTls;
        manager.checkRequest(std::move(made));
        return verdict;
    }

    SecurityTableHarness harness;
    PolicyTestHost host;
    PolicySocketConnector connector;
    PolicyFileManager manager { &host };
    SecurityContext* requester = harness.table->getContextForMovie(
        UrlResolution("http://r.example.test/game.qmv"), 10, true, 1, nullptr);
    int32_t verdict = 0;
};

TEST_F(PolicySocketTest, AGrantingAnswerFromThePolicyPortLetsTheCheckThrough)
{
    policy_peer::PolicyPeer peer("<?xml version=\"1.0\"?><cross-domain-policy>"
                                 "<allow-access-from domain=\"r.example.test\" to-ports=\"5000-5010\"/>"
                                 "</cross-domain-policy>");
    ASSERT_GT(peer.port(), 0);
    connector.setPolicyPort(peer.port());
    EXPECT_EQ(check("xmlsocket://127.0.0.1:5005"), 0);
    ASSERT_TRUE(frames([&] { return verdict != 0; }, 1));
    EXPECT_EQ(verdict, 1);
    EXPECT_TRUE(host.logged(0, 60));
    EXPECT_EQ(manager.socketLoadsInFlight(), 0);
    EXPECT_EQ(check("xmlsocket://127.0.0.1:6000"), 0)
        << "a port the master does not grant waits for its own file";
}

TEST_F(PolicySocketTest, APeerThatNeverAnswersIsGivenUpAfterThreeSeconds)
{
    policy_peer::PolicyPeer silent("");
    ASSERT_GT(silent.port(), 0);
    connector.setPolicyPort(silent.port());
    check("xmlsocket://127.0.0.1:80");
    const uint32_t start = host.clock;
    ASSERT_TRUE(frames([&] { return host.logged(2, 80); }, 50));
    EXPECT_GE(host.clock - start, PolicyFileManager::kSocketTimeoutMs);
    // Port 80's own file is asked next; nothing listens there for the test,
    // or something refuses it: either way the check is refused.
    ASSERT_TRUE(frames([&] { return verdict != 0; }, 50));
    EXPECT_EQ(verdict, 4);
}

TEST_F(PolicySocketTest, AnAnswerThatIsNoPolicyIsRefusedAtItsFirstData)
{
    policy_peer::PolicyPeer web("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    ASSERT_GT(web.port(), 0);
    connector.setPolicyPort(web.port());
    check("xmlsocket://127.0.0.1:5000");
    ASSERT_TRUE(frames([&] { return host.logged(2, 56); }, 1));
    EXPECT_EQ(manager.socketLoadsInFlight(), 0) << "the fetch ended";
}

TEST_F(PolicySocketTest, ACheckThatRequiresTlsIsGrantedByAFileFetchedOverTls)
{
    TestCertificates certificates("IP:127.0.0.1");
    ASSERT_TRUE(certificates.made());
    TlsPeer peer(TLS_ECHO_PEER_PATH, certificates.certificate(), certificates.key(),
        { "--answer",
            "<?xml version=\"1.0\"?><cross-domain-policy>"
            "<allow-access-from domain=\"r.example.test\" to-ports=\"5000-5010\"/>"
            "</cross-domain-policy>" });
    ASSERT_GT(peer.port(), 0);
    connector.setPolicyPort(peer.port());
    TlsPlatformSocket::setTrustedCertificates(certificates.authority());
    check("tlssocket://127.0.0.1:5005", true);
    ASSERT_TRUE(frames([&] { return verdict != 0; }, 1));
    EXPECT_EQ(verdict, 1);
    EXPECT_EQ(manager.socketLoadsInFlight(), 0);
    TlsPlatformSocket::setTrustedCertificates(std::string());
}

} // namespace
