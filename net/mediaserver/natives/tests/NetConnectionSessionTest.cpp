// net/mediaserver/natives/tests/NetConnectionSessionTest.cpp: a script
// NetConnection over its legacy peer and the session the peer makes: the
// connect checks, the local connection, the getters and setters, and the
// session's command processing against the in-tree media-server peer on
// 127.0.0.1.
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "net/access/bridge/tests/BridgeFixture.h"
#include "net/mediaserver/natives/NetConnectionObject.h"
#include "net/mediaserver/natives/ScriptAwareSession.h"
#include "net/mediaserver/p2p/RtmfpTransport.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionNatives.h"
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"
#include "net/mediaserver/tests/WireText.h"
#include "net/mediaserver/transport/VxpadDiscovery.h"
#include "player/core/PlayerNetworkServices.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstring>

namespace tvmplus::player_vm_test {
namespace {

using mediaserver_peer::PeerProcess;
using mediaserver_peer::waitFor;

// Legacy-format values, as a server writes them.
std::string zmfString(const std::string& text)
{
    // A string value is the type byte 2, a 16-bit length with the high byte first, then the text:
    // "ping" gives 02 00 04 70 69 6e 67. Text must stay below 65536 bytes, since two length bytes
    // hold no more.
    return std::string(1, '\x02') + char(text.size() >> 8) + char(text.size() & 0xFF) + text;
}

// The type byte 0, then the eight bytes of the double taken from the top by shifts, so the result
// does not hang on the machine's byte order. The number 5 gives 00 40 14 and six zero bytes.
std::string zmfNumber(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    // The count form is needed: a literal "\x00" would be read as an empty C string and the type
    // byte would be lost.
    std::string out(1, '\x00');
    for (int shift = 56; shift >= 0; shift -= 8)
        out += char((bits >> shift) & 0xFF);
    return out;
}

// A member's name has a length but no type byte, unlike a string value; `value` must already be
// encoded.
std::string zmfMember(const std::string& name, const std::string& value)
{
    return std::string(1, char(name.size() >> 8)) + char(name.size() & 0xFF) + name + value;
}

std::string zmfObject(const std::string& members)
{
    // The end of an object is an empty name (two zero bytes) and a 9. The length 3 is spelled out
    // because the literal starts with a NUL.
    return "\x03" + members + std::string("\x00\x00\x09", 3);
}

using mediaserver_wire::hexOf;

class NetConnectionSessionTest : public BridgeFixture {
protected:
    NetConnectionSessionTest() { ScriptAwareSession::install(); }
    // Runs before the base fixture's teardown, while the player is still there, and so ends the
    // sessions of tests that stop without closing their connection.
    ~NetConnectionSessionTest() override
    {
        if (auto& sessions = player()->networkServices().mediaSessions())
            sessions->closeAll(*player());
    }

    NetConnectionObject* connection() { return static_cast<NetConnectionObject*>(newNetConnection()); }

    // Turns a raised script error into its id, with 0 for "nothing raised", so that one EXPECT_EQ
    // covers both outcomes. Exceptions of other types pass through.
    template <class Work> int32_t errorOf(Work&& work)
    {
        try {
            work();
        } catch (const ScriptException& e) {
            return errorIdOf(e);
        }
        return 0;
    }

    // Sessions are moved on by hand. A waitFor predicate calls this before it looks at the state,
    // so that each poll first advances the session and then checks it.
    void tick()
    {
        if (auto& sessions = player()->networkServices().mediaSessions())
            sessions->serviceAll(*player());
    }

    // The "code" of the last status event, or "".
    std::string lastCode()
    {
        if (!m_lastEvent)
            return "";
        const Atom info = get(m_lastEvent, "info");
        return atomIsObject(info) ? text(get(atomPointer<ScriptObject>(info), "code")) : "";
    }
    std::string lastInfo(const char* name)
    {
        const Atom info = m_lastEvent ? get(m_lastEvent, "info") : kUndefinedAtom;
        return atomIsObject(info) ? text(get(atomPointer<ScriptObject>(info), name)) : "";
    }

