// bench/net/MediaChunkStreamBench.cpp: 100 MB of 4 KiB video messages
// through the media-server connection (the chunk writer on its send
// thread, loopback TCP and the in-tree peer, which reads every chunk)
// beside a bare socket copy of the same bytes in the same 4 KiB writes.
// Argument 1 also has the peer send each message back, so the chunk
// reader on the receive thread cuts them again (its bare copy: a peer that
// echoes); argument 0 is one way (its bare copy: a peer that only reads).
// Every round starts its own peer process. The counter "ratio"
// (connection time / bare copy time) is to reach 1.25 or less, the
// connection moving at least 0.8 times the bare copy's rate. The peer
// grants a send window of 100 MB, so the rate budget is not what is
// measured.
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/mediaserver/protocol/NetStreamHooks.h"
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kMessageSize = 4096;

size_t totalBytes()
{
    return size_t(vhbench::smokeOr(100L << 20, 1L << 20));
}

uint32_t steadyMilliseconds(void*)
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The stream the video is posted on and comes back to; it counts what its
// video intake receives.
class CountingStream final : public NetStreamHooks {
public:
    explicit CountingStream(NetConnection& session)
        : m_queue(&session, this)
    {
    }
    uint32_t streamId() const override { return 1; }
    MediaMessageQueue* mainQueue() override { return &m_queue; }
    void takeVideo(MediaMessageBuffer* message) override
    {
        received.fetch_add(message->dataSize(), std::memory_order_relaxed);
        delete message;
    }
    MediaMessageQueue& queue() { return m_queue; }
    std::atomic<size_t> received { 0 };

private:
    MediaMessageQueue m_queue;
};

// Polls the condition every 50 microseconds for at most ten seconds: the
// bare road learns of its end from a blocking read, so this one must not
// add the test helper's 2 ms steps to the time.
bool waitClosely(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

MediaMessageBuffer* connectCommand()
{
    static const uint8_t bytes[]
        = { 2, 0, 7, 'c', 'o', 'n', 'n', 'e', 'c', 't', 0, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 9 };
    auto* message = new MediaMessageBuffer(0);
    message->append(bytes, sizeof bytes);
    message->setType(20);
    return message;
}

// The connection's road; answers the bytes that came back (both ways), or
// the total once the peer said it has them all (one way).
size_t throughConnection(bool bothWays)
{
    // The peer grants a send window (and so a rate) that loopback can carry.
    const std::vector<std::string> options = bothWays
        ? std::vector<std::string> { "--reflect", "--quiet" }
        : std::vector<std::string> { "--count", std::to_string(totalBytes()), "--quiet" };
    mediaserver_peer::PeerProcess peer("bandwidth 100000000 0\nchunksize 4096\n", options);
    NetConnection session(steadyMilliseconds, nullptr);
    CountingStream stream(session);
    session.addStream(&stream);
    stream.queue().registerWith(session.io().writer(), 1, 1);
    session.io().setPreparedConnectCommands(nullptr, connectCommand());
    if (!session.io().connect("127.0.0.1", peer.port()))
        return 0;
    std::unique_ptr<MediaMessageBuffer> answer;
    waitClosely([&] {
        answer.reset(session.queue().takeIncoming(20));
        return answer != nullptr;
    });
    session.postOutbox(nullptr);
    std::vector<uint8_t> payload(kMessageSize, 0x17);
    const size_t total = totalBytes();
    for (size_t posted = 0; posted < total && !session.io().isClosing(); posted += kMessageSize) {
        // A queue of 4 MiB ahead of the writer, so that posting never starves
        // it; looked at every 64 messages, since each look takes the mutex
        // the writer takes for every message too.
        while (posted % (64 * kMessageSize) == 0 && stream.queue().outgoingCount() > 1024
            && !session.io().isClosing())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        stream.queue().post(9, payload.data(), kMessageSize, steadyMilliseconds(nullptr));
    }
    size_t received = 0;
    if (bothWays) {
        waitClosely([&] { return stream.received.load() >= total || session.io().isClosing(); });
        received = stream.received.load();
    } else {
        std::unique_ptr<MediaMessageBuffer> done;
        waitClosely([&] {
            done.reset(stream.queue().takeIncoming(18));
            return done || session.io().isClosing();
        });
        received = done ? total : 0;
    }
    stream.queue().close();
    session.removeStream(&stream);
    return received;
}

// The bare road: the same bytes in the same 4 KiB writes, read back on a
// second thread (both ways), or until the peer says it has them (one way).
size_t throughBareSocket(bool bothWays)
{
    const std::vector<std::string> options = bothWays
        ? std::vector<std::string> { "--raw-echo" }
        : std::vector<std::string> { "--raw-sink", std::to_string(totalBytes()) };
    mediaserver_peer::PeerProcess peer("", options);
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(peer.port());
    size_t received = 0;
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        const int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const size_t total = totalBytes();
        std::thread reader([&] {
            std::vector<uint8_t> block(kMessageSize);
            while (received < (bothWays ? total : 1)) {
                const ssize_t got = ::recv(s, block.data(), block.size(), 0);
                if (got <= 0)
                    break;
                received += size_t(got);
            }
        });
        std::vector<uint8_t> payload(kMessageSize, 0x17);
        for (size_t sent = 0; sent < total;) {
            const ssize_t put = ::send(s, payload.data(), payload.size(), MSG_NOSIGNAL);
            if (put <= 0)
                break;
            sent += size_t(put);
        }
        reader.join();
    }
    ::close(s);
    return bothWays ? received : received ? totalBytes() : 0;
}

// state.range(0): 1 for the video sent back and read by the chunk reader,
// 0 for one way (the peer's own reader only).
void BM_MediaChunkStreamBesideBareSocket(benchmark::State& state)
{
    const bool bothWays = state.range(0) != 0;
    bool complete = true;
    vhbench::compareWithPeer(
        state, 1, [&] { complete = throughConnection(bothWays) >= totalBytes() && complete; },
        [&] { complete = throughBareSocket(bothWays) >= totalBytes() && complete; });
    if (!complete)
        state.SkipWithError("a transfer did not complete");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(totalBytes()));
}
BENCHMARK(BM_MediaChunkStreamBesideBareSocket)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
