// net/access/NetworkDetector.h
//
// NetworkDetector: tells a player when the device's network changes and
// answers whether an address belongs to this device. One per player, made
// by the platform, which supplies the watch (start) and the local-address
// answer. The watch runs on a thread of its own and posts each change to
// the player's message queue addressed to the detector, so the change is
// handled on the player's thread; a closed detector (a player that
// closes) is found by no id and hears nothing more.
#pragma once

#include "net/access/ASyncObject.h"

#include <functional>

class ASyncManager;
class IPAddress;
class NetworkASync;
struct sockaddr;

// What the player does with a change: its connections and its
// application's network-change monitor hear of it.
class NetworkChangeListener {
public:
    virtual void networkChanged() = 0;

protected:
    ~NetworkChangeListener() = default;
};

class NetworkDetector : public ASyncObject {
public:
    using Post = std::function<void(NetworkASync* message)>;

    // Registers with manager (when given); post appends to the player's
    // message queue.
    NetworkDetector(const void* player, NetworkChangeListener* listener, ASyncManager* manager, Post post);
    ~NetworkDetector() override;

    // Whether address is one of this device's (beyond loopback and
    // link-local, which the free function answers itself).
    virtual bool isLocalAddress(const IPAddress& address) = 0;
    // Starts watching; false when the watch could not be set up (the
    // player then hears of no change).
    virtual bool start() = 0;

    // Player's thread: one change arrived.
    void onReachabilityChanged();

protected:
    // Any thread: posts one change to the player, unless the detector has
    // closed. Answers whether it was posted.
    bool postChange();

private:
    NetworkChangeListener* m_listener;
    ASyncManager* m_manager;
    Post m_post;
};

// Loopback and link-local addresses are local; any other the detector
// answers (none: not local).
bool isLocalAddress(const sockaddr* address, NetworkDetector* detector);
