// platform/ios/services/tests/ServerSocketTest.cpp: a server socket's
// steps and the errors they answer, its accept thread serving a client
// process on 127.0.0.1, and the "close" that only a close from the
// platform side dispatches.
#include "platform/ios/services/ServerSocketState.h"
#include "platform/ios/services/SocketDescriptors.h"
#include "platform/ios/services/tests/ListenBacklog.h"

#include "net/access/ASyncManager.h"
#include "net/access/NetworkASync.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

char g_serverPlayer;

// The player's side: its message queue (filled by the accept thread) and
// the events the native half dispatches.
class ServerFixture : public ::testing::Test, public ServerSocketEvents {
protected:
    void dispatchConnect(int descriptor) override { connected.push_back(descriptor); }
    void dispatchClose() override { ++closes; }

    IOSServerSocket::Post post()
    {
        return [this](NetworkASync* message) {
            std::lock_guard<std::mutex> hold(queueLock);
            queue.emplace_back(message);
        };
    }
    // The player's message pass, until a connection arrived.
    bool pumpUntilConnected(size_t count)
    {
        for (int looks = 0; looks < 500 && connected.size() < count; ++looks) {
            std::vector<std::unique_ptr<NetworkASync>> taken;
            {
                std::lock_guard<std::mutex> hold(queueLock);
                taken.swap(queue);
            }
            for (const auto& message : taken)
                if (ASyncObject* target = manager.findById(message->targetId()))
                    message->deliver(target);
            if (connected.size() < count)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return connected.size() >= count;
    }
    void TearDown() override
    {
        for (int descriptor : connected)
            ::close(descriptor);
    }

    ASyncManager manager;
    std::mutex queueLock;
    std::vector<std::unique_ptr<NetworkASync>> queue;
    std::vector<int> connected;
    int closes = 0;
};

// A client in a process of its own: connects to port on 127.0.0.1, sends
// a line, and exits 0 when it reads the same line back. The child of a
// process with threads allocates nothing (another thread may have held the
// allocator's lock at the fork).
pid_t startEchoClient(uint16_t port, const std::string& line)
{
    char back[256];
    if (line.size() > sizeof back)
        return -1;
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0
        || ::send(s, line.data(), line.size(), 0) != ssize_t(line.size()))
        ::_exit(2);
    size_t got = 0;
    ssize_t count;
    while (got < line.size() && (count = ::recv(s, back + got, line.size() - got, 0)) > 0)
        got += size_t(count);
    ::_exit(got == line.size() && std::memcmp(back, line.data(), got) == 0 ? 0 : 3);
}

TEST_F(ServerFixture, BindAnswersItsErrors)
{
    ServerSocketState socket(*this, &g_serverPlayer, &manager, post());
    EXPECT_EQ(socket.listen(0), ServerSocketError::InvalidSocket) << "not bound";
    EXPECT_EQ(socket.bind(65536, "127.0.0.1"), ServerSocketError::InvalidPort);
    EXPECT_EQ(socket.bind(80, "localhost"), ServerSocketError::InvalidParameter) << "numeric hosts only";
    EXPECT_EQ(socket.bind(80, "300.1.1.1"), ServerSocketError::InvalidParameter);
    EXPECT_EQ(socket.localAddress(), std::nullopt);
    EXPECT_EQ(socket.localPort(), 0);
    EXPECT_EQ(socket.close(), ServerSocketError::InvalidSocket) << "no platform socket";

    ASSERT_EQ(socket.bind(0, "127.0.0.1"), ServerSocketError::None);
    EXPECT_TRUE(socket.isBound());
    EXPECT_NE(socket.localPort(), 0) << "port 0 binds an ephemeral port";
    EXPECT_EQ(socket.localAddress(), "127.0.0.1");
    EXPECT_EQ(socket.bind(0, "127.0.0.1"), ServerSocketError::InvalidSocket) << "bound already";
    EXPECT_EQ(socket.listen(-1), ServerSocketError::OutOfBounds);

    // Another socket on the same port cannot bind.
    ServerSocketState second(*this, &g_serverPlayer, &manager, post());
    EXPECT_EQ(second.bind(socket.localPort(), "127.0.0.1"), ServerSocketError::InvalidSocket);
    EXPECT_EQ(second.platformSocket(), nullptr);
    EXPECT_FALSE(second.isBound());
}

