// net/mediaserver/p2p/NetGroupNative.h
//
// NetGroupNative: the native side of one NetGroup on a peer-to-peer
// NetConnection session. It joins its group through the session's
// peer-to-peer transport, carries the group's operations to it, and takes
// the group's events from the session's event queue on the main thread.
//
// The join's answer ("NetGroup.Connect.Success" / "Failed") and the close
// ("NetGroup.Connect.Closed") are the connection's statuses naming this
// group; every other event is the group's own status. Both reach the
// script side through the two virtual sinks, which the script class's
// native overrides. A close asked for while a status of this group is
// being delivered waits for the session's next network tick, so a handler
// never sees its group vanish under it.
#pragma once

#include "net/mediaserver/protocol/NetEventQueue.h"
#include "net/mediaserver/protocol/NetGroupHooks.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class NetConnection;
class PeerToPeerTransport;

class NetGroupNative : public NetGroupHooks {
public:
    // A group of session, on its list from now on.
    explicit NetGroupNative(NetConnection* session);
    ~NetGroupNative() override;
    NetGroupNative(const NetGroupNative&) = delete;
    NetGroupNative& operator=(const NetGroupNative&) = delete;

    // The join of a new group: nothing with peer-to-peer disabled by
    // configuration or without a specifier; "NetGroup.Connect.Failed" at
    // once for a text that is no group specifier; else the library's join,
    // whose answer is queued as the connection's status. Without an open
    // peer-to-peer connection nothing is joined and nothing reported.
    void join(const char* specifier, bool peerToPeerDisabled);

    // The operations, each a preset answer without a joined group: the
    // message id of the serialised message, or none (null) when the
    // library refused it.
    std::optional<std::string> post(const std::vector<uint8_t>& message);
    // "sent", "no route" or "error"; empty text without a group. An
    // unknown (or null) mode is "error" and sends nothing.
    std::string sendToNeighbor(const std::vector<uint8_t>& message, const char* mode);
    std::string sendToNearest(const std::vector<uint8_t>& message, const std::string& groupAddress);
    std::string localCoverage(bool to);
    // The receive mode (true "nearest"); false without a group, whose
    // setter does nothing.
    bool receiveModeNearest();
    void setReceiveModeNearest(bool nearest);
    double estimatedMemberCount();
    uint32_t neighborCount();
    // -1 without a joined group; the preset 0 when the connection is not
    // open; else the library's strategy.
    int32_t replicationStrategy();
    void setReplicationStrategy(int32_t strategy);
    // The index range added to (add) or taken from the have set, or the
    // want set when want is set.
    void updateObjects(bool want, bool add, uint64_t first, uint64_t last);
    void writeRequestedObject(int32_t request, const std::vector<uint8_t>& bytes);
    void denyRequestedObject(int32_t request);
    // The peer introduced as a neighbour, marked as a hint when mark is
    // set; false when the library refused it or without a group.
    bool addPeer(const std::string& peerId, bool mark);
    // The peer's 32-byte group address as 64 hex digits; empty when the
    // text is no peer id or without a group.
    std::string groupAddressOfPeer(const std::string& peerId);
    // The group's eight traffic rates in bytes per second (posting send
    // data and control, posting receive data and control, routing send and
    // receive, replication send and receive); all 0 without a group.
    void rates(double out[8]);
    // Now, or at the next network tick while a status is being delivered.
    void close();

    bool joined() const { return m_handle != nullptr; }
    bool closeRequested() const { return m_closeRequested; }
    bool delivering() const { return m_inStatus; }
    NetConnection* session() const { return m_session; }
    const std::string& specifier() const { return m_specifier; }
    // The id a posting carries as "messageID": that of its bytes.
    static std::string messageIdOf(const NetEventRecord& record);

    // NetGroupHooks.
    void deliverGroupEvent(const NetEventRecord& record) override;
    void networkTick() override;
    void sessionClosing() override;

protected:
    // A status of this group (kinds 0-9).
    virtual void deliverStatus(const NetEventRecord& record) { (void)record; }
    // A status of the connection naming this group (join and close).
    virtual void connectionStatus(const char* code, const char* level) { (void)code, (void)level; }
    // The group has closed (after its report, if any); not called from
    // the destructor.
    virtual void closed() { }

private:
    PeerToPeerTransport* transport() const;
    // Runs call with the library's group handle on the connection's own
    // thread; false when there is no joined group or open connection.
    bool withHandle(const std::function<void(void* handle)>& call);
    // report: the connection's "NetGroup.Connect.Closed" naming the group.
    void closeNow(bool report);

    NetConnection* m_session;
    std::string m_specifier;
    bool m_notGroupSpecifier = true;
    void* m_handle = nullptr;
    bool m_inStatus = false;
    bool m_closeRequested = false;
    bool m_closed = false;
    bool m_dying = false;
};
