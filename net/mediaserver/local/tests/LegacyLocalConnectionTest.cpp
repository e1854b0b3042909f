// net/mediaserver/local/tests/LegacyLocalConnectionTest.cpp: the legacy
// LocalConnection object as legacy code calls it: the names connect
// registers, the sends it refuses, the size limit, and a call carried from
// a sender to a listener (through two managers over one block) with its
// arguments, the listener's allowDomain asked and the sender told
// "status".
#include "net/mediaserver/local/tests/LocalConnectionHarness.h"
#include "net/mediaserver/local/tests/MemoryBlockManager.h"
#include "player/core/PlayerNetworkServices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace localconnection;

localtest::SharedMemoryBlock* g_shared = nullptr;

std::unique_ptr<LocalConnectionManager> makeManager(CorePlayer* player, bool)
{
    return std::make_unique<localtest::MemoryBlockManager>(player, g_shared);
}

class LegacyLocalConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_shared = &shared;
        setManagerFactory(&makeManager);
    }
    void TearDown() override
    {
        h.player()->networkServices().localConnections().reset();
        setManagerFactory(nullptr);
        g_shared = nullptr;
    }
    LocalConnectionManager* manager(bool perUser) { return managerOf(*h.player(), perUser, true); }
    LegacyScriptObject* remote(const char* url = "http://www.example.com/movie.qmv")
    {
        return h.newConnection(url, 0, 10, { "onStatus", "allowDomain", "onCall" });
    }

    localtest::SharedMemoryBlock shared;
    localtest::Harness h;
};

TEST_F(LegacyLocalConnectionTest, ConnectRegistersTheSuperdomainFormOrTheNameAsItIs)
{
    LegacyScriptObject* a = remote();
    EXPECT_TRUE(h.flag(a, kMethodConnect, { h.text("x") }));
    EXPECT_EQ(manager(false)->listenerVersion("example.com:x", 0), 3);
    // A second connect of the same object is refused.
    EXPECT_FALSE(h.flag(a, kMethodConnect, { h.text("y") }));
    LegacyScriptObject* b = remote();
    // Held as content's variable would hold it: unused below, b may be in
    // no register or stack slot the collector scans, and a collected
    // listener frees its name.
    LegacyScriptObject* held[1] = { b };
    VHgc::GCRoot holdB(h.player()->gc(), held, sizeof held);
    EXPECT_TRUE(h.flag(b, kMethodConnect, { h.text("_x") }));
    EXPECT_EQ(manager(false)->listenerVersion("_x", 0), 3);
    // Names with ':', empty names and names that are no text are refused;
    // a name taken by a compatible listener is refused too.
    LegacyScriptObject* c = remote();
    for (ScriptAtom name : { h.text("a:b"), h.text(""), h.number(5), h.text("_X") })
        EXPECT_FALSE(h.flag(c, kMethodConnect, { name }));
    // Closing frees the name; a second close has nothing to remove.
    EXPECT_TRUE(h.flag(a, kMethodClose, {}));
    EXPECT_EQ(manager(false)->listenerVersion("example.com:x", 0), 0);
    EXPECT_FALSE(h.flag(a, kMethodClose, {}));
    // The domain the object reports, and isPerUser locked once used.
    EXPECT_EQ(h.textOf(h.call(a, kMethodDomain, {})), "www.example.com");
    h.call(a, kMethodSetIsPerUser, { ScriptAtom::boolean(true) });
    EXPECT_FALSE(h.flag(a, kMethodGetIsPerUser, {}));
    LegacyScriptObject* fresh = remote();
    h.call(fresh, kMethodSetIsPerUser, { ScriptAtom::boolean(true) });
    EXPECT_TRUE(h.flag(fresh, kMethodGetIsPerUser, {}));
}

