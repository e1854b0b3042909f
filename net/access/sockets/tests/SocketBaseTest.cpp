// net/access/sockets/tests/SocketBaseTest.cpp
#include "net/access/sockets/SocketBase.h"

#include "platform/ios/services/SocketAddress.h"

#include <netinet/in.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// A socket whose transport takes at most `accept` bytes per send and
// records what the base told it.
class RecordingSocket final : public SocketBase {
public:
    // The starting state goes straight to the base, so a table row can begin in the middle of a
    // connection with an empty log and no earlier transition to arrange.
    explicit RecordingSocket(int32_t state = kClosed)
        : SocketBase(nullptr, state)
    {
    }
    bool connectToHost(const std::string&, int32_t) override
    {
        // Only the state moves here: nothing is looked up or connected. A test therefore has to
        // report the later steps itself through setState.
        setState(kResolving, false);
        return true;
    }
    bool connectToAddress(const SocketAddress&, const std::string&, int32_t) override
    {
        setState(kConnecting, false);
        return true;
    }
    // Each entry ends in a semicolon, so a single string comparison checks which notifications
    // came, how often and in what order.
    void onConnectResult(int failed) override { log += failed ? "failed;" : "connected;"; }
    void onPeerClosed() override { log += "peerClosed;"; }
    void onSendProgress(uint32_t pending, uint32_t total) override
    {
        log += "progress " + std::to_string(pending) + "/" + std::to_string(total) + ";";
    }
    void onData(bool, const uint8_t*, int32_t) override { }
    const std::string& getHost() const override { return m_host; }
    int32_t getPort() const override { return 0; }
    const SocketAddress& getAddress() const override { return m_address; }
    int32_t rawSend(const uint8_t* bytes, uint32_t count) override
    {
        // A limit below count imitates a short send: with accept at 3 and six bytes waiting, three
        // reach the wire and 3 is returned. The default limit takes whatever is offered, and 0
        // takes nothing.
        const uint32_t took = std::min(count, accept);
        wire.append(reinterpret_cast<const char*>(bytes), took);
        return int32_t(took);
    }
    void shutdownTransport() override { log += "shutdown;"; }
    void onClose() override { log += "closed;"; }
    bool getLocalAddress(std::string&, int32_t&) const override { return false; }
    bool getRemoteAddress(std::string&, int32_t&) const override { return false; }

    std::string log;
    std::string wire;
    uint32_t accept = UINT32_MAX;

private:
    std::string m_host;
    SocketAddress m_address;
};
}

TEST(SocketBase, StateChangesGiveTheirOneNotification)
{
    struct Case {
        int32_t from;
        int32_t to;
        // In these rows quiet silences only the peer's close: 3 to 0 loses "peerClosed;", while 1
        // to 0 still logs "failed;".
        bool quiet;
        const char* log;
    } cases[] = {
        { 3, 0, false, "peerClosed;shutdown;closed;" },
        { 3, 0, true, "shutdown;closed;" },
        { 1, 0, true, "failed;shutdown;closed;" },
        { 2, 0, false, "failed;shutdown;closed;" },
        { 2, 3, false, "connected;" },
        { 0, 1, false, "" },
        { 3, 3, false, "" },
        { 3, 7, false, "" },
    };
    for (const Case& c : cases) {
        RecordingSocket socket(c.from);
        socket.setState(c.to, c.quiet);
        EXPECT_EQ(socket.log, c.log) << c.from << " -> " << c.to << (c.quiet ? " quiet" : "");
        // 7 is not a state the socket accepts, so that row expects to find the socket still in
        // state 3, with nothing logged.
        EXPECT_EQ(socket.state(), c.to == 7 ? c.from : c.to);
        EXPECT_EQ(socket.isClosed(), c.to == 0);
    }
}

TEST(SocketBase, BytesWaitForTheConnectionAndTheOwnersFlush)
{
    RecordingSocket socket;
    socket.sendString("dropped");
    EXPECT_TRUE(socket.sendBuffer().isEmpty()) << "state 0 drops what is sent";

    socket.connectToHost("peer", 1);
    socket.sendString("early");
    // The zero byte brings the waiting data to six bytes and shows that the buffer does not treat
    // its content as terminated text.
    socket.sendByte(0);
    socket.flushSendBuffer();
    EXPECT_EQ(socket.wire, "") << "nothing leaves before state 3";

    socket.setState(SocketBase::kConnected, false);
    EXPECT_EQ(socket.wire, "") << "nor before the owner flushes";
    socket.accept = 3;
    socket.flushSendBuffer();
    EXPECT_EQ(socket.wire, "ear") << "a short send stops the flush";
    socket.accept = UINT32_MAX;
    socket.flushSendBuffer();
    // The explicit length keeps the trailing zero; built from the literal alone, the string would
    // end after five characters.
    EXPECT_EQ(socket.wire, std::string("early\0", 6));
    EXPECT_EQ(socket.sentTotal(), 6u);
    // The two numbers are bytes still waiting and bytes sent so far. The first flush sends 3 of 6
    // and leaves 3, the second leaves 0 with 6 sent. The flush made before the connection adds no
    // entry.
    EXPECT_EQ(socket.log, "connected;progress 3/3;progress 0/6;");

    socket.accept = 0;
    socket.sendString("kept");
    socket.flushSendBuffer();
    EXPECT_EQ(socket.sendBuffer().available(), 4u) << "a transport that takes nothing keeps the bytes";
}

TEST(SocketAddress, EqualityByFamilyAndBytes)
{
    SocketAddress invalid, alsoInvalid, v4, v4Other, v6;
    v4.setWildcard(AF_INET);
    v4Other.setWildcard(AF_INET);
    v4Other.setPort(80);
    v6.setWildcard(AF_INET6);
    // These are the sizes of sockaddr_in and sockaddr_in6, the lengths that system calls expect
    // for each family.
    EXPECT_EQ(v4.length(), 16u);
    EXPECT_EQ(v6.length(), 28u);

    struct Case {
        // The rows refer to the addresses above instead of copying them, so the last row really
        // compares an object with itself.
        const SocketAddress& a;
        const SocketAddress& b;
        bool equal;
        bool equalIgnoringPort;
        const char* what;
    } cases[] = {
        { invalid, alsoInvalid, true, true, "two invalid" },
        { invalid, v4, false, false, "one invalid" },
        { v4, v6, false, false, "IPv4 and IPv6 (both any-addresses)" },
        { v4, v4Other, false, true, "ports differ" },
        { v6, v6, true, true, "itself" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        EXPECT_EQ(c.a.equalsIgnoringPort(c.b), c.equalIgnoringPort) << c.what;
    }
    EXPECT_EQ(v4Other.port(), 80);
    EXPECT_STREQ(v4.toText(), v6.toText()) << "one placeholder for every address";
    SocketAddress unchanged;
    // A family other than IPv4 and IPv6 is refused, and the address stays invalid as it was
    // constructed.
    unchanged.setWildcard(AF_UNIX);
    EXPECT_FALSE(unchanged.isValid());
}
