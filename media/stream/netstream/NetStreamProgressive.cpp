// media/stream/netstream/NetStreamProgressive.cpp: a null connection's
// stream playing a file or appended bytes.
#include "media/stream/netstream/NetStreamProgressive.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/RCScriptAtom.h"
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/NetStreamNatives.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"

#include <algorithm>
#include <cmath>

NetStreamProgressive::NetStreamProgressive(NetStream* owner)
    : stream(owner)
    , append(this)
{
}

NetStreamProgressive::~NetStreamProgressive()
{
    // This drops only the stream's own reference. A FilePlaybackSink still attached to a download
    // holds another, so the object may outlive this one.
    if (playback)
        playback->releaseRef();
}

void NetStreamProgressive::playbackStatus(const char* code, const char* level, const char* details)
{
    stream->notifyStatus(code, level, nullptr, details);
}

NetStreamBuffer& NetStreamProgressive::playbackBuffer()
{
    return stream->playBuffer();
}

uint32_t NetStreamProgressive::secondBufferTime()
{
    return stream->playBufferState().bufferTimeMax;
}

bool NetStreamProgressive::hasNoAudioCodec()
{
    return stream->codecs().audioCodec == kNoCodec;
}

bool NetStreamProgressive::audioBufferedFor(uint32_t ms)
{
    NetStreamBuffer& buffer = stream->playBuffer();
    // The queue must hold something as well as be long enough. Otherwise an empty queue would pass
    // for ms = 0.
    return buffer.hasQueued(NetStreamBuffer::kAudio) && buffer.queueDuration(NetStreamBuffer::kAudio) >= ms;
}

void NetStreamProgressive::wakeStream()
{
    stream->wakeFeeder();
}

void NetStreamProgressive::queueDataMessage(std::shared_ptr<MediaMessageBuffer> message)
{
    // The stream takes a copy and the caller's shared message stays as it is. When clone gives
    // null, the message is dropped without notice.
    if (MediaMessageBuffer* copy = message->clone(nullptr))
        stream->takeData(copy);
}

void NetStreamProgressive::handOff(const std::string&)
{
    // No platform playback path takes a URL here (the stream reports no
    // MP4 or playlist hand-off), so nothing is ever handed off.
}

CTFileManager* NetStreamProgressive::playerFileManager()
{
    return stream->player() ? stream->player()->getFileManager() : nullptr;
}

void NetStreamProgressive::pushAppended(std::shared_ptr<MediaMessageBuffer> message)
{
    // The message is queued before the wake, so a feeder that wakes finds it there.
    stream->playBuffer().push(std::move(message), false);
    stream->wakeFeeder();
}

void NetStreamProgressive::seekPoint(double seconds, double position)
{
    NetStreamOwner* owner = stream->ownerObject();
    if (!owner)
        return;
    RCScriptAtom values[2] = {};
    values[0].setNumber(stream->player(), seconds);
    values[1].setNumber(stream->player(), position);
    const ScriptAtom plain[2] = { values[0], values[1] };
    // The handler reads the two numbers through plain, so values may be released only after the
    // call returns.
    owner->callClientHandler("onSeekPoint", plain, 2);
    values[0].release();
    values[1].release();
}

uint32_t NetStreamProgressive::appendStreamId()
{
    return stream->streamId();
}

// --- The stream's side -------------------------------------------------------------------

NetStreamProgressive& NetStream::progressive()
{
    // Made on first use: a stream that neither plays a file nor appends bytes has none. Code that
    // only asks, such as filePlayback and appendState, tests the pointer so as not to create it.
    if (!m_progressive)
        m_progressive = std::make_unique<NetStreamProgressive>(this);
    return *m_progressive;
}

FilePlayback* NetStream::filePlayback() const
{
    return m_progressive ? m_progressive->playback : nullptr;
}

// Pausing and resuming both leave the clock frozen at m_time in milliseconds, so 2.5 s freezes at
// 2500. A clock that is already frozen keeps the time it holds.
void NetStream::pauseLocalDecoding(bool paused)
{
    if (paused) {
        // The mixer's lock comes before the decoder's.
        m_playBuffer.stopAudioOutput();
    } else if (SObject* node = attachedVideoNode()) {
        node->invalidate();
    }
    std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
    if (paused) {
        if (m_decoder)
            m_decoder->pause(currentTimeMs(), 1000);
        m_decoderPaused = true;
    } else {
        if (m_decoder)
            m_decoder->resume();
        m_feederEvent.signal();
        m_decoderPaused = false;
    }
    // The clock starts again from here once the update lets it: a pause
    // takes no time out of the media.
    if (!m_timeFrozen)
        freezeTime(int32_t(std::llround(m_time * 1000)));
}