TEST_F(LegacyLocalConnectionTest, SendRefusesReservedMethodsBadArgumentsAndOversizedMessages)
{
    LegacyScriptObject* sender = remote();
    const struct {
        std::vector<ScriptAtom> arguments;
    } refused[] = {
        { { h.text("_t"), h.text("onStatus") } },
        { { h.text("_t"), h.text("ONSTATUS") } },
        { { h.text("_t"), h.text("onstatus") } },
        { { h.text("_t"), h.text("allowDomain") } },
        { { h.text("_t"), h.text("Send") } },
        { { h.text("_t") } },
        { { h.text(""), h.text("m") } },
        { { h.text("_t"), h.text("") } },
        { { h.number(1), h.text("m") } },
    };
    for (const auto& c : refused)
        EXPECT_FALSE(h.flag(sender, kMethodSend, c.arguments));
    // Content without a domain cannot send.
    LegacyScriptObject* nowhere = h.newConnection("data:text/plain,x", 0, 10);
    EXPECT_FALSE(h.flag(nowhere, kMethodSend, { h.text("_t"), h.text("m") }));
    EXPECT_EQ(manager(false)->pendingSends(), 0u);

    // Without a listener the layout is 0: "_t" (5 bytes), the domain
    // "example.com" (14), "m" (4) and a string of n characters (3 + n).
    const std::string fits(40960 - 26, 'a'), over(40961 - 26, 'a');
    EXPECT_FALSE(h.flag(sender, kMethodSend, { h.text("_t"), h.text("m"), h.text(over.c_str()) }));
    EXPECT_EQ(manager(false)->pendingSends(), 0u);
    EXPECT_TRUE(h.flag(sender, kMethodSend, { h.text("_t"), h.text("m"), h.text(fits.c_str()) }));
    EXPECT_EQ(manager(false)->pendingSends(), 1u);
}

TEST_F(LegacyLocalConnectionTest, ACallReachesTheListenerOnceAndTheSenderHearsStatus)
{
    LegacyScriptObject* listener = remote("http://www.example.com/listener.qmv");
    ASSERT_TRUE(h.flag(listener, kMethodConnect, { h.text("chat") }));
    // The sender works through the other manager, as another player would.
    LegacyScriptObject* sender = remote("http://other.example.com/sender.qmv");
    h.call(sender, kMethodSetIsPerUser, { ScriptAtom::boolean(true) });
    ASSERT_TRUE(h.flag(sender, kMethodSend,
        { h.text("example.com:chat"), h.text("onCall"), h.text("first"), h.number(2),
            ScriptAtom::boolean(true) }));
    for (int i = 0; i < 4; ++i)
        h.pump();
    EXPECT_EQ(h.log, "onStatus status;allowDomain other.example.com;onCall first,2,true;");

    // To a name nobody listens under: "error", and nothing is called.
    h.log.clear();
    ASSERT_TRUE(h.flag(sender, kMethodSend, { h.text("_nobody"), h.text("onCall") }));
    for (int i = 0; i < 3; ++i)
        h.pump();
    EXPECT_EQ(h.log, "onStatus error;");
}

TEST_F(LegacyLocalConnectionTest, WithoutAllowDomainTheSandboxesAndDomainsDecide)
{
    // Layout 8 headers (the listener's entries are version 3) from senders
    // of each kind, to a listener that has no allowDomain.
    const struct {
        const char* senderUrl;
        int32_t senderSandbox;
        const char* receiverUrl;
        int32_t receiverSandbox;
        bool accepted;
    } cases[] = {
        { "http://a.example.com/s.qmv", 0, "http://www.example.com/r.qmv", 0, false },
        { "http://www.example.com/s.qmv", 0, "http://www.example.com/r.qmv", 0, true },
        { "file:///s.qmv", 1, "http://www.example.com/r.qmv", 0, false },
        { "file:///s.qmv", 3, "http://www.example.com/r.qmv", 0, true },
        { "file:///s.qmv", 1, "file:///r.qmv", 1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.senderUrl + std::string(" ") + std::to_string(c.senderSandbox));
        h.log.clear();
        LegacyScriptObject* listener = h.newConnection(c.receiverUrl, c.receiverSandbox, 10, { "onCall" });
        ASSERT_TRUE(h.flag(listener, kMethodConnect, { h.text("_r") }));
        LegacyScriptObject* sender = h.newConnection(c.senderUrl, c.senderSandbox, 10, { "onStatus" });
        h.call(sender, kMethodSetIsPerUser, { ScriptAtom::boolean(true) });
        ASSERT_TRUE(h.flag(sender, kMethodSend, { h.text("_r"), h.text("onCall") }));
        for (int i = 0; i < 3; ++i)
            h.pump();
        EXPECT_EQ(h.log.find("onCall") != std::string::npos, c.accepted) << h.log;
        h.flag(listener, kMethodClose, {});
    }
}

} // namespace
