// net/mediaserver/transport/RemotingBatch.h
//
// RemotingBatch: the calls and headers of a connection to an HTTP remoting
// gateway, sent as one packet per frame, and the processing of the reply
// packet: headers dispatched as methods of the connection object, results
// and status to the responders by the number in their target paths, and
// the statuses of a reply too new, a must-understand header nobody took
// and a message cut short.
//
// Packet, big-endian: version (2), header count (2), each header as name
// (2 + n), must-understand (1), value length (4) and value; message count
// (2), each message as target (2 + n), response (2 + n), body length (4)
// and body. In a reply the two lengths are read and not used: the value
// is decoded from what follows, and the position after it is where the
// next record starts.
//
// A flush posts the packet through the player's URL request queue to the
// connection URL, with a loader object that carries the batch as the
// request's target; the player hands the reply back (appendReply,
// finishReply). A batch that is no longer its connection's open one goes
// once its last loader has gone.
//
// The legacy form calls legacy functions; a script connection's form
// (ScriptAwareRemotingBatch) overrides status and dispatch.
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "player/core/net/RemotingReply.h"

#include <cstdint>
#include <string>
#include <vector>

class CorePlayer;
class LegacyScriptObject;
class NetConnection;

class RemotingBatch : public RemotingReplyReceiver {
public:
    static constexpr size_t kMinimumReply = 7;
    // The request kind of a call over HTTP in the player's URL queue.
    static constexpr int32_t kRequestKind = 642;

    // The connection object is the session's script object.
    RemotingBatch(std::string url, CorePlayer* player, NetConnection* session);
    ~RemotingBatch() override;
    RemotingBatch(const RemotingBatch&) = delete;
    RemotingBatch& operator=(const RemotingBatch&) = delete;

    // Ignored without a target or once closed; a missing response is "".
    void addCall(const char* target, const char* response, const uint8_t* body, uint32_t length);
    // Ignored without a name or once closed. A header of the same name
    // (ASCII case aside) is replaced, or removed when no value is given.
    void setHeader(const char* name, bool mustUnderstand, const uint8_t* value, uint32_t length);
    // The packet of what is queued (nothing without a message), which
    // empties the message list and counts one more request in flight.
    std::vector<uint8_t> takePacket();
    // Once per frame: what is queued goes out as one POST to the
    // connection URL. True when the player's queue took the request (the
    // session then opens the next batch); false with nothing queued or
    // when the queue refused it (the calls are dropped without a status
    // and the batch collects the next ones).
    bool flush();
    bool hasCalls() const { return !m_messages.empty(); }
    // No loader carries the batch any more: no reply can come.
    bool hasNoLoaders() const { return m_loaders.empty(); }
    // The headers of another batch, in order (the open batch after a
    // flush repeats them).
    void copyHeadersFrom(const RemotingBatch& other);

    void appendReply(const uint8_t* bytes, size_t length) override;
    // The reply received so far processed; a reply of 6 bytes or fewer is
    // ignored (its request still counts as in flight).
    void finishReply() override;
    // The sandbox refused the call's request: "NetConnection.Call.Prohibited"
    // on the connection (a script connection hears a security error).
    void callRefused(const char* url, const char* requesterUrl) override;

    // Flushes what is queued, then an empty "status" to the connection;
    // the batch takes no more calls.
    void close();
    bool isClosed() const { return m_closed; }
    // A closed batch whose replies are all in: its owner may destroy it.
    bool isFinished() const { return m_closed && m_inFlight == 0; }
    uint16_t messageCount() const { return m_messageCount; }
    int32_t requestsInFlight() const { return m_inFlight; }
    const std::string& url() const { return m_url; }
    NetConnection* session() const { return m_session; }
    CorePlayer* player() const { return m_player; }
    LegacyScriptObject* connection() const override;
    // The numbers of the responders the reply being processed answered.
    std::vector<int32_t>& answered() { return m_answered; }

    // The connection's "onStatus" (a legacy object of level, code,
    // description and details), as a dispatch of that name.
    virtual void status(const char* level, const char* code, const char* description, const char* details);
    // A header (isMessage false) or a message of the reply: target's
    // method with value; true when a handler took it.
    virtual bool dispatch(const char* target, ScriptAtom value, bool isMessage, bool mustUnderstand);

private:
    struct Header {
        std::string name;
        std::vector<uint8_t> encoded; // must-understand, value length, value
    };
    void processReply(const uint8_t* bytes, size_t length);
    LegacyScriptObject* newLoader();
    static void releaseLoader(LegacyScriptObject* loader, void* data);

    std::string m_url;
    CorePlayer* m_player;
    NetConnection* m_session;
    std::vector<Header> m_headers;
    std::vector<std::vector<uint8_t>> m_messages;
    uint16_t m_messageCount = 0;
    uint16_t m_version = 0;
    std::vector<int32_t> m_answered;
    std::vector<uint8_t> m_reply;
    int32_t m_inFlight = 0;
    bool m_closed = false;
    // The loader objects that still carry this batch (not counted: each
    // tells the batch when it goes, and the batch clears them when it goes
    // first).
    std::vector<LegacyScriptObject*> m_loaders;
};
