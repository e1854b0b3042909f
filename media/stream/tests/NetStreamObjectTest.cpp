// media/stream/tests/NetStreamObjectTest.cpp: the script NetStream's
// natives over its legacy peer and the native stream the dispatcher
// makes: construction checks, the natives' arguments and errors, the
// dispatcher's routing, buffer times and deferred close, and the stream's
// set-up and teardown on its connection.
#include "media/stream/netstream/natives/NetStreamObject.h"
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/NetStreamNatives.h"
#include "media/stream/netstream/natives/NetStreamPlayOptionsObject.h"
#include "net/access/bridge/tests/BridgeFixture.h"
#include "net/mediaserver/natives/NetConnectionObject.h"
#include "net/mediaserver/natives/ScriptAwareSession.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/platform/CTGlobals.h"

#include <atomic>
#include <thread>

namespace tvmplus::player_vm_test {
namespace {

namespace ns = netstreamnatives;

// The player's configuration, which the peer-to-peer switch is read from.
CorePlayer* playerWithGlobals(VHgc::GC* gc)
{
    // One configuration serves each player made here and lives until the program ends, so a test
    // that changes it has to put the old value back for the tests after it.
    static CTGlobals globals;
    return new CorePlayer(&globals, gc);
}

class NetStreamObjectTest : public BridgeFixture {
protected:
    NetStreamObjectTest()
        : BridgeFixture(&playerWithGlobals)
    {
        ScriptAwareSession::install();
        NetStreamObject::install();
    }
    ~NetStreamObjectTest() override
    {
        // Some tests register spy as the dispatcher of the NetStream natives, which outlasts the
        // test's player; installing again keeps spy from answering the next test's calls.
        ns::install();
        // The sessions are closed here because the base fixture, and with it the player, still
        // exists while this destructor runs. The pointer is null when no session was ever made.
        if (auto& sessions = player()->networkServices().mediaSessions())
            sessions->closeAll(*player());
    }

    // Runs work and gives the id of the script error it throws, or 0 when it throws none. The
    // error's text goes to m_message, which a successful call leaves as it was, so look at it only
    // after a nonzero result.
    template <class Work> int32_t errorOf(Work&& work)
    {
        try {
            work();
        } catch (const ScriptException& e) {
            m_message = messageOf(e);
            return errorIdOf(e);
        }
        return 0;
    }

    // Connecting to null gives a connection that needs no server but counts as connected; a
    // NetConnection that never called connect is refused by the stream's constructor with 2126.
    NetConnectionObject* nullConnection()
    {
        auto* c = static_cast<NetConnectionObject*>(newNetConnection());
        c->connect(nullptr, nullptr, 0);
        return c;
    }

    NetStreamObject* newStream(NetConnectionObject* connection, const char* peerID = nullptr)
    {
        ClassClosure* type = platformClass(platformlib::classes::NetStream);
        // The first slot is the receiver and is not counted, hence construct(2) with three atoms.
        // Without a peerID an explicit null is passed, which is not the same call as leaving the
        // argument out.
        Atom argv[3] = { type->toAtom(), connection ? connection->toAtom() : kNullObjectAtom,
            peerID ? str(peerID)->toAtom() : kNullObjectAtom };
        return hold(static_cast<NetStreamObject*>(atomPointer<ScriptObject>(type->construct(2, argv))));
    }

    // A legacy connection peer (kind 15) over a session of the player;
    // local makes it a connection made with null.
    LegacyScriptObject* legacyConnection(bool local)
    {
        // m_sessions owns the session and the peer gets just a raw pointer to it, so sessions have
        // to outlive the peers that name them.
        auto* session = new NetConnection(player());
        session->setLocal(local);
        session->setUrl(local ? "null" : "rtmp://127.0.0.1/app");
        m_sessions.emplace_back(session);
        LegacyScriptObject* object = player()->newLegacyObject(0);
        // This reference is the fixture's own, given back in TearDown.
        object->incrementRef();
        m_objects.push_back(object);
        object->setKind(kKindNetConnection);
        object->setNativeData(session);
        return object;
    }
    static NetConnection* sessionOf(LegacyScriptObject* connection)
    {
        // The cast is unchecked: pass only a peer made by legacyConnection, whose native data is a
        // NetConnection.
        return static_cast<NetConnection*>(connection->nativeData());
    }

