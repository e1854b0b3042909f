// net/mediaserver/protocol/NetConnectionIO.cpp
#include "net/mediaserver/protocol/NetConnectionIO.h"

#include "net/access/NetworkDetector.h"
#include "net/access/url/Zarn_PlayerURLAdapter.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetStreamHooks.h"
#include "platform/ios/services/CFStreamSocket.h"
#include "platform/ios/services/SocketStreamPair.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/ThreadList.h"

#include <poll.h>
#include <sched.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

uint32_t payloadBig(const MediaMessageBuffer& message, uint32_t offset, uint32_t width)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < width; ++i) {
        const uint32_t at = offset + i;
        value = value << 8 | (at < message.dataSize() ? message.payload()[at] : 0u);
    }
    return value;
}

// How long a final reap lets threads end on their own before it cancels
// them: a thread cancelled while it holds a lock would keep it for ever.
constexpr int kFinalReapGraceMs = 1000;
// The string value's marker, which a command's name has.
constexpr uint8_t kNameStringMarker = 2;

std::atomic<bool>& intakeWatched()
{
    static std::atomic<bool> watched { false };
    return watched;
}

} // namespace

NetConnectionIO::NetConnectionIO(NetConnection* session, MediaClockSource clock, void* clockData)
    : m_clock(clock)
    , m_clockData(clockData)
    , m_tunnel(*this, [this] { return int64_t(now()); })
    , m_session(session)
    , m_reader(clock, clockData)
    , m_writer(clock, clockData)
    , m_sendEvent(this)
{
    m_reader.setReadCallback(readInput, this);
    m_reader.setEventCallback(onControlEvent, this);
    m_writer.setWriteCallback(writeOutput, this);
    m_timeBase = now();
    m_writer.setTimestampBase(m_timeBase);
}

NetConnectionIO::~NetConnectionIO()
{
    // The reaper destroys a connection only once its threads stopped; a
    // connection destroyed any other way waits for them here.
    close(1);
    while (!isIdle()) {
        m_sendEvent.signal();
        m_connectThread.waitForStop(20);
        m_receiveThread.waitForStop(20);
    }
    std::lock_guard<std::recursive_mutex> reading(m_readerLock);
    std::lock_guard<std::recursive_mutex> closing(m_closingLock);
    releaseMessageChain(m_heldHead);
    m_heldHead = nullptr;
    delete m_flaggedConnect;
    delete m_unflaggedConnect;
}

bool NetConnectionIO::connect(const std::string& host, uint16_t port)
{
    ConnectRequest request;
    request.host = host;
    request.port = port;
    return connect(request);
}

bool NetConnectionIO::connect(const ConnectRequest& request)
{
    m_request = request;
    m_tunnel.setContentType(request.contentType);
    if (!m_connectThread.start(connectBody, this, kThreadName))
        return false;
    m_sendEvent.signal();
    return true;
}

namespace {
std::atomic<PeerToPeerTransportFactory> g_peerToPeerFactory { nullptr };
} // namespace

void setPeerToPeerTransportFactory(PeerToPeerTransportFactory factory)
{
    g_peerToPeerFactory.store(factory, std::memory_order_release);
}

PeerToPeerTransportFactory peerToPeerTransportFactory()
{
    return g_peerToPeerFactory.load(std::memory_order_acquire);
}

bool NetConnectionIO::connectPeerToPeer(
    const std::string& host, uint16_t port, const std::string& url, CorePlayer* player)
{
    PeerToPeerTransportFactory factory = peerToPeerTransportFactory();
    if (!factory || m_peerToPeer)
        return false;
    m_peerToPeer.reset(factory(this, player));
    if (!m_peerToPeer)
        return false;
    m_host = host;
    m_port = port;
    m_url = url;
    m_transportMode = kPeerToPeer;
    return m_connectThread.start(connectBody, this, kThreadName);
}

void NetConnectionIO::queueSessionStatus(const std::string& code)
{
    std::lock_guard<std::recursive_mutex> reading(m_readerLock);
    if (NetConnection* session = m_session.load())
        session->queueStatusCode(code);
}

void NetConnectionIO::queueSessionEvent(std::unique_ptr<NetEventRecord> record)
{
    std::lock_guard<std::recursive_mutex> reading(m_readerLock);
    if (NetConnection* session = m_session.load())
        session->eventQueue().push(std::move(record));
}

