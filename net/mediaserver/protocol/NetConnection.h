// net/mediaserver/protocol/NetConnection.h
//
// NetConnection: the native session of one media-server connection. It
// owns the NetConnectionIO and its own message queue (the command chunk
// stream, weight 10, chunk stream 3), the one-slot outbox of the connect
// command, the streams with their stream-list lock, and the status codes
// the transport threads queue. Bound to a player and its legacy
// NetConnection object (held weakly), it answers the server's commands on
// the main thread in the player's network tick: the connect answer, the
// results of calls made with a responder, status, and calls of client
// methods, which it answers on message stream 0.
//
// The script-visible operations are virtual: the legacy form calls legacy
// functions and "onStatus"; the form of a script connection
// (ScriptAwareSession) routes them to its script object. A status being
// raised is never re-entered: connect, close and further status requests
// on the session do nothing meanwhile.
//
// Outbox: none, a connect command, or taken. Every message source asks it
// first: a waiting command goes out on whichever chunk stream asks; while
// it is taken (sent, its answer not yet in) no queue gives anything; the
// answer posts none and the queues' own messages go.
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "net/mediaserver/ZmfReaderHandle.h"
#include "net/mediaserver/ZmfWriterHandle.h"
#include "net/mediaserver/protocol/ChunkStreamState.h"
#include "net/mediaserver/protocol/NetEventQueue.h"
#include "runtime/gc/GCRoot.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CorePlayer;
class ScriptPlayer;
class LegacyScriptObject;
class MediaMessageBuffer;
class MediaMessageQueue;
class NetConnectionIO;
class NetGroupHooks;
class NetStreamHooks;
class RemotingBatch;
class WeakObjectHandle;
namespace tvmplus {
class ScriptObject;
class Zmf0Writer;
} // namespace tvmplus

class NetConnection {
public:
    static constexpr uint32_t kCommandWeight = 10;
    static constexpr uint32_t kCommandSourceTag = 2;
    // Commands taken from a queue in one tick, values decoded from one.
    static constexpr int kCommandsPerTick = 16;
    static constexpr int kMaxCommandValues = 64;
    // Keeps a non-local session alive after its transport starts closing.
    static constexpr uint32_t kKeepAliveCapability = 0x20;

    // retired: the player's list of retired connections, which its network
    // step reaps; without one the session waits for its own connection's
    // threads when it goes away.
    NetConnection(MediaClockSource clock, void* clockData, NetConnectionIO** retired = nullptr);
    // A session of player: the player's clock stamps its messages and its
    // list of retired connections takes the transport at close.
    explicit NetConnection(CorePlayer* player);
    virtual ~NetConnection();
    NetConnection(const NetConnection&) = delete;
    NetConnection& operator=(const NetConnection&) = delete;

    NetConnectionIO& io() { return *m_io; }
    // None once the session closed (its connection is retired).
    NetConnectionIO* connectionIO() const { return m_io; }
    void signalSend();
    MediaMessageQueue& queue() { return *m_queue; }

    // Any thread: stores the connect command (or none) and wakes the sender.
    void postOutbox(MediaMessageBuffer* message);
    // Send thread: the outbox's command (which marks it taken), or none;
    // taken tells whether the outbox is (now) marked taken.
    MediaMessageBuffer* takeOutbox(bool* taken);

    void queueStatusCode(const std::string& code);
    std::vector<std::string> takeStatusCodes();

    std::recursive_mutex& streamListLock() { return m_streamListLock; }
    void addStream(NetStreamHooks* stream);
    void removeStream(NetStreamHooks* stream);
    // Under the stream-list lock: the first stream with id (not closing
    // when skipClosing), or none.
    NetStreamHooks* findStream(uint32_t id, bool skipClosing);
    const std::vector<NetStreamHooks*>& streams() const { return m_streams; }
    // Under the stream-list lock: whether stream is still one of ours.
    bool hasStream(NetStreamHooks* stream);
    // Main thread: each stream takes its due data messages.
    void pumpStreamData();
    // Main thread: each stream's media step; whether any still holds
    // media to play.
    bool pumpStreamMedia();

    // The session's NetGroups, under their own lock: a group that leaves
    // takes its queued events with it.
    void addGroup(NetGroupHooks* group);
    void removeGroup(NetGroupHooks* group);
    bool hasGroup(NetGroupHooks* group);

    // Any thread: an event for the main thread's event pump.
    NetEventQueue& eventQueue() { return m_events; }
    // Main thread: the queued events in order; a stream's status reaches
    // it only while it is still one of the session's streams, a group's
    // event likewise; then each group's network tick.
    void deliverQueuedEvents();
    // Main thread: the peer-to-peer glue's "setPeerInfo" command on the
    // session's own queue; nothing without a glue.
    void sendPeerInfo();
    // Main thread: each flow a peer opened is answered; a stream the
    // script side makes for it takes it ("NetStream.Connect.Success" on
    // the session with that stream), or, beyond the connection's peer
    // limit or without a script side, it is refused.
    void answerPeerFlows();

