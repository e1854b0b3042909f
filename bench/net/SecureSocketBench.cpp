// bench/net/SecureSocketBench.cpp: 100 MB echoed by the in-tree TLS echo
// peer (a process of its own on 127.0.0.1) through a secure socket's
// transport, driven the way the network step drives it (poll hands each
// decrypted block on, the send buffer drains into TLS), beside a bare
// OpenSSL client on a blocking socket writing a block with SSL_write and
// reading its echo with SSL_read. Both check the chain and the address and
// keep one 64 KiB block in flight. The counter "ratio" (secure socket time /
// bare client time) should stay at or below 1.25 (0.8 times the speed).
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "net/access/sockets/TlsPlatformSocket.h"
#include "net/access/sockets/tests/TlsPeer.h"
#include "platform/ios/services/tests/TestCertificates.h"

#include <benchmark/benchmark.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace securesocketbench {

constexpr size_t kBlock = 64 * 1024;

size_t echoedSize()
{
    return size_t(vhbench::smokeOr(100L << 20, 1L << 20));
}

TestCertificates& certificates()
{
    static TestCertificates* made = new TestCertificates("IP:127.0.0.1");
    return *made;
}

// Destroyed at exit, which ends the peer's process.
TlsPeer& echoPeer()
{
    static TlsPeer made(TLS_ECHO_PEER_PATH, certificates().certificate(), certificates().key());
    return made;
}

const std::vector<uint8_t>& block()
{
    static const std::vector<uint8_t> made = [] {
        std::vector<uint8_t> bytes(kBlock);
        uint32_t noise = 5;
        for (uint8_t& b : bytes) {
            noise = noise * 1103515245u + 12345u;
            b = uint8_t(noise >> 24);
        }
        return bytes;
    }();
    return made;
}

class CountingSocket final : public TlsPlatformSocket {
public:
    void onConnectResult(int failed) override { connected = !failed; }
    void onData(bool failed, const uint8_t*, int32_t count) override
    {
        if (!failed)
            received += size_t(count);
    }
    // Waits, as the network step's poll set does, until the connection has
    // bytes or, with bytes still to send, room for them (or ms pass).
    void waitForTransport(int ms)
    {
        // Bytes the session already holds need no wait.
        if (transportReadable() > 0)
            return;
        pollfd entry { tcp().handle(), short(POLLIN | (sendBuffer().isEmpty() ? 0 : POLLOUT)), 0 };
        ::poll(&entry, 1, ms);
    }
    bool connected = false;
    size_t received = 0;
};

// The secure socket's road: one block sent whenever the last came back,
// each network step after the connection has bytes.
size_t throughSecureSocket()
{
    CountingSocket socket;
    if (!socket.connect("127.0.0.1", echoPeer().port()))
        return 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!socket.connected && !socket.isClosed() && std::chrono::steady_clock::now() < limit)
        socket.poll();
    const size_t total = echoedSize();
    size_t sent = 0;
    while (socket.received < total && !socket.isClosed() && std::chrono::steady_clock::now() < limit) {
        if (sent == socket.received && sent < total) {
            socket.sendBytes(block().data(), kBlock);
            sent += kBlock;
            socket.poll();
        }
        socket.waitForTransport(100);
        socket.poll();
    }
    socket.close();
    return socket.received;
}

// The bare road: the same checks, a blocking socket, SSL_write and SSL_read.
size_t throughBareOpenSsl(SSL_CTX* context, std::vector<uint8_t>& buffer)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(echoPeer().port());
    size_t received = 0;
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, s);
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
        if (SSL_connect(ssl) == 1) {
            const size_t total = echoedSize();
            while (received < total) {
                if (SSL_write(ssl, block().data(), int(kBlock)) != int(kBlock))
                    break;
                size_t back = 0;
                int count = 0;
                while (back < kBlock && (count = SSL_read(ssl, buffer.data(), int(buffer.size()))) > 0)
                    back += size_t(count);
                received += back;
                if (count <= 0)
                    break;
            }
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
    }
    ::close(s);
    return received;
}

void BM_SecureSocketEchoBesideBareOpenSsl(benchmark::State& state)
{
    if (!certificates().made() || echoPeer().port() == 0) {
        state.SkipWithError("no certificates or no peer");
        return;
    }
    TlsPlatformSocket::setTrustedCertificates(certificates().authority());
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_load_verify_locations(context, certificates().authority().c_str(), nullptr);
    std::vector<uint8_t> buffer(kBlock);
    bool complete = true;
    vhbench::compareWithPeer(
        state, 1, [&] { complete = throughSecureSocket() == echoedSize() && complete; },
        [&] { complete = throughBareOpenSsl(context, buffer) == echoedSize() && complete; });
    SSL_CTX_free(context);
    if (!complete)
        state.SkipWithError("a transfer did not complete");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(echoedSize()));
}
BENCHMARK(BM_SecureSocketEchoBesideBareOpenSsl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace securesocketbench