void NetConnectionIO::connectBody(void* self)
{
    auto* io = static_cast<NetConnectionIO*>(self);
    if (io->m_peerToPeer) {
        // The glue's loop is this thread's whole work; when it ends the
        // connection is over.
        if (!io->isClosing()) {
            // A server connect's command waits in the outbox for the
            // server flow's first chance to send.
            if (!io->m_host.empty())
                io->handOverConnectCommand();
            io->m_peerToPeer->connectAndRun(io->m_host, io->m_port, io->m_url);
        }
        io->setClosing(1);
        return;
    }
    io->runConnect();
}

void NetConnectionIO::receiveBody(void* self)
{
    static_cast<NetConnectionIO*>(self)->receiveLoop();
}

int32_t NetConnectionIO::defaultPort(int32_t kind)
{
    switch (kind) {
    case kRtmp:
    case kRtmfp:
        return 1935;
    case kRtmpt:
        return 80;
    case kRtmps:
        return 443;
    default:
        return -1;
    }
}

int32_t NetConnectionIO::parseProxyType(const char* text)
{
    if (!text)
        return kNoProxy;
    if (strcasecmp(text, "HTTP") == 0)
        return kHttpProxy;
    if (strcasecmp(text, "CONNECT") == 0)
        return kConnectProxyType;
    if (strcasecmp(text, "best") == 0)
        return kBestProxy;
    if (strcasecmp(text, "CONNECTOnly") == 0)
        return kConnectOnly;
    return kNoProxy;
}

int NetConnectionIO::tlsFailureCode(const std::string& reason)
{
    const auto has = [&](const char* word) { return strcasestr(reason.c_str(), word) != nullptr; };
    // Failures before any TLS (no such host, a refusal) raise no status.
    if (reason.empty() || has("host not found") || has("connection refused") || has("no host"))
        return 0;
    if (has("expired") || has("not yet valid"))
        return 2;
    if (has("mismatch"))
        return 4;
    if (has("revoked"))
        return 5;
    if (has("issuer") || has("self-signed") || has("self signed") || has("untrusted"))
        return 6;
    if (has("certificate"))
        return 3;
    if (has("no TLS context"))
        return 9;
    return 7;
}

const char* NetConnectionIO::tlsStatus(int code)
{
    switch (code) {
    case 1:
        return "NetConnection.Connect.CertificateAPIError";
    case 2:
        return "NetConnection.Connect.CertificateExpired";
    case 3:
        return "NetConnection.Connect.CertificateInvalid";
    case 4:
        return "NetConnection.Connect.CertificatePrincipalMismatch";
    case 5:
        return "NetConnection.Connect.CertificateRevoked";
    case 6:
        return "NetConnection.Connect.CertificateUntrustedSigner";
    case 7:
        return "NetConnection.Connect.SSLHandshakeFailed";
    case 9:
        return "NetConnection.Connect.SSLNotAvailable";
    default:
        return nullptr;
    }
}

bool NetConnectionIO::runAttemptOrder(int32_t kind, int32_t proxyType, int32_t port, bool urlNamedPort,
    const std::function<bool(const TransportAttempt&)>& attempt)
{
    const bool connectFirst = proxyType == kConnectProxyType || proxyType == kBestProxy;
    const bool tls = kind == kRtmps && (connectFirst || proxyType == kConnectOnly);
    // A tunnel may rather be a stream through the proxy.
    if (kind == kRtmpt && connectFirst && attempt({ kRtmp, port, false, true }))
        return true;
    // Through the proxy or not at all.
    if (proxyType == kConnectOnly)
        return attempt({ kind, port, tls, true });
    // Straight to the server first; a proxy's CONNECT when that fails and the proxy comes first.
    bool done = attempt({ kind, port, tls, false });
    if (!done && kind != kRtmpt && connectFirst)
        done = attempt({ kind, port, tls, true });
    // Native TLS failed both ways: the HTTPS tunnel.
    if (!done && proxyType == kBestProxy && kind == kRtmps)
        return attempt({ kRtmps, port, false, false });
    // A port the URL names, another kind, or a way in found: no other port is tried.
    if (urlNamedPort || kind != kRtmp || done)
        return done;
    // The ports that firewalls tend to let through.
    if (attempt({ kind, 443, tls, false }))
        return true;
    return attempt({ kind, 80, tls, false });
}

