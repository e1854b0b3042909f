// player/core/PlayerStreams.cpp: the walk of the player's streams, the
// player-wide operations on them, and the deferred URL streams.
#include "player/core/PlayerStreams.h"

#include "net/access/URLStream.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/PlayerVideoList.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/RCObject.h"

#include <algorithm>

namespace {

StreamOperations& registeredOperations()
{
    static StreamOperations operations;
    return operations;
}

// A visitor whose action is one call of each stream.
template <typename Action> class EachStream final : public StreamVisitor {
public:
    explicit EachStream(Action action)
        : m_action(action)
    {
    }
    bool visitStream(NetStreamHooks* stream) override
    {
        m_action(stream);
        return false;
    }

private:
    Action m_action;
};

template <typename Action> void eachStream(CorePlayer& player, Action action)
{
    EachStream<Action> visitor(action);
    player.forEachStream(visitor);
}

using StreamStep = void (*)(NetStreamHooks* stream);

// Every stream given to one of the operations that take only the stream;
// nothing is walked while the stream code has registered none.
void eachStreamRuns(CorePlayer& player, StreamStep StreamOperations::*operation)
{
    if (StreamStep run = streamOperations().*operation)
        eachStream(player, run);
}

} // namespace

uint32_t networkMemoryKiB(CorePlayer& player)
{
    const auto count = streamOperations().bufferedBytes;
    if (!count)
        return 0;
    uint64_t bytes = 0;
    eachStream(player, [&](NetStreamHooks* stream) { bytes += count(stream); });
    return uint32_t(std::min<uint64_t>(bytes / 1024, UINT32_MAX));
}

void setStreamOperations(const StreamOperations& operations)
{
    registeredOperations() = operations;
}

const StreamOperations& streamOperations()
{
    return registeredOperations();
}

StreamWalkKeepAlive::StreamWalkKeepAlive(VHgc::GC* gc)
    : m_gc(gc)
{
}

StreamWalkKeepAlive::~StreamWalkKeepAlive()
{
    // Unrooted first: a count that falls to nothing enters the zero-count
    // table, whose next reap finds the object unreached.
    m_root.reset();
    for (VHgc::RCObject* object : m_objects)
        object->decrementRef();
}

void StreamWalkKeepAlive::add(VHgc::RCObject* object)
{
    if (!object || holds(object))
        return;
    object->incrementRef();
    m_objects.push_back(object);
    if (!m_gc)
        return;
    // The root follows the list's storage as it grows.
    const size_t bytes = m_objects.size() * sizeof(VHgc::RCObject*);
    if (m_root)
        m_root->setMemory(m_objects.data(), bytes);
    else
        m_root = std::make_unique<VHgc::GCRoot>(m_gc, m_objects.data(), bytes);
}

bool StreamWalkKeepAlive::holds(const VHgc::RCObject* object) const
{
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

bool CorePlayer::forEachStream(StreamVisitor& visitor)
{
    MediaSessionList* sessions = m_networkServices->mediaSessions().get();
    if (!sessions)
        return false;
    StreamWalkKeepAlive keep(m_gc);
    // A walk started by an action of another one publishes its own list
    // for its duration, then the outer one's again.
    StreamWalkKeepAlive* outer = m_streamWalk;
    m_streamWalk = &keep;
    const bool ended = sessions->walkStreams(*this, visitor, keep);
    m_streamWalk = outer;
    return ended;
}

void CorePlayer::pauseOrResumeAllStreams(int32_t mode)
{
    if (mode == 1)
        resumePlaybackOfAllStreams();
    else if (const auto pause = streamOperations().pausePlayback)
        eachStream(*this, [pause](NetStreamHooks* stream) { pause(stream, 0); });
    tellPlayerVideos(this, mode == 1);
}

void CorePlayer::collectAllStreams(tvmplus::ArrayObject* array)
{
    const StreamOperations& operations = streamOperations();
    if (!array || !operations.appendToArray)
        return;
    eachStream(*this, [&](NetStreamHooks* stream) { operations.appendToArray(stream, array); });
}

void CorePlayer::releaseDecodersOfAllStreams()
{
    eachStreamRuns(*this, &StreamOperations::releaseDecoderResources);
}

void CorePlayer::resumePlaybackOfAllStreams()
{
    eachStreamRuns(*this, &StreamOperations::resumePlayback);
}

void CorePlayer::suspendOutputOfAllStreams()
{
    eachStreamRuns(*this, &StreamOperations::suspendOutput);
}

void CorePlayer::restoreOutputOfAllStreams()
{
    eachStreamRuns(*this, &StreamOperations::restoreOutput);
}

void CorePlayer::resetAllStreams()
{
    eachStreamRuns(*this, &StreamOperations::resetDecoderState);
}

void CorePlayer::pauseAllStreamsButOne(NetStreamHooks* except, int32_t mode)
{
    const StreamOperations& operations = streamOperations();
    const int32_t opposite = mode == 0 ? 1 : 0;
    eachStream(*this, [&](NetStreamHooks* stream) {
        if (stream != except && operations.pausePlayback)
            operations.pausePlayback(stream, opposite);
    });
}

void CorePlayer::deferStream(URLStream* stream)
{
    if (!stream)
        return;
    if (m_shutDown || m_cleanedUp) {
        stream->transport.reset();
        return;
    }
    m_deferredStreams.push_back(stream);
}

URLStream* CorePlayer::takeDeferredStream()
{
    if (m_deferredStreams.empty())
        return nullptr;
    URLStream* oldest = m_deferredStreams.front();
    m_deferredStreams.erase(m_deferredStreams.begin());
    return oldest;
}

void CorePlayer::forgetDeferredStream(URLStream* stream)
{
    m_deferredStreams.erase(
        std::remove(m_deferredStreams.begin(), m_deferredStreams.end(), stream), m_deferredStreams.end());
}
