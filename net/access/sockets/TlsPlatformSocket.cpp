// net/access/sockets/TlsPlatformSocket.cpp: the handshake on the worker
// thread, its outcome as a connection-result code, and the session's reads
// and writes on the player's thread.
#include "net/access/sockets/TlsPlatformSocket.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

// How long one wait of the handshake lasts before it looks whether the
// socket is being stopped.
constexpr int kWaitSliceMs = 50;

// The suites left out whatever the library offers: no suite without
// authentication or encryption, none of the export-grade, single-DES or
// IDEA ones.
// The most one receive takes from the connection.
constexpr size_t kReadAhead = PlatformSocket::kReadSize + 4096;

constexpr const char* kCipherList = "DEFAULT:!aNULL:!eNULL:!EXPORT:!DES:!IDEA:!RC4";

std::mutex g_contextLock;
std::string g_trustedFile;
SSL_CTX* g_context = nullptr;

// The client context every connection shares, made again when the trusted
// certificates change: TLS 1.2 at the least (older protocols are broken,
// whatever a configuration asks for), the peer's chain checked.
SSL_CTX* sharedContext()
{
    std::lock_guard<std::mutex> hold(g_contextLock);
    if (g_context)
        return g_context;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return nullptr;
    const bool made = SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1
        && SSL_CTX_set_cipher_list(context, kCipherList) == 1
        && (g_trustedFile.empty()
                ? SSL_CTX_set_default_verify_paths(context) == 1
                : SSL_CTX_load_verify_locations(context, g_trustedFile.c_str(), nullptr) == 1);
    if (!made) {
        SSL_CTX_free(context);
        ERR_clear_error();
        return nullptr;
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // A peer that drops the connection without TLS's own goodbye is heard
    // as a close, as on a plain socket.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // A read takes whatever has arrived, several records at once, so that
    // the records of one block cost one receive.
    SSL_CTX_set_read_ahead(context, 1);
    SSL_CTX_set_default_read_buffer_len(context, kReadAhead);
    g_context = context;
    return g_context;
}

bool isAddressLiteral(const std::string& host)
{
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The result of a handshake the chain check refused.
int32_t resultOfVerdict(long verdict)
{
    switch (verdict) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
    case X509_V_ERR_EMAIL_MISMATCH:
        return TlsPlatformSocket::kCertPrincipalMismatch;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
        return TlsPlatformSocket::kCertUntrustedSigners;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return TlsPlatformSocket::kCertExpired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return TlsPlatformSocket::kCertNotYetValid;
    case X509_V_ERR_CERT_REVOKED:
        return TlsPlatformSocket::kCertRevoked;
    case X509_V_ERR_CERT_CHAIN_TOO_LONG:
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
    case X509_V_ERR_INVALID_NON_CA:
        return TlsPlatformSocket::kCertInvalidChain;
    default:
        return TlsPlatformSocket::kCertInvalid;
    }
}

} // namespace

TlsPlatformSocket::TlsPlatformSocket(const void* player)
    : PlatformSocket(player)
{
}

TlsPlatformSocket::~TlsPlatformSocket()
{
    // The worker may still be in the handshake, which calls back here.
    stopWorker();
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    releaseSession();
}

void TlsPlatformSocket::setTrustedCertificates(const std::string& pemFile)
{
    std::lock_guard<std::mutex> hold(g_contextLock);
    g_trustedFile = pemFile;
    // Sessions under way keep their reference to the old context.
    SSL_CTX_free(g_context);
    g_context = nullptr;
}

int32_t TlsPlatformSocket::tlsState() const
{
    std::lock_guard<std::recursive_mutex> hold(const_cast<std::recursive_mutex&>(m_lock));
    return m_tlsState;
}

void TlsPlatformSocket::releaseSession()
{
    if (m_session)
        SSL_free(m_session);
    m_session = nullptr;
    m_tlsState = kNoTls;
}

bool TlsPlatformSocket::secureConnection()
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // A close that came with the TCP connect leaves nothing to secure.
        if (tcp().stopRequested())
            return false;
        m_tlsState = kTcpConnected;
    }
    const int32_t result = handshake();
    m_connectionResult.store(result, std::memory_order_release);
    ERR_clear_error();
    return result == kOk;
}