void NetConnectionIO::runConnect()
{
    const ConnectRequest request = m_request;
    const bool urlNamedPort = request.port >= 0;
    // The URL's port, else the kind's own.
    const int32_t port = urlNamedPort ? request.port : defaultPort(request.kind);
    const auto attempt = [&](const std::string& host) {
        return [this, host](const TransportAttempt& next) {
            return openTransport(host, next.port, next.kind, next.tls, next.viaConnect);
        };
    };
    // A proxy of the local network, for hosts that are not this machine.
    bool connected = false;
    std::string lowered = request.host;
    for (char& c : lowered)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (request.vxpadZone != -1 && lowered != "localhost" && lowered != "127.0.0.1" && lowered != "::1") {
        std::optional<ProxyRecord> proxy;
        {
            VxpadDiscovery discovery([this] { return int64_t(now()); });
            discovery.discover(request.vxpadPort, request.uri, int16_t(request.vxpadZone), request.vxpadWait);
            proxy = discovery.best();
        }
        if (proxy) {
            std::fprintf(stderr, "NetConnection: discovered proxy %s\n", proxy->displayText().c_str());
            close(0);
            if (openTransport(proxy->host, proxy->port, request.kind, false, false)) {
                m_discovered = proxy;
                connected = true;
            }
        } else if (request.vxpadOnly) {
            setClosing(1);
            return;
        }
    }
    // The server's own address, in the kind's order of ways in.
    if (!connected)
        connected
            = runAttemptOrder(request.kind, request.proxyType, port, urlNamedPort, attempt(request.host));
    // The last way in: the HTTP tunnel on port 80.
    if (!connected && !urlNamedPort && request.kind == kRtmp)
        connected = openTransport(request.host, 80, kRtmpt, false, false);
    // No way in, or closed meanwhile: the connection ends; else the connect command goes out.
    if (!connected || isClosing()) {
        setClosing(1);
        return;
    }
    handOverConnectCommand();
    // The receive thread joins its player's thread list, so that a paused
    // player holds it at its next read (the streams hear of it).
    NetConnection* session = m_session.load();
    CorePlayer* player = session ? session->player() : nullptr;
    ThreadRegistry* threads = player ? &player->safeThreads() : nullptr;
    if (!m_receiveThread.start(receiveBody, this, 0, kThreadName, 0, threads)) {
        setClosing(1);
        return;
    }
    sched_yield();
    sendLoop(kChunkMode);
}

bool NetConnectionIO::openTransport(
    const std::string& host, int32_t port, int32_t kind, bool tls, bool viaConnect)
{
    if (m_attemptObserver)
        m_attemptObserver({ kind, port, tls, viaConnect });
    {
        std::lock_guard<std::recursive_mutex> hold(m_closingLock);
        if (isClosing())
            return false;
    }
    m_transportMode = kDirect;
    m_tlsInUse = false;
    if (port < 0 || port > 65535)
        return false;
    switch (kind) {
    case kRtmp:
        setOutputCapacity(kDirectCapacity);
        if (viaConnect)
            return openConnectTunnel(host, port, false);
        return m_socket.connect(host, uint16_t(port), m_request.combinePackets ? TcpSocket::kKeepDelay : 0);
    case kRtmps:
        if (tls) {
            int code = 0;
            if (viaConnect) {
                // The stream through the proxy has no TLS layer on this
                // platform: what its open answers is 0.
                code = openConnectTunnel(host, port, true) ? 0 : 8;
                close(0);
            } else {
                // The socket is this attempt's until it opens: a close
                // meanwhile leaves it to its opening time limit.
                auto stream = std::make_unique<CFStreamSocket>();
                if (stream->connectSecure(host.c_str(), uint16_t(port)) == CFStreamSocket::kSecureConnecting
                    && stream->waitWhileOpening(SocketStreamPair::kDefaultOpeningTimeLimitMs)
                        == SocketStreamPair::kOpen) {
                    std::lock_guard<std::recursive_mutex> hold(m_streamLock);
                    m_tls = std::move(stream);
                    m_tlsInUse = true;
                    return true;
                }
                code = tlsFailureCode(stream->error());
            }
            if (const char* status = tlsStatus(code))
                if (NetConnection* session = m_session.load())
                    session->queueStatusCode(status);
            return false;
        }
        [[fallthrough]];
    case kRtmpt: {
        setOutputCapacity(kTunnelCapacity);
        m_transportMode = kind == kRtmpt ? kTunnel : kSecureTunnel;
        if (m_tunnel.open(host, port, kind == kRtmps))
            return true;
        m_transportMode = kDirect;
        return false;
    }
    default:
        return false;
    }
}