    // Fills in a native call record by hand and returns its result. Where the stream goes depends
    // on the method: kCall and kStreamId take it as the first argument, kSetBufferTime as the this
    // value. args is taken by value, so the array the record points into lives until dispatch
    // returns.
    ScriptAtom call(uint32_t method, ScriptAtom self, std::vector<ScriptAtom> args)
    {
        LegacyNativeCall record;
        record.player = player();
        record.argumentCount = int32_t(args.size());
        record.arguments = args.data();
        record.thisValue = self;
        record.methodId = method;
        ns::dispatch(record);
        return record.result;
    }
    // A legacy stream peer made by the dispatcher's construct.
    LegacyScriptObject* legacyStream(LegacyScriptObject* connection, const char* peerID = "connectToVMS")
    {
        LegacyScriptObject* peer = player()->newLegacyObject(0);
        peer->incrementRef();
        m_objects.push_back(peer);
        // The peer starts as a plain object; the dispatcher's construct gives it its native stream
        // and ties that to the connection.
        call(ns::kConstruct, ScriptAtom::undefined(),
            { ScriptAtom::object(peer), ScriptAtom::object(connection), legacyText(peerID) });
        return peer;
    }
    ScriptAtom number(double value)
    {
        ScriptAtom atom;
        atom.setNumber(player(), value);
        return atom;
    }

    // Teardown goes from the dependents down: streams first, as releasing one takes it off its
    // session's list, then the references to the peers, and the sessions last.
    void TearDown() override
    {
        // The list holds connection peers as well as streams, and streams that a test has already
        // released; only peers that still have a native stream are released here.
        for (LegacyScriptObject* object : m_objects)
            if (::NetStream* stream = ns::streamOf(object))
                ::NetStream::releasePeer(object, stream);
        for (LegacyScriptObject* object : m_objects)
            object->decrementRef();
        m_objects.clear();
        m_sessions.clear();
        // The sessions' transports wait in the player's list of retired
        // connections, which its network step would reap.
        NetConnectionIO::reapRetiredConnections(&player()->networkServices().retiredMediaConnections(), true);
    }

    // Text of the last script error that errorOf caught.
    std::string m_message;
    // Each peer made by legacyConnection or legacyStream, with one reference held for it.
    std::vector<LegacyScriptObject*> m_objects;
    std::vector<std::unique_ptr<NetConnection>> m_sessions;
};

// Three refusals are told apart: 2007 for a null connection, 2126 for one that is not connected
// and 2129 for an unusable peerID. The text of the first names the parameter, that of the last the
// rejected value.
TEST_F(NetStreamObjectTest, ConstructionChecksTheConnectionAndThePeerID)
{
    EXPECT_EQ(errorOf([&] { newStream(nullptr, "connectToVMS"); }), 2007);
    EXPECT_NE(m_message.find("connection"), std::string::npos) << m_message;
    EXPECT_EQ(
        errorOf([&] { newStream(static_cast<NetConnectionObject*>(newNetConnection()), "connectToVMS"); }),
        2126);
    NetConnectionObject* connection = nullConnection();
    // An error of 0 means that construction succeeds. The match is exact as to case:
    // "connectToVMS" passes and "connecttovms" does not.
    struct Case {
        const char* peerID;
        int32_t error;
    } cases[] = { { "connectToVMS", 0 }, { "connecttovms", 2129 }, { "G:0102", 2129 }, { "g:0102", 2129 },
        { "someone", 2129 } };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { newStream(connection, c.peerID); }), c.error) << c.peerID;
        if (c.error) {
            EXPECT_NE(m_message.find(c.peerID), std::string::npos) << m_message;
        }
    }
    // A peer-to-peer session needs a peer to name.
    NetConnectionSession peers { 1, true };
    // The session lives on this test's stack, so the connection has to let go of it before the
    // test returns.
    connection->setSession(&peers);
    // The same null peerID is accepted on a plain null connection, as the prototype test below
    // relies on.
    EXPECT_EQ(errorOf([&] { newStream(connection, nullptr); }), 2129);
    EXPECT_NE(m_message.find("null"), std::string::npos) << m_message;
    connection->setSession(nullptr);
}

