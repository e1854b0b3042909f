// media/stream/tests/StreamStatusTest.cpp: how a stream's statuses reach
// script code — unheard ones, the order of the info object's keys for
// both generations, the deferred seek notice and its target's lifetime,
// the play failures that forget the metadata, the seek announcement by
// content version — and the publisher's answer to a subscribing peer.
#include "media/stream/tests/StreamFixture.h"

namespace tvmplus::player_vm_test {
namespace {

// One entry per handler call. It sits at file scope because the legacy dispatchers are plain
// functions that take only the call record, so hearStatus has no fixture to write to.
std::vector<std::string> g_heard;

// Joins the names of the info object's members with commas, in the order the member array holds
// them, so a test can compare key order as one string. A call without an object argument still
// adds an entry, an empty string, so the size of g_heard counts calls.
void hearStatus(LegacyNativeCall& call)
{
    std::string names;
    LegacyScriptObject* info = call.argumentCount > 0 && call.arguments[0].resolved().isObject()
        ? call.arguments[0].resolved().objectValue()
        : nullptr;
    for (uint32_t i = 0; info && i < info->memberCount(); ++i) {
        const LegacyMemberRecord& record = info->memberArray()->at(i);
        if (!record.isCleared())
            names += (names.empty() ? "" : ",") + legacyText(call.player, record.getName());
    }
    g_heard.push_back(names);
}

// Answers false as a real Boolean in the call's result, which is how a legacy handler returns its
// value.
void refusePeer(LegacyNativeCall& call)
{
    call.result = ScriptAtom::boolean(false);
}

// Offers both generations of stream: streamOnNullConnection builds one through the script class,
// legacyStream wires one by hand to a legacy peer object. No server runs here, so queued events
// move only when a test calls tick() or deliverQueuedEvents().
class StreamStatusTest : public StreamFixture {
protected:
    StreamStatusTest() { g_heard.clear(); }
    ~StreamStatusTest() override { g_heard.clear(); }

    // Unlike streamOn, this does not wait for a stream id, since a connection to null has no
    // server to give one.
    NetStreamObject* streamOnNullConnection()
    {
        auto* connection = static_cast<NetConnectionObject*>(newNetConnection());
        connection->connect(nullptr, nullptr, 0);
        ClassClosure* type = platformClass(platformlib::classes::NetStream);
        Atom argv[2] = { type->toAtom(), connection->toAtom() };
        return hold(static_cast<NetStreamObject*>(atomPointer<ScriptObject>(type->construct(1, argv))));
    }
    // The function object gets no reference here, so callers store it as a member straight away.
    LegacyScriptObject* native(LegacyNativeDispatcher dispatcher)
    {
        LegacyScriptObject* function = player()->newLegacyObject(0);
        function->setNativeFunction(dispatcher);
        return function;
    }
    // A legacy stream (no script owner) on a session of its own, whose
    // peer has the given "onStatus".
    ::NetStream* legacyStream(LegacyNativeDispatcher onStatus)
    {
        // The stream receives a bare pointer to its session; m_sessions owns the session and has
        // to keep it longer than the stream.
        m_sessions.push_back(std::make_unique<NetConnection>(player()));
        auto* stream = new ::NetStream(player(), m_sessions.back().get(), nullptr);
        LegacyScriptObject* peer = legacyObject({});
        peer->setNativeData(stream);
        peer->setNativeReleaseFunction(&::NetStream::releasePeer);
        peer->setKind(::NetStream::kKindStream);
        // With a null dispatcher the peer has no "onStatus" at all, which lets a test look at the
        // stream's own state alone.
        if (onStatus)
            peer->setMemberByName("onStatus", ScriptAtom::object(native(onStatus)), 0);
        stream->setLegacyPeer(peer);
        stream->linkIntoConnection();
        return stream;
    }
    // The order matters: streams are released while m_objects still holds their peers, the base
    // then drops those references and empties the list, and the sessions go last because streams
    // point to them. Objects that carry no stream are skipped.
    void TearDown() override
    {
        for (LegacyScriptObject* object : m_objects)
            if (::NetStream* stream = netstreamnatives::streamOf(object))
                ::NetStream::releasePeer(object, stream);
        StreamFixture::TearDown();
        m_sessions.clear();
    }