bool NetConnectionIO::openConnectTunnel(const std::string& host, int32_t port, bool secure)
{
    // The system's proxy for the host, if it has one.
    std::string proxyHost;
    int proxyPort = 0;
    const Zarn_PlayerURLAdapter::ProxyLookup lookup = Zarn_PlayerURLAdapter::proxyLookup();
    if (!lookup || !lookup(host.c_str(), secure, proxyHost, proxyPort) || proxyPort <= 0 || proxyPort > 65535)
        return false;
    // A socket to the proxy.
    if (!m_socket.connect(proxyHost, uint16_t(proxyPort), 0))
        return false;
    // The CONNECT line; before version 17 it ends in a space.
    char line[600];
    std::snprintf(line, sizeof line,
        m_request.movieVersion >= 17 ? "CONNECT %s:%d HTTP/1.1\r\n\r\n" : "CONNECT %s:%d HTTP/1.1 \r\n\r\n",
        host.c_str(), port);
    const size_t length = std::strlen(line);
    if (m_socket.send(reinterpret_cast<const uint8_t*>(line), length) != int64_t(length)) {
        m_socket.close();
        return false;
    }
    // Only a 200 answer opens the tunnel.
    uint8_t reply[kConnectReplySize];
    const int64_t got = m_socket.receive(reply, sizeof reply);
    if (got >= 12 && std::memcmp(reply + 9, "200", 3) == 0) {
        m_transportMode = kConnectProxy;
        return true;
    }
    m_socket.close();
    if (got >= 12 && std::memcmp(reply + 9, "401", 3) == 0)
        if (NetConnection* session = m_session.load())
            session->queueStatusCode("NetConnection.Connect.ProxyAuthFailed");
    return false;
}

void NetConnectionIO::handOverConnectCommand()
{
    NetConnection* session = m_session.load();
    MediaMessageBuffer* chosen = m_discovered ? m_flaggedConnect : m_unflaggedConnect;
    if (!session || !chosen)
        return;
    // The prepared command stays for another attempt; the outbox gets a copy.
    session->postOutbox(chosen->clone(nullptr));
}

void NetConnectionIO::setPreparedConnectCommands(MediaMessageBuffer* flagged, MediaMessageBuffer* unflagged)
{
    delete m_flaggedConnect;
    delete m_unflaggedConnect;
    m_flaggedConnect = flagged;
    m_unflaggedConnect = unflagged;
}

int64_t NetConnectionIO::readTransport(uint8_t* buffer, uint32_t size)
{
    const int mode = m_transportMode;
    if (mode == kTunnel || mode == kSecureTunnel)
        return m_tunnel.read(buffer, size);
    if (m_tlsInUse) {
        // The read waits for bytes outside the lock: a close or a write
        // waiting for it meanwhile would seldom win it from a reader that
        // takes it again at once, and on a loaded machine waited seconds.
        std::shared_ptr<CFStreamSocket> tls;
        {
            std::lock_guard<std::recursive_mutex> hold(m_streamLock);
            tls = m_tls;
        }
        // 0 after a short wait with nothing to read; -1 once the stream
        // failed, was closed or reached its end.
        return tls ? tls->read(buffer, size) : -1;
    }
    return m_socket.receive(buffer, size);
}

int64_t NetConnectionIO::writeTransport(const uint8_t* bytes, uint32_t length)
{
    const int mode = m_transportMode;
    if (mode == kTunnel || mode == kSecureTunnel)
        return m_tunnel.send("/send", bytes, length);
    if (m_tlsInUse) {
        // A stream that cannot take bytes now has its buffers full until
        // the peer reads: the write waits for it, as a blocking socket's
        // would, rather than failing the connection. The lock is let go
        // meanwhile, so reads and a close go on.
        for (;;) {
            {
                std::lock_guard<std::recursive_mutex> hold(m_streamLock);
                if (!m_tls)
                    return -1;
                const long wrote = m_tls->write(bytes, length);
                if (wrote != 0 || m_tls->status() != SocketStreamPair::kOpen)
                    return wrote;
            }
            if (isClosing())
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(CFStreamSocket::kPollMs));
        }
    }
    return m_socket.send(bytes, length);
}

void NetConnectionIO::setClosing(int value)
{
    if (value == 0)
        return;
    {
        std::lock_guard<std::recursive_mutex> hold(m_closingLock);
        int expected = 0;
        m_closing.compare_exchange_strong(expected, value);
    }
    // Whoever finishes the connection wakes the send thread, which may be
    // waiting without a time limit.
    m_sendEvent.signal();
}

