// platform/ios/services/SocketStreamPair.cpp
#include "platform/ios/services/SocketStreamPair.h"

#include "platform/ios/services/SocketDescriptors.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// How often a connect in progress looks whether the streams were closed.
constexpr int kConnectSliceMs = 50;

// Guards g_trustedFile, which may be replaced while a connecting thread copies it.
std::mutex g_trustLock;
std::string g_trustedFile;
// Read once when a connection starts, so a change affects later openings only.
std::atomic<int> g_openingTimeLimitMs { SocketStreamPair::kDefaultOpeningTimeLimitMs };

// The steady clock does not jump when the device's time is set, so deadlines keep their length.
int64_t steadyMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Blocking reads and writes of the handshake give up at the deadline.
void limitBlockingCalls(int socket, int64_t deadline)
{
    // At least 1 ms, because a zero timeval would mean no limit at all. With 1500 ms left, the
    // limit is 1 second and 500000 microseconds.
    const int64_t left = std::max<int64_t>(deadline - steadyMillis(), 1);
    timeval limit { time_t(left / 1000), suseconds_t(left % 1000 * 1000) };
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

std::string sslErrorText()
{
    char text[256] = {};
    // Takes the oldest error of this thread and drops the rest, so that a later failure does not
    // report an old cause.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "TLS handshake failed";
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// A client context for one connection: TLS 1.2 and up, the peer checked.
SSL_CTX* makeClientContext()
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // With the peer check on, a certificate chain that does not verify makes SSL_connect fail.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // Partial writes let SSL_write answer after part of the data. The moving buffer lets a
    // repeated write come from another address, though it must still offer the same bytes.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    std::string trusted;
    {
        // Only the copy is made under the lock; loading the certificates from disk runs without
        // it.
        std::lock_guard<std::mutex> hold(g_trustLock);
        trusted = g_trustedFile;
    }
    // A file that was set replaces the system's default certificates rather than adding to them.
    const bool loaded = trusted.empty()
        ? SSL_CTX_set_default_verify_paths(context) == 1
        : SSL_CTX_load_verify_locations(context, trusted.c_str(), nullptr) == 1;
    if (!loaded) {
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

// The socket's bytes for TLS: send and recv on the descriptor, the send
// never raising a signal when the peer has gone (that would end the
// process); a socket that cannot move bytes now asks TLS to try again.
int socketOf(BIO* bio)
{
    return int(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
}

bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

int bioWrite(BIO* bio, const char* data, int length)
{
    // A retry flag left from an earlier call would make a real error look like a reason to try
    // again.
    BIO_clear_retry_flags(bio);
    const ssize_t count = ::send(socketOf(bio), data, size_t(length), MSG_NOSIGNAL);
    if (count < 0 && wouldBlock())
        BIO_set_retry_write(bio);
    return int(count);
}

int bioRead(BIO* bio, char* data, int length)
{
    BIO_clear_retry_flags(bio);
    const ssize_t count = ::recv(socketOf(bio), data, size_t(length), 0);
    if (count < 0 && wouldBlock())
        BIO_set_retry_read(bio);
    return int(count);
}

long bioControl(BIO*, int command, long, void*)
{
    // TLS flushes its stream during the handshake and needs a success answer. Nothing is buffered
    // here, so there is nothing to do; other commands answer 0.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int bioCreate(BIO* bio)
{
    // A BIO not marked as initialised refuses reads and writes.
    BIO_set_init(bio, 1);
    return 1;
}

// Made once for the process, kept for its length.
const BIO_METHOD* socketBioMethod()
{
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "stream socket");
        if (made) {
            BIO_meth_set_write(made, bioWrite);
            BIO_meth_set_read(made, bioRead);
            BIO_meth_set_ctrl(made, bioControl);
            BIO_meth_set_create(made, bioCreate);
        }
        return made;
    }();
    return method;
}

BIO* socketBio(int socket)
{
    const BIO_METHOD* method = socketBioMethod();
    BIO* bio = method ? BIO_new(method) : nullptr;
    // The descriptor number itself is stored in the data pointer. The BIO does not own it: freeing
    // the BIO leaves the socket open, and close() closes it.
    if (bio)
        BIO_set_data(bio, reinterpret_cast<void*>(intptr_t(socket)));
    return bio;
}

bool isAddressLiteral(const std::string& host)
{
    unsigned char bytes[16];
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 || inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

void setBlocking(int socket, bool blocking)
{
    const int flags = fcntl(socket, F_GETFL);
    // The other file status flags are read first and kept.
    fcntl(socket, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

} // namespace

void SocketStreamPair::setTrustedCertificates(const std::string& pemFile)
{
    std::lock_guard<std::mutex> hold(g_trustLock);
    g_trustedFile = pemFile;
}

void SocketStreamPair::setOpeningTimeLimit(int limitMs)
{
    g_openingTimeLimitMs.store(limitMs);
}

SocketStreamPair::SocketStreamPair(std::string host, uint16_t port, bool secure)
    : m_host(std::move(host))
    , m_port(port)
    , m_secure(secure)
{
}

SocketStreamPair::~SocketStreamPair()
{
    close();
}

std::string SocketStreamPair::error() const
{
    std::lock_guard<std::mutex> hold(m_errorLock);
    return m_error;
}

void SocketStreamPair::fail(const std::string& why)
{
    {
        // The message is stored before the status changes, so whoever sees kError finds its
        // reason.
        std::lock_guard<std::mutex> hold(m_errorLock);
        m_error = why;
    }
    setStatus(kError);
}

void SocketStreamPair::setStatus(Status status)
{
    {
        // Storing under the lock that waitWhileOpening holds keeps the change from falling between
        // its check and its sleep, where the wake-up would be lost.
        std::lock_guard<std::mutex> hold(m_errorLock);
        m_status.store(status, std::memory_order_release);
    }
    m_statusChanged.notify_all();
}

void SocketStreamPair::waitWhileOpening(int waitMs)
{
    std::unique_lock<std::mutex> hold(m_errorLock);
    // Returns on a change of status or when the time is up, so the caller has to look at the
    // status afterwards.
    m_statusChanged.wait_for(
        hold, std::chrono::milliseconds(waitMs), [this] { return status() != kOpening; });
}

bool SocketStreamPair::open()
{
    // An object opens once: after a failure or a close, the status never returns to kNotOpen.
    if (status() != kNotOpen)
        return false;
    // A host that can name nothing fails at once; a name is looked up on
    // the connecting thread, so no caller waits for the name service.
    if (m_host.empty() || (m_host.front() == '[' && m_host.find(']') == std::string::npos)) {
        fail("no host: " + m_host);
        return false;
    }
    // Set before the thread starts. Set afterwards, it could overwrite the kOpen or kError of a
    // thread that finished quickly.
    m_status.store(kOpening, std::memory_order_release);
    if (!m_connector.start(connectBody, this, "StreamSocket")) {
        fail("no thread to connect on");
        return false;
    }
    return true;
}

void SocketStreamPair::connectBody(void* self)
{
    static_cast<SocketStreamPair*>(self)->connectAll();
}

void SocketStreamPair::connectAll()
{
    // One deadline covers all addresses and the handshake. With a limit of 10000 ms and a name
    // lookup that took 4000, 6000 ms remain for the rest; the lookup itself is not cut short.
    const int64_t deadline = steadyMillis() + g_openingTimeLimitMs.load();
    if (resolveAddress(m_host.c_str(), m_port, AI_ADDRCONFIG, &m_addresses, true) != 0) {
        m_addresses = nullptr;
        fail("host not found: " + m_host);
        return;
    }
    // Addresses are tried in the resolver's order until one connects.
    for (const addrinfo* entry = m_addresses; entry && !m_closing.load(); entry = entry->ai_next) {
        if (!connectTo(entry, deadline))
            continue;
        // A failed handshake has already set the error and ends the opening; the remaining
        // addresses are not tried.
        if (m_secure && !handshake(deadline))
            return;
        // Switched before kOpen is announced, so the first read or write already finds a socket
        // that does not block.
        setBlocking(m_socket, false);
        setStatus(kOpen);
        return;
    }
    // Also reached when the deadline passed or a close ended the loop, with the same text.
    fail("connection refused: " + m_host + ":" + std::to_string(m_port));
}

bool SocketStreamPair::connectTo(const addrinfo* entry, int64_t deadline)
{
    // Connecting without blocking lets the loop below notice a close or the deadline.
    const int made
        = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, entry->ai_protocol);
    if (made < 0)
        return false;
    bool connected = ::connect(made, entry->ai_addr, entry->ai_addrlen) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd wait { made, POLLOUT, 0 };
        int ready = 0;
        // Each round waits up to 50 ms, so a close is noticed within about that time. A poll error
        // is negative and ends the loop too; past the deadline, ready stays 0 and the attempt
        // fails.
        while (!m_closing.load() && steadyMillis() < deadline
            && (ready = ::poll(&wait, 1, kConnectSliceMs)) == 0) { }
        // A socket also becomes writable when the connect failed; SO_ERROR tells the two apart.
        int problem = 0;
        socklen_t length = sizeof problem;
        connected
            = ready > 0 && getsockopt(made, SOL_SOCKET, SO_ERROR, &problem, &length) == 0 && problem == 0;
    }
    if (!connected || m_closing.load()) {
        ::close(made);
        return false;
    }
    // Small writes go out at once instead of being gathered into larger packets.
    const int one = 1;
    setsockopt(made, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The handshake runs on a blocking socket, bounded by the limits handshake() sets.
    setBlocking(made, true);
    // From here close() owns the descriptor. If false follows, m_closing is set and the loop in
    // connectAll ends, so no later address overwrites this socket.
    m_socket = made;
    // A close that came before the store did not see the socket to shut it
    // down: it is seen here instead, so no handshake starts that nothing
    // would end.
    return !m_closing.load();
}

bool SocketStreamPair::handshake(int64_t deadline)
{
    // The SSL object holds its own reference to the context, so this one may go when the method
    // returns.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(makeClientContext(), SSL_CTX_free);
    if (context)
        m_ssl = SSL_new(context.get());
    if (!m_ssl) {
        fail("no TLS context: " + sslErrorText());
        return false;
    }
    BIO* bio = socketBio(m_socket);
    if (!bio) {
        fail("no TLS stream: " + sslErrorText());
        return false;
    }
    // Both directions share one BIO, and the SSL object takes it over: SSL_free releases it.
    SSL_set_bio(m_ssl, bio, bio);
    // The peer's certificate must name the host asked for: its address, or
    // its name (which the server also hears, to choose its certificate).
    bool named;
    // The server name extension carries host names only, so an address is checked against the
    // certificate but not sent.
    if (isAddressLiteral(m_host)) {
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), m_host.c_str()) == 1;
    } else {
        named = SSL_set1_host(m_ssl, m_host.c_str()) == 1
            && SSL_set_tlsext_host_name(m_ssl, m_host.c_str()) == 1;
    }
    limitBlockingCalls(m_socket, deadline);
    // When a limit runs out, the socket reports that it would block and SSL_connect does not
    // answer 1, so a time-out counts as a failure here.
    if (!named || SSL_connect(m_ssl) != 1) {
        // A rejected certificate gives a more telling message than the general TLS error, which is
        // used when the certificate was not the cause.
        const long verdict = SSL_get_verify_result(m_ssl);
        fail(verdict != X509_V_OK ? X509_verify_cert_error_string(verdict) : sslErrorText());
        return false;
    }
    // Open, the socket does not block: the limits go.
    const timeval none {};
    setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    return true;
}

bool SocketStreamPair::hasBytesAvailable(int waitMs)
{
    if (status() != kOpen)
        return false;
    // Bytes already decrypted sit inside the SSL object, where a poll on the socket cannot see
    // them.
    if (m_ssl && SSL_pending(m_ssl) > 0)
        return true;
    pollfd wait { m_socket, POLLIN, 0 };
    // A hang-up or an error also counts as available, so that the next read runs and reports it.
    // Over TLS a record may be incomplete, and the read then answers 0.
    return ::poll(&wait, 1, waitMs) > 0;
}

void SocketStreamPair::awaitSocketBytes(int waitMs) const
{
    // A close between the load and the poll leaves a descriptor that is
    // shut down (the poll ends at once) or gone (it ends at once, or at
    // the wait's end should the number be taken again meanwhile).
    const int socket = m_socket.load();
    if (socket < 0 || status() != kOpen)
        return;
    pollfd wait { socket, POLLIN, 0 };
    ::poll(&wait, 1, waitMs);
}

long SocketStreamPair::read(uint8_t* buffer, size_t capacity)
{
    if (status() != kOpen)
        return -1;
    // Answered before the socket is asked: a receive of 0 bytes would return 0 and be taken for
    // the peer's end.
    if (capacity == 0)
        return 0;
    // SSL_read takes an int, so one call asks for at most 1073741824 bytes.
    const int asked = int(std::min<size_t>(capacity, 1 << 30));
    if (m_ssl) {
        const int count = SSL_read(m_ssl, buffer, asked);
        if (count > 0)
            return count;
        switch (SSL_get_error(m_ssl, count)) {
        // Reading can also need a write, as TLS has messages of its own to send. Either way 0
        // means nothing now, try later.
        case SSL_ERROR_WANT_READ:
        case SSL_ERROR_WANT_WRITE:
            return 0;
        case SSL_ERROR_ZERO_RETURN:
            // The peer ended the TLS session properly. Later reads answer -1, as the status is no
            // longer kOpen. No wake-up is needed, because waiters wait only while opening.
            m_status.store(kAtEnd, std::memory_order_release);
            return 0;
        // A connection cut without the TLS closing message lands here as an error, not as an end.
        default:
            fail("TLS read failed: " + sslErrorText());
            return -1;
        }
    }
    const ssize_t count = ::recv(m_socket, buffer, size_t(asked), 0);
    if (count > 0)
        return long(count);
    // On a plain socket, 0 bytes mean that the peer has finished sending.
    if (count == 0) {
        m_status.store(kAtEnd, std::memory_order_release);
        return 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    fail(std::string("read failed: ") + strerror(errno));
    return -1;
}

bool SocketStreamPair::canAcceptBytes()
{
    if (status() != kOpen)
        return false;
    pollfd wait { m_socket, POLLOUT, 0 };
    // A poll also answers for errors and hang-ups, so the writable bit itself is checked.
    return ::poll(&wait, 1, 0) > 0 && (wait.revents & POLLOUT);
}

long SocketStreamPair::write(const uint8_t* data, size_t length)
{
    if (status() != kOpen)
        return -1;
    if (length == 0)
        return 0;
    const int offered = int(std::min<size_t>(length, 1 << 30));
    if (m_ssl) {
        const int count = SSL_write(m_ssl, data, offered);
        // The count may be less than offered: of 100000 bytes, a call may take one TLS record of
        // 16384. The caller offers the rest again.
        if (count > 0)
            return count;
        const int why = SSL_get_error(m_ssl, count);
        // Nothing was taken yet. The next call has to start with the same bytes, since TLS may
        // have already encrypted them.
        if (why == SSL_ERROR_WANT_WRITE || why == SSL_ERROR_WANT_READ)
            return 0;
        fail("TLS write failed: " + sslErrorText());
        return -1;
    }
    const ssize_t count = ::send(m_socket, data, size_t(offered), MSG_NOSIGNAL);
    if (count >= 0)
        return long(count);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    fail(std::string("write failed: ") + strerror(errno));
    return -1;
}

void SocketStreamPair::close()
{
    // Set before m_socket is read, while the connecting thread stores m_socket and then reads
    // m_closing. Whichever order they run in, at least one side sees the other.
    m_closing.store(true);
    // A handshake in progress blocks in the socket: the shutdown ends it.
    if (const int open = m_socket.load(); open != -1)
        ::shutdown(open, SHUT_RDWR);
    // The connecting thread uses m_ssl, m_socket and m_addresses, so it must have ended before
    // they are released.
    m_connector.waitForStop(-1);
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    // The exchange leaves -1, so a repeated close, such as the destructor's after an explicit one,
    // finds no descriptor to close again.
    if (const int open = m_socket.exchange(-1); open != -1)
        ::close(open);
    freeAddressList(m_addresses);
    m_addresses = nullptr;
    // An error stays visible after the close, together with its message.
    if (status() != kError)
        m_status.store(kClosed, std::memory_order_release);
}
