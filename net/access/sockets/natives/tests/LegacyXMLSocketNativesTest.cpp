// net/access/sockets/natives/tests/LegacyXMLSocketNativesTest.cpp: the
// legacy XMLSocket object's connect, send and close against peer processes
// on 127.0.0.1, with its callbacks as the object hears them: a connect
// checked and started, messages sent as zero-ended texts, a refusal
// reported only at the deadline (the time-out clamped), and the checks of
// the arguments.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/ASyncManager.h"
#include "net/access/SecurityContext.h"
#include "net/access/sockets/SocketPump.h"
#include "net/access/sockets/natives/LegacyXMLSocketNatives.h"
#include "net/access/sockets/tests/SocketPeer.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/tests/CollectorHost.h"

namespace {

using socket_peer::Peer;
using socket_peer::PeerProcess;

// A player whose clock the test sets.
class ClockedPlayer : public CorePlayer {
public:
    using CorePlayer::CorePlayer;
    // Time stands still until sweepAt() sets it, so deadlines can be tested to the millisecond
    // without waiting.
    int32_t clock() override { return now; }
    // The starting time, which is why the tests write a deadline as 1000 plus the time-out.
    int32_t now = 1000;
};

// The callbacks are lambdas without captures and cannot reach the fixture, so they find the
// running test's log here. SetUp() sets it and TearDown() clears it.
std::string* g_log = nullptr;

// Adds the name, the first argument if there is one, and a semicolon. A true argument gives
// "onConnect true;", an empty text gives "onData ;" with its space, and a call without arguments
// gives "onClose;".
void logCall(LegacyNativeCall& call, const char* name)
{
    std::string entry = name;
    if (call.argumentCount > 0) {
        char* text = call.player->valueToString16(call.arguments[0])->toUtf8();
        entry += std::string(" ") + (text ? text : "");
        // The converted text is a heap block that the caller has to free.
        std::free(text);
    }
    *g_log += entry + ";";
}

class LegacyXMLSocketNativesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host = std::make_unique<VHgc::CollectorHost>();
        m_player = std::make_unique<ClockedPlayer>(m_host->gc());
        m_player->setRootMovieVersion(10);
        g_log = &log;
    }
    // Closing a socket does not remove it at once, so the loop polls and reaps until none is left,
    // for at most 2000 rounds of about a millisecond. The player then goes before the host whose
    // collector it was built on, and the log pointer goes last, as a callback may still write to
    // it during the polling.
    void TearDown() override
    {
        ASyncManager* manager = m_player->networkObjects();
        for (PlatformSocket* socket : manager->socketsOf(m_player.get()))
            socket->close();
        for (int i = 0; i < 2000 && !manager->socketsOf(m_player.get(), true).empty(); ++i) {
            pollPlayerSockets(*manager, m_player.get());
            manager->reapFinished(m_player.get());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_player.reset();
        m_host.reset();
        g_log = nullptr;
    }

    // A plain object of content at url (sandbox 5 application, 0 remote)
    // whose callbacks log.
    LegacyScriptObject* newSocketObject(const char* url, int32_t sandbox)
    {
        LegacyScriptObject* object = m_player->newLegacyObject(0);
        SecurityContext* context = SecurityContext::create(m_player->gc(), this, 10);
        context->setUrl(url);
        context->setSandboxType(sandbox);
        // Makes the slot a collector root before the context is stored in it, so the context stays
        // alive for the test. There is one slot, so a second call replaces the rooted context.
        m_context = std::make_unique<VHgc::GCRoot>(m_player->gc(), &m_contextSlot, sizeof m_contextSlot);
        m_contextSlot = context;
        object->setSecurityContext(context);
        const struct {
            const char* name;
            LegacyNativeDispatcher function;
        } callbacks[] = {
            { "onConnect", [](LegacyNativeCall& c) { logCall(c, "onConnect"); } },
            { "onData", [](LegacyNativeCall& c) { logCall(c, "onData"); } },
            { "onClose", [](LegacyNativeCall& c) { logCall(c, "onClose"); } },
        };
        for (const auto& callback : callbacks) {
            LegacyScriptObject* function = m_player->newLegacyObject(0);
            function->setNativeFunction(callback.function);
            object->setMember(m_player->internString(callback.name), ScriptAtom::object(function), 0);
        }
        return object;
    }
    // object.method(arguments...) through the class's dispatcher; its result.
    ScriptAtom call(LegacyScriptObject* object, uint64_t method, std::initializer_list<ScriptAtom> arguments)
    {
        // Room for four arguments; a longer list would write past the array.
        ScriptAtom values[4];
        int32_t count = 0;
        for (ScriptAtom a : arguments)
            values[count++] = a;
        LegacyNativeCall c;
        c.player = m_player.get();
        c.argumentCount = count;
        c.arguments = values;
        c.thisValue = ScriptAtom::object(object);
        c.methodId = method;
        // The dispatcher serves the whole class and picks the operation from methodId, so that
        // field must be set before the call.
        findNativeDispatcher(kNativeClassXMLSocket)(c);
        return c.result;
    }
    ScriptAtom text(const char* value)
    {
        ScriptAtom atom;
        atom.setString(m_player.get(), value, 10);
        return atom;
    }
    // Polls about once a millisecond, up to ms rounds, and returns without complaint when they run
    // out, so the expectation after it has to catch the failure. With a condition that stays false
    // it is a plain wait that gives an unwanted callback time to show up.
    void pollUntil(const std::function<bool()>& done, int ms = 5000)
    {
        for (int i = 0; i < ms && !done(); ++i) {
            pollPlayerSockets(*m_player->networkObjects(), m_player.get());
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The network step's sweep at the clock's time now.
    void sweepAt(int32_t now)
    {
        // An absolute time, not a step forward from the last one.
        m_player->now = now;
        legacyxmlsocket::sweepTimeouts(*m_player);
    }

    // Gathers the callbacks of the whole test, so comparing it in full also proves that nothing
    // else was called and that the order was right.
    std::string log;
    ClockedPlayer* player() { return m_player.get(); }

private:
    std::unique_ptr<VHgc::CollectorHost> m_host;
    std::unique_ptr<ClockedPlayer> m_player;
    std::unique_ptr<VHgc::GCRoot> m_context;
    SecurityContext* m_contextSlot = nullptr;
};

TEST_F(LegacyXMLSocketNativesTest, AConnectedObjectSendsZeroEndedTextsAndHearsTheEcho)
{
    // Each test installs the natives before its first call, which looks up the class's dispatcher.
    legacyxmlsocket::install();
    PeerProcess peer(Peer::Echo);
    LegacyScriptObject* object = newSocketObject("app:/game.qmv", 5);
    // Before a connection nothing is sent, not even the zero byte.
    call(object, legacyxmlsocket::kMethodSend, { text("lost") });
    EXPECT_TRUE(
        call(object, legacyxmlsocket::kMethodConnect, { text("127.0.0.1"), ScriptAtom::integer(peer.port()) })
            .word
        == ScriptAtom::boolean(true).word);
    // The object's kind changes within the connect call itself, before any polling.
    EXPECT_EQ(object->kind(), legacyxmlsocket::kKindConnection);
    pollUntil([&] { return !log.empty(); });
    EXPECT_EQ(log, "onConnect true;");
    call(object, legacyxmlsocket::kMethodSend, { text("a"), text("b") });
    pollUntil([&] { return log.find("onData") != std::string::npos; });
    // The exact match also proves that the early send was dropped: an echoed "lost" or a lone zero
    // byte would have added another onData entry.
    EXPECT_EQ(log, "onConnect true;onData ab;") << "\"a\", \"b\" and one zero byte";
    // A record reported is gone: its deadline passes quietly.
    sweepAt(1000 + legacyxmlsocket::kDefaultTimeout);
    call(object, legacyxmlsocket::kMethodClose, {});
    // Gives a wrongly sent onClose about 100 polls to arrive.
    pollUntil([] { return false; }, 100);
    EXPECT_EQ(log, "onConnect true;onData ab;") << "a local close calls no onClose";
    EXPECT_EQ(object->kind(), kKindPlainObject);
}

TEST_F(LegacyXMLSocketNativesTest, APeersCloseCallsOnClose)
{
    legacyxmlsocket::install();
    // The peer sends the bytes 0, 1, 2 and closes: one empty message, then
    // the close.
    PeerProcess peer(Peer::SendThenClose, 3);
    LegacyScriptObject* object = newSocketObject("app:/game.qmv", 5);
    call(object, legacyxmlsocket::kMethodConnect, { text("localhost"), ScriptAtom::integer(peer.port()) });
    pollUntil([&] { return log.find("onClose") != std::string::npos; });
    // The zero byte ends an empty message, logged as "onData ;". Bytes 1 and 2 have no zero after
    // them, so they are an unfinished message and are not delivered when the peer closes.
    EXPECT_EQ(log, "onConnect true;onData ;onClose;");
}

TEST_F(LegacyXMLSocketNativesTest, ARefusalIsReportedOnlyAtTheClampedDeadline)
{
    legacyxmlsocket::install();
    PeerProcess peer(Peer::Echo);
    // Remote content may not reach 127.0.0.1.
    LegacyScriptObject* object = newSocketObject("http://a.example/game.qmv", 0);
    ScriptAtom longWait;
    longWait.setNumber(player(), 1000000);
    // Set before the connect call, so that the deadline is worked out from it.
    object->setMember(player()->internString("timeout"), longWait, 0);
    // The call returns true although the connection will be refused: the result says only that the
    // attempt was started.
    EXPECT_EQ(
        call(object, legacyxmlsocket::kMethodConnect, { text("127.0.0.1"), ScriptAtom::integer(peer.port()) })
            .word,
        ScriptAtom::boolean(true).word);
    pollUntil([] { return false; }, 100);
    EXPECT_EQ(log, "") << "not before the deadline";
    // With the clock at 1000 and the limit at 600000 the deadline is 601000; this sweep runs at
    // 600999 and must report nothing.
    sweepAt(1000 + legacyxmlsocket::kMaxTimeout - 1);
    EXPECT_EQ(log, "");
    sweepAt(1000 + legacyxmlsocket::kMaxTimeout);
    EXPECT_EQ(log, "onConnect false;") << "1000000 ms acts as 600000";
    // A second sweep far past the deadline, at 1201000, shows that the reported record is not
    // reported again.
    sweepAt(1000 + 2 * legacyxmlsocket::kMaxTimeout);
    EXPECT_EQ(log, "onConnect false;") << "once";
}

TEST_F(LegacyXMLSocketNativesTest, ConnectNeedsTwoArgumentsAndAPortBelow65536)
{
    legacyxmlsocket::install();
    LegacyScriptObject* object = newSocketObject("app:/game.qmv", 5);
    const ScriptAtom refused = ScriptAtom::boolean(false);
    // The port is missing, so the call returns false.
    EXPECT_EQ(call(object, legacyxmlsocket::kMethodConnect, { text("127.0.0.1") }).word, refused.word);
    // 65536 is the first value that does not fit a port.
    EXPECT_EQ(
        call(object, legacyxmlsocket::kMethodConnect, { text("127.0.0.1"), ScriptAtom::integer(65536) }).word,
        refused.word);
    EXPECT_EQ(object->kind(), kKindPlainObject);
    // The record list may not exist yet or may be empty; either way the refused calls left no
    // record behind for a later sweep to report.
    EXPECT_TRUE(player()->networkServices().socketRecords() == nullptr
        || player()->networkServices().socketRecords()->empty());
}

} // namespace
