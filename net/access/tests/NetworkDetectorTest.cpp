// net/access/tests/NetworkDetectorTest.cpp: a change posted by the watch
// reaches the player's listener through the queue while the detector is
// open, and nothing once it has closed; local addresses.
#include "net/access/NetworkDetector.h"
#include "net/access/ASyncManager.h"
#include "net/access/IPAddress.h"
#include "net/access/NetworkASync.h"

#include <netinet/in.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Puts the test in the place of the system's watch and of the player's message loop. change()
// posts through the detector, the callback keeps the message in a queue, and the test delivers it
// to the object the manager finds under its target id; only then does the listener hear of it. The
// second test checks the free isLocalAddress, with and without a detector to ask.
char g_detectorPlayer;

struct CountingListener final : NetworkChangeListener {
    void networkChanged() override { ++changes; }
    int changes = 0;
};

// A detector whose watch is the test, and which holds 10/8 its own.
class ScriptedDetector final : public NetworkDetector {
public:
    using NetworkDetector::NetworkDetector;
    // Looks at the first byte alone, which for IPv4 is the first number of the address.
    bool isLocalAddress(const IPAddress& address) override { return address.bytes()[0] == 10; }
    bool start() override { return true; }
    bool change() { return postChange(); }
};

TEST(NetworkDetector, ChangesReachThePlayerOnlyWhileOpen)
{
    ASyncManager manager;
    CountingListener listener;
    std::vector<std::unique_ptr<NetworkASync>> queue;
    // The detector registers itself, so add is not called. Manager, listener and queue are
    // declared first and so outlive it.
    ScriptedDetector detector(
        &g_detectorPlayer, &listener, &manager, [&](NetworkASync* message) { queue.emplace_back(message); });
    EXPECT_EQ(manager.findById(detector.id()), &detector) << "registered as it is made";
    EXPECT_TRUE(detector.change());
    EXPECT_TRUE(detector.change());
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(listener.changes, 0) << "nothing happens on the watch's thread";
    // The player's message pass.
    for (const auto& message : queue)
        if (ASyncObject* target = manager.findById(message->targetId()))
            message->deliver(target);
    // Two posts give two calls: changes are not merged.
    EXPECT_EQ(listener.changes, 2);
    detector.close();
    EXPECT_FALSE(detector.change());
    EXPECT_EQ(queue.size(), 2u);
    // Called directly here, past the queue and postChange, so the handler has to notice the close
    // itself.
    detector.onReachabilityChanged();
    EXPECT_EQ(listener.changes, 2) << "a closed detector tells nothing";
}

TEST(NetworkDetector, LocalAddresses)
{
    ASyncManager manager;
    CountingListener listener;
    ScriptedDetector detector(&g_detectorPlayer, &listener, &manager, nullptr);
    struct Case {
        uint32_t address;
        bool withDetector, local;
    };
    const Case cases[] = {
        { 0x7F000001, false, true },
        { 0xA9FE0102, false, true },
        { 0x0A000001, false, false },
        { 0x0A000001, true, true },
        { 0xC0A80001, true, false },
    };
    for (const Case& c : cases) {
        sockaddr_in v4 {};
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(c.address);
        EXPECT_EQ(
            isLocalAddress(reinterpret_cast<sockaddr*>(&v4), c.withDetector ? &detector : nullptr), c.local)
            << std::hex << c.address;
    }
    sockaddr_in6 v6 {};
    v6.sin6_family = AF_INET6;
    v6.sin6_addr.s6_addr[0] = 0xFE;
    v6.sin6_addr.s6_addr[1] = 0x80;
    EXPECT_TRUE(isLocalAddress(reinterpret_cast<sockaddr*>(&v6), nullptr)) << "fe80::";
    EXPECT_FALSE(isLocalAddress(nullptr, &detector));
}

} // namespace
