// The policy-file manager's decisions: which file a check waits for, what
// a file covers, redirected files, failed files and their retry, explicit
// files, and the socket side's limits (two fetches at once, TLS).
#include "net/access/security/PolicyFileManager.h"
#include "net/access/security/tests/PolicyFileHarness.h"
#include "net/access/security/tests/SecurityTableHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace {

// Drives a policy-file manager by hand, with no network and no real time. A test queues a check,
// polls so that the manager starts its loads or socket fetches, then plays the server by calling
// the manager's callbacks and reads the verdict: 0 while pending, 1 granted, 4 refused. HTTP loads
// are recorded by the host and socket fetches by the held connector, and time moves when a test
// adds to the host's clock. Polls are therefore explicit steps, and their order against the
// callbacks matters.
const char* const kPolicyType = "Content-Type: text/x-cross-domain-policy\r\n";

std::string grantTo(const char* domain)
{
    return std::string("<cross-domain-policy><allow-access-from domain=\"") + domain
        + "\" to-ports=\"*\"/></cross-domain-policy>";
}

// Socket fetches the test answers itself.
class HeldConnector : public PolicyConnector {
public:
    // Stands for a connection the manager owns. Its lifetime is what the test observes: connect
    // adds the file to the open list and the destructor takes it off, so the list shows the
    // fetches whose connection still exists. The connector must outlive each of these objects.
    class Held : public PolicyConnection {
    public:
        explicit Held(HeldConnector* owner, PolicyFile* file)
            : m_owner(owner)
            , m_file(file)
        {
        }
        ~Held() override { std::erase(m_owner->open, m_file); }
        // Records the request and does not report back, so a test that lets a fetch time out has
        // to call onSocketClosed itself to finish it.
        void fail() override { m_owner->failed.push_back(m_file); }

    private:
        HeldConnector* m_owner;
        PolicyFile* m_file;
    };
    std::unique_ptr<PolicyConnection> connect(
        PolicyFile& file, const std::string&, int32_t port, const std::string&, bool tls) override
    {
        open.push_back(&file);
        ports.push_back(port);
        tlsAsked.push_back(tls);
        return std::make_unique<Held>(this, &file);
    }
    std::vector<PolicyFile*> open;
    std::vector<PolicyFile*> failed;
    // Ports and TLS flags are never removed, unlike the open list, so their size counts the
    // connections ever asked for.
    std::vector<int32_t> ports;
    std::vector<bool> tlsAsked;
};

