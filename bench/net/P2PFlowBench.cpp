// bench/net/P2PFlowBench.cpp: 100 MB of 1,000-byte messages, ordered and
// reliable, between two endpoints in this process over UDP on 127.0.0.1.
//   - a peer-to-peer flow between two protocol instances, each behind a
//     host of its own on a socket, under the null cipher (the measure is
//     the transport: fragments, acknowledgements, the window);
//   - libusrsctp carrying the same messages on one stream of an SCTP
//     association whose packets travel between two UDP sockets.
// The flow should take at most 1.5 times libusrsctp's time.
#include "bench/BenchSmoke.h"
#include "bench/gc/BenchHeap.h"
#include "net/p2p/P2PFlowDelegate.h"
#include "net/p2p/P2PHost.h"
#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/base/P2PFlowMetadataCodec.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "runtime/gc/FixedMalloc.h"

#include <benchmark/benchmark.h>
#include <usrsctp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Named: the programs' files are built together.
namespace p2pflowbench {

// The flow benchmark runs both of its ends on one thread: it writes until the flow takes no more,
// then lets each UdpHost take a turn, until the Receiver has counted the full total. The SCTP
// benchmark uses blocking calls instead, so it needs a pump thread to carry packets from the UDP
// sockets into the stack and a reader thread to empty the receiving end. Both get their sockets
// from boundSocket, send messages of this size and build their endpoints anew inside the timed
// loop.
constexpr uint32_t kMessage = 1000;

// Rounded down to whole messages, because the senders write only whole ones and the results are
// compared for equality: 104857600 becomes 104857000, and the smoke size 1048576 becomes 1048000.
uint64_t totalBytes()
{
    return uint64_t(vhbench::smokeOr(100L << 20, 1L << 20)) / kMessage * kMessage;
}

// Port 0 lets the kernel choose a free port, and getsockname then reports it through address, so
// it must come after bind. The socket is non-blocking because the receive loops drain it until a
// call fails.
int boundSocket(sockaddr_in* address)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in bound {};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound);
    socklen_t length = sizeof *address;
    getsockname(fd, reinterpret_cast<sockaddr*>(address), &length);
    return fd;
}

// Packets pass as they are: both ends use this adapter.
class NullCipherAdapter : public p2p::P2PCryptoAdapter {
public:
    NullCipherAdapter()
        : P2PCryptoAdapter(0, "bench", nullptr)
    {
    }
    // The output is as long as the input, so the destination needs room for length bytes and must
    // not overlap the source, as memcpy requires.
    int encryptPacket(p2p::P2PSessionCrypto*, uint8_t* plaintext, uint32_t length, uint8_t* destination,
        uint32_t* outLength) override
    {
        std::memcpy(destination, plaintext, length);
        *outLength = length;
        return 1;
    }
    int decryptPacket(p2p::P2PSessionCrypto*, const uint8_t* packet, uint32_t length, uint8_t* destination,
        uint32_t* outLength) override
    {
        std::memcpy(destination, packet, length);
        *outLength = length;
        return 1;
    }
};

// Accepts incoming flows and only adds up message lengths. The benchmark loop reads the sum
// between turns to know when to stop.
class Receiver : public p2p::P2PFlowDelegate {
public:
    void onIncomingFlow(p2p::P2PRecvFlow* flow) override { flow->accept(16776192, nullptr, 0); }
    void onFlowMessage(p2p::P2PRecvFlow*, void*, const uint8_t*, uint32_t length, uint64_t, uint32_t) override
    {
        bytes += length;
    }
    uint64_t bytes = 0;
};

