// net/mediaserver/natives/tests/RemotingBatchTest.cpp: the HTTP remoting
// batch of a legacy connection: the request packet a frame's calls make,
// and the reply's headers, results and failures reaching the connection's
// and the responders' functions.
#include "net/mediaserver/transport/RemotingBatch.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "net/access/URLStream.h"
#include "net/access/bridge/tests/BridgeFixture.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/mediaserver/tests/WireText.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/net/URLRequest.h"

#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
// Named, so that the unity build keeps these helpers apart from others'.
namespace remotingbatchtest {

using mediaserver_wire::text16;
using mediaserver_wire::u16;
using mediaserver_wire::u32;

// Global because the legacy functions are plain function pointers and cannot capture a test's
// state. The fixture empties it before and after each test.
std::vector<std::string> g_heard;

// "who:code/description" for a status, "who:text" for any other value.
void hear(LegacyNativeCall& call, const char* who)
{
    std::string line = who;
    line += ":";
    if (call.argumentCount > 0) {
        const ScriptAtom value = call.arguments[0].resolved();
        if (value.isObject()) {
            // A missing member reads as empty text, so a status without a description ends in a
            // bare slash, as in "connection:Client.Data.UnderFlow/".
            auto read = [&](const char* name) {
                LegacyMemberRecord* member = value.objectValue()->findMemberByName(name);
                return member ? legacyText(call.player, member->value.resolved()) : std::string();
            };
            line += read("code") + "/" + read("description");
        } else {
            line += legacyText(call.player, value);
        }
    }
    g_heard.push_back(line);
}

void connectionStatus(LegacyNativeCall& call)
{
    hear(call, "connection");
}

// Differs from connectionStatus only in its label, which is how a test tells whose "onStatus" ran.
void systemStatus(LegacyNativeCall& call)
{
    hear(call, "System");
}

void responderResult(LegacyNativeCall& call)
{
    // `this` is the responder, and its member "n" says which one: responder 3 given "cone" records
    // "result3:cone".
    LegacyScriptObject* self = call.player->toLegacyObject(call.thisValue);
    hear(call, ("result" + legacyText(call.player, self->findMemberByName("n")->value.resolved())).c_str());
}

std::string zmfString(const std::string& value)
{
    return "\x02" + text16(value);
}

// One reply message: the target, an empty response text, the body's length in 32 bits, then the
// body. A target "/3/onResult" names the pending call and the method.
std::string message(const std::string& target, const std::string& body)
{
    return text16(target) + text16("") + u32(body.size()) + body;
}

class RemotingBatchTest : public BridgeFixture {
protected:
    RemotingBatchTest()
        : owned(std::make_unique<NetConnection>(player()))
        , session(*owned)
    {
        g_heard.clear();
        connection = player()->newLegacyObject(0);
        // Set before the session is bound to the object, so that no status the session raises can
        // go unheard.
        connection->setMemberByName("onStatus", ScriptAtom::object(native(&connectionStatus)), 0);
        keep(connection);
        session.bind(connection);
    }
    ~RemotingBatchTest() override
    {
        g_heard.clear();
        // Destroyed here by hand so that its transport is already on the retired list when the
        // reap below runs. Left to the member's own destructor, it would close after the reap.
        // `session` must not be used from here on.
        owned.reset();
        // The session's transport was retired as it closed.
        NetConnectionIO::reapRetiredConnections(&player()->networkServices().retiredMediaConnections(), true);
    }

