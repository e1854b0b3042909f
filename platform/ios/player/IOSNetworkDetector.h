// platform/ios/player/IOSNetworkDetector.h
//
// IOSNetworkDetector: the device's reachability watch, the only watcher of
// the host's network changes. On this host it listens to the kernel's
// route netlink for link and address changes on a network thread of its
// own, and posts one change to the player for each batch of notices it
// reads at once (the application object coalesces bursts further). It
// knows no local addresses beyond those every detector knows.
#pragma once

#include "net/access/NetworkDetector.h"

#include <atomic>
#include <cstdint>
#include <thread>

class IOSNetworkDetector final : public NetworkDetector {
public:
    IOSNetworkDetector(const void* player, NetworkChangeListener* listener, ASyncManager* manager, Post post);
    ~IOSNetworkDetector() override;

    bool isLocalAddress(const IPAddress&) override { return false; }
    // Opens the netlink socket and starts the watch; false (nothing
    // started) when the socket cannot be had. Starting twice is a no-op.
    bool start() override;

    bool isWorking() const override { return m_running.load(std::memory_order_acquire); }
    void stopThread() override { stopWatch(false); }
    void waitForThread(int64_t, int64_t) override { stopWatch(true); }
    void onClose() override { stopWatch(true); }

    // The batches of change notices read so far (any thread).
    int32_t changesSeen() const { return m_changes.load(std::memory_order_acquire); }

private:
    void watch();
    // Wakes the watch to end; with join, waits for it.
    void stopWatch(bool join);

    int m_socket = -1;
    int m_wake = -1;
    std::thread m_thread;
    std::atomic<bool> m_running { false };
    std::atomic<int32_t> m_changes { 0 };
};