// Gives a protocol instance its clock, socket and work queue. The callbacks for work and send
// requests only record what is wanted, and turn() carries it out later, so the instance is not
// entered again from inside its own callback.
class UdpHost : public p2p::P2PHost {
public:
    explicit UdpHost(p2p::P2PFlowDelegate* delegate)
        : m_socket(boundSocket(&m_address))
        , m_crypto(new NullCipherAdapter)
        , m_instance(std::make_unique<p2p::P2PInstance>(this, delegate, m_crypto, &m_codec))
        , m_interface(m_instance->addInterface(1))
    {
    }
    ~UdpHost() override
    {
        // The instance holds pointers to this host and the adapter, so it goes first, while the
        // adapter and socket still exist. Left to member destruction, it would go after both.
        m_instance.reset();
        p2p::p2pRelease(m_crypto);
        ::close(m_socket);
    }
    // Milliseconds from a clock that doesn't jump when the wall time is set: 12 s and 345678901 ns
    // give 12345.
    uint64_t now() override
    {
        timespec time {};
        clock_gettime(CLOCK_MONOTONIC, &time);
        return uint64_t(time.tv_sec) * 1000 + uint64_t(time.tv_nsec) / 1000000;
    }
    void postWork(int32_t kind, p2p::P2PObject* item, p2p::P2PSession*) override
    {
        m_work.push_back({ kind, item });
    }
    void requestSendOpportunity(int32_t) override { m_wantsSend = true; }
    void sendDatagram(const uint8_t* bytes, uint32_t length, const sockaddr* address, uint32_t addressLength,
        int32_t) override
    {
        // The result is ignored: a datagram the kernel refuses counts as lost, and the reliable
        // flow has to send it again.
        sendto(m_socket, bytes, length, 0, address, addressLength);
    }
    // One round of this end: arrived packets first, then queued work, timers and sending, so that
    // what the earlier steps ask to send can leave in the same turn.
    void turn()
    {
        uint8_t buffer[9000];
        for (;;) {
            sockaddr_in from {};
            socklen_t fromLength = sizeof from;
            const ssize_t got = recvfrom(
                m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            // An empty socket gives -1 and ends the loop. A datagram of zero bytes does not.
            if (got < 0)
                break;
            m_instance->receiveDatagram(
                buffer, uint32_t(got), reinterpret_cast<sockaddr*>(&from), m_interface);
        }
        while (!m_work.empty()) {
            // Copied and removed before it runs, since completing it may post more work to the
            // queue. Such work is still done in this turn.
            const Work next = m_work.front();
            m_work.pop_front();
            m_instance->completeWork(next.kind, next.item);
        }
        m_instance->runTimers();
        while (m_wantsSend) {
            // Cleared before sending, so that a request raised during sendOpportunity is kept and
            // brings another pass.
            m_wantsSend = false;
            while (m_instance->sendOpportunity(m_interface)) { }
        }
    }
    p2p::P2PInstance& instance() { return *m_instance; }
    p2p::P2PCryptoAdapter& crypto() { return *m_crypto; }
    const sockaddr_in& address() const { return m_address; }

private:
    struct Work {
        int32_t kind;
        p2p::P2PObject* item;
    };
    // Must stay declared before m_socket, whose initializer writes the bound address here.
    // Declared later, it would be reset to zeros afterwards.
    sockaddr_in m_address {};
    int m_socket;
    p2p::P2PCryptoAdapter* m_crypto;
    p2p::P2PFlowMetadataCodec m_codec;
    std::unique_ptr<p2p::P2PInstance> m_instance;
    int32_t m_interface;
    std::deque<Work> m_work;
    bool m_wantsSend = false;
};

void BM_P2PFlowOrderedMessages(benchmark::State& state)
{
    const std::vector<uint8_t> message(kMessage, 0x5a);
    const uint64_t total = totalBytes();
    vhbench::ScopedBenchHeap heap;
    for (auto _ : state) {
        // The delegates are declared before the hosts and so outlive them.
        p2p::P2PFlowDelegate quiet;
        Receiver receiver;
        UdpHost sender(&quiet);
        UdpHost peer(&receiver);
        uint8_t* identity = nullptr;
        uint32_t identityLength = 0;
        // The sender addresses the other end by this discriminator. The call hands over a buffer,
        // which is freed once the flow has been opened.
        peer.crypto().discriminatorForCertificate(peer.crypto().ownCertificate(), &identity, &identityLength);
        const sockaddr* list[] = { reinterpret_cast<const sockaddr*>(&peer.address()) };
        p2p::P2PFlowDescriptor* metadata = p2p::P2PFlowDescriptor::connection(1, 1);
        p2p::P2PSendFlow* flow = sender.instance().openFlowToEpd(
            list, 1, 0, identity, identityLength, metadata, 1 << 20, 1, nullptr);
        metadata->release();
        VHgc::libraryFreeHook(identity);
        uint64_t written = 0;
        // If no flow could be opened, the loop is skipped and the byte count below reports the
        // error.
        while (flow && flow->isOpen() && receiver.bytes < total) {
            while (written < total && flow->canSend()) {
                flow->write(message.data(), kMessage);
                written += kMessage;
            }
            sender.turn();
            peer.turn();
        }
        if (receiver.bytes != total)
            state.SkipWithError("the flow did not deliver every message");
        if (flow) {
            flow->close();
            flow->release();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * total));
}
BENCHMARK(BM_P2PFlowOrderedMessages)->Unit(benchmark::kMillisecond)->UseRealTime();

// libusrsctp: a path object per direction (the socket it leaves by and
// where it goes); what arrives on a socket enters the stack under the path
// back, which is how each side names its peer.
struct SctpPath {
    int udp = -1;
    sockaddr_in peer {};
};

// usrsctp hands back the sconn_addr pointer set in connAddress, which here is the path. Success is
// reported whatever sendto returns, so a dropped packet is left to SCTP's retransmission.
int sctpOutput(void* address, void* buffer, size_t length, uint8_t, uint8_t)
{
    SctpPath* path = static_cast<SctpPath*>(address);
    sendto(path->udp, buffer, length, 0, reinterpret_cast<const sockaddr*>(&path->peer), sizeof path->peer);
    return 0;
}

void sctpStart()
{
    // The static makes the set-up run once per process, however often the benchmark function is
    // entered. ECN is off, and sctpOutput passes no TOS byte on that could carry its marks.
    static const bool started = [] {
        usrsctp_init(0, sctpOutput, nullptr);
        usrsctp_sysctl_set_sctp_ecn_enable(0);
        return true;
    }();
    (void)started;
}

sockaddr_conn connAddress(SctpPath* path, uint16_t port)
{
    sockaddr_conn address {};
    address.sconn_family = AF_CONN;
    address.sconn_port = htons(port);
    address.sconn_addr = path;
    return address;
}

void BM_UsrsctpOrderedMessages(benchmark::State& state)
{
    sctpStart();
    const std::vector<uint8_t> message(kMessage, 0x5a);
    const uint64_t total = totalBytes();
    for (auto _ : state) {
        sockaddr_in clientAddress {};
        sockaddr_in serverAddress {};
        SctpPath toServer;
        SctpPath toClient;
        toServer.udp = boundSocket(&clientAddress);
        toClient.udp = boundSocket(&serverAddress);
        // The addresses cross over: the path to the server leaves by the client's socket, and the
        // other way round.
        toServer.peer = serverAddress;
        toClient.peer = clientAddress;
        usrsctp_register_address(&toServer);
        usrsctp_register_address(&toClient);
        std::atomic<bool> pumping { true };
        // The library may free a socket that its input processing shuts
        // down while the same socket is being closed on this thread: its
        // input and the closes take turns.
        std::mutex inputTurn;
        // Must run before usrsctp_connect, as the handshake's packets reach the stack only through
        // this thread. The 5 ms poll limit lets it notice soon that pumping has ended.
        std::thread pump([&] {
            uint8_t buffer[9000];
            pollfd polls[2] = { { toServer.udp, POLLIN, 0 }, { toClient.udp, POLLIN, 0 } };
            // What arrives on the client's socket came from the server, so it enters under
            // toServer, and likewise for the other.
            SctpPath* back[2] = { &toServer, &toClient };
            while (pumping) {
                poll(polls, 2, 5);
                for (int i = 0; i < 2; ++i) {
                    for (;;) {
                        const ssize_t got = recv(back[i]->udp, buffer, sizeof buffer, 0);
                        if (got <= 0)
                            break;
                        // Held for one packet at a time, so the closing thread can get its turn
                        // between packets.
                        const std::lock_guard turn(inputTurn);
                        usrsctp_conninput(back[i], buffer, size_t(got), 0);
                    }
                }
            }
        });
        struct socket* listener
            = usrsctp_socket(AF_CONN, SOCK_STREAM, IPPROTO_SCTP, nullptr, nullptr, 0, nullptr);
        sockaddr_conn listening = connAddress(&toClient, 5001);
        usrsctp_bind(listener, reinterpret_cast<sockaddr*>(&listening), sizeof listening);
        usrsctp_listen(listener, 1);
        struct socket* out = usrsctp_socket(AF_CONN, SOCK_STREAM, IPPROTO_SCTP, nullptr, nullptr, 0, nullptr);
        const int on = 1;
        usrsctp_setsockopt(out, IPPROTO_SCTP, SCTP_NODELAY, &on, sizeof on);
        sockaddr_conn local = connAddress(&toServer, 5002);
        sockaddr_conn remote = connAddress(&toServer, 5001);
        usrsctp_bind(out, reinterpret_cast<sockaddr*>(&local), sizeof local);
        usrsctp_connect(out, reinterpret_cast<sockaddr*>(&remote), sizeof remote);
        struct socket* in = usrsctp_accept(listener, nullptr, nullptr);
        uint64_t received = 0;
        // Reads on a thread of its own, because usrsctp_sendv blocks once the send buffer is full.
        // The plain counter is read here only after the join.
        std::thread reader([&] {
            std::vector<uint8_t> buffer(1 << 16);
            while (received < total) {
                socklen_t fromLength = 0;
                socklen_t infoLength = 0;
                unsigned int infoType = 0;
                int flags = 0;
                const ssize_t got = usrsctp_recvv(in, buffer.data(), buffer.size(), nullptr, &fromLength,
                    nullptr, &infoLength, &infoType, &flags);
                if (got <= 0)
                    break;
                received += uint64_t(got);
            }
        });
        for (uint64_t sent = 0; sent < total; sent += kMessage) {
            if (usrsctp_sendv(out, message.data(), kMessage, nullptr, 0, nullptr, 0, SCTP_SENDV_NOINFO, 0)
                < 0)
                break;
        }
        reader.join();
        if (received != total)
            state.SkipWithError("libusrsctp did not deliver every message");
        {
            const std::lock_guard turn(inputTurn);
            usrsctp_close(out);
            usrsctp_close(in);
            usrsctp_close(listener);
        }
        // The shutdown exchange, then the sockets go.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The pump uses both paths and sockets, so it must have ended before they are deregistered
        // and closed.
        pumping = false;
        pump.join();
        usrsctp_deregister_address(&toServer);
        usrsctp_deregister_address(&toClient);
        ::close(toServer.udp);
        ::close(toClient.udp);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * total));
}
BENCHMARK(BM_UsrsctpOrderedMessages)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace p2pflowbench
