// net/mediaserver/transport/HttpTunnel.cpp
#include "net/mediaserver/transport/HttpTunnel.h"

#include "net/access/url/CFHttpClient.h"

#include <arpa/inet.h>
#include <sched.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace {

void waitStep()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(HttpTunnel::kWaitMs));
}

const uint8_t kTunnelZeroByte = 0;

bool isTunnelAddressLiteral(const std::string& text)
{
    uint8_t bytes[16];
    return inet_pton(AF_INET, text.c_str(), bytes) == 1 || inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

} // namespace

TunnelRequest::TunnelRequest(std::unique_ptr<CFHttpClient> request)
    : client(std::move(request))
{
}

TunnelRequest::~TunnelRequest() = default;

void TunnelRequestQueue::push(std::unique_ptr<TunnelRequest> request)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_requests.push_back(std::move(request));
}

std::unique_ptr<TunnelRequest> TunnelRequestQueue::pop()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_requests.empty())
        return nullptr;
    std::unique_ptr<TunnelRequest> head = std::move(m_requests.front());
    m_requests.pop_front();
    return head;
}

void TunnelRequestQueue::clear()
{
    std::deque<std::unique_ptr<TunnelRequest>> gone;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        gone.swap(m_requests);
    }
}

int32_t TunnelRequestQueue::count() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return int32_t(m_requests.size());
}

HttpTunnel::HttpTunnel(HttpTunnelOwner& owner, Clock clock)
    : m_owner(owner)
    , m_clock(std::move(clock))
{
}

HttpTunnel::~HttpTunnel()
{
    m_replies.clear();
    setCurrent(nullptr);
}

std::unique_ptr<CFHttpClient> HttpTunnel::newClient() const
{
    return std::make_unique<CFHttpClient>(m_clock, true);
}

bool HttpTunnel::isOpen() const
{
    std::lock_guard<std::mutex> hold(m_idLock);
    return !m_sessionId.empty();
}

std::string HttpTunnel::sessionId() const
{
    std::lock_guard<std::mutex> hold(m_idLock);
    return m_sessionId;
}

void HttpTunnel::clearSession()
{
    std::lock_guard<std::mutex> hold(m_idLock);
    m_sessionId.clear();
}

void HttpTunnel::setAbort()
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_abortLock);
        m_abort = true;
    }
    std::lock_guard<std::mutex> hold(m_readingLock);
    if (m_reading)
        m_reading->cancel();
}

void HttpTunnel::setCurrent(std::unique_ptr<TunnelRequest> reply)
{
    std::lock_guard<std::mutex> hold(m_readingLock);
    m_reading = reply ? reply->client.get() : nullptr;
    m_current = std::move(reply);
    m_hasCurrent.store(m_current != nullptr);
}

bool HttpTunnel::aborted(bool clear)
{
    std::lock_guard<std::recursive_mutex> hold(m_abortLock);
    const bool was = m_abort;
    if (clear)
        m_abort = false;
    return was;
}

bool HttpTunnel::identificationAddress(const std::string& reply, std::string& address)
{
    const size_t end = reply.find('\n');
    const std::string line = reply.substr(0, end);
    if (line.size() > kMaxIdentificationLength || !isTunnelAddressLiteral(line))
        return false;
    address = line;
    return true;
}

bool HttpTunnel::readSessionId(const std::function<int(uint8_t&)>& readByte, std::string& id)
{
    std::string text;
    for (;;) {
        uint8_t byte = 0;
        const int got = readByte(byte);
        if (got < 0)
            return false;
        if (got == 0)
            continue;
        if (byte == '\n')
            break;
        if (text.size() == kMaxSessionIdLength)
            return false;
        text.push_back(char(byte));
    }
    if (text.empty())
        return false;
    id = text;
    return true;
}