bool TlsPlatformSocket::waitForTransport(bool forWrite)
{
    for (;;) {
        if (tcp().stopRequested())
            return false;
        pollfd entry { tcp().handle(), short(forWrite ? POLLOUT : POLLIN), 0 };
        const int ready = ::poll(&entry, 1, kWaitSliceMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        if (ready > 0) {
            // A connection shut down meanwhile is readable too: it must
            // still have its peer.
            sockaddr_storage peer {};
            socklen_t length = sizeof peer;
            return ::getpeername(entry.fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
        }
    }
}

int32_t TlsPlatformSocket::handshake()
{
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    if (m_tlsState == kNoTls)
        return kNoConnection;
    if (m_tlsState == kEstablished)
        return kOk;
    if (!m_tlsSupported.load())
        return kNotAvailable;
    m_tlsState = kHandshaking;
    SSL_CTX* context = sharedContext();
    m_session = context ? SSL_new(context) : nullptr;
    if (!m_session || SSL_set_fd(m_session, tcp().handle()) != 1) {
        releaseSession();
        return kApiFailure;
    }
    // The certificate must name the host asked for: an address literal is
    // matched as an address, a name as a name (and sent as the server's
    // name, so a host serving several names picks the right certificate).
    const std::string& host = getHost();
    const bool named = isAddressLiteral(host)
        ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_session), host.c_str()) == 1
        : SSL_set1_host(m_session, host.c_str()) == 1
            && SSL_set_tlsext_host_name(m_session, host.c_str()) == 1;
    if (!named) {
        releaseSession();
        return kNotAvailable;
    }
    for (;;) {
        const int done = SSL_connect(m_session);
        if (done == 1) {
            m_tlsState = kEstablished;
            return kOk;
        }
        const int error = SSL_get_error(m_session, done);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            hold.unlock();
            const bool ready = waitForTransport(error == SSL_ERROR_WANT_WRITE);
            hold.lock();
            // A close meanwhile has released the session.
            if (m_tlsState != kHandshaking)
                return kNoConnection;
            if (!ready) {
                releaseSession();
                return kNoConnection;
            }
            continue;
        }
        const long verdict = SSL_get_verify_result(m_session);
        const int32_t result = verdict != X509_V_OK ? resultOfVerdict(verdict) : kHandshakeFailed;
        releaseSession();
        return result;
    }
}

int32_t TlsPlatformSocket::rawSend(const uint8_t* bytes, uint32_t count)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    switch (m_tlsState) {
    case kTcpConnected:
        return PlatformSocket::rawSend(bytes, count);
    case kEstablished: {
        const int written = SSL_write(m_session, bytes, int(count > INT_MAX ? INT_MAX : count));
        if (written > 0)
            return written;
        const int error = SSL_get_error(m_session, written);
        ERR_clear_error();
        // The rest waits in the send buffer for the next network step.
        return error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ ? 0 : -1;
    }
    default:
        return -1;
    }
}

int TlsPlatformSocket::transportReadable()
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // Bytes already decrypted, or an end already read, are not seen on
        // the descriptor.
        if (m_tlsState == kEstablished && (m_sessionEnd != 0 || SSL_has_pending(m_session)))
            return 1;
    }
    return PlatformSocket::transportReadable();
}

int64_t TlsPlatformSocket::transportReceive(uint8_t* buffer, size_t size)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_tlsState == kTcpConnected)
        return PlatformSocket::transportReceive(buffer, size);
    if (m_tlsState != kEstablished)
        return -1;
    // One record at a time is a quarter of a read at most: read on while
    // records that have arrived are there, so one network step moves a
    // whole block without asking the connection again.
    size_t total = 0;
    while (m_sessionEnd == 0 && total < size && (total == 0 || SSL_has_pending(m_session))) {
        const int got = SSL_read(m_session, buffer + total, int(std::min<size_t>(size - total, INT_MAX)));
        if (got > 0) {
            total += size_t(got);
            continue;
        }
        const int error = SSL_get_error(m_session, got);
        ERR_clear_error();
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
            break;
        // The end is told once the bytes before it are handed on.
        m_sessionEnd = error == SSL_ERROR_ZERO_RETURN ? kPeerEnded : kSessionBroken;
    }
    if (total > 0)
        return int64_t(total);
    switch (m_sessionEnd) {
    case kPeerEnded:
        return 0;
    case kSessionBroken:
        return kReceiveFailed;
    default:
        return kNothingYet;
    }
}

void TlsPlatformSocket::shutdownTransport()
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (m_tlsState == kEstablished) {
            // Says goodbye if the connection takes it now; never waits.
            SSL_shutdown(m_session);
            ERR_clear_error();
        }
        releaseSession();
    }
    if (workerRunning()) {
        // The worker still holds the descriptor's number: it only stops.
        tcp().stop();
        if (const int descriptor = tcp().handle(); descriptor >= 0)
            ::shutdown(descriptor, SHUT_RDWR);
        return;
    }
    PlatformSocket::shutdownTransport();
}