// Pins what script and native code see before any play or setter has run.
TEST_F(NetStreamObjectTest, AFreshStreamOnANullConnectionKeepsItsDefaults)
{
    NetStreamObject* stream = newStream(nullConnection(), "connectToVMS");
    ::NetStream* native = stream->stream();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(stream->peer()->kind(), ::NetStream::kKindStream);
    EXPECT_EQ(native->uri(), "");
    EXPECT_EQ(native->maxPauseBufferTime(), 600000u);
    EXPECT_EQ(native->backBufferTime(), 3000u);
    // This is also the floor of a null connection's buffer time: asking for 0.5 seconds there
    // stores 2000, not 500.
    EXPECT_EQ(native->progressiveBufferTime(), 2000u);
    ScriptObject* info = stream->getInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(atomIsNull(get(info, "uri")));
    EXPECT_EQ(get(info, "isLive"), kTrueAtom);
    EXPECT_EQ(stream->getVideoStreamSettings(), kNullObjectAtom);
    EXPECT_EQ(stream->getObjectEncoding(), 3u);
}

// The peer is an instance of the legacy global NetStream class: legacy code
// handed the peer reads the stream through the properties its first stream
// gave the prototype.
TEST_F(NetStreamObjectTest, APeerIsAnInstanceOfTheLegacyClassWhosePrototypeReadsTheStream)
{
    // Two streams are needed to show that the prototype is shared while the values read through it
    // are not.
    NetStreamObject* first = newStream(nullConnection(), nullptr);
    NetStreamObject* second = newStream(nullConnection(), nullptr);
    LegacyMemberRecord* streamClass = player()->getGlobalObject(true)->findMemberByName("NetStream");
    ASSERT_NE(streamClass, nullptr);
    LegacyMemberRecord* prototype
        = streamClass->value.resolved().objectValue()->findMemberByName("prototype");
    ASSERT_NE(prototype, nullptr);
    LegacyScriptObject* shared = prototype->value.resolved().objectValue();
    EXPECT_EQ(first->peer()->getProtoObject(), shared);
    EXPECT_EQ(second->peer()->getProtoObject(), shared);
    // The flag sits on the shared prototype, not on the peers, so the stream properties are found
    // by inheritance.
    EXPECT_TRUE(shared->flags() & LegacyScriptObject::kNativePropertiesAdded);
    // Only the first stream is changed. Its peer then reads 4.5, the 4500 milliseconds in seconds,
    // while the second still reads 0: the inherited getter works on the stream of the object it is
    // read from.
    first->stream()->setBufferTime(4500);
    ScriptAtom value = ScriptAtom::undefined();
    ASSERT_TRUE(player()->getPropertyByName(first->peer(), "bufferTime", &value));
    EXPECT_EQ(player()->valueToNumber(value, false), 4.5);
    ASSERT_TRUE(player()->getPropertyByName(second->peer(), "bufferTime", &value));
    EXPECT_EQ(player()->valueToNumber(value, false), 0);
}

// Looks at what the script native hands to the dispatcher, with spy recording the call in place of
// the real one.
TEST_F(NetStreamObjectTest, PlayPassesMillisecondsAndAtMostFourArguments)
{
    NetStreamObject* stream = newStream(nullConnection(), "connectToVMS");
    EXPECT_EQ(errorOf([&] { stream->play(nullptr, 0); }), 2001);
    EXPECT_NE(m_message.find("got 0, 1 expected"), std::string::npos) << m_message;
    // Registered only after the stream exists, so construction still runs through the real
    // dispatcher and g_calls holds nothing but the play.
    registerNativeDispatcher(kNativeClassNetStream, &spy);
    const Atom argv[5]
        = { str("a")->toAtom(), core()->doubleToAtom(1.5), intToAtom(2), kTrueAtom, intToAtom(9) };
    stream->play(argv, 5);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].method, ns::kCall);
    // The peer, the method name and an empty responder come first, then the script's arguments:
    // 1.5 and 2 seconds become 1500 and 2000, true passes unchanged, and the fifth argument, 9, is
    // dropped.
    EXPECT_EQ(g_calls[0].arguments,
        (std::vector<std::string> { "[type Object]", "play", "null", "a", "1500", "2000", "true" }));
}

