// player/xml/socket/tests/LegacyXMLSocketTest.cpp: message framing and
// decoding of the legacy XML socket's connection, through the polled
// receive path to the object's "onData".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "net/access/ASyncManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/xml/socket/LegacyXMLSocket.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/tests/CollectorHost.h"

namespace {

// A player whose platform timer is the test's: stopping it during a reset
// runs the test's hook.
class SocketTestPlayer : public CorePlayer {
public:
    using CorePlayer::CorePlayer;
    void stopPlatformTimer() override
    {
        if (onTimerStop)
            onTimerStop();
    }
    std::function<void()> onTimerStop;
};

// What "onData" received, as UTF-8; and a hook it runs first.
std::vector<std::string>* g_received = nullptr;
// recordData is a plain function without captures, so it reaches the running test's fixture
// through these two pointers, which stay set from SetUp to the end of TearDown.
std::function<void()>* g_onData = nullptr;

class LegacyXMLSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host = std::make_unique<VHgc::CollectorHost>();
        m_player = std::make_unique<SocketTestPlayer>(m_host->gc());
        m_player->setRootMovieVersion(10);
        g_received = &received;
        g_onData = &onData;
    }
    void TearDown() override
    {
        // The socket goes first because it holds a plain pointer to the player, and the player
        // goes before the host whose collector it was built on.
        m_socket.reset();
        m_player.reset();
        m_host.reset();
        g_received = nullptr;
        g_onData = nullptr;
    }

    static void recordData(LegacyNativeCall& call)
    {
        // The hook runs before the text is recorded, so a message delivered from inside the hook
        // would land in received ahead of the one being handled.
        if (*g_onData)
            (*g_onData)();
        char* text = call.player->valueToString16(call.arguments[0])->toUtf8();
        g_received->push_back(text ? text : "");
        std::free(text);
    }
    // A socket attached to a new object whose "onData" records.
    LegacyXMLSocket* connect()
    {
        object = m_player->newLegacyObject(0);
        LegacyScriptObject* function = m_player->newLegacyObject(0);
        function->setNativeFunction(&recordData);
        object->setMember(m_player->internString("onData"), ScriptAtom::object(function), 0);
        m_socket = std::make_unique<LegacyXMLSocket>(m_player.get(), object, 1, nullptr, 0);
        return m_socket.get();
    }
    void receive(const std::string& bytes)
    {
        m_socket->queueReceived(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // This one poll must take in the whole queued block, however many reads that needs: the
        // 70000-byte case expects both its messages after it.
        m_socket->poll();
    }

    SocketTestPlayer* player() { return m_player.get(); }

    std::vector<std::string> received;
    std::function<void()> onData;
    LegacyScriptObject* object = nullptr;

private:
    std::unique_ptr<VHgc::CollectorHost> m_host;
    std::unique_ptr<SocketTestPlayer> m_player;
    std::unique_ptr<LegacyXMLSocket> m_socket;
};

using Messages = std::vector<std::string>;