    // The index a peer stream of this connection takes (1 for the first).
    uint32_t nextPeerStreamIndex() { return ++m_peerStreamCounter; }
    // The user control message set-buffer-length (event 3) telling the
    // server a stream's buffer time; false when it did not go.
    bool sendSetBufferLength(uint32_t streamId, uint32_t bufferMs);

    // Capability bit 0x20 of the connect answer: handle event 44.
    uint32_t capabilities() const { return m_capabilities; }
    void setCapabilities(uint32_t capabilities) { m_capabilities = capabilities; }
    bool isLocal() const { return m_local; }

    // The close sequence's transport half: the command chunk stream closes,
    // the connection forgets the session and is retired. Once.
    void close();

    // --- The session as its player and its script object see it ---------------------
    CorePlayer* player() const { return m_player; }
    // The legacy NetConnection object, held weakly: null once it is gone.
    void bind(LegacyScriptObject* object);
    LegacyScriptObject* scriptObject() const;
    void setLocal(bool local) { m_local = local; }
    bool isRemoting() const { return m_remoting; }
    void setRemoting(bool remoting) { m_remoting = remoting; }
    bool isRaisingStatus() const { return m_raisingStatus; }
    bool isClosed() const { return m_closed; }
    const std::string& url() const { return m_url; }
    void setUrl(std::string url) { m_url = std::move(url); }
    uint32_t nextTransactionId() const { return m_nextTransaction; }
    // A pending call for responder with the next transaction id (which
    // advances); the id.
    uint32_t addPendingCall(ScriptAtom responder);
    // The responder of the pending call id (undefined when none); with
    // take it leaves the table and its count is the caller's to release.
    ScriptAtom pendingResponder(uint32_t id, bool take);
    void releasePendingCalls();
    size_t pendingCallCount() const { return m_pendingCalls.size(); }
    void advanceTransactionId() { ++m_nextTransaction; }
    // The commands sent that the server answers ("_result" or "_error")
    // and whose answers this side has not taken yet: the connect while
    // its outbox is in use, and the calls pending.
    size_t answersOwed();
    // For a host on a virtual clock (the connection's intake watched):
    // waits until every answer owed has reached the session's queue, or
    // the server has sent nothing new for a short quiet time (one that
    // never answers plays on as it would), or deadline. True at once when
    // the intake cannot tell.
    bool settleAnswers(std::chrono::steady_clock::time_point deadline);

    // The session's operations, which the script connection's form
    // overrides. callFunction: the target's function name with the
    // arguments, then the queued actions; true when it ran.
    virtual bool callFunction(
        LegacyScriptObject* target, const char* name, const ScriptAtom* args, int32_t count);
    // A method the server names: a name without "/" is target's own, one
    // with "/" a target path (from the root movie when it starts with
    // "/") to the function, whose part before the last "/" is the object
    // it runs on. True when it ran; its answer is left in result.
    virtual bool invokeClientMethod(LegacyScriptObject* target, const char* name, const ScriptAtom* args,
        int32_t count, ScriptAtom* result);
    // The responder's "onResult" (isResult) or "onStatus" with value.
    virtual bool callResponder(ScriptAtom responder, bool isResult, ScriptAtom value);
    // The format of commands: 3 sends type 17 with a leading 0 byte.
    virtual int32_t messageEncoding() const { return 0; }
    // Status to the object's "onStatus": info when given (its "level"
    // decides the fallback), else a new object of code, level and the
    // description and details when given. An unheard "error" goes to the
    // "onStatus" of the global "System" object. With wantResult, true only
    // when the handler answered true.
    virtual bool raiseStatus(const char* code, const char* level, const char* description,
        const char* details, const ScriptAtom* info, bool wantResult);
    // The script object of a script connection, none here; with one the
    // codecs carry its values.
    virtual tvmplus::ScriptObject* scriptContext() const { return nullptr; }
    // A new stream of the script side for a peer (farId, hexadecimal) that
    // opened a flow toward this connection; none here.
    virtual NetStreamHooks* constructPeerStream(const std::string& farId)
    {
        (void)farId;
        return nullptr;
    }
    // The most streams peers may feed at once.
    virtual int32_t maxPeerConnections() const { return 8; }
    // A status about stream raised on the session, with the member
    // "stream" (the stream's script object) where there is one.
    virtual bool raiseStreamStatus(const char* code, const char* level, NetStreamHooks* stream)
    {
        (void)stream;
        return raiseStatus(code, level, nullptr, nullptr, nullptr, false);
    }
    // Any thread: the same status queued for the event pump, so that no
    // script code runs where it is asked for (inside a stream's
    // construction); dropped when stream leaves the session first.
    void queueStreamStatus(const char* code, const char* level, NetStreamHooks* stream);
    // Forgets the script object (its native data cleared first when the
    // keep-alive capability holds on a non-local session).
    virtual void detach();
    virtual int32_t objectEncoding() const { return 0; }
    // The batch of a connection to an HTTP remoting gateway.
    virtual RemotingBatch* createRemotingBatch(const std::string& url);
    // The open batch (the last, not closed), or none.
    RemotingBatch* openBatch() const;
    void addRemotingBatch(RemotingBatch* batch);
    // Once per frame: the batches whose replies can no longer come (not
    // the open one, no loader left) go; then the open batch's calls are
    // posted, and when the player's queue takes them a new open batch,
    // repeating the headers, takes its place while the old one waits for
    // its reply.
    void sendRemotingBatch();
    // Every batch closed (each tells the connection).
    void closeRemotingBatches();
    size_t remotingBatchCount() const { return m_batches.size(); }