    LegacyScriptObject* native(LegacyNativeDispatcher dispatcher)
    {
        LegacyScriptObject* function = player()->newLegacyObject(0);
        function->setNativeFunction(dispatcher);
        return function;
    }
    // A responder whose onResult hears its number.
    void addResponder(int n)
    {
        LegacyScriptObject* responder = player()->newLegacyObject(0);
        responder->setNumberByName("n", n);
        responder->setMemberByName("onResult", ScriptAtom::object(native(&responderResult)), 0);
        // Ids count up from 1 in a new session, so a test has to add its responders in the order
        // 1, 2, 3.
        EXPECT_EQ(session.addPendingCall(ScriptAtom::object(responder)), uint32_t(n));
    }
    // Hands the reply over whole and ends it. The flush test at the end brings one in byte by byte
    // instead.
    void reply(RemotingBatch& batch, const std::string& bytes)
    {
        batch.appendReply(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        batch.finishReply();
    }

    LegacyScriptObject* connection = nullptr;
    // Must stay declared before `session`, which refers to *owned: members are initialised in the
    // order of their declaration.
    std::unique_ptr<NetConnection> owned;
    NetConnection& session;
};

TEST_F(RemotingBatchTest, AFramesCallsGoAsOnePacketAndTheNextRepeatsTheHeaders)
{
    // This batch stands alone and is not the session's open one. Its packets are taken by hand, so
    // nothing is sent to the URL.
    RemotingBatch batch("http://gateway.example/", player(), &session);
    const uint8_t value[] = { 0x05 };
    batch.setHeader("Credentials", false, value, 1);
    batch.setHeader("Session", true, value, 1);
    batch.setHeader("SESSION", false, nullptr, 0); // another case of the name: removed
    const uint8_t body[] = { 0x0A, 0, 0, 0, 0 };
    batch.addCall("scoops.count", "/1", body, sizeof body);
    batch.addCall("scoops.add", "/", body, sizeof body);
    std::vector<uint8_t> packet = batch.takePacket();
    // Version 0, one header, its name, a zero must-understand byte, the value's length 1 and the
    // value. The count of 1 proves that the removed header left nothing behind.
    const std::string header
        = u16(0) + u16(1) + text16("Credentials") + std::string(1, '\0') + u32(1) + "\x05";
    // The response texts as given; the bodies as encoded.
    const std::string withResponses = header + u16(2) + text16("scoops.count") + text16("/1") + u32(5)
        + "\x0A" + u32(0) + text16("scoops.add") + text16("/") + u32(5) + "\x0A" + u32(0);
    EXPECT_EQ(std::string(packet.begin(), packet.end()), withResponses);
    // Taking a packet is what counts as a request in flight, whether or not anybody posts it.
    EXPECT_EQ(batch.requestsInFlight(), 1);
    EXPECT_TRUE(batch.takePacket().empty()) << "nothing queued, nothing sent";
    batch.addCall("scoops.count", "/", body, sizeof body);
    packet = batch.takePacket();
    // Only the front is compared: version, header count and header must be the same bytes as in
    // the first packet.
    EXPECT_EQ(std::string(packet.begin(), packet.begin() + long(header.size())), header);
}

TEST_F(RemotingBatchTest, AResultReachesItsResponderOnceAndShortRepliesAreIgnored)
{
    RemotingBatch batch("http://gateway.example/", player(), &session);
    // Three are waiting but only "/3" is answered, so the reply has to be matched by its id and
    // not by order.
    for (int n = 1; n <= 3; ++n)
        addResponder(n);
    const uint8_t body[] = { 0x0A, 0, 0, 0, 0 };
    batch.addCall("scoops.count", "/3", body, sizeof body);
    batch.takePacket();
    // These bytes would read as version 0, no headers and no messages. They are still ignored, and
    // the batch takes the real reply afterwards.
    reply(batch, std::string(6, '\0'));
    EXPECT_EQ(batch.requestsInFlight(), 1) << "6 bytes are no reply";
    reply(batch, u16(0) + u16(0) + u16(1) + message("/3/onResult", zmfString("cone")));
    EXPECT_EQ(batch.requestsInFlight(), 0);
    EXPECT_EQ(g_heard, std::vector<std::string> { "result3:cone" });
    EXPECT_TRUE(session.pendingResponder(3, false).isUndefined()) << "the answered responder is forgotten";
    // Answering one call must leave the other responders waiting.
    EXPECT_FALSE(session.pendingResponder(2, false).isUndefined());
}

TEST_F(RemotingBatchTest, AnUnheardMustUnderstandHeaderOrACutMessageEndsTheReply)
{
    RemotingBatch batch("http://gateway.example/", player(), &session);
    addResponder(1);
    addResponder(2);
    // Used in both replies: behind the refused header it must not be delivered, and ahead of the
    // cut message it must.
    const std::string first = message("/1/onResult", zmfString("one"));
    // A header no method takes, marked must-understand: nothing after it.
    reply(batch, u16(0) + u16(1) + text16("Auth") + "\x01" + u32(1) + "\x05" + u16(1) + first);
    EXPECT_EQ(g_heard, std::vector<std::string> { "connection:Client.Header.MustUnderstand/Auth" });
    EXPECT_FALSE(session.pendingResponder(1, false).isUndefined());

    g_heard.clear();
    const std::string cut = message("/2/onResult", zmfString("two"));
    // The body of "two" is 6 bytes long and says so, but only 4 are left, while the count still
    // promises two messages.
    reply(batch, u16(0) + u16(0) + u16(2) + first + cut.substr(0, cut.size() - 2));
    // Messages are delivered as they are read, so the first is answered before the cut in the
    // second is found.
    EXPECT_EQ(g_heard, (std::vector<std::string> { "result1:one", "connection:Client.Data.UnderFlow/" }));
    EXPECT_TRUE(session.pendingResponder(1, false).isUndefined()) << "the first still answered";
    EXPECT_FALSE(session.pendingResponder(2, false).isUndefined());
}

TEST_F(RemotingBatchTest, AReplyNewerThanTheConnectionIsRefused)
{
    RemotingBatch batch("http://gateway.example/", player(), &session);
    // Version 3 with no headers and no messages. The extra byte makes it 7 bytes, as a reply of 6
    // would be ignored before its version mattered.
    reply(batch, u16(3) + u16(0) + u16(0) + std::string(1, '\0'));
    EXPECT_EQ(g_heard, std::vector<std::string> { "connection:NetConnection.Call.BadVersion/" });
}

// Not of the batch, but of the same legacy session: a status the object
// does not hear falls back to System's "onStatus" when it is an error, and
// a connect answer "_error" clears "isConnected" and is delivered.
TEST_F(RemotingBatchTest, ALegacySessionsUnheardErrorReachesTheGlobalSystemObject)
{
    LegacyScriptObject* system = player()->newLegacyObject(0);
    system->setMemberByName("onStatus", ScriptAtom::object(native(&systemStatus)), 0);
    player()->getGlobalObject(true)->setMemberByName("System", ScriptAtom::object(system), 0);
    LegacyScriptObject* deaf = player()->newLegacyObject(0);
    // Has no "onStatus" of its own, which is what sends its statuses to the fallback.
    keep(deaf);
    NetConnection other(player());
    other.bind(deaf);
    // The two calls differ in level: the "status" one is dropped and the "error" one reaches
    // System, so a single line is heard.
    other.raiseCode("NetConnection.Connect.Closed", "status");
    other.raiseCode("NetConnection.Connect.Failed", "error");
    EXPECT_EQ(g_heard, std::vector<std::string> { "System:NetConnection.Connect.Failed/" });

    g_heard.clear();
    // Set by hand, since no connect was made here; the answer below has to clear it.
    connection->setMemberByName("isConnected", ScriptAtom::boolean(true), 0);
    // "_error" for id 1, written out as 00 3f f0 and six zero bytes, then the byte 05 and an
    // object holding only "code".
    const std::string answer = zmfString("_error") + std::string(1, '\0') + std::string("\x3f\xf0", 2)
        + std::string(6, '\0') + "\x05" + "\x03" + text16("code")
        + zmfString("NetConnection.Connect.Rejected") + std::string("\x00\x00\x09", 3);
    auto* message = new MediaMessageBuffer(uint32_t(answer.size()));
    message->setType(20);
    message->append(reinterpret_cast<const uint8_t*>(answer.data()), uint32_t(answer.size()));
    session.queue().appendIncoming(message);
    // Called directly, so the queued answer is handled without servicing the player's sessions.
    session.processCommands();
    EXPECT_FALSE(session.isConnected());
    EXPECT_EQ(g_heard, std::vector<std::string> { "connection:NetConnection.Connect.Rejected/" });
}

// The frame's flush posts the packet (NULs and all) to the connection URL
// through the player's queue, a new open batch repeating the headers takes
// over, and the reply a stream brings to the loader reaches the responder.
TEST_F(RemotingBatchTest, AFlushPostsThePacketAndTheReplyComesBackThroughItsLoader)
{
    connection->setStringByName("uri", "http://gateway.example/");
    session.addRemotingBatch(session.createRemotingBatch("http://gateway.example/"));
    // Fetched before the flush, because openBatch() returns a different batch afterwards.
    RemotingBatch* first = session.openBatch();
    const uint8_t value[] = { 0x05 };
    first->setHeader("Credentials", false, value, 1);
    addResponder(1);
    const uint8_t body[] = { 0x0A, 0, 0, 0, 0 };
    first->addCall("scoops.count", "/1", body, sizeof body);
    session.sendRemotingBatch();
    URLRequest* request = player()->firstQueuedURLRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_STREQ(request->url(), "http://gateway.example/");
    EXPECT_EQ(request->flags, RemotingBatch::kRequestKind);
    EXPECT_EQ(request->method, 2);
    // Each text counts two bytes of length: 13 is "Credentials", 14 "scoops.count" and 4 "/1". The
    // sum is 52 bytes.
    EXPECT_EQ(request->dataLength(), size_t(2 + 2 + 13 + 1 + 4 + 1 + 2 + 14 + 4 + 4 + 5));
    EXPECT_EQ(std::string(request->data(), 2), std::string(2, '\0')) << "version 0 leads the body";
    ASSERT_NE(request->targetObject(), nullptr);
    // The request's target object leads back to the batch, and this is the way the reply finds it.
    EXPECT_EQ(remotingReceiverOf(request->targetObject()), first);
    ASSERT_NE(session.openBatch(), first);
    // The first batch stays with the session while it waits for its reply, next to the new open
    // one.
    EXPECT_EQ(session.remotingBatchCount(), 2u);
    session.openBatch()->addCall("scoops.add", "/", body, sizeof body);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(session.openBatch()->takePacket().data()), 4 + 13),
        u16(0) + u16(1) + text16("Credentials"))
        << "the next batch repeats the headers";