TEST_F(LegacyXMLSocketTest, BlocksAreCutIntoMessagesAndDecoded)
{
    // Blocks that hold zero bytes are given with their length, since a string built from the bare
    // literal would stop at the first zero. The UTF-16 cases use characters with no zero byte in
    // either half, U+3042 and U+0141, because the framing cuts at zero bytes before anything is
    // decoded.
    const struct {
        const char* name;
        std::vector<std::string> blocks;
        int version;
        bool useCodePage;
        // Written as the UTF-8 that recordData produces: in the last case the raw bytes FE FF 61
        // reach the script as three characters and come back as C3 BE, C3 BF and 61.
        Messages expected;
    } cases[] = {
        { "messages across blocks", { std::string("ab\0cd\0e", 7), std::string("f\0", 2) }, 10, false,
            { "ab", "cd", "ef" } },
        { "two zero bytes: an empty message", { std::string("a\0\0", 3) }, 10, false, { "a", "" } },
        { "no zero byte yet", { "abc" }, 10, false, {} },
        { "UTF-16 big-endian, odd byte dropped", { std::string("\xFE\xFF\x30\x42\x41\0", 6) }, 10, false,
            { "\xE3\x81\x82" } },
        { "UTF-16 little-endian", { std::string("\xFF\xFE\x42\x30\x41\x01\0", 7) }, 10, false,
            { "\xE3\x81\x82\xC5\x81" } },
        { "a mark alone", { std::string("\xFE\xFF\0", 3) }, 10, false, { "" } },
        { "UTF-8", { std::string("\xC3\xA9\0", 3) }, 6, false, { "\xC3\xA9" } },
        { "the system code page", { std::string("\x8E\0", 2) }, 10, true, { "\xC3\xA9" } },
        { "a block longer than one read", { std::string(70000, 'x') + '\0' + "y" + '\0' }, 10, false,
            { std::string(70000, 'x'), "y" } },
        { "raw bytes below version 6, mark and all",
            { std::string("\xFE\xFF"
                          "a\0",
                4) },
            5, false,
            { "\xC3\xBE\xC3\xBF"
              "a" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        player()->setRootMovieVersion(c.version);
        player()->setUseCodePage(c.useCodePage);
        // A fresh socket per case keeps an unfinished message, such as the "abc" that gets no zero
        // byte, from running into the next case's first message.
        connect();
        for (const std::string& block : c.blocks)
            receive(block);
        EXPECT_EQ(received, c.expected);
    }
}

TEST_F(LegacyXMLSocketTest, NothingArrivesAfterDetachDuringAResetOrOnAFailedRead)
{
    LegacyXMLSocket* socket = connect();
    EXPECT_EQ(object->nativeData(), socket);
    // A failed read delivers nothing and does not end the connection: the "a" sent next still
    // arrives.
    socket->queueReadFailure();
    socket->poll();
    receive(std::string("a\0", 2));
    EXPECT_EQ(received, Messages { "a" });

    // Bytes that arrive while the content resets are not kept.
    bool duringReset = false;
    player()->onTimerStop = [&] {
        // The flag starts false and is set only here, so the check after the reset also proves
        // that this hook ran; otherwise "lost" could be missing simply because it was not sent.
        duringReset = player()->isResetting();
        receive(std::string("lost\0", 5));
    };
    player()->setMovieReady(true);
    player()->startMovieClock();
    player()->resetPlayer(false);
    EXPECT_TRUE(duringReset);
    EXPECT_EQ(received, Messages { "a" });
    // This socket was not added to the player's registry, so the reset leaves it open and it goes
    // on receiving.
    receive(std::string("b\0", 2));
    EXPECT_EQ(received, (Messages { "a", "b" }));

    socket->detach();
    EXPECT_EQ(object->nativeData(), nullptr);
    EXPECT_TRUE(socket->isClosed());
    receive(std::string("c\0", 2));
    EXPECT_EQ(received, (Messages { "a", "b" }));
}

// A receive made while a message is being delivered (the handler polled
// the socket) keeps its bytes; its messages follow in order.
TEST_F(LegacyXMLSocketTest, ANestedReceiveLosesNoBytes)
{
    connect();
    bool nested = false;
    onData = [&] {
        // The handler runs for every message, so without the flag each delivery would send another
        // "b" and the outer delivery would not come to an end.
        if (nested)
            return;
        nested = true;
        receive(std::string("b\0c", 3));
    };
    // Delivering "a" runs the hook, whose poll only stores "b" as completed and "c" as unfinished;
    // the outer delivery then goes on to "b". The zero byte after "d" in the next receive ends the
    // waiting message as "cd".
    receive(std::string("a\0", 2));
    receive(std::string("d\0", 2));
    EXPECT_EQ(received, (Messages { "a", "b", "cd" }));
}

TEST_F(LegacyXMLSocketTest, TheReleaseFunctionCutsTheLinkToADyingObject)
{
    LegacyXMLSocket* socket = connect();
    // As the object's finalisation calls it, which then drops the function.
    LegacyXMLSocket::release(object, socket);
    // The object is in fact still alive here; with the function left in place, its real
    // finalisation could call release with a record that TearDown has already destroyed.
    object->setNativeReleaseFunction(nullptr);
    EXPECT_EQ(socket->object(), nullptr);
    EXPECT_TRUE(socket->isClosed());
    LegacyXMLSocket::release(object, nullptr);
}

// The reset closes the sockets the player's registry holds for it, and
// only those.
TEST_F(LegacyXMLSocketTest, AResetClosesThePlayersRegisteredSockets)
{
    LegacyXMLSocket* socket = connect();
    LegacyXMLSocket unregistered(player(), nullptr, 1, nullptr, 0);
    ASyncManager* objects = player()->networkObjects();
    objects->add(socket);
    player()->resetPlayer(false);
    EXPECT_TRUE(socket->isClosed());
    EXPECT_FALSE(unregistered.isClosed());
    // Taken out by hand because TearDown destroys the record while the player and its registry
    // still exist.
    objects->remove(socket);
}

} // namespace