void NetConnectionIO::close(int value)
{
    if (m_peerToPeer && value != 0)
        m_peerToPeer->requestClose();
    if (!m_receiveThread.isRunning())
        setClosing(value);
    const int mode = m_transportMode;
    if (mode == kTunnel || mode == kSecureTunnel) {
        // The reader sees the abort, then the tunnel closes behind it. The
        // reader itself (a refused reader event) only aborts: the close that
        // retires the connection closes the tunnel.
        m_tunnel.setAbort();
        if (std::this_thread::get_id() == m_receiveThreadId.load()) {
            m_sendEvent.signal();
            return;
        }
        while (m_receiveThread.isRunning())
            m_receiveThread.waitForStop(20);
        m_tunnel.close();
        if (value == 0)
            m_transportMode = kDirect;
    } else {
        // Ends the receive thread's read; a close for good also ends a
        // connect under way, one with 0 only drops the transport before
        // another try.
        if (value != 0)
            m_socket.stop();
        m_socket.close();
        std::lock_guard<std::recursive_mutex> hold(m_streamLock);
        if (m_tls)
            m_tls->close();
    }
    if (value != 0)
        m_sendEvent.signal();
}

bool NetConnectionIO::isIdle() const
{
    return !m_connectThread.isRunning() && !m_receiveThread.isRunning();
}

void NetConnectionIO::retire(NetConnectionIO** list)
{
    close(1);
    NetConnectionIO** link = list;
    while (*link)
        link = &(*link)->m_nextRetired;
    m_nextRetired = nullptr;
    *link = this;
}

void NetConnectionIO::reapRetiredConnections(NetConnectionIO** list, bool final)
{
    const auto start = std::chrono::steady_clock::now();
    do {
        const bool late = final
            && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kFinalReapGraceMs);
        for (NetConnectionIO** link = list; *link;) {
            NetConnectionIO* connection = *link;
            if (!connection->isIdle()) {
                connection->close(1);
                if (late) {
                    connection->m_connectThread.cancel();
                    connection->m_receiveThread.cancel();
                }
                link = &connection->m_nextRetired;
                continue;
            }
            *link = connection->m_nextRetired;
            delete connection;
        }
        if (final && *list)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (final && *list);
}

void NetConnectionIO::onNetworkChange(NetworkDetector* detector)
{
    if (isClosing() || (m_transportMode != kDirect && m_transportMode != kConnectProxy))
        return;
    // A connection whose local address left the device cannot recover. A
    // TLS stream does not tell its local address: it is left to fail on its
    // own reads.
    if (m_tlsInUse.load())
        return;
    const SocketAddress& local = m_socket.localAddress();
    if (!local.isValid() || !isLocalAddress(local.address(), detector))
        setClosing(1);
}

void NetConnectionIO::forgetSession()
{
    std::lock_guard<std::recursive_mutex> hold(m_readerLock);
    m_session.store(nullptr);
}

void NetConnectionIO::awaitSocketBytes()
{
    const int descriptor = m_socket.handle();
    if (descriptor < 0)
        return;
    const uint64_t wait = m_receiveWaits.load() + 1;
    m_receiveWaits.store(wait);
    // In slices: a close from another thread shuts the socket down, which
    // ends the wait, but one that raced the descriptor's read is still
    // seen within a slice.
    pollfd entry { descriptor, POLLIN, 0 };
    int ready;
    do
        ready = ::poll(&entry, 1, 200);
    while ((ready == 0 || (ready < 0 && errno == EINTR)) && !isClosing() && m_socket.handle() == descriptor);
    // The bytes stay in the socket until the read below: whoever saw this
    // wait going on and the socket empty after it saw everything routed.
    m_receiveWaits.store(wait + 1);
}

