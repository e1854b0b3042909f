// media/stream/tests/StreamDataMessagesTest.cpp: data messages of a
// playing stream — names that never reach a handler, the held end of
// play, the picture size from onMetaData, the sample-access grants, the
// NetDataEvent by content version, the stored metadata "info" reads, the
// format byte of the newer form, and the media that follows a stream's
// begin.
#include "media/sound/CSoundChannel.h"
#include "media/stream/decode/tests/StreamTestMessages.h"
#include "media/stream/tests/StreamFixture.h"
#include "media/stream/tests/StreamZmf0Bytes.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <cstring>

namespace tvmplus::player_vm_test {
namespace {

using namespace streamzmf;

// The owner of a stream as the data path sees it: handlers and data
// events logged, the content version as set.
class RecordingOwner final : public NetStreamOwner {
public:
    RecordingOwner(CorePlayer* player, std::string* log, int version)
        : m_player(player)
        , m_log(log)
        , m_version(version)
    {
    }
    void forgetStreamMetadata() override { *m_log += "forget;"; }
    bool deliverStatus(const char*, const char*, const char*, const char*, const ScriptAtom*, bool,
        const char* const*, const ScriptAtom*) override
    {
        return false;
    }
    void streamGone() override { }
    uint32_t ownerObjectEncoding() override { return 0; }
    tvmplus::ScriptObject* scriptContext() override { return nullptr; }
    bool deliverResponderResult(bool, LegacyScriptObject*, ScriptAtom) override { return false; }
    bool callClientHandler(const char* name, const ScriptAtom* values, int32_t count) override
    {
        std::string first = count > 0 ? legacyText(m_player, values[0]) : "none";
        // An object stands for its description.
        if (count > 0 && values[0].resolved().isObject()) {
            LegacyMemberRecord* description
                = values[0].resolved().objectValue()->findMemberByName("description");
            first = description ? legacyText(m_player, description->value.resolved()) : "{}";
        }
        *m_log += std::string(name) + ":" + first + ";";
        return true;
    }
    void dispatchDataEvent(const char* handler, const ScriptAtom*, int32_t count, double seconds) override
    {
        *m_log += "event:" + std::string(handler) + "/" + std::to_string(count) + "@"
            + std::to_string(int(seconds * 1000)) + ";";
    }
    bool askPeerConnect(NetStreamOwner*) override { return true; }
    int ownerContentVersion() override { return m_version; }

private:
    CorePlayer* m_player;
    std::string* m_log;
    int m_version;
};

class StreamDataMessagesTest : public StreamFixture {
protected:
    // A playing stream fed without buffering, owned by content of version.
    ::NetStream* playingStream(int version = 16)
    {
        m_owners.push_back(std::make_unique<RecordingOwner>(player(), &log, version));
        m_sessions.push_back(std::make_unique<NetConnection>(player()));
        m_sessions.back()->setLocal(true);
        m_natives.emplace_back(
            ::NetStream::create(player(), m_sessions.back().get(), m_owners.back().get(), nullptr));
        ::NetStream* stream = m_natives.back().get();
        stream->linkIntoConnection();
        stream->setDirection(::NetStream::kPlaying);
        stream->setQueueBufferTimes(0, false);
        return stream;
    }
    void TearDown() override
    {
        m_natives.clear();
        m_owners.clear();
        m_sessions.clear();
        StreamFixture::TearDown();
    }
    std::vector<std::unique_ptr<NetConnection>> m_sessions;
    std::vector<std::unique_ptr<RecordingOwner>> m_owners;
    std::vector<std::unique_ptr<::NetStream>> m_natives;
};

TEST_F(StreamDataMessagesTest, ExcludedNamesAreConsumedWithoutAHandlerOrAnEvent)
{
    ::NetStream* native = playingStream();
    // Through the session's pump, as the network tick takes them.
    for (const char* name : { "play", "ONSTATUS", "seek", "onCuePoint" })
        native->takeData(message(values({ zstr(name), zstr("x") }), 250));
    native->connection()->pumpStreamData();
    EXPECT_EQ(native->peekQueue(2), nullptr) << "every one consumed";
    EXPECT_EQ(log, "onCuePoint:x;event:onCuePoint/1@250;");
    // A first value that is no name is consumed and ignored.
    EXPECT_EQ(native->processDataMessage(message(values({ num(1), zstr("x") }))), 1);
    EXPECT_EQ(log, "onCuePoint:x;event:onCuePoint/1@250;");
}

TEST_F(StreamDataMessagesTest, MediaAfterAStreamsBeginOutlivesTheBeginsFlush)
{
    // The transport takes the begin and the media on its thread; the
    // network tick's pump runs the begin's flush later. What came before
    // the begin goes with the flush, what came after is kept, in order.
    ::NetStream* native = playingStream();
    native->setBufferTime(1000);
    auto media = [](uint8_t type, uint8_t first, uint32_t at) {
        return message({ first, 0, 0, 0 }, at, type);
    };
    native->takeVideo(media(9, 0x12, 0));
    native->controlEvent(0);
    native->takeVideo(media(9, 0x12, 40));
    native->takeAudio(media(8, 0x62, 40));
    native->takeAudio(media(8, 0x62, 52));
    NetStreamBuffer& buffer = native->playBuffer();
    EXPECT_EQ(buffer.queuedCount(NetStreamBuffer::kVideo), 1u) << "only the one before the begin";
    native->pumpDataMessages();
    ASSERT_EQ(buffer.queuedCount(NetStreamBuffer::kVideo), 1u);
    EXPECT_EQ(buffer.peek(NetStreamBuffer::kVideo)->timestamp(), 40u);
    ASSERT_EQ(buffer.queuedCount(NetStreamBuffer::kAudio), 2u);
    EXPECT_EQ(buffer.queued(NetStreamBuffer::kAudio).back()->timestamp(), 52u);
    // Once the begin is taken, media goes straight in again.
    native->takeAudio(media(8, 0x62, 64));
    EXPECT_EQ(buffer.queuedCount(NetStreamBuffer::kAudio), 3u);
}

TEST_F(StreamDataMessagesTest, BufferedDataWaitsForThePlayhead)
{
    ::NetStream* native = playingStream();
    native->setQueueBufferTimes(1000, false);
    native->takeData(message(values({ zstr("onCuePoint"), zstr("late") }), 4000));
    EXPECT_EQ(native->pumpDataMessages(), 0);
    EXPECT_EQ(log, "");
    native->setTime(4);
    EXPECT_EQ(native->pumpDataMessages(), 1);
    EXPECT_EQ(log, "onCuePoint:late;event:onCuePoint/1@4000;");
}

TEST_F(StreamDataMessagesTest, OnlyTheLaterPlayCompleteIsHeldToTheEnd)
{
    ::NetStream* native = playingStream();
    auto complete = [&](const char* description, uint32_t at) {
        return message(values({ zstr("onPlayStatus"),
                           object({ { "code", zstr("NetStream.Play.Complete") }, { "level", zstr("status") },
                               { "description", zstr(description) } }) }),
            at);
    };
    EXPECT_EQ(native->processDataMessage(complete("first", 1000)), 0);
    EXPECT_EQ(native->processDataMessage(complete("second", 2000)), 0);
    EXPECT_EQ(log, "") << "held, not told";
    ASSERT_NE(native->heldPlayComplete(), nullptr);
    EXPECT_EQ(native->heldPlayComplete()->timestamp(), 2000u);
    EXPECT_EQ(native->time(), 2) << "time still moves with a held message";
    native->releaseHeldPlayComplete();
    EXPECT_EQ(log, "onPlayStatus:second;event:onPlayStatus/1@2000;");
    EXPECT_EQ(native->heldPlayComplete(), nullptr);
    // After the end a Play.Complete goes out at once.
    log.clear();
    EXPECT_EQ(native->processDataMessage(complete("third", 3000)), 1);
    EXPECT_EQ(log, "onPlayStatus:third;event:onPlayStatus/1@3000;");
}

TEST_F(StreamDataMessagesTest, TheFirstPictureSizeStaysAndANegativeOneZeroesBoth)
{
    ::NetStream* native = playingStream();
    auto meta = [&](double width, double height) {
        return message(values({ zstr("onMetaData"),
            object({ { "width", num(width) }, { "height", num(height) }, { "framerate", num(25) } }) }));
    };
    native->processDataMessage(meta(320, 240));
    EXPECT_EQ(native->videoWidth(), 320);
    EXPECT_EQ(native->videoHeight(), 240);
    EXPECT_EQ(native->nominalFrameRate(), 25);
    native->processDataMessage(meta(640, 480));
    EXPECT_EQ(native->videoWidth(), 320);
    EXPECT_EQ(native->videoHeight(), 240);
    ::NetStream* other = playingStream();
    other->processDataMessage(meta(-1, 240));
    EXPECT_EQ(other->videoWidth(), 0);
    EXPECT_EQ(other->videoHeight(), 0);
    // Each onMetaData drops the cached "info" values and reaches the client.
    EXPECT_EQ(log,
        "forget;onMetaData:{};event:onMetaData/1@0;forget;onMetaData:{};event:onMetaData/1@0;"
        "forget;onMetaData:{};event:onMetaData/1@0;");
}

TEST_F(StreamDataMessagesTest, SampleAccessIsGrantedOnlyByItsValues)
{
    const struct {
        Bytes payload;
        bool audio;
        bool video;
    } cases[] = {
        { zstr("|RtmpSampleAccess"), false, false },
        { values({ zstr("|RtmpSampleAccess"), flag(true) }), true, false },
        { values({ zstr("|RtmpSampleAccess"), flag(true), flag(true) }), true, true },
        { values({ zstr("|RtmpSampleAccess"), flag(false), flag(true) }), false, true },
        { values({ zstr("|RtmpSampleAccess"), num(1), num(1) }), false, false },
    };
    for (const auto& c : cases) {
        ::NetStream* native = playingStream();
        EXPECT_EQ(native->processDataMessage(message(c.payload)), 1);
        EXPECT_EQ(native->audioSampleAccess(), c.audio);
        EXPECT_EQ(native->videoSampleAccess(), c.video);
    }
    EXPECT_EQ(log, "") << "nothing is dispatched";
}

// A buffered stream's sound channel learns what the grant says of its
// sound; without a buffer time it hears nothing.
TEST_F(StreamDataMessagesTest, ABufferedStreamsSoundChannelLearnsItsSampleAccess)
{
    const struct {
        uint32_t bufferTime;
        bool granted;
        int32_t state;
    } cases[] = { { 1000, true, CSoundChannel::kSampleAccessGranted },
        { 1000, false, CSoundChannel::kSampleAccessRefused }, { 0, true, 0 } };
    for (const auto& c : cases) {
        ::NetStream* native = playingStream();
        native->setBufferTime(c.bufferTime);
        CSoundChannel channel;
        native->playBuffer().setSoundChannel(&channel, 0x0F);
        EXPECT_EQ(native->processDataMessage(
                      message(values({ zstr("|RtmpSampleAccess"), flag(c.granted), flag(true) }))),
            1);
        EXPECT_EQ(channel.sampleAccess.load(), c.state) << c.bufferTime << " " << c.granted;
        native->playBuffer().setSoundChannel(nullptr, 0);
    }
}

TEST_F(StreamDataMessagesTest, ContentOfVersion11HearsTheHandlersWithoutADataEvent)
{
    for (int version : { 11, 12 }) {
        log.clear();
        ::NetStream* native = playingStream(version);
        native->processDataMessage(message(values({ zstr("onCuePoint"), zstr("c") }), 500));
        EXPECT_EQ(log, version == 11 ? "onCuePoint:c;" : "onCuePoint:c;event:onCuePoint/1@500;") << version;
    }
}

// The end of a file's play that brought no Play.Complete: content of
// version 12 and up hears one through its client and a NetDataEvent.
TEST_F(StreamDataMessagesTest, APlayCompleteTheStreamMakesIsForContentOfVersion12AndUp)
{
    const struct {
        int version;
        const char* heard;
    } cases[] = { { 11, "" }, { 12, "onPlayStatus:{};event:onPlayStatus/1@0;" },
        { 16, "onPlayStatus:{};event:onPlayStatus/1@0;" } };
    for (const auto& c : cases) {
        log.clear();
        playingStream(c.version)->dispatchPlayComplete();
        EXPECT_EQ(log, c.heard) << c.version;
    }
}

TEST_F(StreamDataMessagesTest, TheNewerFormNeedsAZeroFormatByte)
{
    ::NetStream* native = playingStream();
    Bytes payload = values({ zstr("onCuePoint"), zstr("c") });
    payload.insert(payload.begin(), 1);
    EXPECT_EQ(native->processDataMessage(message(payload, 0, 15)), 0);
    EXPECT_EQ(log, "");
    payload[0] = 0;
    EXPECT_EQ(native->processDataMessage(message(payload, 0, 15)), 1);
    EXPECT_EQ(log, "onCuePoint:c;event:onCuePoint/1@0;");
}

// The script stream: "info" reads the stored copy, and the data event
// carries the handler, its arguments and the time in seconds.
TEST_F(StreamDataMessagesTest, AScriptStreamReadsItsStoredMetaDataAndSendsTheDataEvent)
{
    auto* connection = static_cast<NetConnectionObject*>(newNetConnection());
    connection->connect(nullptr, nullptr, 0);
    ClassClosure* type = platformClass(platformlib::classes::NetStream);
    Atom argv[2] = { type->toAtom(), connection->toAtom() };
    auto* stream = hold(static_cast<NetStreamObject*>(atomPointer<ScriptObject>(type->construct(1, argv))));
    ::NetStream* native = stream->stream();
    native->setDirection(::NetStream::kPlaying);
    auto metaData = [&] { return get(stream->getInfo(), "metaData"); };
    EXPECT_TRUE(atomIsNull(metaData()));
    native->processDataMessage(message(values({ zstr("onMetaData"), object({ { "duration", num(12) } }) })));
    const Atom read = metaData();
    ASSERT_TRUE(atomIsObject(read) && !atomIsNull(read));
    EXPECT_EQ(core()->atomToNumber(get(atomPointer<ScriptObject>(read), "duration")), 12);
    native->processDataMessage(
        message(values({ zstr("onMetaData"), object({ { "duration", num(12) } }), num(3) })));
    EXPECT_TRUE(atomIsNull(metaData())) << "a third value";

    stream->addEventListener(str("mediaTypeData"), hold(listener([this](EventObject* e) {
        auto* info = atomPointer<ScriptObject>(get(e, "info"));
        auto* args = atomPointer<ScriptObject>(get(info, "args"));
        log += text(get(info, "handler")) + " " + text(args->getUintProperty(0)) + " "
            + std::to_string(core()->atomToNumber(get(e, "timestamp")));
    })),
        false, 0, false);
    ScriptAtom value = legacyText("c");
    stream->dispatchDataEvent("onCuePoint", &value, 1, 1.5);
    EXPECT_EQ(log, "onCuePoint c 1.500000");
}

// A decoder that takes every sample and shows nothing.
class TakingDecoder final : public MediaDecoder {
public:
    bool getCapabilities(VideoOutputHost*, DecoderCapabilities& caps) override
    {
        caps.addVideo(7);
        caps.addVideo(kNoCodec);
        caps.addAudio(kNoCodec);
        return true;
    }
    bool configure(CodecRecord&, AudioFormatRecord&) override { return true; }
    bool push(MediaSample* sample, bool) override
    {
        sample->release();
        return true;
    }
};

int32_t g_streamClock = 0;

// A recorded stream from a media server, as its client hears its end:
// the server's Play.Start, its pictures with a Play.Complete among them
// (held back), then the server's Play.Stop. Once the decoder drained,
// the client hears the Play.Complete, though the stream's buffer never
// filled; without the Play.Stop the stream waits for more and tells
// nothing.
TEST_F(StreamDataMessagesTest, AServerStreamsPlayCompleteGoesOutWhenItDrainedAfterTheServersStop)
{
    NetStreamDecoderFactory factory;
    factory.hardware = [](::NetStream*, View*, int32_t) -> MediaDecoder* { return new TakingDecoder; };
    factory.wrapper = [](::NetStream*) -> MediaDecoder* { return new TakingDecoder; };
    factory.clock = [](::NetStream*) { return g_streamClock; };
    setNetStreamDecoderFactory(factory);
    for (bool stopped : { false, true }) {
        SCOPED_TRACE(stopped ? "stopped by the server" : "still going");
        log.clear();
        g_streamClock = 10000;
        m_owners.push_back(std::make_unique<RecordingOwner>(player(), &log, 16));
        m_sessions.push_back(std::make_unique<NetConnection>(player()));
        m_natives.emplace_back(
            ::NetStream::create(player(), m_sessions.back().get(), m_owners.back().get(), nullptr));
        ::NetStream* native = m_natives.back().get();
        native->linkIntoConnection();
        native->setDirection(::NetStream::kPlaying);
        native->setQueueBufferTimes(3000, false);
        native->setDecodeOptions(::NetStream::kPreferHardware);
        auto status = [&](const char* code) {
            std::unique_ptr<MediaMessageBuffer> command(message(
                values({ zstr("onStatus"), num(0), null(), object({ { "code", zstr(code) } }) }), 0, 20));
            native->onCommandMessage(*command);
        };
        status("NetStream.Play.Start");
        native->playBuffer().push(streamtests::message(9, 0, { 0x17, 1, 0, 0, 0, 0xAA }));
        native->playBuffer().push(streamtests::message(9, 40, { 0x27, 1, 0, 0, 0, 0xBB }));
        EXPECT_EQ(native->processDataMessage(
                      message(values({ zstr("onPlayStatus"),
                                  object({ { "code", zstr("NetStream.Play.Complete") },
                                      { "level", zstr("status") }, { "description", zstr("end") } }) }),
                          40)),
            0);
        native->requestDecoderStart();
        native->startDecoding();
        ASSERT_NE(native->decoder(), nullptr);
        native->feederPass();
        native->feederPass();
        if (stopped)
            status("NetStream.Play.Stop");
        native->decoderClient().drained(0);
        for (int i = 0; i < 3; ++i) {
            g_streamClock += 500;
            native->update();
        }
        EXPECT_EQ(log, stopped ? "onPlayStatus:end;event:onPlayStatus/1@40;" : "");
        EXPECT_EQ(native->heldPlayComplete() == nullptr, stopped);
        m_natives.clear();
    }
    setNetStreamDecoderFactory({});
}

} // namespace
} // namespace tvmplus::player_vm_test