// The options object is built through its script class, so that the play2 native receives what
// script code would pass.
TEST_F(NetStreamObjectTest, Play2TakesItsOptionsAsDeepCopiesAndAStopNeedsAName)
{
    NetStreamObject* stream = newStream(nullConnection(), "connectToVMS");
    EXPECT_EQ(errorOf([&] { stream->play2(nullptr); }), 2001);
    ClassClosure* type = platformClass(platformlib::classes::NetStreamPlayOptions);
    Atom argv[1] = { type->toAtom() };
    auto* options = hold(
        dynamic_cast<NetStreamPlayOptionsObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    // The cast yields null if the class makes some other kind of object; the test stops here
    // instead of using it.
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->deepCopies());
    registerNativeDispatcher(kNativeClassNetStream, &spy);
    set(options, "transition", str("STOP")->toAtom());
    stream->play2(options);
    // A stop without a stream name is dropped quietly: no error is raised and nothing reaches the
    // dispatcher. Naming a stream on the same options object lets the second play2 through.
    EXPECT_TRUE(g_calls.empty());
    set(options, "streamName", str("next.mp4")->toAtom());
    stream->play2(options);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].arguments[1], "play2");
}

// Covers setters that refuse a value or a moment: a null client, a decoder setting already locked,
// and bytes offered to an ordinary stream.
TEST_F(NetStreamObjectTest, ClientInfoAndTheSettingsThatLock)
{
    NetStreamObject* stream = newStream(nullConnection(), "connectToVMS");
    EXPECT_EQ(errorOf([&] { stream->setClient(kNullObjectAtom); }), 2004);
    // A stream may be its own client, and any other object may take its place later.
    stream->setClient(stream->toAtom());
    EXPECT_EQ(stream->getClient(), stream->toAtom());
    ScriptObject* client = newObject();
    stream->setClient(client->toAtom());
    EXPECT_EQ(stream->getClient(), client->toAtom());
    stream->setUseHardwareDecoder(false);
    EXPECT_FALSE(stream->getUseHardwareDecoder());
    // Before the lock the setting could be changed freely; afterwards the setter raises 2037.
    stream->stream()->lockHardwareDecoderSetting();
    EXPECT_EQ(errorOf([&] { stream->setUseHardwareDecoder(true); }), 2037);
    // Bytes go in only in data-generation mode.
    EXPECT_EQ(errorOf([&] { stream->appendBytesAction(str("resetBegin")); }), 2004);
    EXPECT_EQ(errorOf([&] { stream->appendBytes(nullptr); }), 2004);
}

// The script object outlives its native stream here, so each native has to notice the missing
// stream before using it.
TEST_F(NetStreamObjectTest, EveryNativeOfAnInvalidStreamRaises2154)
{
    NetStreamObject* stream = newStream(nullConnection(), "connectToVMS");
    // The peer is fetched first because the release needs both it and its native data; afterwards
    // the script object finds no stream.
    LegacyScriptObject* peer = stream->peer();
    ::NetStream::releasePeer(peer, peer->nativeData());
    // These getters answer an invalid stream with a default, null or false, instead of raising
    // 2154.
    EXPECT_EQ(stream->stream(), nullptr);
    EXPECT_EQ(stream->getInfo(), nullptr);
    EXPECT_FALSE(stream->getCheckPolicyFile());
    const Atom name = str("a")->toAtom();
    // Each entry pairs a label for the failure message with one call. The getters listed here do
    // raise, unlike the ones checked just above.
    const std::pair<const char*, std::function<void()>> natives[] = {
        { "play", [&] { stream->play(&name, 1); } },
        { "dispose", [&] { stream->dispose(); } },
        { "checkPolicyFile", [&] { stream->setCheckPolicyFile(true); } },
        { "useHardwareDecoder", [&] { stream->getUseHardwareDecoder(); } },
        { "audioReliable", [&] { stream->setAudioReliable(true); } },
        { "soundTransform", [&] { stream->getSoundTransform(); } },
        { "multicastInfo", [&] { stream->getMulticastInfo(); } },
    };
    for (const auto& [what, native] : natives)
        EXPECT_EQ(errorOf(native), 2154) << what;
}