    // Script errors leave this helper uncaught, which is what errorOf relies on.
    void connectTo(NetConnectionObject* c, const std::string& url)
    {
        c->connect(str(url.c_str()), nullptr, 0);
    }
    // A connect that must pass the script side's checks.
    void connectOrFail(NetConnectionObject* c, const std::string& url)
    {
        try {
            connectTo(c, url);
        } catch (const ScriptException& e) {
            // Recorded without ending the test: the caller's waitFor assertion then fails as well,
            // and this line tells why.
            ADD_FAILURE() << url << " raised " << errorIdOf(e) << ": " << messageOf(e);
        }
    }
};

TEST_F(NetConnectionSessionTest, ConnectChecksTheCommandInOrder)
{
    struct Case {
        const char* command;
        int32_t error;
    };
    // The leading space and the capitals of the first row also show that neither keeps the scheme
    // from being recognised.
    const Case cases[] = {
        { " ASFunction:rtmp:live", 2157 }, // before the form test, which it also fails
        { "asfunction:x", 2157 },
        { "rtmp:live", 2004 }, // a relative media-server URL cannot be completed
        { "rtmpt:", 2004 },
    };
    // A fresh connection for each row, so that no refused connect can colour the next.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { connectTo(connection(), c.command); }), c.error) << c.command;
    // Exactly "rtmfp:" passes the form test it fails; later tests decide.
    const int32_t serverless = errorOf([&] { connectTo(connection(), "RTMFP:"); });
    // Which later error is raised, if any, is left open; only the two early checks are ruled out.
    EXPECT_NE(serverless, 2004);
    EXPECT_NE(serverless, 2157);
}

TEST_F(NetConnectionSessionTest, ANullConnectIsLocalAndConnectedAtOnce)
{
    NetConnectionObject* c = connection();
    watch(c, "netStatus");
    // Before any connect the protocol getter raises, while the peer limit already answers with its
    // default.
    EXPECT_EQ(errorOf([&] { c->getProtocol(); }), 2126) << "a getter needing a connection";
    EXPECT_EQ(c->getMaxPeerConnections(), 8u);
    // No tick follows: the connected flag and the Success event must both be there when the call
    // returns.
    c->connect(nullptr, nullptr, 0);
    EXPECT_TRUE(c->getConnected());
    EXPECT_EQ(lastCode(), "NetConnection.Connect.Success");
    EXPECT_EQ(text(c->getProtocol()->toAtom()), "rtmp");
    EXPECT_EQ(errorOf([&] { c->setObjectEncoding(0); }), 1074) << "set while connected";
    // The value is checked before the state: 5 gives 2008 although the connection is up, where the
    // valid 0 above gives 1074.
    EXPECT_EQ(errorOf([&] { c->setObjectEncoding(5); }), 2008);
    ASSERT_NE(c->mediaSession(), nullptr);
    EXPECT_TRUE(c->mediaSession()->isLocal());
    // Closing is immediate too; the event, the flag and the session pointer are checked without a
    // tick between.
    c->invoke(1, nullptr, 0); // close
    EXPECT_EQ(lastCode(), "NetConnection.Connect.Closed");
    EXPECT_FALSE(c->getConnected());
    EXPECT_EQ(c->mediaSession(), nullptr) << "the session let go of its owner";
}

TEST_F(NetConnectionSessionTest, AServerlessPeerToPeerConnectRunsTheGlue)
{
    installRtmfpTransport();
    NetConnectionObject* c = connection();
    watch(c, "netStatus");
    connectOrFail(c, "RtMfP:");
    // Unlike the null connect, this one succeeds only after the session has been serviced, so the
    // predicate has to tick.
    ASSERT_TRUE(waitFor([&] {
        tick();
        return c->getConnected();
    }));
    EXPECT_EQ(lastCode(), "NetConnection.Connect.Success");
    EXPECT_EQ(text(c->getProtocol()->toAtom()), "rtmfp");
    const std::string nearId = text(c->getNearID()->toAtom());
    // 64 digits are 32 bytes at two lower-case digits a byte.
    EXPECT_EQ(nearId.size(), 64u);
    EXPECT_EQ(nearId.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(text(c->getFarID()->toAtom()), "") << "no server session";
    c->invoke(1, nullptr, 0); // close
    EXPECT_EQ(lastCode(), "NetConnection.Connect.Closed");
    EXPECT_FALSE(c->getConnected());

    // A server connect runs the glue too: it waits for the server's answer
    // (none comes from a port without a server) until it is closed.
    NetConnectionObject* server = connection();
    // The 0 says only that the script side accepted the URL. The connection is then pending, not
    // connected.
    EXPECT_EQ(errorOf([&] { connectTo(server, "rtmfp://127.0.0.1:9/app"); }), 0);
    tick();
    EXPECT_FALSE(server->getConnected());
    server->invoke(1, nullptr, 0); // close
    EXPECT_FALSE(server->getConnected());
}

TEST_F(NetConnectionSessionTest, MaxPeerConnectionsTravelsAsASignedInteger)
{
    NetConnectionObject* c = connection();
    // What comes back unchanged is a signed range from -(1 << 28) to (1 << 28) - 1. As a signed
    // 32-bit number 4026531840 is -268435456, its lowest value, while 4026531839 is one below that
    // and reads back as 8.
    const std::pair<uint32_t, uint32_t> cases[] = {
        { 5, 5 },
        { (1u << 28) - 1, (1u << 28) - 1 },
        { 1u << 28, 8 }, // stored as a number, read back as the default
        { 4026531839u, 8 },
        { 4026531840u, 4026531840u },
    };
    // One connection takes all rows in turn, so the last row also shows that a value read back as
    // the default does not block a later fitting one.
    for (const auto& [value, readBack] : cases) {
        c->setMaxPeerConnections(value);
        EXPECT_EQ(c->getMaxPeerConnections(), readBack) << value;
    }
}

TEST_F(NetConnectionSessionTest, CallbacksGoToTheClientAndACloseItLacksToTheConnection)
{
    NetConnectionObject* c = connection();
    // With no client set, the connection is its own client.
    EXPECT_EQ(c->getClient(), c->toAtom());
    EXPECT_EQ(errorOf([&] { c->setClient(intToAtom(3)); }), 2004);
    ScriptObject* client = newObject();
    int calls = 0;
    set(client, "onPing", function([&](int32_t, Atom*) -> Atom {
        ++calls;
        return kUndefinedAtom;
    }));
    c->setClient(client->toAtom());
    // The result tells whether the client had such a method; a missing one gives false and raises
    // nothing.
    EXPECT_TRUE(c->invokeBridgeCallback("onPing", nullptr, 0, c, nullptr));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(c->invokeBridgeCallback("onMissing", nullptr, 0, c, nullptr));
    c->setClient(c->toAtom());
    EXPECT_EQ(c->getClient(), c->toAtom()) << "the connection itself clears the client";
}

TEST_F(NetConnectionSessionTest, AResponderAndPlayOptionsStartAsTheyShould)
{
    int results = 0;
    // Slot 0 holds the receiver and is not counted: construct(2, argv) passes the result function
    // and a null status function.
    Atom argv[3]
        = { platformClass(platformlib::classes::Responder)->toAtom(), function([&](int32_t, Atom*) -> Atom {
               ++results;
               return kUndefinedAtom;
           }),
              kNullObjectAtom };
    auto* responder = hold(dynamic_cast<ResponderObject*>(
        atomPointer<ScriptObject>(platformClass(platformlib::classes::Responder)->construct(2, argv))));
    ASSERT_NE(responder, nullptr);
    // A null function makes the call return false instead of raising an error.
    EXPECT_FALSE(responder->call(responder->statusFunction(), intToAtom(1))) << "no status function";
    EXPECT_TRUE(responder->call(responder->resultFunction(), intToAtom(1)));
    EXPECT_EQ(results, 1);

    Atom type[1] = { platformClass(platformlib::classes::NetStreamPlayOptions)->toAtom() };
    ScriptObject* options = hold(atomPointer<ScriptObject>(
        platformClass(platformlib::classes::NetStreamPlayOptions)->construct(0, type)));
    // The defaults with no arguments given. The stream name starts as a null string, which is
    // neither undefined nor empty.
    EXPECT_EQ(core()->atomToNumber(get(options, "start")), -2);
    EXPECT_EQ(core()->atomToNumber(get(options, "len")), -1);
    EXPECT_EQ(core()->atomToNumber(get(options, "offset")), -1);
    EXPECT_EQ(get(options, "streamName"), kNullStringAtom);
}

TEST_F(NetConnectionSessionTest, TheLegacyFormsFailAndAnswer)
{
    // The legacy peer driven directly, as legacy code calls it.
    NetConnectionObject* c = connection();
    LegacyScriptObject* peer = c->peer();
    // Builds the native call by hand with the peer as `this`. The arguments are taken by value, so
    // their storage lasts until dispatch has returned.
    auto call = [&](uint32_t method, std::vector<ScriptAtom> arguments) {
        LegacyNativeCall made;
        made.player = player();
        made.argumentCount = int32_t(arguments.size());
        made.arguments = arguments.data();
        made.thisValue.setObject(peer);
        made.methodId = method;
        netconnectionnatives::dispatch(made);
        return made.result;
    };
    EXPECT_TRUE(call(netconnectionnatives::kConnectedProxyType, {}).isUndefined()) << "before connecting";
    for (const char* url : { "rtmpe://host/app", "rtmp:live" }) {
        EXPECT_EQ(call(netconnectionnatives::kConnect, { legacyText(url) }).word, kAtomFalse) << url;
        // A refused connect leaves the member present and false, not absent, besides returning
        // false.
        EXPECT_EQ(peer->findMemberByName("isConnected")->value.resolved().word, kAtomFalse);
    }
    // The null connect succeeds at once here as well, and the "uri" member then holds the text
    // "null".
    EXPECT_EQ(call(netconnectionnatives::kConnect, { ScriptAtom::null() }).word, kAtomTrue);
    EXPECT_EQ(legacyToText(peer->findMemberByName("uri")->value.resolved()), "null");
    EXPECT_EQ(peer->findMemberByName("isConnected")->value.resolved().word, kAtomTrue);
    EXPECT_EQ(legacyToText(call(netconnectionnatives::kConnectedProxyType, {})), "none");
}

TEST_F(NetConnectionSessionTest, SeventeenQueuedCommandsTakeTwoTicks)
{
    NetConnectionObject* c = connection();
    ScriptObject* client = newObject();
    int calls = 0;
    set(client, "ping", function([&](int32_t, Atom*) -> Atom {
        ++calls;
        return kUndefinedAtom;
    }));
    c->setClient(client->toAtom());
    // Has to come before the connect, since the setter raises 1074 once connected. Encoding 0 goes
    // with the legacy-format bytes the helpers write.
    c->setObjectEncoding(0);
    c->connect(nullptr, nullptr, 0);
    ::NetConnection* session = c->mediaSession();
    ASSERT_NE(session, nullptr);
    // The method name, the id 0, which asks for no answer, and the byte 05 as the only other
    // value.
    const std::string command = zmfString("ping") + zmfNumber(0) + std::string(1, '\x05');
    for (int i = 0; i < 17; ++i) {
        // The messages go straight into the incoming queue, with no server involved. The test does
        // not delete them after handing them over.
        auto* message = new MediaMessageBuffer(uint32_t(command.size()));
        message->setType(20);
        message->append(reinterpret_cast<const uint8_t*>(command.data()), uint32_t(command.size()));
        session->queue().appendIncoming(message);
    }
    tick();
    // One tick runs at most 16 commands. The 17th stays queued, is not lost, and runs in the next
    // tick.
    EXPECT_EQ(calls, 16);
    tick();
    EXPECT_EQ(calls, 17);
}

TEST_F(NetConnectionSessionTest, TheServerCallsClientMethodsAndAnswersResponders)
{
    // The connect answered, then the server calls "total" (id 5) whose
    // method returns 7, "total" again with id 0, and "missing" (id 6).
    const std::string calls = "send 20 0 " + hexOf(zmfString("total") + zmfNumber(5) + "\x05") + "\n"
        + "send 20 0 " + hexOf(zmfString("total") + zmfNumber(0) + "\x05") + "\n" + "send 20 0 "
        + hexOf(zmfString("missing") + zmfNumber(6) + "\x05") + "\n";
    // The peer's script is text, one step a line, so the calls, which contain NUL bytes, are given
    // in hexadecimal.
    PeerProcess server("expect-command connect\nanswer\n" + calls);
    ASSERT_GT(server.port(), 0);
    NetConnectionObject* c = connection();
    watch(c, "netStatus");
    ScriptObject* client = newObject();
    set(client, "total", function([](int32_t, Atom*) -> Atom { return intToAtom(7); }));
    c->setClient(client->toAtom());
    c->setObjectEncoding(0);
    connectOrFail(c, "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/app");
    ASSERT_TRUE(waitFor([&] {
        tick();
        return c->getConnected();
    }));
    EXPECT_EQ(lastCode(), "NetConnection.Connect.Success");
    ASSERT_NE(c->mediaServerRecord(), nullptr) << "remote shared objects may connect now";
    EXPECT_EQ(c->mediaServerRecord()->uri(), "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/app");
    // The echo's answer reaches the responder's result function.
    std::string echoed;
    ScriptObject* responderClass = platformClass(platformlib::classes::Responder);
    // As in any script call here, slot 0 is the receiver: the count 1 covers the function alone,
    // and the echoed value arrives in args[1].
    Atom argv[2] = { responderClass->toAtom(), function([&](int32_t argc, Atom* args) -> Atom {
                        echoed = argc >= 1 ? text(args[1]) : "";
                        return kUndefinedAtom;
                    }) };
    auto* responder
        = hold(atomPointer<ScriptObject>(static_cast<ClassClosure*>(responderClass)->construct(1, argv)));
    // The array carries what a script would pass to "call": the command name, the responder, then
    // the command's own arguments.
    ArrayObject* arguments = newArray();
    arguments->push(str("echo")->toAtom());
    arguments->push(responder->toAtom());
    arguments->push(str("cone")->toAtom());
    c->invokeWithArgsArray(2, arguments);
    // The server sends its calls in the order 5, 0, 6, so once the error for 6 is logged the first
    // two are settled too. Only then does finding no answer to id 0 prove anything.
    ASSERT_TRUE(waitFor([&] {
        tick();
        return server.find("command _error 6") >= 0 && !echoed.empty();
    }));
    EXPECT_EQ(echoed, "cone");
    EXPECT_EQ(c->mediaSession()->pendingCallCount(), 0u) << "the answered call is forgotten";
    const int answer = server.find("command _result 5");
    ASSERT_GE(answer, 0);
    // The log puts a command's values on the line after it: the byte 05, then 7 as a number, 00 40
    // 1c and six zero bytes.
    EXPECT_EQ(server.logLines()[size_t(answer + 1)], "values 05" + hexOf(zmfNumber(7)));
    EXPECT_LT(server.find("command _result 0"), 0) << "id 0 is not answered";
    const std::vector<std::string> lines = server.logLines();
    const int failed = server.find("command _error 6");
    // Looked for in hexadecimal because the logged values are hexadecimal text.
    EXPECT_NE(lines[size_t(failed + 1)].find(hexOf("NetConnection.Call.Failed")), std::string::npos);
    c->invoke(1, nullptr, 0); // close
    EXPECT_EQ(lastCode(), "NetConnection.Connect.Closed");
    EXPECT_EQ(c->mediaServerRecord(), nullptr) << "its shared objects forgot the session";
}

TEST_F(NetConnectionSessionTest, ADiscoveredProxyIsPublishedAndToldToTheServer)
{
    PeerProcess server("expect-command connect\nanswer\n");
    // Started second because its reply has to name the media server's port.
    PeerProcess responder("",
        { "--reply", "tag=vxpadresp;proxyinfo=127.0.0.1:" + std::to_string(server.port()) + ";region=north" },
        VXPAD_RESPONDER_PATH);
    // The override belongs to the class, not to this connection, so it is cleared after the
    // connect lest later tests inherit it.
    VxpadDiscovery::setDestinationOverride("127.0.0.1");
    NetConnectionObject* c = connection();
    watch(c, "netStatus");
    c->setObjectEncoding(0);
    LegacyScriptObject* peer = c->peer();
    ASSERT_NE(peer, nullptr);
    // Both members must be on the peer before the connect. The zone comes back in the responder's
    // "request zone=4 " line, whose closing space keeps 40 from matching.
    peer->setNumberByName("vxpadZone", 4);
    peer->setNumberByName("vxpadPort", responder.port());
    // Not this machine by its text, so discovery runs; nothing listens at
    // the URL's own port.
    connectOrFail(c, "rtmp://[::ffff:127.0.0.1]:1/app");
    // With no listener at the URL's own port, being connected already shows that the address from
    // the reply was used.
    ASSERT_TRUE(waitFor([&] {
        tick();
        return c->getConnected();
    }));
    VxpadDiscovery::setDestinationOverride("");
    EXPECT_EQ(lastCode(), "NetConnection.Connect.Success");
    EXPECT_TRUE(responder.waitForLine("request zone=4 "));
    // The connect object says a discovered proxy carried it.
    const int command = server.find("command connect 1");
    ASSERT_GE(command, 0);
    // Two bytes of name length, five of name and two of value make nine. The count is given
    // because the literal starts with a NUL.
    EXPECT_NE(server.logLines()[size_t(command + 1)].find(hexOf(std::string("\x00\x05vxpad\x01\x01", 9))),
        std::string::npos);
    LegacyMemberRecord* info = peer->findMemberByName("vxpadInfo");
    ASSERT_NE(info, nullptr);
    LegacyScriptObject* record = info->value.resolved().objectValue();
    ASSERT_NE(record, nullptr);
    // The reply's "proxyinfo" was split: its port is a number member, and "region" stays text.
    EXPECT_EQ(record->findMemberByName("port")->value.numberValue(), double(server.port()));
    char* region = player()->valueToNewCString(record->findMemberByName("region")->value);
    EXPECT_STREQ(region, "north");
    // The text was newly allocated for the caller, who must give it back through systemFree, not
    // delete.
    VHgc::systemFree(region);
    c->invoke(1, nullptr, 0); // close
}

TEST_F(NetConnectionSessionTest, AConnectAnswerOfAnotherEncodingFails)
{
    // Answers the connect's id 1 with a Success code but encoding 3, while the connection asks for
    // 0. The mismatch alone must turn it into a failure.
    const std::string answer = zmfString("_result") + zmfNumber(1) + "\x05"
        + zmfObject(zmfMember("code", zmfString("NetConnection.Connect.Success"))
            + zmfMember("level", zmfString("status")) + zmfMember("objectEncoding", zmfNumber(3)));
    PeerProcess server("expect-command connect\nsend 20 0 " + hexOf(answer) + "\n");
    NetConnectionObject* c = connection();
    // Every status is kept, not just the last, because the check below is on the first: a Success
    // delivered ahead of the failure would show.
    std::vector<std::string> seen;
    c->addEventListener(str("netStatus"), hold(listener([&](EventObject* e) {
        const Atom info = get(e, "info");
        seen.push_back(text(get(atomPointer<ScriptObject>(info), "code")) + "/"
            + text(get(atomPointer<ScriptObject>(info), "description")));
    })),
        false, 0, false);
    c->setObjectEncoding(0);
    connectOrFail(c, "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/app");
    ASSERT_TRUE(waitFor([&] {
        tick();
        return !seen.empty();
    }));
    EXPECT_EQ(seen.front(), "NetConnection.Connect.Failed/objectEncoding error");
    EXPECT_FALSE(c->getConnected());
}

} // namespace
} // namespace tvmplus::player_vm_test
