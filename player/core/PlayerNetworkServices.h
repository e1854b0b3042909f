// player/core/PlayerNetworkServices.h
//
// What the player's network step serves each frame, each kept by the
// subsystem that makes it on first use (sockets, media-server sessions,
// media streams, capture devices, local connections); the player holds
// them in its PlayerNetworkServices (CorePlayer::networkServices()) and
// deletes them when it goes.
#pragma once

#include <memory>

class CorePlayer;
class NetConnectionIO;
class ScriptPlayer;
class StreamVisitor;
class StreamWalkKeepAlive;

// The older-generation sockets' connect records with their deadlines,
// kept by the sockets' natives (made on a first connect); the network
// step expires the due ones.
class SocketRecordList {
public:
    virtual ~SocketRecordList() = default;
    virtual bool empty() const = 0;
    virtual void expireDue(CorePlayer& player) = 0;
};

// The player's media-server sessions, kept by the media-server client
// (made on a first connect): the network step serves them, each frame
// sends their remoting batches, teardown and reset close them all, an
// unloaded movie closes its own, and a network change reaches each.
class MediaSessionList {
public:
    virtual ~MediaSessionList() = default;
    // Whether a stream still has media pending.
    virtual bool serviceAll(CorePlayer& player) = 0;
    virtual void sendRemotingBatches(CorePlayer& player) = 0;
    virtual void closeAll(CorePlayer& player) = 0;
    virtual void closeForMovie(CorePlayer& player, ScriptPlayer* movie) = 0;
    virtual void onNetworkChange(CorePlayer& player) = 0;
    // The player's walk of the streams (player/core/PlayerStreams.h):
    // each session first adds what keeps it and its streams alive to keep,
    // then the sessions in list order pass the visitor's filter and their
    // streams in list order its action. True when an action ended it.
    virtual bool walkStreams(CorePlayer& player, StreamVisitor& visitor, StreamWalkKeepAlive& keep)
    {
        (void)player, (void)visitor, (void)keep;
        return false;
    }
};

// The player's media components, installed by the stream code with
// its first stream: each network step runs every stream's update.
class MediaComponentManager {
public:
    virtual ~MediaComponentManager() = default;
    // Whether a stream put a new frame on display.
    virtual bool service(CorePlayer& player) = 0;
};

// The player's camera and microphone instances, kept by the capture
// code (made by the first lookup of a device): the network step updates
// them; reset and teardown let every device go.
class CaptureInstanceList {
public:
    virtual ~CaptureInstanceList() = default;
    // Whether a frame was drawn.
    virtual bool updateAll(CorePlayer& player) = 0;
    virtual void clear(CorePlayer& player) = 0;
};

// The player's local connections (their two block managers), made by
// the legacy LocalConnection object's first use; the network step
// pumps them.
class LocalConnectionHost {
public:
    virtual ~LocalConnectionHost() = default;
    virtual void pump() = 0;
};

// The player's slots of those services, each empty until its subsystem
// fills it.
class PlayerNetworkServices {
public:
    PlayerNetworkServices() = default;
    PlayerNetworkServices(const PlayerNetworkServices&) = delete;
    PlayerNetworkServices& operator=(const PlayerNetworkServices&) = delete;

    std::unique_ptr<SocketRecordList>& socketRecords() { return m_socketRecords; }
    std::unique_ptr<MediaSessionList>& mediaSessions() { return m_mediaSessions; }
    std::unique_ptr<MediaComponentManager>& mediaComponents() { return m_mediaComponents; }
    std::unique_ptr<CaptureInstanceList>& captureInstances() { return m_captureInstances; }
    std::unique_ptr<CaptureInstanceList>& microphoneInstances() { return m_microphoneInstances; }
    // The sessions' transports that closed and wait for their threads; the
    // sessions' list reaps them.
    NetConnectionIO*& retiredMediaConnections() { return m_retiredMediaConnections; }
    std::unique_ptr<LocalConnectionHost>& localConnections() { return m_localConnections; }

private:
    std::unique_ptr<SocketRecordList> m_socketRecords;
    std::unique_ptr<MediaSessionList> m_mediaSessions;
    std::unique_ptr<MediaComponentManager> m_mediaComponents;
    std::unique_ptr<CaptureInstanceList> m_captureInstances;
    std::unique_ptr<CaptureInstanceList> m_microphoneInstances;
    NetConnectionIO* m_retiredMediaConnections = nullptr;
    std::unique_ptr<LocalConnectionHost> m_localConnections;
};