bool NetConnectionIO::waitForPeer(std::chrono::steady_clock::time_point deadline,
    std::chrono::milliseconds quiet, const std::function<bool()>& done,
    const std::function<uint64_t()>& caughtUp, uint64_t& quietWait)
{
    using Clock = std::chrono::steady_clock;
    uint64_t seen = 0;
    Clock::time_point since;
    for (;;) {
        if (done())
            return true;
        const uint64_t wait = caughtUp();
        const auto now = Clock::now();
        // Nothing has come since the peer was last found quiet.
        if (wait != 0 && wait == quietWait)
            return true;
        if (wait == 0) {
            seen = 0;
        } else if (wait != seen) {
            seen = wait;
            since = now;
        } else if (now - since >= quiet) {
            quietWait = wait;
            return true;
        }
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool NetConnectionIO::isAnswer(const MediaMessageBuffer& message)
{
    // A command starts with its name as a string value (in the switched
    // form after a leading format byte).
    const uint8_t type = message.type();
    if (type != MediaMessageBuffer::kCommandType && type != MediaMessageBuffer::kCommandTypeSwitched)
        return false;
    const uint8_t* bytes = message.payload();
    size_t length = message.dataSize();
    if (type == MediaMessageBuffer::kCommandTypeSwitched && length > 0 && bytes[0] == 0) {
        ++bytes;
        --length;
    }
    if (length < 3 || bytes[0] != kNameStringMarker)
        return false;
    const std::string_view name(reinterpret_cast<const char*>(bytes + 3),
        std::min<size_t>(length - 3, size_t(bytes[1]) << 8 | bytes[2]));
    return name == "_result" || name == "_error";
}

void NetConnectionIO::setIntakeWatched(bool watched)
{
    intakeWatched().store(watched);
}

uint64_t NetConnectionIO::intakeCaughtUp() const
{
    const int mode = m_transportMode;
    // A thread held for its paused player reads nothing until resumed: a
    // wait for it would last until its deadline each time.
    if (!intakeWatched().load() || !m_receiving.load() || m_tlsInUse.load()
        || (mode != kDirect && mode != kConnectProxy) || m_receiveThread.isSuspendMarked())
        return kIntakeUntold;
    const uint64_t wait = m_receiveWaits.load();
    if (!(wait & 1))
        return 0;
    // The same wait on both sides of the look: it went on throughout, so
    // nothing was read meanwhile and what the socket holds is unread.
    const bool unread = m_socket.isReadable() != 0;
    return !unread && m_receiveWaits.load() == wait ? wait : 0;
}

void NetConnectionIO::receiveLoop()
{
    m_receiveThreadId.store(std::this_thread::get_id());
    m_receiving.store(true);
    // Where the intake is watched, the thread waits for bytes before a
    // read that would wait, so that others can tell it has routed all
    // that came. A read that filled the buffer leaves more behind it, as
    // a rule: the next is made at once when the socket has bytes.
    bool drained = true;
    for (;;) {
        const int mode = m_transportMode;
        if (intakeWatched().load(std::memory_order_relaxed) && !m_tlsInUse.load()
            && (mode == kDirect || mode == kConnectProxy) && (drained || m_socket.isReadable() == 0))
            awaitSocketBytes();
        // A read into the input buffer; a failed one ends the loop.
        const int64_t got = readTransport(m_input, kInputSize);
        if (got < 0)
            break;
        drained = got < int64_t(kInputSize);
        m_available = uint32_t(got);
        // A suspended platform: the streams hear of it either side of
        // the wait.
        if (m_receiveThread.isSuspendMarked()) {
            if (NetConnection* session = m_session.load()) {
                std::lock_guard<std::recursive_mutex> hold(session->streamListLock());
                for (NetStreamHooks* stream : session->streams())
                    stream->transportSuspended(false);
            }
            m_receiveThread.checkSuspend();
            if (NetConnection* session = m_session.load()) {
                std::lock_guard<std::recursive_mutex> hold(session->streamListLock());
                for (NetStreamHooks* stream : session->streams())
                    stream->transportSuspended(true);
            }
        }
        // The reader cuts what arrived into messages for the session.
        {
            std::lock_guard<std::recursive_mutex> hold(m_readerLock);
            if (!m_session.load())
                break;
            m_readPosition = 0;
            dispatch(nullptr, nullptr);
        }
        // No yield between passes: a read that found nothing more sleeps
        // in the transport and so gives the processor away by itself, while
        // a yield on a machine with more runnable threads than processors
        // puts this one behind every one of them, for whole time slices,
        // with the peer's bytes waiting.
        if (!m_session.load() || isClosing() || m_reader.failed())
            break;
    }
    // The loop ended: the connection closes and the reader goes.
    m_receiving.store(false);
    setClosing(1);
    std::lock_guard<std::recursive_mutex> hold(m_readerLock);
    m_reader.reset();
}

void NetConnectionIO::dispatch(MediaMessageBuffer* given, NetStreamHooks* stream)
{
    std::lock_guard<std::recursive_mutex> hold(m_readerLock);
    if (given) {
        if (int8_t(given->type()) <= 6)
            m_reader.handleControlMessage(given);
        else
            route(given, stream);
    } else {
        while (!m_reader.failed()) {
            bool moreAvailable = false;
            if (MediaMessageBuffer* message = m_reader.readMessage(&moreAvailable))
                route(message, stream);
            if (!moreAvailable)
                break;
        }
    }
    m_reader.checkAcknowledgement(1);
}

void NetConnectionIO::route(MediaMessageBuffer* message, NetStreamHooks* given)
{
    NetConnection* session = m_session.load();
    // 1. Message stream 0 is the session's own.
    if (message->streamId() == 0 && !given) {
        if (session) {
            if (isAnswer(*message))
                m_answersRouted.fetch_add(1);
            session->queue().appendIncoming(message);
        } else
            delete message;
        return;
    }
    // 2. A known stream.
    if (session) {
        std::lock_guard<std::recursive_mutex> hold(session->streamListLock());
        NetStreamHooks* stream = given ? given : session->findStream(message->streamId(), false);
        // A stream named by its flow may have left the session since; one
        // that is still there takes the message under its own id.
        if (given && (!session->hasStream(given) || given->streamId() == 0)) {
            delete message;
            return;
        }
        if (given)
            message->setStreamId(given->streamId());
        if (stream) {
            const uint8_t type = message->type();
            stream->accountMessage(type, message->dataSize(), true);
            if (stream->usesSingleIntake()) {
                switch (type) {
                case 8:
                case 40:
                    // A lone codec byte 15 carries no sound.
                    if (message->dataSize() >= 1 && message->dataSize() <= 9 && message->payload()[0] == 15) {
                        delete message;
                        return;
                    }
                    [[fallthrough]];
                case 9:
                case 15:
                case 18:
                case 41:
                case 50:
                    stream->takeSingle(message);
                    return;
                default:
                    break;
                }
            } else {
                switch (type) {
                case 15:
                case 18:
                case 50:
                    stream->takeData(message);
                    return;
                case 8:
                case 40:
                    stream->takeAudio(message);
                    return;
                case 9:
                case 41:
                    stream->takeVideo(message);
                    return;
                default:
                    break;
                }
            }
            stream->takeIncoming(message, message->mediaClass());
            return;
        }
    }
    // 3. No stream has the id yet: audio is stale by the time one would,
    // the rest waits for the stream to learn its id.
    if (message->type() == 8 || message->type() == 40) {
        delete message;
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(m_closingLock);
    message->next = nullptr;
    MediaMessageBuffer** link = &m_heldHead;
    while (*link)
        link = &(*link)->next;
    *link = message;
}

void NetConnectionIO::claimHeldMessages(NetStreamHooks* stream, MediaMessageQueue& queue)
{
    const uint32_t id = stream->streamId();
    std::lock_guard<std::recursive_mutex> hold(m_closingLock);
    for (MediaMessageBuffer** link = &m_heldHead; *link;) {
        MediaMessageBuffer* message = *link;
        if (message->streamId() != id) {
            link = &message->next;
            continue;
        }
        *link = message->next;
        message->next = nullptr;
        queue.appendIncoming(message);
    }
    m_sendEvent.signal();
}

size_t NetConnectionIO::heldCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_closingLock);
    size_t count = 0;
    for (MediaMessageBuffer* message = m_heldHead; message; message = message->next)
        ++count;
    return count;
}

uint32_t NetConnectionIO::readInput(void* self, uint8_t* destination, uint32_t length, bool* moreAvailable)
{
    auto* io = static_cast<NetConnectionIO*>(self);
    const uint32_t left = io->m_available - io->m_readPosition;
    const uint32_t count = std::min(length, left);
    std::memcpy(destination, io->m_input + io->m_readPosition, count);
    io->m_readPosition += count;
    *moreAvailable = io->m_readPosition < io->m_available;
    return count;
}

uint32_t NetConnectionIO::writeOutput(void* self, const uint8_t* source, uint32_t length)
{
    auto* io = static_cast<NetConnectionIO*>(self);
    const uint64_t room
        = io->m_outputFilled < io->m_outputCapacity ? io->m_outputCapacity - io->m_outputFilled : 0;
    const uint32_t count = uint32_t(std::min<uint64_t>(length, room));
    std::memcpy(io->m_output + io->m_outputFilled, source, count);
    io->m_outputFilled += count;
    return count;
}

void NetConnectionIO::onControlEvent(void* self, ChunkReaderEvent event, void* argument, uint32_t value)
{
    auto* io = static_cast<NetConnectionIO*>(self);
    if (event != ChunkReaderEvent::UserControl) {
        if (io->m_writer.handleReaderEvent(event, argument, value))
            io->m_sendEvent.signal();
        else
            io->close(1);
        return;
    }
    io->userControl(*static_cast<MediaMessageBuffer*>(argument));
}

void NetConnectionIO::userControl(const MediaMessageBuffer& message)
{
    const int type = int16_t(uint16_t(payloadBig(message, 0, 2)));
    if (type < 0 || type > 45)
        return;
    if (type == 6) {
        // A ping request: the same six bytes go back as a ping response.
        uint8_t response[6] = { 0, 7, 0, 0, 0, 0 };
        for (uint32_t i = 2; i < 6; ++i)
            response[i] = i < message.dataSize() ? message.payload()[i] : 0;
        m_writer.queueUserControl(response, 6);
        m_sendEvent.signal();
        return;
    }
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
    case 31:
    case 32:
    case 43:
    case 44:
    case 45:
        break;
    default:
        return;
    }
    NetConnection* session = m_session.load();
    if (!session)
        return;
    std::lock_guard<std::recursive_mutex> hold(session->streamListLock());
    NetStreamHooks* stream = session->findStream(payloadBig(message, 2, 4), true);
    if (!stream)
        return;
    const bool hasValue = message.dataSize() >= 10;
    const uint32_t value = payloadBig(message, 6, 4);
    switch (type) {
    case 43:
        if (hasValue)
            stream->valueEvent(value, false);
        stream->clearValueEventMark();
        break;
    case 44:
        if (session->isLocal() || !(session->capabilities() & 0x20))
            break;
        if (hasValue)
            stream->valueEvent(value, true);
        stream->clearValueEventMark();
        break;
    case 45:
        if (hasValue)
            stream->valueEvent(value, false);
        stream->resetPendingPosition();
        break;
    default:
        stream->controlEvent(type);
        break;
    }
}

