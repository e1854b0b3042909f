// net/access/sockets/tests/UdpSocketTest.cpp
//
// Datagram sockets and the poll set, with the sender a process of its own
// (forked; it makes only system calls) on 127.0.0.1.
#include "net/access/sockets/UdpSocket.h"
#include "net/access/sockets/PollSet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Exercises datagram sockets, the wake-up pipe and the poll set together over the loopback
// address. PollSet::wait answers the position of a ready entry, counted from 1 in the order of
// adding, or 0 when the time runs out, and reports an error separately through its flag.
// sendFromPeer waits for the sending process to end, so the datagram has been sent before the test
// goes on to wait for it. Port 0 lets the system choose a port, which the test then reads back.
SocketAddress loopback(uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    SocketAddress out;
    out.assign(reinterpret_cast<sockaddr*>(&address), sizeof address);
    return out;
}

// Sends text to port from a process of its own, from sourcePort, and waits
// for it to end.
void sendFromPeer(uint16_t port, uint16_t sourcePort, const char* text)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in from {}, to {};
        from.sin_family = to.sin_family = AF_INET;
        from.sin_addr.s_addr = to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        from.sin_port = htons(sourcePort);
        to.sin_port = htons(port);
        ::bind(descriptor, reinterpret_cast<sockaddr*>(&from), sizeof from);
        // The socket is bound to sourcePort first, so the receiver can compare the sender's whole
        // address. The text goes out without its terminating zero.
        const ssize_t sent
            = ::sendto(descriptor, text, ::strlen(text), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::_exit(sent < 0 ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WEXITSTATUS means something only after a normal exit, hence the order. A failed ASSERT
    // returns from this helper alone; the calling test is marked as failed but runs on.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

uint16_t freePort()
{
    UdpSocket probe;
    probe.open(AF_INET);
    probe.bind(loopback(0));
    return probe.localPort();
}
}

TEST(UdpSocket, ThePollSetWakesForADatagramOrThePipe)
{
    UdpSocket socket;
    ASSERT_TRUE(socket.open(AF_INET));
    ASSERT_TRUE(socket.bind(loopback(0)));
    const uint16_t port = socket.localPort();
    ASSERT_NE(port, 0);

    WakeupPipe pipe;
    PollSet set;
    set.addPipe(pipe);
    // A null socket reserves a position: this entry takes 2, which pushes the next socket to 3,
    // and setSocket fills it further down.
    const size_t later = set.addSocket(nullptr);
    const size_t bound = set.addSocket(&socket);
    EXPECT_EQ(later, 2u);
    EXPECT_EQ(bound, 3u);

    // Starts as true so that the check after the wait proves the call cleared it.
    bool failed = true;
    EXPECT_EQ(set.wait(20, failed), 0u) << "nothing within the time";
    EXPECT_FALSE(failed);

    ASSERT_TRUE(pipe.signal());
    EXPECT_EQ(set.wait(1000, failed), 1u);
    EXPECT_FALSE(failed);
    // The wait that reported the pipe also took its byte, so one signal wakes one wait and the
    // next finds nothing.
    EXPECT_EQ(set.wait(0, failed), 0u) << "the wake byte was drained";

    const uint16_t source = freePort();
    sendFromPeer(port, source, "ping");
    EXPECT_EQ(set.wait(1000, failed), bound);
    uint8_t buffer[64];
    SocketAddress from;
    const int64_t got = socket.receiveFrom(buffer, sizeof buffer, from);
    ASSERT_EQ(got, 4);
    // The buffer holds no terminator, so the string is built from the four bytes received.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "ping");
    EXPECT_TRUE(from == loopback(source));
    EXPECT_EQ(socket.receiveFrom(buffer, sizeof buffer, from), -1) << "non-blocking: none waits";

    // An entry given its socket later takes part from then on.
    UdpSocket second;
    ASSERT_TRUE(second.open(AF_INET));
    ASSERT_TRUE(second.bind(loopback(0)));
    set.setSocket(later, &second);
    // The socket sends to its own port. The first socket's only datagram has already been read, so
    // position 2 is the one entry that can be ready.
    ASSERT_EQ(second.sendTo(reinterpret_cast<const uint8_t*>("x"), 1, loopback(second.localPort())), 1);
    EXPECT_EQ(set.wait(1000, failed), later);
}

TEST(UdpSocket, RefusalsLeaveTheSocketAsItWas)
{
    UdpSocket socket;
    ASSERT_TRUE(socket.open(AF_INET));
    const uint8_t byte = 0;
    // The socket opened above is what makes this call fail. The refusals that follow must leave it
    // open too, which isOpen() confirms before the close.
    EXPECT_FALSE(socket.broadcast(&byte, 1, 9, AF_INET)) << "broadcast only from a socket not open";
    SocketAddress v6Group;
    v6Group.setWildcard(AF_INET6);
    EXPECT_FALSE(socket.setGroupMembership(true, v6Group)) << "the group's family must be the socket's";
    SocketAddress invalid;
    EXPECT_FALSE(socket.setSourceGroupMembership(loopback(0), invalid));
    EXPECT_EQ(socket.sendTo(&byte, 1, invalid), -1);
    EXPECT_TRUE(socket.isOpen());
    EXPECT_TRUE(socket.close());
    EXPECT_FALSE(socket.isOpen());
    EXPECT_EQ(socket.localPort(), 0);
}

TEST(UdpSocket, AFullWakeupPipeStillAnswersTrueAndNeverBlocks)
{
    // The waiting thread signals its own pipe too: a write that blocked on
    // a full pipe would wait for a reader that is the writer itself.
    WakeupPipe pipe;
    ASSERT_TRUE(pipe.isOpen());
    // The smallest pipe the system makes, whatever its page size.
    const int capacity = ::fcntl(pipe.readDescriptor(), F_SETPIPE_SZ, 4096);
    // On success fcntl answers the capacity actually set, which can be larger than the 4096 asked
    // for; on failure it answers -1.
    ASSERT_GT(capacity, 0);
    size_t signalled = 0;
    // Four times the capacity goes well past full: with 4096 bytes, 16384 signals are made and
    // 12288 of them find no room. Each must still answer true, because a pipe with bytes in it
    // already wakes its reader.
    for (; signalled < 4 * size_t(capacity); ++signalled)
        ASSERT_TRUE(pipe.signal()) << signalled;
    PollSet set;
    set.addPipe(pipe);
    bool failed = true;
    EXPECT_EQ(set.wait(1000, failed), 1u) << "the full pipe still wakes its waiter";
    EXPECT_FALSE(failed);
    // Starts at 1 because the wait above already took one byte. Each successful drain takes one
    // more, so the count must end at the capacity.
    size_t drained = 1;
    while (pipe.drain())
        ++drained;
    EXPECT_EQ(drained, size_t(capacity))
        << "the pipe held what it could; the rest were wake-ups already there";
    EXPECT_EQ(set.wait(0, failed), 0u);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(pipe.drain()) << "an empty pipe answers at once";
}

TEST(UdpSocket, ThePollSetWaitsOnAPlainDescriptorUntilItIsRemoved)
{
    // A descriptor another owner opened and reads: the set only waits on it.
    const int other = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(other, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The address was bound with port 0, so the real port is known only after asking the system
    // for it.
    ASSERT_EQ(::getsockname(other, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const uint16_t port = ntohs(address.sin_port);

    // One pipe stands before the descriptor and one behind it, so a shift in positions becomes
    // visible: they are entries 1 and 3, with the descriptor at 2.
    WakeupPipe first, last;
    PollSet set;
    set.addPipe(first);
    EXPECT_EQ(set.addDescriptor(other), 2u);
    set.addPipe(last);
    // A position that holds a descriptor is not a socket entry.
    UdpSocket unrelated;
    // This call must change nothing: the next wait still has to answer 2 for the descriptor's
    // datagram.
    set.setSocket(2, &unrelated);

    bool failed = true;
    sendFromPeer(port, freePort(), "one");
    EXPECT_EQ(set.wait(1000, failed), 2u);
    EXPECT_FALSE(failed);
    char buffer[16];
    // wait only reports that the descriptor is readable. It reads pipes itself, but here all three
    // bytes of "one" are left to the test.
    EXPECT_EQ(::recv(other, buffer, sizeof buffer, 0), 3) << "the bytes stay for the descriptor's owner";

    // Removal goes by descriptor, not by position, and does not close it. The datagram "two" still
    // reaches the open socket, yet the set no longer looks there.
    set.removeDescriptor(other);
    sendFromPeer(port, freePort(), "two");
    EXPECT_EQ(set.wait(50, failed), 0u) << "a removed descriptor wakes nothing";
    EXPECT_FALSE(failed);
    ASSERT_TRUE(last.signal());
    // The last pipe was added at position 3 and now answers as 2, so positions remembered from
    // before a removal no longer hold for later entries.
    EXPECT_EQ(set.wait(1000, failed), 2u) << "the entries behind it moved up";
    ::close(other);
}