class PolicyFileManagerTest : public testing::Test {
protected:
    PolicyFileManagerTest() { PolicyFileManager::setConnector(&connector); }
    ~PolicyFileManagerTest() override
    {
        // Drops the manager's files and checks while the connector and the verdict slots still
        // exist, since members are destroyed after this body.
        manager.clear();
        PolicyFileManager::setConnector(nullptr);
    }
    SecurityContext* movie(const char* url)
    {
        return harness.table->getContextForMovie(UrlResolution(url), 10, true, 1, nullptr);
    }
    // Returns the verdict as it stands when checkRequest comes back, so 0 means the check is
    // waiting. A later verdict is read from the verdicts list, where the newest check is last.
    int32_t check(const std::string& target, bool tls = false)
    {
        // The completion keeps this pointer until the check is decided. Adding to the end of a
        // deque leaves its elements in place, whereas a vector could move them and leave earlier
        // checks writing to freed memory.
        int32_t* slot = &verdicts.emplace_back(0);
        auto made = recordedCheck(requester, target, slot);
        made->requiresTls = tls;
        manager.checkRequest(std::move(made));
        return *slot;
    }
    // Looks a file up by the URL first asked for, so a redirected file is still found under its
    // original one. Null when the manager holds none.
    const PolicyFile* file(const std::string& url) const
    {
        for (const auto& held : manager.files())
            if (held->requestedURL == url)
                return held.get();
        return nullptr;
    }
    // The socket answer of file: connected on 127.0.0.1, then text and its NUL.
    void answer(PolicyFile* socket, const std::string& text)
    {
        manager.onSocketConnected(*socket, true, "127.0.0.1");
        // The NUL is counted in the size passed on, as it marks the end of the answer. No close
        // has to follow: the fetch is over once the manager has seen it.
        const std::string bytes = text + std::string(1, '\0');
        manager.onSocketData(*socket, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    SecurityTableHarness harness;
    PolicyTestHost host;
    HeldConnector connector;
    // Declared after the host and the connector so that it is destroyed before them; the requester
    // below likewise needs the harness to exist already.
    PolicyFileManager manager { &host };
    SecurityContext* requester = movie("http://r.example.test/game.qmv");
    std::deque<int32_t> verdicts;
};

TEST_F(PolicyFileManagerTest, ACheckWaitsForTheHostsMasterFileAndIsDecidedWhenItLoads)
{
    const std::string master = "http://h.example.test/crossdomain.xml";
    struct Case {
        const char* grantee;
        int32_t verdict;
        int message;
    } cases[] = { { "r.example.test", 1, 87 }, { "other.example.test", 4, 88 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grantee);
        // Without this the file loaded for the first grantee would decide the second case at once
        // and no load would start.
        manager.clear();
        host.lines.clear();
        host.loads.clear();
        EXPECT_EQ(check("http://h.example.test/a/b.txt"), 0);
        ASSERT_NE(file(master), nullptr);
        EXPECT_TRUE(host.loads.empty()) << "the load starts on the next poll";
        manager.poll();
        ASSERT_EQ(host.loads, std::vector<std::string>({ master }));
        manager.onPolicyFileLoaded(master, master, true, grantTo(c.grantee).c_str(), kPolicyType);
        EXPECT_EQ(verdicts.back(), c.verdict);
        EXPECT_TRUE(host.logged(c.verdict == 1 ? 0 : 3, c.message));
        EXPECT_TRUE(host.logged(0, 93)) << "the reason comes first";
        EXPECT_EQ(check("http://h.example.test/c.txt"), c.verdict) << "a loaded file decides at once";
        EXPECT_EQ(host.loads.size(), 1u);
    }
}

TEST_F(PolicyFileManagerTest, AFileCoversItsOwnDirectoryAndWhatLiesBelow)
{
    // Built directly, without a check or a load, because coverage depends on the URL alone. The
    // scope runs to the last slash of the path, which is why "/dirx" is outside. Targets are
    // compared after decoding: "dir%2fx" counts as "dir/x", and "dir/%2e%2e/other/x" climbs out of
    // the directory.
    PolicyFile dir(&manager, manager.hostRecord("h.example.test"),
        "http://h.example.test/dir/crossdomain.xml", false, false);
    EXPECT_EQ(dir.scope, "http://h.example.test/dir/");
    struct Case {
        const char* target;
        bool covered;
    } cases[] = {
        { "http://h.example.test/dir/x", true },
        { "http://H.EXAMPLE.TEST/dir/sub/y", true },
        { "http://h.example.test:80/dir/x", true },
        { "http://h.example.test/dir%2fx", true },
        { "http://h.example.test/other/x", false },
        { "http://h.example.test/dir/../other/x", false },
        { "http://h.example.test/dir/%2e%2e/other/x", false },
        { "http://h.example.test/dirx", false },
        { "http://h.example.test:8080/dir/x", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(dir.covers(c.target), c.covered) << c.target;
    // The slash inside the query must not be taken for the end of a directory.
    EXPECT_EQ(PolicyFile::scopeOf("http://h.example.test?x=/y"), "http://h.example.test/");
    EXPECT_EQ(PolicyFile::masterPolicyURL("https://h.example.test:444/a/b?c"),
        "https://h.example.test:444/crossdomain.xml");
}

TEST_F(PolicyFileManagerTest, RedirectedFilesCountOnlyWithinTheirOwnDomain)
{
    const std::string master = "http://h.example.test/crossdomain.xml";
    EXPECT_EQ(check("http://h.example.test/moved/x"), 0);
    manager.poll();
    // The second argument is the URL the file finally came from. Here it lies on another host, so
    // even a grant to everyone is refused.
    manager.onPolicyFileLoaded(
        master, "http://elsewhere.test/crossdomain.xml", true, grantTo("*").c_str(), kPolicyType);
    EXPECT_TRUE(host.logged(3, 65));
    EXPECT_EQ(verdicts.back(), 4);
    EXPECT_EQ(file(master)->state, PolicyFile::kInvalid);

    manager.clear();
    host.lines.clear();
    EXPECT_EQ(check("http://h.example.test/moved/x"), 0);
    manager.poll();
    manager.onPolicyFileLoaded(
        master, "http://h.example.test/moved/crossdomain.xml", true, grantTo("*").c_str(), kPolicyType);
    EXPECT_TRUE(host.logged(2, 64));
    EXPECT_EQ(verdicts.back(), 1) << "usable, for the directory it came from";
    // The master would normally cover the whole host, but after the redirect its scope is
    // "/moved/", so this target is refused without waiting.
    EXPECT_EQ(check("http://h.example.test/other/x"), 4);
}

TEST_F(PolicyFileManagerTest, AFailedFileIsFetchedAgainOnlyAfterTenSeconds)
{
    const std::string master = "http://h.example.test/crossdomain.xml";
    check("http://h.example.test/a");
    manager.poll();
    manager.onPolicyFileLoaded(master, master, false, "", "");
    EXPECT_EQ(verdicts.back(), 4);
    EXPECT_TRUE(host.logged(2, 55)) << "a default file's failure is a warning";
    // The failure was at clock 1000. This moves to 10000, nine seconds later, where the old
    // failure still decides; the next step reaches 11500, past the ten seconds, and the check
    // waits for a new load.
    host.clock += 9000;
    EXPECT_EQ(check("http://h.example.test/b"), 4);
    manager.poll();
    EXPECT_EQ(host.loads.size(), 1u);
    host.clock += 1500;
    EXPECT_EQ(check("http://h.example.test/c"), 0);
    manager.poll();
    EXPECT_EQ(host.loads.size(), 2u);
}

TEST_F(PolicyFileManagerTest, AnExplicitFileIsFetchedAndItsGrantsCount)
{
    manager.loadPolicyFile("http://h.example.test:80/api/policy.xml", requester);
    // The default port is dropped from the URL, so this names the same file as the call before.
    manager.loadPolicyFile("http://h.example.test/api/policy.xml", requester);
    ASSERT_EQ(manager.files().size(), 1u) << "one file per URL";
    EXPECT_TRUE(manager.files()[0]->logErrors);
    EXPECT_EQ(check("http://h.example.test/api/x"), 0);
    manager.poll();
    const std::string url = "http://h.example.test/api/policy.xml";
    const std::string master = "http://h.example.test/crossdomain.xml";
    manager.onPolicyFileLoaded(url, url, true, grantTo("r.example.test").c_str(), kPolicyType);
    EXPECT_EQ(verdicts.back(), 0) << "a file below the root waits for the host's meta-policy";
    manager.poll();
    // The master grants nobody.test alone, so the verdict that follows can come only from the
    // explicit file.
    manager.onPolicyFileLoaded(master, master, true, grantTo("nobody.test").c_str(), kPolicyType);
    EXPECT_EQ(verdicts.back(), 1);
}

TEST_F(PolicyFileManagerTest, SocketChecksFetchThePolicyPortTwoAtATime)
{
    EXPECT_EQ(check("xmlsocket://s1.example.test:5000"), 0);
    EXPECT_EQ(check("xmlsocket://s2.example.test:5000"), 0);
    EXPECT_EQ(check("xmlsocket://s3.example.test:5000"), 0);
    manager.poll();
    ASSERT_EQ(connector.open.size(), 2u);
    EXPECT_EQ(connector.ports, std::vector<int32_t>({ 843, 843 }));
    EXPECT_EQ(manager.socketLoadsInFlight(), 2);
    manager.poll();
    EXPECT_EQ(connector.open.size(), 2u) << "the third waits";
    // The front entry is the oldest fetch, the one for s1. Its place is free at once, but the
    // waiting fetch starts on the next poll.
    answer(connector.open.front(), grantTo("*"));
    EXPECT_EQ(manager.socketLoadsInFlight(), 1);
    manager.poll(); // the answered file comes into use; the third starts
    EXPECT_EQ(connector.ports.size(), 3u);
    EXPECT_EQ(std::count(verdicts.begin(), verdicts.end(), 1), 1);
}

TEST_F(PolicyFileManagerTest, ASocketFetchTimesOutAfterThreeSecondsAndIsNotRepeated)
{
    check("xmlsocket://s.example.test:80");
    manager.poll();
    ASSERT_EQ(connector.open.size(), 1u);
    PolicyFile* socket = connector.open.front();
    manager.onSocketConnected(*socket, true, "127.0.0.1");
    // The fetch began at clock 1000, so 3999 is still in time and 4000, exactly three seconds, is
    // already too late.
    host.clock += 2999;
    manager.poll();
    EXPECT_TRUE(connector.failed.empty());
    host.clock += 1;
    manager.poll();
    ASSERT_EQ(connector.failed.size(), 1u);
    EXPECT_TRUE(host.logged(2, 80));
    manager.onSocketClosed(*socket);
    // Port 80's own file is the default next.
    manager.poll();
    ASSERT_EQ(connector.ports, std::vector<int32_t>({ 843, 80 }));
    manager.onSocketConnected(*connector.open.back(), false, "");
    EXPECT_EQ(verdicts.back(), 4);
    // The clock has not moved since both files failed, so they decide this check at once.
    EXPECT_EQ(check("xmlsocket://s.example.test:80"), 4);
    manager.poll();
    EXPECT_EQ(connector.ports.size(), 2u) << "no new connection within 10 seconds";
}

TEST_F(PolicyFileManagerTest, SocketAnswersThatAreNoPolicyOrTooLongAreRefused)
{
    check("xmlsocket://s.example.test:5000");
    manager.poll();
    PolicyFile* socket = connector.open.front();
    manager.onSocketConnected(*socket, true, "127.0.0.1");
    const std::string text = "HTTP/1.1 400 Bad Request\r\n";
    EXPECT_FALSE(manager.onSocketData(*socket, reinterpret_cast<const uint8_t*>(text.data()), text.size()))
        << "rejected at its first data";
    EXPECT_TRUE(host.logged(2, 56));
    EXPECT_EQ(socket->state, PolicyFile::kInvalid);

    // A second manager starts with no files, yet uses the same connector, as that is set for the
    // class and not for one manager. Its fetch is therefore the last entry in the open list.
    PolicyFileManager other(&host);
    int32_t verdict = 0;
    other.checkRequest(recordedCheck(requester, "xmlsocket://t.example.test:5000", &verdict));
    other.poll();
    PolicyFile* big = connector.open.back();
    other.onSocketConnected(*big, true, "127.0.0.1");
    const std::string start = "<cross-domain-policy>";
    other.onSocketData(*big, reinterpret_cast<const uint8_t*>(start.data()), start.size());
    // The 21 characters sent before look like a policy and are kept; with these the answer reaches
    // 20501 bytes without a NUL. The length is judged over all the pieces together.
    const std::string filler(20480, ' ');
    EXPECT_FALSE(other.onSocketData(*big, reinterpret_cast<const uint8_t*>(filler.data()), filler.size()));
    EXPECT_TRUE(host.logged(3, 83));
}

TEST_F(PolicyFileManagerTest, ATlsCheckIsNotGrantedByAnXmlSocketFile)
{
    EXPECT_EQ(check("xmlsocket://s.example.test:5000", true), 0);
    manager.poll();
    ASSERT_EQ(connector.tlsAsked, std::vector<bool>({ true }));
    // The TLS master failed; a plain file of the target's own port grants.
    manager.onSocketConnected(*connector.open.front(), false, "");
    manager.poll();
    ASSERT_EQ(connector.ports.back(), 5000);
    answer(connector.open.back(), grantTo("*"));
    manager.poll();
    EXPECT_EQ(verdicts.back(), 4);
    EXPECT_TRUE(host.logged(3, 88));
    // Granting at once shows that the file was loaded and valid, so the refusal above came from
    // the TLS requirement and not from the file's contents.
    EXPECT_EQ(check("xmlsocket://s.example.test:5000"), 1) << "the same file grants a check without TLS";
}

} // namespace