// A call goes to the stream's controller if that takes the name, otherwise to the server as a
// command message. The two kinds of connection show one path each.
TEST_F(NetStreamObjectTest, CallsRouteByNameAndOthersGoToTheServer)
{
    // On a null connection the controller takes the play, whatever case.
    LegacyScriptObject* nullPeer = legacyStream(legacyConnection(true));
    call(ns::kCall, ScriptAtom::undefined(),
        { ScriptAtom::object(nullPeer), legacyText("PLAY"), ScriptAtom::null(), legacyText("clip.mp4") });
    ::NetStream* local = ns::streamOf(nullPeer);
    EXPECT_EQ(local->direction(), ::NetStream::kPlaying);
    EXPECT_EQ(local->resourceName(), "clip.mp4");
    // On a media-server connection a name no controller takes is a
    // command message; a responder makes it a pending call.
    LegacyScriptObject* connection = legacyConnection(false);
    NetConnection* session = sessionOf(connection);
    LegacyScriptObject* peer = legacyStream(connection);
    ::NetStream* stream = ns::streamOf(peer);
    // Commands queue on the data channel. Nothing services the session in this test, so the
    // messages stay there and can be counted.
    MediaMessageQueue* data = stream->channel(::NetStream::kDataChannel);
    ASSERT_NE(data, nullptr);
    call(ns::kCall, ScriptAtom::undefined(),
        { ScriptAtom::object(peer), legacyText("receiveAudio"), ScriptAtom::null(),
            ScriptAtom::boolean(false) });
    // With null as the responder the command is sent but no reply is awaited, hence one message
    // and no pending call.
    EXPECT_EQ(data->outgoingCount(), 1u);
    EXPECT_EQ(session->pendingCallCount(), 0u);
    // Read before the call so that the check below can show that a call with a responder uses up
    // exactly one transaction id.
    const uint32_t next = session->nextTransactionId();
    LegacyScriptObject* responder = player()->newLegacyObject(0);
    call(ns::kCall, ScriptAtom::undefined(),
        { ScriptAtom::object(peer), legacyText("receiveAudio"), ScriptAtom::object(responder),
            ScriptAtom::boolean(true) });
    EXPECT_EQ(data->outgoingCount(), 2u);
    EXPECT_EQ(session->pendingCallCount(), 1u);
    EXPECT_EQ(session->nextTransactionId(), next + 1);
    // The stream id of "createStream" lets them go.
    call(ns::kStreamId, ScriptAtom::undefined(), { ScriptAtom::object(peer), number(7) });
    // The id given through kStreamId is stored as it came, 7 here.
    EXPECT_EQ(stream->streamId(), 7u);
}

// Seconds from script become unsigned milliseconds. A negative value is stored as 0, and 1e12
// seconds, 1e15 milliseconds, stops at 4294967295 instead of wrapping. On a null connection the
// result is also raised to the progressive time, so 0.5 gives 2000 while 3 gives 3000.
TEST_F(NetStreamObjectTest, BufferTimeIsClampedAndANullConnectionsIsAtLeastItsProgressiveTime)
{
    LegacyScriptObject* server = legacyStream(legacyConnection(false));
    LegacyScriptObject* local = legacyStream(legacyConnection(true));
    struct Case {
        LegacyScriptObject* peer;
        double seconds;
        uint32_t stored;
    } cases[] = { { server, -5, 0 }, { server, 1e12, 4294967295u }, { server, 0.5, 500 },
        { local, 0.5, 2000 }, { local, 3, 3000 } };
    for (const Case& c : cases) {
        // The setter finds its stream through the this value; each case overwrites what the one
        // before it stored on the same peer.
        call(ns::kSetBufferTime, ScriptAtom::object(c.peer), { number(c.seconds) });
        EXPECT_EQ(ns::streamOf(c.peer)->bufferTime(), c.stored) << c.seconds;
    }
}