    // The server accepted the connect: a script connection links its
    // remote shared objects to the session here.
    virtual void connectedToServer() { }
    // A shared-object message (types 19 and 16) of the session's queue;
    // none here.
    virtual void deliverSharedObjectMessage(int32_t /*type*/, const uint8_t* /*bytes*/, size_t /*length*/) { }
    // Up to 16 shared-object messages of the session's queue delivered
    // (empty ones dropped).
    void processSharedObjectMessages();

    // Whether the session's script object belongs to movie (a script
    // connection's does; the legacy engine's movies own theirs through
    // their objects).
    virtual bool belongsToMovie(ScriptPlayer* /*movie*/) const { return false; }

    // Sets "isConnected" while the object lives; then, unless a status is
    // being raised, "NetConnection.Connect.Success" or ".Failed".
    void setConnected(bool success);
    // "isConnected" false, "NetConnection.Connect.Closed", and (unless
    // kept alive) the object forgets the session.
    void connectionClosed();
    // The transport stopped: closed when it was connected, else failed.
    void transportStopped();
    // The object's "isConnected", while it lives.
    bool isConnected() const;
    // A command message of values (legacy values, or the script
    // connection's) for message stream 0 in the session's command format.
    bool postCommand(const ScriptAtom* values, int32_t count);
    // One tick's command processing: up to 16 commands of the session's
    // queue; false when a malformed one ended it.
    bool processCommands();
    // The pending status codes, each raised as a "status".
    void raisePendingStatusCodes();
    // code with level as a new info object, unless a status is being
    // raised.
    void raiseCode(const char* code, const char* level);
    // A codec of the session's values: the script connection's when it
    // has a script context.
    tvmplus::ZmfReaderHandle newCommandReader(const uint8_t* bytes, int32_t length) const;
    tvmplus::ZmfWriterHandle newCommandWriter() const;

    // The player's sessions, newest first.
    NetConnection* nextSession() const { return m_nextSession; }
    void setNextSession(NetConnection* next) { m_nextSession = next; }

private:
    class Roots;
    // The connect's answer came through a discovered proxy: the object's
    // "vxpadInfo" names it (ip, port and the reply's other pairs).
    void publishDiscoveredProxy();
    void handleCommand(ScriptAtom* values, int32_t count);
    void answerServerCall(uint32_t transaction, bool ran, ScriptAtom result);

    enum class Outbox { None, Command, Taken };

    std::unique_ptr<NetConnectionIO> m_ioOwner;
    NetConnectionIO* m_io;
    std::unique_ptr<MediaMessageQueue> m_queue;
    NetConnectionIO** m_retired;
    std::mutex m_lock;
    Outbox m_outboxState = Outbox::None;
    MediaMessageBuffer* m_outbox = nullptr;
    std::mutex m_statusLock;
    std::vector<std::string> m_statusCodes;
    std::recursive_mutex m_streamListLock;
    std::vector<NetStreamHooks*> m_streams;
    std::recursive_mutex m_groupLock;
    std::vector<NetGroupHooks*> m_groups;
    NetEventQueue m_events;
    uint32_t m_capabilities = 0;
    uint32_t m_peerStreamCounter = 0;
    bool m_local = false;
    bool m_closed = false;

    CorePlayer* m_player = nullptr;
    std::unique_ptr<Roots> m_roots; // the weak handle and the responders
    std::string m_url;
    uint32_t m_nextTransaction = 1;
    bool m_remoting = false;
    bool m_raisingStatus = false;
    NetConnection* m_nextSession = nullptr;
    std::vector<std::pair<uint32_t, ScriptAtom>> m_pendingCalls;
    // Answers taken from the queue (against the transport's count of those
    // routed to it), and the intake's wait last found quiet while answers
    // were owed (forgotten when a new command is owed).
    uint64_t m_answersTaken = 0;
    uint64_t m_answerQuietWait = 0;
    std::vector<std::unique_ptr<RemotingBatch>> m_batches;
};
