// net/access/sockets/natives/tests/SocketConnectionTest.cpp: the received
// bytes of a script socket read through the typed readers, the XML
// socket's zero-byte framing, and the connection's answers to its
// transport's events.
#include "net/access/sockets/natives/SocketConnection.h"
#include "net/access/sockets/natives/XMLSocketFraming.h"

#include "net/access/sockets/tests/SocketPeer.h"
#include "runtime/builtins/bytes/tests/ByteArrayTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tvmplus::bytearray_test {
namespace {

// Records what a connection tells its owner as one string of entries, each ended by a semicolon,
// so a test can compare kinds, number and order of calls at once. The fixture points it at the
// current connection; transport events pass through that connection into the log.
class RecordingOwner final : public SocketConnectionOwner {
public:
    void onConnect() override { log += "connect;"; }
    void onSocketData(uint32_t count) override { log += "data " + std::to_string(count) + ";"; }
    void onClose() override { log += "close;"; }
    void onOutputProgress(uint32_t, uint32_t) override { log += "progress;"; }
    void onIOError() override
    {
        // Logged before the close below, because close() calls back into connectionClosed: this
        // order gives "ioError;closed;".
        log += "ioError;";
        // As the socket object does: the error closes the connection.
        if (connection)
            connection->close();
    }
    void connectionClosed(bool failed) override { log += failed ? "closed failed;" : "closed;"; }
    std::string log;
    SocketConnection* connection = nullptr;
};

class SocketConnectionTest : public ByteArrayFixture {
protected:
    // A connection and its transport, as a connect makes them.
    SocketConnection* connect()
    {
        // The connection gets its owner at construction and the transport gets the connection, so
        // these three steps cannot be reordered.
        auto* connection = new SocketConnection(toplevel(), &owner);
        // Set before the transport exists, so an error it reports closes the new connection and
        // not the one of an earlier connect().
        owner.connection = connection;
        // Replaces the transport of an earlier connect(); a test that connects in a loop drops the
        // old one here.
        m_transport = std::make_unique<ScriptSocketTransport>(nullptr, connection);
        return connection;
    }
    void receive(const std::vector<uint8_t>& bytes)
    {
        // Queuing stages the bytes without a network; it is the poll that hands them to the
        // connection and so to the owner's log.
        m_transport->queueReceived(bytes.data(), bytes.size());
        m_transport->poll();
    }
    ScriptSocketTransport& transport() { return *m_transport; }

