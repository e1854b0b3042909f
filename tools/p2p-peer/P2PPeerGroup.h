// tools/p2p-peer/P2PPeerGroup.h
//
// P2PPeerGroup: p2p-peer's group mode. The node joins an overlay by its
// group id, learns its neighbours from a file the test writes once every
// node is up (lines "PEER-ID-HEX PORT"), and then, as told: posts a text,
// publishes a stream of numbered messages, offers or wants a range of
// objects (answering every request with "object-INDEX"). It logs each
// event as a line starting with "group ": neighbour-connected,
// neighbour-disconnected, members N, posting LENGTH TEXT, object INDEX
// TEXT, stream-announced, stream-message FIRST TEXT, stream-ended.
//
// Through a server (a specifier and the server's port given): the node
// joins the group its specifier names, as a player does, on a group manager
// whose server flow is a flow this node opens to the server; it learns its
// members from the server's introductions and meets them through the
// server, then posts --post TEXT once linked. Its events are logged alike
// (neighbour-connected, members N, posting LENGTH TEXT).
#pragma once

#include "net/p2p/group/P2PGroupHandle.h"
#include "net/p2p/overlay/P2POverlay.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace p2p {

class P2PGroupManager;
class P2PGroupStreamPublisher;
class P2PInstance;
class P2PSendFlow;

class P2PPeerGroup : public P2POverlayListener, public P2PGroupListener {
public:
    struct Settings {
        std::string group;
        // Joining through a server: the specifier text and the server's
        // port on 127.0.0.1.
        std::string specifier;
        int server = 0;
        std::string neighboursFile;
        std::string post;
        std::string streamName;
        uint32_t streamCount = 0;
        int64_t haveFirst = -1, haveLast = -1;
        int64_t wantFirst = -1, wantLast = -1;
    };
    P2PPeerGroup(P2PInstance* instance, const Settings& settings, FILE* log);
    ~P2PPeerGroup() override;
    bool joined() const { return m_overlay != nullptr || m_manager != nullptr; }
    // The group manager of a node that joins through a server (else null):
    // the server's flows toward its group go there.
    P2PGroupManager* manager() const { return m_manager; }
    // The peer id this node is reached by, as hexadecimal digits.
    std::string peerIdHex() const;
    // Reads the neighbours file once it is there; posts and publishes once
    // a neighbour is linked.
    void poll(uint64_t now);
    void close();

    void onNeighborConnected(
        P2POverlay* overlay, const P2PRingPosition& address, const P2PBytes& peerId) override;
    void onNeighborDisconnected(
        P2POverlay* overlay, const P2PRingPosition& address, const P2PBytes& peerId) override;
    bool onPosting(P2POverlay* overlay, const uint8_t* bytes, uint32_t length) override;
    void onObjectRequest(P2POverlay* overlay, uint64_t index, int32_t request) override;
    bool onObjectReceived(
        P2POverlay* overlay, uint64_t index, const uint8_t* bytes, uint32_t length) override;
    void onStreamAnnounced(P2POverlay* overlay, P2PGroupStream* stream) override;
    void onStreamData(P2POverlay* overlay, P2PGroupStream* stream, const uint8_t* bytes, uint32_t length,
        uint64_t firstNumber, uint32_t fragments) override;
    void onStreamNotice(P2POverlay* overlay, P2PGroupStream* stream, bool timedOut) override;

    // The group's events when joined through a server.
    void neighborConnected(
        P2PGroupHandle* handle, void* context, const char* groupAddress, const char* peerId) override;
    void neighborDisconnected(
        P2PGroupHandle* handle, void* context, const char* groupAddress, const char* peerId) override;
    void postingReceived(
        P2PGroupHandle* handle, void* context, const uint8_t* bytes, uint32_t length) override;
    // A stream published in the group is played (the first one heard of),
    // and its messages logged as those of an overlay's own member.
    void streamPublished(P2PGroupHandle* handle, void* context, const char* name) override;
    void streamMessage(P2PGroupHandle* handle, void* context, const uint8_t* bytes, uint32_t length,
        uint64_t firstFragment, uint32_t fragments) override;

private:
    void line(const std::string& text);
    void joinThroughServer(uint64_t now);
    void linked(P2POverlay* overlay);

    P2PInstance* m_instance;
    Settings m_settings;
    FILE* m_log;
    P2POverlay* m_overlay = nullptr;
    P2PGroupManager* m_manager = nullptr;
    P2PSendFlow* m_serverFlow = nullptr;
    P2PGroupHandle* m_handle = nullptr;
    bool m_neighboursRead = false;
    bool m_posted = false;
    bool m_playing = false;
    uint64_t m_linkedAt = 0;
    P2PGroupStreamPublisher* m_stream = nullptr;
    uint32_t m_published = 0;
    uint64_t m_lastPublish = 0;
};

} // namespace p2p
