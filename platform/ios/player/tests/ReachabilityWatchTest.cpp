// platform/ios/player/tests/ReachabilityWatchTest.cpp: the reachability
// watch over the kernel's route notices, in a network namespace of the
// test's own so that the change it scripts touches nothing else: one
// change of an interface is one notice to the player.
#include "platform/ios/player/IOSNetworkDetector.h"

#include "net/access/ASyncManager.h"
#include "net/access/NetworkASync.h"

#include <gtest/gtest.h>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

char g_watchPlayer;

struct CountingListener final : NetworkChangeListener {
    void networkChanged() override { ++changes; }
    int changes = 0;
};

// Sets the loopback interface's MTU: one link notice.
bool setLoopbackMtu(int mtu)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    request.ifr_mtu = mtu;
    const bool ok = s >= 0 && ::ioctl(s, SIOCSIFMTU, &request) == 0;
    if (s >= 0)
        ::close(s);
    return ok;
}

TEST(ReachabilityWatch, OneInterfaceChangeIsOneNotice)
{
    ASyncManager manager;
    CountingListener listener;
    std::mutex lock;
    std::vector<std::unique_ptr<NetworkASync>> queue;
    std::unique_ptr<IOSNetworkDetector> detector;
    bool isolated = false;
    bool changed = false;
    // Namespaces belong to threads: this one enters a network of its own,
    // where the watch's socket is made and the change is scripted.
    std::thread scripted([&] {
        isolated = ::unshare(CLONE_NEWNET) == 0;
        if (!isolated)
            return;
        detector = std::make_unique<IOSNetworkDetector>(
            &g_watchPlayer, &listener, &manager, [&](NetworkASync* message) {
                std::lock_guard<std::mutex> hold(lock);
                queue.emplace_back(message);
            });
        if (!detector->start())
            return;
        changed = setLoopbackMtu(1400);
    });
    scripted.join();
    if (!isolated)
        GTEST_SKIP() << "no network namespace may be made here";
    ASSERT_TRUE(changed);
    // The watch counts the change before it posts its notice: wait for
    // the notice itself, which may follow on a loaded machine.
    const auto posted = [&] {
        std::lock_guard<std::mutex> hold(lock);
        return !queue.empty();
    };
    for (int looks = 0; looks < 500 && (detector->changesSeen() == 0 || !posted()); ++looks)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(detector->changesSeen(), 1);
    std::vector<std::unique_ptr<NetworkASync>> taken;
    {
        std::lock_guard<std::mutex> hold(lock);
        taken.swap(queue);
    }
    ASSERT_EQ(taken.size(), 1u);
    // The player's message pass hands it to the player's listener.
    if (ASyncObject* target = manager.findById(taken[0]->targetId()))
        taken[0]->deliver(target);
    EXPECT_EQ(listener.changes, 1);
    detector.reset();
}

} // namespace
