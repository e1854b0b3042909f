// bench/net/TlsStreamBench.cpp: 10 MB from a TLS server on 127.0.0.1
// through the media-server client's stream socket (its streams opening on
// their thread, reads that wait at most 20 ms for bytes) beside a bare
// OpenSSL client reading the same bytes with SSL_read in a blocking loop.
// Both check the server's chain and name. The counter "ratio" (stream
// socket time / bare loop time) should stay at or below 1.2.
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "platform/ios/services/CFStreamSocket.h"
#include "platform/ios/services/tests/TestCertificates.h"
#include "platform/ios/services/tests/TlsTestServer.h"

#include <benchmark/benchmark.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

size_t tlsPayloadSize()
{
    return size_t(vhbench::smokeOr(10L << 20, 256L << 10));
}

TestCertificates& certificates()
{
    static TestCertificates* made = new TestCertificates("IP:127.0.0.1");
    return *made;
}

TlsTestServer& tlsServer()
{
    static TlsTestServer* made = [] {
        std::string payload(tlsPayloadSize(), '\0');
        uint32_t noise = 11;
        for (char& c : payload) {
            noise = noise * 1103515245u + 12345u;
            c = char(noise >> 24);
        }
        return new TlsTestServer(certificates().certificate(), certificates().key(), 0, std::move(payload));
    }();
    return *made;
}

// The stream socket's road: connect, then read until the stream ends.
size_t throughStreamSocket(std::vector<uint8_t>& buffer)
{
    CFStreamSocket socket;
    if (socket.connectSecure("127.0.0.1", tlsServer().port()) != CFStreamSocket::kSecureConnecting)
        return 0;
    size_t total = 0;
    long count;
    while ((count = socket.read(buffer.data(), buffer.size())) >= 0)
        total += size_t(count);
    return total;
}

// The bare road: the same checks, a blocking socket and SSL_read.
size_t throughBareOpenSsl(SSL_CTX* context, std::vector<uint8_t>& buffer)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(tlsServer().port());
    size_t total = 0;
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, s);
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
        if (SSL_connect(ssl) == 1) {
            int count;
            while ((count = SSL_read(ssl, buffer.data(), int(buffer.size()))) > 0)
                total += size_t(count);
        }
        SSL_free(ssl);
    }
    ::close(s);
    return total;
}

void BM_TlsStreamSocketBesideSslRead(benchmark::State& state)
{
    if (!certificates().made() || !tlsServer().ready()) {
        state.SkipWithError("no certificates or no server");
        return;
    }
    CFStreamSocket::setTrustedCertificates(certificates().authority());
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_load_verify_locations(context, certificates().authority().c_str(), nullptr);
    std::vector<uint8_t> buffer(64 * 1024);
    bool complete = true;
    vhbench::compareWithPeer(
        state, 1, [&] { complete = throughStreamSocket(buffer) == tlsPayloadSize() && complete; },
        [&] { complete = throughBareOpenSsl(context, buffer) == tlsPayloadSize() && complete; });
    SSL_CTX_free(context);
    if (!complete)
        state.SkipWithError("a transfer did not complete");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tlsPayloadSize()));
}
BENCHMARK(BM_TlsStreamSocketBesideSslRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