// Only the exact "directConnections" makes a direct publisher. Another spelling, such as
// "DirectConnections", is taken as the id of a far peer. Both start with stream id 1, while an
// ordinary server stream, or a direct one with peer-to-peer switched off, starts with 0.
TEST_F(NetStreamObjectTest, ThePeerArgumentPicksTheStreamsKind)
{
    struct Case {
        const char* peerID;
        bool p2pOff;
        uint32_t index;
        const char* farPeer;
    } cases[]
        = { { "directConnections", false, 1, "" }, { "DirectConnections", false, 1, "DirectConnections" },
              { "directConnections", true, 0, "" }, { "connectToVMS", false, 0, "" } };
    for (const Case& c : cases) {
        // Has to be set before legacyStream runs, since the kind of the stream is settled while it
        // is constructed.
        player()->globals()->config().rtmfpP2PDisable = c.p2pOff;
        LegacyScriptObject* connection = legacyConnection(false);
        ::NetStream* stream = ns::streamOf(legacyStream(connection, c.peerID));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->streamId(), c.index) << c.peerID;
        EXPECT_EQ(stream->farPeerId(), c.farPeer) << c.peerID;
        EXPECT_EQ(stream->isDirectPublisher(), std::string(c.peerID) == "directConnections" && !c.p2pOff);
        // Each case has a connection of its own, so the count is 1 and not the number of cases so
        // far.
        EXPECT_EQ(sessionOf(connection)->streams().size(), 1u);
    }
    // The configuration is shared by the players of later tests, so the switch goes back to its
    // default.
    player()->globals()->config().rtmfpP2PDisable = false;
}

// A listener that closes its stream is still running inside that stream's notifyStatus, so the
// close is only noted, and the stream goes on playing until another play settles it.
TEST_F(NetStreamObjectTest, ACloseInsideTheStreamsOwnStatusWaitsForTheNextPlay)
{
    NetStreamObject* stream = newStream(nullConnection(), "connectToVMS");
    ::NetStream* native = stream->stream();
    const Atom name = str("first.mp4")->toAtom();
    stream->play(&name, 1);
    ASSERT_EQ(native->direction(), ::NetStream::kPlaying);
    // Starts false and is written by the listener alone, so a true value shows both that the
    // listener ran and that the metadata was already gone when it did.
    bool metadataForgotten = false;
    stream->addEventListener(str("netStatus"), hold(listener([&](EventObject*) {
        metadataForgotten = native->metaDataCopy().empty();
        stream->invoke(ns::kClose, nullptr, 0);
    })),
        false, 0, false);
    // Any non-empty bytes would do; without them the listener would find the copy empty anyway and
    // prove nothing.
    native->setMetaDataCopy({ 1, 2, 3 });
    // The listener runs before this call returns, so its effects can be checked at once.
    native->notifyStatus("NetStream.Play.StreamNotFound", "error");
    EXPECT_TRUE(metadataForgotten);
    EXPECT_TRUE(native->closeDeferred());
    EXPECT_EQ(native->direction(), ::NetStream::kPlaying);
    // The next play clears the deferred close and takes over the stream with its own name.
    const Atom next = str("second.mp4")->toAtom();
    stream->play(&next, 1);
    EXPECT_FALSE(native->closeDeferred());
    EXPECT_EQ(native->resourceName(), "second.mp4");
}

// Streams come and go on this thread while another walks the session's list. A stream freed while
// still listed would be used by the walker after its end.
TEST_F(NetStreamObjectTest, AReleasedStreamLeavesItsConnectionsListBeforeItGoes)
{
    LegacyScriptObject* connection = legacyConnection(false);
    NetConnection* session = sessionOf(connection);
    std::atomic<bool> done { false };
    std::atomic<uint64_t> seen { 0 };
    // A transport thread walks the list under its lock, as routing does.
    std::thread walker([&] {
        while (!done.load()) {
            std::lock_guard<std::recursive_mutex> hold(session->streamListLock());
            // The call makes the walker really read each stream, and the added 1 lets streams with
            // id 0 count as well.
            for (NetStreamHooks* stream : session->streams())
                seen += stream->streamId() + 1;
        }
    });
    // Many short rounds give the two threads a chance to meet at different points of construction
    // and release.
    for (int i = 0; i < 200; ++i) {
        LegacyScriptObject* peer = legacyStream(connection);
        ::NetStream::releasePeer(peer, peer->nativeData());
        // A released peer stays a valid object but loses its stream kind, so TearDown passes over
        // it and only drops the reference.
        EXPECT_EQ(peer->kind(), kKindPlainObject);
    }
    done = true;
    // After the join no other thread uses the list, so it may be read without its lock.
    walker.join();
    EXPECT_TRUE(session->streams().empty());
    // Detaching twice does nothing the second time; the last audio target
    // leaving gives the sound back to the root movie.
    LegacyScriptObject* peer = legacyStream(connection);
    ::NetStream* stream = ns::streamOf(peer);
    // Only the address matters; it identifies the audio target that is attached and later
    // detached.
    int clip = 0;
    stream->attachAudioTarget(&clip, 0, false);
    EXPECT_EQ(stream->soundOwner(), &clip);
    stream->detachAudioTarget(&clip);
    EXPECT_EQ(stream->soundOwner(), nullptr);
    stream->detachFromConnection();
    stream->detachFromConnection();
    EXPECT_EQ(stream->connection(), nullptr);
    // The peer no longer leads to its stream, so the release at the end is given the stream itself
    // and not the peer's native data.
    EXPECT_EQ(peer->nativeData(), nullptr);
    EXPECT_TRUE(session->streams().empty());
    ::NetStream::releasePeer(peer, stream);
}