    // Takes the place of the network's stream. The request's flags and target object are copied
    // over so that the player hands the data to the same loader.
    URLStream stream;
    stream.flags = uint32_t(request->flags);
    stream.setTargetObject(player()->gc(), request->targetObject());
    EXPECT_TRUE(player()->streamHeadersReceived(&stream));
    const std::string answer = u16(0) + u16(0) + u16(1) + message("/1/onResult", zmfString("cone"));
    // One byte at a time, so that every field of the reply is split between arrivals and the batch
    // has to gather them.
    for (char c : answer)
        player()->streamDataArrived(&stream, reinterpret_cast<const uint8_t*>(&c), 1);
    player()->streamCompleted(&stream, true);
    EXPECT_TRUE(stream.completed());
    EXPECT_EQ(g_heard, std::vector<std::string> { "result1:cone" });

    // A failed call tells the loader's connection.
    URLStream failed;
    failed.flags = stream.flags;
    failed.setTargetObject(player()->gc(), request->targetObject());
    player()->streamFailed(&failed, 500);
    // Only the last entry is compared because the earlier result is still in the list. The HTTP
    // status ends up in the description.
    EXPECT_EQ(g_heard.back(), "connection:NetConnection.Call.Failed/HTTP: Status 500");
}

} // namespace remotingbatchtest
} // namespace tvmplus::player_vm_test