TEST_F(ServerFixture, AnyAddressAndIPv6Only)
{
    ServerSocketState any(*this, &g_serverPlayer, &manager, post());
    ASSERT_EQ(any.bind(0, ""), ServerSocketError::None);
    EXPECT_EQ(any.localAddress(), "0.0.0.0");
    ServerSocketState six(*this, &g_serverPlayer, &manager, post());
    ASSERT_EQ(six.bind(any.localPort(), "::"), ServerSocketError::None)
        << "an IPv6-only socket shares the port with the IPv4 one";
    EXPECT_EQ(six.localAddress(), "::");
    int only = 0;
    socklen_t length = sizeof only;
    ASSERT_EQ(::getsockopt(six.platformSocket()->handle(), IPPROTO_IPV6, IPV6_V6ONLY, &only, &length), 0);
    EXPECT_EQ(only, 1);
}

TEST_F(ServerFixture, AcceptsAClientProcessAndCloses)
{
    ServerSocketState socket(*this, &g_serverPlayer, &manager, post());
    ASSERT_EQ(socket.bind(0, "127.0.0.1"), ServerSocketError::None);
    ASSERT_EQ(socket.listen(0), ServerSocketError::None);
    EXPECT_TRUE(socket.isListening());
    const uint16_t port = uint16_t(socket.localPort());
    // The accept thread listens; a client may connect before it has.
    for (int looks = 0; looks < 200 && listenBacklog(port) < 0; ++looks)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(listenBacklog(port), kDefaultListenBacklog) << "backlog 0 listens with 128";

    const pid_t client = startEchoClient(port, "hello over tcp\n");
    ASSERT_GT(client, 0);
    ASSERT_TRUE(pumpUntilConnected(1));
    EXPECT_EQ(connected.size(), 1u) << "one connect for one connection";
    // The accepted descriptor is a working socket: echo what came.
    char buffer[64];
    const ssize_t count = ::recv(connected[0], buffer, sizeof buffer, 0);
    ASSERT_GT(count, 0);
    ASSERT_EQ(::send(connected[0], buffer, size_t(count), 0), count);
    int status = -1;
    ASSERT_EQ(::waitpid(client, &status, 0), client);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    EXPECT_EQ(socket.close(), ServerSocketError::None);
    EXPECT_EQ(closes, 0) << "the script's own close dispatches no \"close\"";
    EXPECT_TRUE(socket.isClosed());
    EXPECT_FALSE(socket.isListening());
    EXPECT_FALSE(socket.isBound());
    EXPECT_EQ(socket.close(), ServerSocketError::InvalidSocket);
    EXPECT_EQ(socket.bind(0, "127.0.0.1"), ServerSocketError::InvalidSocket) << "closed is final";
    EXPECT_EQ(socket.listen(0), ServerSocketError::InvalidSocket);
}

TEST_F(ServerFixture, APlatformCloseDispatchesCloseOnce)
{
    ServerSocketState socket(*this, &g_serverPlayer, &manager, post());
    ASSERT_EQ(socket.bind(0, "127.0.0.1"), ServerSocketError::None);
    ASSERT_EQ(socket.listen(5), ServerSocketError::None);
    IOSServerSocket* platform = socket.platformSocket();
    // The player's objects closing, as when it shuts down.
    manager.closeAllForPlayer(&g_serverPlayer);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(platform->acceptLoopEnded());
    EXPECT_TRUE(socket.isClosed());
    EXPECT_EQ(socket.platformSocket(), nullptr);
    EXPECT_EQ(socket.close(), ServerSocketError::InvalidSocket);
    manager.closeAll();
    EXPECT_EQ(closes, 1) << "once";
}

} // namespace