double NetStream::progressiveBytes(bool total) const
{
    FilePlayback* playback = filePlayback();
    if (!playback)
        return 0;
    // A negative length counts as 0, so -1 from the playback is reported as 0 bytes.
    return double(std::max<int64_t>(total ? playback->expectedLength() : playback->currentLength(), 0));
}

FilePlayback* NetStream::createFilePlayback(int32_t contentVersion)
{
    NetStreamProgressive& p = progressive();
    if (p.playback)
        p.playback->releaseRef();
    // The stream keeps the new object's first reference until the next createFilePlayback,
    // cancelLoads or the destructor releases it. The caller gets a borrowed pointer.
    p.playback = new FilePlayback(&p, contentVersion, ownerObject() != nullptr);
    return p.playback;
}

namespace {

// Passes a download's bytes on to the playback. It holds its own reference, so data that arrives
// after the stream has let go of the playback still reaches a live object.
class FilePlaybackSink final : public ProgressiveVideoLoader::Sink {
public:
    explicit FilePlaybackSink(FilePlayback* playback)
        : m_playback(playback)
    {
        m_playback->addRef();
    }
    ~FilePlaybackSink() override { m_playback->releaseRef(); }
    // A copied sink would release a reference it had never added.
    FilePlaybackSink(const FilePlaybackSink&) = delete;
    FilePlaybackSink& operator=(const FilePlaybackSink&) = delete;
    void progressiveData(const uint8_t* bytes, int32_t count, int64_t bytesTotal) override
    {
        // Empty chunks are held back because onData with null and 0 is how progressiveComplete
        // reports the end. Passing one on would look like a finished download.
        if (bytes && count > 0)
            m_playback->onData(bytes, uint64_t(count), bytesTotal);
    }
    void progressiveComplete(int64_t bytesTotal) override { m_playback->onData(nullptr, 0, bytesTotal); }

private:
    FilePlayback* m_playback;
};

} // namespace

std::unique_ptr<ProgressiveVideoLoader::Sink> progressiveVideoSinkFor(VHgc::RCObject* target)
{
    // Only a stream's play asks for these downloads, with its legacy object
    // as the target.
    NetStream* stream = netstreamnatives::streamOf(static_cast<LegacyScriptObject*>(target));
    // The playback must exist before the download asks for its sink. Without one the answer is
    // null.
    FilePlayback* playback = stream ? stream->filePlayback() : nullptr;
    if (!playback)
        return nullptr;
    return std::make_unique<FilePlaybackSink>(playback);
}

void NetStream::cancelLoads()
{
    if (m_legacyPeer && player())
        player()->cancelProgressiveLoads(m_legacyPeer);
    if (!m_progressive || !m_progressive->playback)
        return;
    FilePlayback* playback = m_progressive->playback;
    // The field is cleared before the release, so whatever the release sets off no longer finds
    // this playback through filePlayback.
    m_progressive->playback = nullptr;
    playback->releaseRef();
}

void NetStream::tickFilePlayback()
{
    if (!m_progressive)
        return;
    // The exchange reads and clears the request in one step, so each request closes the stream
    // once and one raised meanwhile is kept for the next tick. A tick that closes does no playback
    // work.
    if (m_progressive->closeRequested.exchange(false)) {
        close();
        return;
    }
    FilePlayback* playback = m_progressive->playback;
    if (!playback)
        return;
    // A handler that closes the stream drops the stream's reference; the
    // tick's own keeps the object until it returns.
    playback->addRef();
    if (m_preloading)
        playback->deliverPreloadData();
    else
        playback->tick();
    playback->releaseRef();
}

void NetStream::enterDataGeneration()
{
    m_appendMode = true;
    progressive().append.restart();
    resetAppendedData();
}

void NetStream::resetAppendedData(bool needHeader)
{
    progressive().append.reset(needHeader);
}

void NetStream::appendBytes(const uint8_t* bytes, size_t length)
{
    // More bytes after an end mean that playback goes on: the end mark is taken back, and if the
    // end was already signalled the decoder is told to restart. Both happen before the parse,
    // which can queue messages and wake the feeder.
    m_playBuffer.setReachedEnd(false);
    if (m_endSignalled)
        m_decoderRestart = true;
    progressive().append.parse(bytes, length);
}

void NetStream::appendBytesAction(const std::string& action)
{
    // Only resetBegin makes the parser expect a file header again; resetSeek goes on without one.
    // The end of the stream is noted only if the parser's endSequence returns true. Any other
    // action does nothing.
    if (action == "resetBegin")
        resetAppendedData(true);
    else if (action == "resetSeek")
        resetAppendedData(false);
    else if (action == "endSequence" && progressive().append.endSequence())
        m_playBuffer.noteEndOfStream();
}

AppendState* NetStream::appendState()
{
    return m_progressive ? &m_progressive->append : nullptr;
}

void NetStream::wakeFeeder()
{
    m_feederEvent.signal();
}