// Closing ends the session's side only: the stream object stays alive and usable, but its
// connection and data channel read as null.
TEST_F(NetStreamObjectTest, AClosingSessionLeavesItsStreamsWithoutAConnection)
{
    LegacyScriptObject* connection = legacyConnection(false);
    ::NetStream* stream = ns::streamOf(legacyStream(connection));
    // Checked first, so that the null channel after the close is known to come from the close.
    ASSERT_NE(stream->channel(::NetStream::kDataChannel), nullptr);
    sessionOf(connection)->close();
    EXPECT_EQ(stream->connection(), nullptr);
    EXPECT_EQ(stream->channel(::NetStream::kDataChannel), nullptr);
    // Commands now go nowhere, without error.
    call(ns::kCall, ScriptAtom::undefined(),
        { ScriptAtom::object(stream->legacyPeer()), legacyText("receiveAudio"), ScriptAtom::null() });
}

// A server that refuses "createStream" reaches the stream's private status
// function: the stream hears "status", never "netStatus".
TEST_F(NetStreamObjectTest, ARefusedCreateStreamIsTheStreamsStatusNotItsNetStatus)
{
    // A separate server process follows this short script: it waits for the connect command and
    // answers it, then refuses each createStream.
    mediaserver_peer::PeerProcess server("expect-command connect\nanswer\n", { "--refuse-streams" });
    ASSERT_GT(server.port(), 0);
    auto* connection = static_cast<NetConnectionObject*>(newNetConnection());
    connection->setObjectEncoding(0);
    connection->connect(
        str(("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/app").c_str()), nullptr, 0);
    // No frame loop runs in this test, so the sessions move only when tick services them; each
    // wait below has to call it.
    auto tick = [&] {
        if (auto& sessions = player()->networkServices().mediaSessions())
            sessions->serviceAll(*player());
    };
    ASSERT_TRUE(mediaserver_peer::waitFor([&] {
        tick();
        return connection->getConnected();
    }));
    ClassClosure* type = platformClass(platformlib::classes::NetStream);
    // The peerID is left out altogether, so the constructor's own default applies, where newStream
    // would pass null.
    Atom argv[2] = { type->toAtom(), connection->toAtom() };
    auto* stream = hold(static_cast<NetStreamObject*>(atomPointer<ScriptObject>(type->construct(1, argv))));
    // Both events are watched before the next tick, so the log shows which of them the refusal
    // causes.
    watch(stream, "status");
    watch(stream, "netStatus");
    ASSERT_TRUE(mediaserver_peer::waitFor([&] {
        tick();
        return !log.empty();
    })) << "the refusal reaches the stream: "
        << [&] {
               // If the wait fails, the server's own log joins the message and shows how far the
               // exchange got.
               std::string all;
               for (const std::string& line : server.logLines())
                   all += line + "\n";
               return all;
           }();
    // An exact match: one "status" was heard and no "netStatus" beside it.
    EXPECT_EQ(log, "status;");
    const Atom info = get(m_lastEvent, "info");
    ASSERT_TRUE(atomIsObject(info));
    EXPECT_EQ(text(get(atomPointer<ScriptObject>(info), "code")), "NetStream.Failed");
    // find gives a negative number when the line is missing; this ties the failure the stream
    // heard to a refusal the server really made.
    EXPECT_GE(server.find("refused createStream"), 0);
}

} // namespace
} // namespace tvmplus::player_vm_test