    std::vector<std::unique_ptr<NetConnection>> m_sessions;
};

TEST_F(StreamStatusTest, AnUnheardStatusIsNothingAndAnUnheardErrorIsReportedWithItsCode)
{
    ::NetStream* native = streamOnNullConnection()->stream();
    ASSERT_NE(native, nullptr);
    // Drops whatever the setup printed, so the checks see only the output of notifyStatus.
    console.text.clear();
    native->notifyStatus("NetStream.Play.Start", "status");
    EXPECT_EQ(console.text, "");
    native->notifyStatus("NetStream.Play.Failed", "error");
    EXPECT_NE(
        console.text.find("Error #2044: Unhandled NetStatusEvent:. level=error, code=NetStream.Play.Failed"),
        std::string::npos)
        << console.text;
}

TEST_F(StreamStatusTest, ExtraKeysFollowTheLevelOrForLegacyHandlersTheDetails)
{
    NetStreamObject* stream = streamOnNullConnection();
    watch(stream, "netStatus");
    // The null entry ends the key list, and values runs parallel to it: "seekPoint" pairs with 5.
    const char* keys[] = { "seekPoint", nullptr };
    const ScriptAtom values[] = { number(5) };
    stream->stream()->notifyStatus("NetStream.Seek.Notify", "status", "d", "t", nullptr, false, keys, values);
    ASSERT_EQ(log, "netStatus;");
    // A script object's own names enumerate in no kept order: all of them
    // are there.
    EXPECT_EQ(sortedNames(atomPointer<ScriptObject>(get(m_lastEvent, "info"))),
        "code=NetStream.Seek.Notify,description=d,details=t,level=status,seekPoint=5");

    ::NetStream* legacy = legacyStream(&hearStatus);
    legacy->notifyStatus("NetStream.Seek.Notify", "status", "d", "t", nullptr, false, keys, values);
    // Here the order is part of the check, as hearStatus reads the members in place: the extra key
    // comes after the details.
    EXPECT_EQ(g_heard, std::vector<std::string> { "code,level,description,details,seekPoint" });
}

TEST_F(StreamStatusTest, ADeferredSeekNoticeCarriesItsPointAndGoesWithItsObject)
{
    NetStreamObject* stream = streamOnNullConnection();
    ::NetStream* native = stream->stream();
    watch(stream, "netStatus");
    // The command takes milliseconds and the notice reports seconds: 5000 goes in, and seekPoint
    // is 5 below.
    command(native, "seek", { number(5000) });
    EXPECT_EQ(log, "") << "never inside the seek itself";
    tick();
    ASSERT_EQ(log, "netStatus;");
    const Atom info = get(m_lastEvent, "info");
    EXPECT_EQ(text(get(atomPointer<ScriptObject>(info), "code")), "NetStream.Seek.Notify");
    EXPECT_EQ(core()->atomToNumber(get(atomPointer<ScriptObject>(info), "seekPoint")), 5);

    // A stream whose object went before the pump ran hears nothing.
    ::NetStream* legacy = legacyStream(&hearStatus);
    // Fetched before the release, after which the stream must not be used. The session itself
    // stays alive in m_sessions.
    NetConnection* session = legacy->connection();
    legacy->postStatus("NetStream.Seek.Notify", "status", "seekPoint", 5);
    LegacyScriptObject* peer = legacy->legacyPeer();
    ::NetStream::releasePeer(peer, legacy);
    session->deliverQueuedEvents();
    EXPECT_TRUE(g_heard.empty());
    // The notice has to be gone from the queue too, not merely left undelivered.
    EXPECT_TRUE(session->eventQueue().empty());
}

TEST_F(StreamStatusTest, APlayFailureInAnyLetterCaseForgetsTheMetadata)
{
    ::NetStream* native = legacyStream(nullptr);
    const struct {
        const char* code;
        bool forgets;
    } cases[] = {
        { "netstream.play.failed", true },
        { "NETSTREAM.PLAY.STREAMNOTFOUND", true },
        { "NetStream.Play.FileStructureInvalid", true },
        { "NetStream.Play.NoSupportedTrackFound", true },
        { "NetStream.Play.Start", false },
        { "NetStream.Play.Failed.", false },
    };
    for (const auto& c : cases) {
        // Filled again for every case, because a forgetting code empties it.
        native->setMetaDataCopy({ 2, 0, 1, 'x' });
        // The level is "status" throughout, so the code alone decides. The last case, with its
        // trailing dot, shows that the whole code must match and not just its beginning.
        native->notifyStatus(c.code, "status");
        EXPECT_EQ(native->metaDataCopy().empty(), c.forgets) << c.code;
    }
}

TEST_F(StreamStatusTest, TheSeekAnnouncementNeedsContentOfVersion12)
{
    ::NetStream* native = legacyStream(&hearStatus);
    for (int version : { 11, 12 }) {
        player()->setRootMovieVersion(version);
        native->reportSeekStart(1500);
    }
    ASSERT_EQ(g_heard.size(), 1u) << "version 11 hears nothing";
    // The exact list also shows that the announcement carries neither details nor a seekPoint key.
    EXPECT_EQ(g_heard[0], "code,level,description");
}

TEST_F(StreamStatusTest, APublisherWithoutAnAnswerAcceptsAPeerAndFalseRefuses)
{
    NetStreamObject* publisher = streamOnNullConnection();
    NetStreamObject* subscriber = streamOnNullConnection();
    EXPECT_TRUE(publisher->stream()->askPeerConnect(subscriber->stream())) << "no handler accepts";
    ScriptObject* client = newObject();
    // The handler captures this by reference, so each later assignment changes its next answer
    // without installing a new one.
    Atom answer = kUndefinedAtom;
    int heard = 0;
    set(client, "onPeerConnect", function([&](int32_t, Atom*) {
        ++heard;
        return answer;
    }));
    publisher->setClient(client->toAtom());
    EXPECT_TRUE(publisher->stream()->askPeerConnect(subscriber->stream()));
    answer = kFalseAtom;
    EXPECT_FALSE(publisher->stream()->askPeerConnect(subscriber->stream()));
    // Zero would convert to false, yet the peer is accepted, because the answer is not converted
    // to a Boolean.
    answer = intToAtom(0);
    EXPECT_TRUE(publisher->stream()->askPeerConnect(subscriber->stream())) << "only a Boolean decides";
    // Three calls for four questions: the first was asked before the client was set.
    EXPECT_EQ(heard, 3);

    ::NetStream* legacy = legacyStream(nullptr);
    // The same default holds for a legacy peer without the handler; once refusePeer is stored on
    // it, the answer turns to false.
    EXPECT_TRUE(legacy->askPeerConnect(nullptr));
    legacy->legacyPeer()->setMemberByName("onPeerConnect", ScriptAtom::object(native(&refusePeer)), 0);
    EXPECT_FALSE(legacy->askPeerConnect(nullptr));
}

} // namespace
} // namespace tvmplus::player_vm_test
