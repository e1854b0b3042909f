// player/core/PlayerStreams.h
//
// The player's walk of its media streams: every stream of every network
// connection, the connections in their list's order and each one's
// streams in theirs. The connections belong to the media-server client,
// which walks them for the player (MediaSessionList::walkStreams); what
// the player-wide operations do to each stream is the stream code's, which
// registers its operations at start-up (setStreamOperations). Without
// either the walks visit nothing.
//
// A walk keeps the objects whose release would end a connection or a
// stream (their script and legacy objects) alive until it is over, so an
// operation that runs script code or a collection meets no stream being
// destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CorePlayer;
class NetConnection;
class NetStreamHooks;

namespace tvmplus {
class ArrayObject;
}

namespace VHgc {
class GC;
class GCRoot;
class RCObject;
} // namespace VHgc

// What one walk does: the filter decides whether a connection's streams
// are visited, the action runs for each stream visited and ends the walk
// by answering true.
class StreamVisitor {
public:
    virtual bool visitConnection(NetConnection* connection)
    {
        (void)connection;
        return true;
    }
    virtual bool visitStream(NetStreamHooks* stream) = 0;

protected:
    ~StreamVisitor() = default;
};

// The objects held for one walk: each counted (no reap takes it) and
// reached from a root (no sweep does) until the walk ends.
class StreamWalkKeepAlive {
public:
    explicit StreamWalkKeepAlive(VHgc::GC* gc);
    ~StreamWalkKeepAlive();
    StreamWalkKeepAlive(const StreamWalkKeepAlive&) = delete;
    StreamWalkKeepAlive& operator=(const StreamWalkKeepAlive&) = delete;

    // Null and objects already held are ignored.
    void add(VHgc::RCObject* object);
    size_t size() const { return m_objects.size(); }
    bool holds(const VHgc::RCObject* object) const;

private:
    VHgc::GC* m_gc;
    std::vector<VHgc::RCObject*> m_objects;
    std::unique_ptr<VHgc::GCRoot> m_root;
};

// The per-stream operations the player-wide ones run, registered by the
// stream code; an entry left empty does nothing.
struct StreamOperations {
    // The stream's output runs again (decoding restarts where it stopped).
    void (*resumePlayback)(NetStreamHooks* stream) = nullptr;
    // The stream gives up its hardware playback by mode (0: the player
    // pauses every stream; 1: another stream took the hardware).
    void (*pausePlayback)(NetStreamHooks* stream, int32_t mode) = nullptr;
    void (*suspendOutput)(NetStreamHooks* stream) = nullptr;
    void (*restoreOutput)(NetStreamHooks* stream) = nullptr;
    // The decoder goes, to be made again for the current target.
    void (*releaseDecoderResources)(NetStreamHooks* stream) = nullptr;
    // What the decoder was last told of its target is forgotten.
    void (*resetDecoderState)(NetStreamHooks* stream) = nullptr;
    // The stream's script object appended to a script array (a stream
    // without one adds nothing).
    void (*appendToArray)(NetStreamHooks* stream, tvmplus::ArrayObject* array) = nullptr;
    // The bytes the stream holds of audio, video and data, its decoder's
    // share included.
    uint64_t (*bufferedBytes)(NetStreamHooks* stream) = nullptr;
};
void setStreamOperations(const StreamOperations& operations);
const StreamOperations& streamOperations();

// The KiB (truncated) the player's streams hold buffered: the network
// memory of its telemetry figures. 0 while the stream code has registered
// no count.
uint32_t networkMemoryKiB(CorePlayer& player);
