// net/mediaserver/protocol/NetStreamHooks.h
//
// NetStreamHooks: what the connection I/O asks of one stream of its
// session. The stream layer's native stream object implements it (a test
// stream does in the tests); the connection only routes, and what a stream
// does with each intake and control event is the stream's own affair.
//
// Every call comes from a transport thread with the session's stream-list
// lock held, so a stream leaves the list before it goes away.
#pragma once

#include <cstdint>

#include <string>

class LegacyScriptObject;
class MediaMessageBuffer;
class MediaMessageQueue;
namespace tvmplus {
class ScriptObject;
}

class NetStreamHooks {
public:
    virtual uint32_t streamId() const = 0;
    virtual bool isClosing() const { return false; }
    // The queue the stream posts through and collects from.
    virtual MediaMessageQueue* mainQueue() = 0;
    // While the stream's object is being destroyed its queue gives nothing.
    virtual bool isBeingDestroyed() const { return false; }

    // How the stream's messages travel on peer-to-peer flows: audio has a
    // third state, never set (-1); the buffer time in seconds.
    struct Reliability {
        int audio = -1;
        bool video = true;
        bool data = true;
        double bufferTime = 0;
    };
    virtual Reliability reliability() const { return {}; }
    // The peer a stream plays from directly, as hexadecimal digits: its
    // flows go to that peer (introduced through the server) rather than to
    // the server. Null for a server's stream or a group's.
    virtual const char* directPeerId() const { return nullptr; }
    // Whether the stream's messages go to peers: they are given without
    // waiting for a stream id from the server.
    virtual bool sendsToPeers() const { return false; }
    // Main thread: a peer's flow is about to feed this stream, which takes
    // the stream id that flow names; then, once it does, the session's
    // nonces.
    virtual void takePeerStreamId(uint32_t /*id*/) { }
    virtual void acceptedPeerFlow(const std::string& /*nearNonce*/, const std::string& /*farNonce*/) { }
    // Main thread: the peer's flow feeding this stream has ended; the
    // stream is over.
    virtual void peerFlowClosed() { }
    // The stream's script object, none without one.
    virtual tvmplus::ScriptObject* scriptObject() const { return nullptr; }
    // The legacy object whose release ends the stream, none without one.
    virtual LegacyScriptObject* legacyObject() const { return nullptr; }

    // The one intake for data, audio and video when the stream asks for it.
    virtual bool usesSingleIntake() const { return false; }
    // Size accounting by message type, for sent and received messages.
    virtual void accountMessage(uint8_t /*type*/, uint32_t /*size*/, bool /*received*/) { }
    // The intakes take the message over; by default each lands in the main
    // queue's incoming list.
    virtual void takeData(MediaMessageBuffer* message);
    virtual void takeAudio(MediaMessageBuffer* message);
    virtual void takeVideo(MediaMessageBuffer* message);
    virtual void takeSingle(MediaMessageBuffer* message);
    // Any other type: the incoming list of the message's media class.
    virtual void takeIncoming(MediaMessageBuffer* message, int mediaClass);

    // User control events 0, 1, 2, 4, 5, 31 and 32 for this stream.
    virtual void controlEvent(int /*eventType*/) { }
    // The value of events 43 to 45 (flag: event 44).
    virtual void valueEvent(uint32_t /*value*/, bool /*flag*/) { }
    virtual void clearValueEventMark() { }
    virtual void resetPendingPosition() { }
    // False when the transport's thread suspends, true when it resumes.
    virtual void transportSuspended(bool /*resumed*/) { }
    // Main thread, the list lock held: the session closes and forgets its
    // streams; the stream lets go of it while its writer still stands.
    virtual void sessionClosing() { }
    // Main thread, the session's network tick: the stream takes its due
    // data messages, at most 17; the count taken.
    virtual int pumpDataMessages() { return 0; }
    // Main thread, the session's network tick, after its data and events:
    // the stream's media step (it plays what it took in); whether it still
    // holds media to play.
    virtual bool mediaStep() { return false; }
    // Main thread: a status the stream queued on the session's event
    // queue, with its one extra key (null for none).
    virtual void deliverQueuedStatus(
        const char* /*code*/, const char* /*level*/, const char* /*key*/, double /*value*/)
    {
    }

protected:
    ~NetStreamHooks() = default;
};