    RecordingOwner owner;

private:
    std::unique_ptr<ScriptSocketTransport> m_transport;
};

TEST_F(SocketConnectionTest, TypedReadsTakeOnlyWhatIsThereInTheSocketsOrder)
{
    SocketConnection* connection = connect();
    receive({ 0x01, 0x02, 0xFF });
    EXPECT_EQ(owner.log, "data 3;");
    // An unsigned int needs four bytes and only 01 02 FF are there, so the read raises 2030.
    EXPECT_EQ(outcome([&] { connection->readUnsignedInt(); }).errorId, 2030);
    EXPECT_EQ(connection->available(), 3u) << "a read past the bytes consumes nothing";

    // The fourth byte completes 01 02 FF 80, which is read below as two shorts.
    receive({ 0x80 });
    // Set after the bytes have arrived: the byte order applies when a value is read, not when it
    // is received.
    connection->setEndian(DataIOBase::kLittleEndian);
    EXPECT_EQ(connection->readUnsignedShort(), 0x0201u);
    // FF 80 in little-endian order is 0x80FF; both sides are narrowed to 16 bits, where it is
    // -32513.
    EXPECT_EQ(int16_t(connection->readUnsignedShort()), int16_t(0x80FF));
    EXPECT_TRUE(connection->receiveBuffer().isEmpty());

    ByteArrayObject* target = newByteArray();
    receive({ 'a', 'b', 'c' });
    connection->readBytes(target->store(), 0, 0);
    EXPECT_EQ(contents(target), (std::vector<uint8_t> { 'a', 'b', 'c' })) << "length 0 reads all";
    EXPECT_EQ(connection->available(), 0u);
}

// The object readers take the received bytes in one piece, whether they
// lie in one chunk or across several; what they read is consumed by the
// reads that follow, and no bytes is an empty piece, not none.
TEST_F(SocketConnectionTest, ReceivedBytesAreOfferedInOnePieceAcrossChunks)
{
    SocketConnection* connection = connect();
    ASSERT_NE(connection->availableBytes(), nullptr);
    std::vector<uint8_t> sent;
    // The sizes add up: the second round offers 1000 + 150000 = 151000 bytes, and the piece must
    // begin with the bytes of the first round.
    for (size_t size : { size_t(1000), size_t(150000) }) {
        std::vector<uint8_t> part(size);
        // The pattern runs on over both parts (byte 0 is 3, byte 1 is 10, byte 1000 is 91) and
        // repeats only after 256 bytes, so lost or swapped bytes show up in the comparison.
        for (size_t i = 0; i < size; ++i)
            part[i] = uint8_t((sent.size() + i) * 7 + 3);
        receive(part);
        sent.insert(sent.end(), part.begin(), part.end());
        ASSERT_EQ(connection->available(), sent.size());
        const uint8_t* offered = connection->availableBytes();
        ASSERT_NE(offered, nullptr);
        EXPECT_TRUE(std::equal(sent.begin(), sent.end(), offered)) << size;
    }
    // Makes sure the bytes really lie in several chunks; in a single chunk the comparison above
    // would not test the joining.
    ASSERT_GT(connection->receiveBuffer().chunkCount(), 1u);
    std::vector<uint8_t> head(900);
    // Stops inside the first 1000 bytes, so the 150100 bytes left still begin in the part received
    // first.
    connection->read(head.data(), uint32_t(head.size()));
    const uint8_t* rest = connection->availableBytes();
    EXPECT_TRUE(std::equal(sent.begin() + 900, sent.end(), rest));
}

TEST_F(SocketConnectionTest, MessagesEndAtZeroBytes)
{
    SocketConnection* connection = connect();
    ByteArrayObject* buffer = newByteArray();
    // Together with the buffer this is the state that scanAndSendMessages carries from one batch
    // to the next, so both live outside the lambda.
    uint32_t inPacket = 0;
    std::vector<std::string> messages;
    auto scan = [&](const std::vector<uint8_t>& bytes) {
        receive(bytes);
        scanAndSendMessages(
            buffer->store(), inPacket, *connection, [&](String* text) { messages.push_back(textOf(text)); });
    };
    // The zeros at positions 2 and 5 end two messages; the last byte has no zero after it and
    // waits.
    scan({ 'a', 'b', 0, 'c', 'd', 0, 'e' });
    EXPECT_EQ(messages, (std::vector<std::string> { "ab", "cd" }));
    EXPECT_EQ(contents(buffer), (std::vector<uint8_t> { 'e' })) << "the unfinished message stays";
    EXPECT_EQ(inPacket, 1u);
    // Only "f" arrives here; the message "ef" needs the "e" kept in the buffer from the scan
    // before.
    scan({ 'f', 0 });
    EXPECT_EQ(messages.back(), "ef");
    scan({ 0xEF, 0xBB, 0xBF, 'g', 0, 0 });
    EXPECT_EQ(messages, (std::vector<std::string> { "ab", "cd", "ef", "g", "" }))
        << "a leading byte-order mark is dropped; a lone zero is an empty message";
    EXPECT_EQ(buffer->getLength(), 0u);
    EXPECT_EQ(inPacket, 0u);
}

// Each case drives a new connection through transport states and compares the whole log, so an
// extra event fails the case just as a missing one does.
TEST_F(SocketConnectionTest, TransportEventsReachTheOwnerUntilTheConnectionCloses)
{
    struct Case {
        const char* name;
        std::function<void(SocketConnection&, ScriptSocketTransport&)> run;
        const char* log;
    } cases[] = {
        { "a success",
            [](SocketConnection&, ScriptSocketTransport& t) { t.setState(SocketBase::kConnected, false); },
            "connect;" },
        { "a failed connect",
            [](SocketConnection&, ScriptSocketTransport& t) {
                // The state before the close decides what is heard: closed from resolving is an
                // I/O error, closed from connected is "close".
                t.setState(SocketBase::kResolving, false);
                t.setState(SocketBase::kClosed, false);
            },
            "ioError;closed;" },
        { "a success after the time-out was told",
            [](SocketConnection& c, ScriptSocketTransport& t) {
                // Once the time-out is marked, the success below must not be heard as "connect";
                // the connection closes with the failed flag instead.
                c.markTimedOut();
                t.setState(SocketBase::kConnected, false);
            },
            "closed failed;" },
        { "a local close while connecting",
            [](SocketConnection& c, ScriptSocketTransport& t) {
                t.setState(SocketBase::kResolving, false);
                // Closing before the connect is done counts as a failed connect, hence the
                // "ioError"; the same call on a connected socket only gives "closed".
                c.closeLocally();
            },
            "ioError;closed;" },
        { "a local close of a connected socket",
            [](SocketConnection& c, ScriptSocketTransport& t) {
                t.setState(SocketBase::kConnected, false);
                c.closeLocally();
            },
            "connect;closed;" },
        { "the peer's close",
            [](SocketConnection&, ScriptSocketTransport& t) {
                t.setState(SocketBase::kConnected, false);
                t.setState(SocketBase::kClosed, false);
            },
            // The transport's close lets the owner go after its "close".
            "connect;close;closed;" },
        { "a read error", [](SocketConnection&, ScriptSocketTransport& t) { t.queueReadFailure(), t.poll(); },
            "ioError;closed;" },
    };
    for (const Case& c : cases) {
        // Cleared before connect() replaces the last case's transport, so the exact match also
        // requires that dropping it logs nothing.
        owner.log.clear();
        SocketConnection* connection = connect();
        c.run(*connection, transport());
        EXPECT_EQ(owner.log, c.log) << c.name;
    }
    // A closed connection hears nothing more.
    SocketConnection* connection = connect();
    connection->close();
    // Cleared after the close, so that only what the later bytes might cause is compared.
    owner.log.clear();
    receive({ 1 });
    EXPECT_EQ(owner.log, "");
    EXPECT_TRUE(transport().isClosed());
}

// Values written while connecting wait in the send buffer, leave once the
// connection is made (the poll that takes the connect flushes) and come
// back from an echo peer in the same order.
TEST_F(SocketConnectionTest, WritesMadeWhileConnectingGoOutOnceConnected)
{
    socket_peer::PeerProcess peer(socket_peer::Peer::Echo);
    SocketConnection* connection = connect();
    ASSERT_TRUE(connection->connectByHost("127.0.0.1", peer.port()));
    EXPECT_EQ(connection->mode(), SocketConnection::kModeByHostName);
    // The three writes make 4 + 1 + 1 = 6 bytes, the count checked in the send buffer and again in
    // the echo.
    connection->writeInt(-2);
    connection->writeUTFBytes(string("x"));
    connection->writeByte(0);
    EXPECT_EQ(transport().sendBuffer().available(), 6u) << "held while connecting";

    // A steady clock bounds the wait to ten seconds even if the system time changes; the assertion
    // after the loop reports a wait that ran out.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (connection->available() < 6 && std::chrono::steady_clock::now() < end) {
        transport().poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(connection->available(), 6u);
    EXPECT_EQ(transport().sentTotal(), 6u);
    // Only the 8 + 9 = 17 characters of the first two entries are compared, since the echo may
    // come back in one piece or several and the "data" entries vary with it.
    EXPECT_EQ(owner.log.substr(0, 17), "connect;progress;") << owner.log;
    // The four bytes come back as 0xFFFFFFFE, which the cast turns into -2 again.
    EXPECT_EQ(int32_t(connection->readUnsignedInt()), -2);
    EXPECT_EQ(connection->readUnsignedByte(), 0x78u);
    EXPECT_EQ(connection->readUnsignedByte(), 0u);
    connection->close();
}

} // namespace
} // namespace tvmplus::bytearray_test