bool NetConnectionIO::sendLoop(int mode)
{
    if (mode == kMessageMode) {
        // One message from the writer's schedule to the glue's flows.
        if (isClosing() || !m_peerToPeer)
            return false;
        void* producer = nullptr;
        uint32_t tag = 0;
        MediaMessageBuffer* message = m_writer.takeNextMessage(&producer, &tag);
        if (!message)
            return false;
        auto* queue = static_cast<MediaMessageQueue*>(producer);
        m_peerToPeer->sendMediaMessage(*message, queue ? queue->owner() : nullptr);
        delete message;
        // Flows carry no chunk-level control: what the writer queued of it
        // has no way out.
        m_writer.clearQueues();
        return true;
    }
    while (!isClosing()) {
        // The smoothed interval between writes.
        const uint32_t t = now();
        const uint32_t since = t - m_lastWrite;
        const uint32_t rate = m_writer.sendWindow();
        if (since > 1 && since < 80 && since + m_writeInterval >= 12)
            m_writeInterval = (since + m_writeInterval) / 2;
        // The bytes this pass may write.
        const uint64_t budget
            = std::max(uint64_t(rate) * m_writeInterval / 1000, uint64_t(rate) * since / 1000);
        // Chunks into the output buffer while the budget lasts.
        // The steps go under one hold of the writer's lock: a buffer holds
        // some sixty chunks, and the lock taken for each one was the largest
        // cost of this thread's own code.
        if (budget >= 65 && m_outputFilled < m_outputCapacity) {
            struct Fill {
                NetConnectionIO* io;
                uint64_t budget;
            } fill { this, budget };
            releaseMessageChain(m_writer.writeSteps(
                [](void* data) {
                    const auto* fill = static_cast<const Fill*>(data);
                    return fill->io->m_outputFilled < fill->io->m_outputCapacity
                        && fill->io->m_outputFilled <= fill->budget;
                },
                &fill));
        }
        // The tunnel's receive side asked for an idle poll.
        if (m_transportMode == kTunnel || m_transportMode == kSecureTunnel) {
            bool wanted;
            {
                std::lock_guard<std::recursive_mutex> hold(m_objectLock);
                wanted = m_pollWanted;
                m_pollWanted = false;
            }
            if (wanted && m_tunnel.sendIdle() < 0) {
                setClosing(1);
                m_tunnel.setAbort();
            }
        }
        // What the buffer holds goes out.
        // No yield after the flush: a pass that found nothing more waits on
        // the send event and so gives the processor away by itself, and a
        // yield on a busy machine costs whole time slices of other threads.
        if (m_outputFilled > 0) {
            const bool heldBudget = m_outputFilled >= budget;
            m_lastWrite = t;
            flushOutput();
            if (heldBudget)
                m_sendEvent.wait(25);
        } else {
            m_sendEvent.wait(budget <= 64 ? 25 : -1);
        }
    }
    m_writer.clearQueues();
    return false;
}

void NetConnectionIO::flushOutput()
{
    uint64_t done = 0;
    while (done < m_outputFilled) {
        const int64_t written = writeTransport(m_output + done, uint32_t(m_outputFilled - done));
        if (written <= 0) {
            setClosing(1);
            break;
        }
        done += uint64_t(written);
    }
    m_outputFilled = 0;
}

void NetConnectionIO::requestIdlePoll()
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_objectLock);
        m_pollWanted = true;
    }
    signalSend();
}