int32_t HttpTunnel::pipelineLimitOf(const std::string& headers)
{
    std::string lower = headers;
    std::transform(
        lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const size_t name = lower.find("x-rtmpt-max-pipelined-requests");
    if (name == std::string::npos)
        return 0;
    const size_t colon = lower.find(':', name);
    if (colon == std::string::npos)
        return 0;
    size_t at = colon + 1;
    while (at < lower.size() && (lower[at] == ' ' || lower[at] == '\t'))
        ++at;
    const size_t end = lower.find_first_of("\r\n", at);
    if (end == std::string::npos)
        return 0;
    int64_t value = 0;
    for (; at < end && std::isdigit(static_cast<unsigned char>(lower[at])); ++at) {
        value = value * 10 + (lower[at] - '0');
        if (value > INT32_MAX)
            return 0;
    }
    return int32_t(value);
}

bool HttpTunnel::framing(uint8_t byte, int64_t& pollIntervalMs)
{
    pollIntervalMs = int64_t(byte >> 1) * kPollUnitMs;
    return (byte & 1) != 0;
}

void HttpTunnel::identify(std::string& host)
{
    std::unique_ptr<CFHttpClient> client = newClient();
    {
        std::lock_guard<std::recursive_mutex> hold(m_handshakeLock);
        m_handshake = client.get();
    }
    std::string reply;
    if (client->postBlocking(host, "/vcs/ident2", m_port, &kTunnelZeroByte, 1, false, nullptr)) {
        uint8_t part[64];
        while (reply.find('\n') == std::string::npos && reply.size() <= kMaxIdentificationLength) {
            const int32_t got = client->readBody(part, sizeof part);
            if (got < 0)
                break;
            reply.append(reinterpret_cast<const char*>(part), size_t(got));
        }
    }
    client->cancel();
    {
        std::lock_guard<std::recursive_mutex> hold(m_handshakeLock);
        m_handshake = nullptr;
    }
    std::string address;
    if (identificationAddress(reply, address))
        host = address;
}

bool HttpTunnel::openStep(const std::string& host, int32_t port, bool secure, std::string& id)
{
    if (aborted(false))
        return false;
    std::unique_ptr<CFHttpClient> client = newClient();
    {
        std::lock_guard<std::recursive_mutex> hold(m_handshakeLock);
        m_handshake = client.get();
    }
    bool ok = client->postBlocking(host, "/open/1", port, &kTunnelZeroByte, 1, secure,
        m_contentType.empty() ? nullptr : m_contentType.c_str());
    if (ok) {
        // The identifier's line; the client itself waits (at most 10 s) for
        // each byte, so a byte that came is taken at once.
        ok = readSessionId(
            [&](uint8_t& byte) {
                if (m_owner.isTunnelOwnerClosing())
                    return -1;
                return int(client->readBody(&byte, 1));
            },
            id);
    }
    if (ok && aborted(false))
        ok = false;
    if (ok) {
        const int32_t limit = pipelineLimitOf(client->replyHeaders());
        if (limit > 0)
            m_pipelineLimit = limit;
    }
    {
        std::lock_guard<std::recursive_mutex> hold(m_handshakeLock);
        m_handshake = nullptr;
    }
    return ok;
}

bool HttpTunnel::open(const std::string& host, int32_t port, bool secure)
{
    // Opening again ends any session before.
    close();
    m_port = port;
    // A server behind a name may tell the address that reaches it.
    std::string target = host;
    if (!secure)
        identify(target);
    // Open the session, through the told address first and the name when that fails.
    std::string id;
    bool ok = openStep(target, port, secure, id);
    if (!ok && target != host && !m_owner.isTunnelOwnerClosing()) {
        target = host;
        ok = openStep(target, port, secure, id);
    }
    if (m_owner.isTunnelOwnerClosing())
        ok = false;
    // A failed open leaves no session and no server behind.
    if (!ok) {
        clearSession();
        m_host.clear();
        m_port = 0;
        return false;
    }
    m_host = target;
    m_secure = secure;
    m_sequence = 0;
    std::lock_guard<std::mutex> hold(m_idLock);
    m_sessionId = id;
    return true;
}

int64_t HttpTunnel::send(const char* path, const uint8_t* data, uint32_t length)
{
    // Never more than limit + 1 replies waiting unread.
    while (m_replies.count() > m_pipelineLimit && isOpen() && !m_owner.isTunnelOwnerClosing())
        waitStep();
    // One POST at a time.
    std::lock_guard<std::recursive_mutex> sending(m_sendLock);
    // Each POST names the session and its sequence number.
    const std::string id = sessionId();
    if (id.empty())
        return -1;
    const std::string full = std::string(path) + "/" + id + "/" + std::to_string(m_sequence++);
    std::unique_ptr<CFHttpClient> client = newClient();
    {
        std::lock_guard<std::mutex> hold(m_inFlightLock);
        m_inFlight = client.get();
    }
    const bool posted = client->postBlocking(m_host, full, m_port, data, length, m_secure,
        m_contentType.empty() ? nullptr : m_contentType.c_str());
    {
        std::lock_guard<std::mutex> hold(m_inFlightLock);
        m_inFlight = nullptr;
    }
    // A close ends the session whether or not it was posted.
    if (std::string(path) == "/close")
        clearSession();
    if (!posted)
        return -1;
    m_replies.push(std::make_unique<TunnelRequest>(std::move(client)));
    return int64_t(length);
}

int64_t HttpTunnel::sendIdle()
{
    if (m_hasCurrent.load() || m_replies.count() > 0)
        return 0;
    return send("/idle", &kTunnelZeroByte, 1);
}

int64_t HttpTunnel::read(uint8_t* buffer, uint32_t maximum)
{
    for (;;) {
        if (aborted(true))
            return -1;
        // The oldest reply not yet read becomes the current one.
        if (!m_current)
            setCurrent(m_replies.pop());
        int64_t result = 0;
        if (!m_current) {
            if (m_clock() - m_lastReplyStart >= m_pollInterval)
                m_owner.requestIdlePoll();
            waitStep();
        } else if (m_current->framingUnread) {
            // A reply's first byte is its framing: the poll interval the server asks for.
            m_current->framingUnread = false;
            uint8_t byte = 0;
            const int32_t got = m_current->client->readBody(&byte, 1);
            m_lastReplyStart = m_clock();
            int64_t interval = 0;
            const bool framed = framing(byte, interval);
            m_pollInterval.store(interval);
            if (got != 1 || !framed)
                return -1;
            waitStep();
        } else {
            // The rest of the reply is the server's bytes.
            const int32_t got = m_current->client->readBody(buffer, maximum);
            if (got < 0) {
                setCurrent(nullptr);
                waitStep();
            } else if (got > 0) {
                sched_yield();
                result = got;
            } else {
                waitStep();
            }
        }
        if (result != 0 || !isOpen())
            return result;
    }
}

void HttpTunnel::close()
{
    if (isOpen()) {
        {
            std::lock_guard<std::mutex> hold(m_inFlightLock);
            if (m_inFlight)
                m_inFlight->cancel();
        }
        m_replies.clear();
        m_owner.signalSend();
        send("/close", &kTunnelZeroByte, 1);
    } else {
        std::lock_guard<std::recursive_mutex> hold(m_handshakeLock);
        if (m_handshake)
            m_handshake->cancel();
    }
    // A sender that still runs finishes before the session's fields go.
    std::lock_guard<std::recursive_mutex> sending(m_sendLock);
    m_host.clear();
    m_port = 0;
    m_secure = false;
    m_sequence = 0;
    m_replies.clear();
    setCurrent(nullptr);
    m_pipelineLimit = 1;
    clearSession();
    // The abort ended the session just closed; the next one starts without
    // it (a connection that closes for good refuses it by its own flag).
    aborted(true);
}
