// net/mediaserver/transport/HttpTunnel.h
//
// HttpTunnel: the media-server protocol's bytes in the bodies of HTTP (or
// HTTPS) POST requests and their replies. Open identifies the server
// ("/vcs/ident2", plain HTTP only) and opens a session ("/open/1"), whose
// identifier names every later request with a sequence number: "/send"
// carries protocol bytes, "/idle" asks for what the server has, "/close"
// ends the session. Every reply body starts with one framing byte (bit 0
// set; bits 1 to 7 the idle-poll interval in units of 32 ms), then
// protocol bytes.
//
// Invariants:
//  1. An empty session identifier means the tunnel is closed; it is written
//     only by open, close and the send of "/close".
//  2. One POST is issued at a time (the send lock); at most limit + 1
//     replies wait unread in the queue, plus the one being read.
//  3. Each request's HTTP client is destroyed with its TunnelRequest.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CFHttpClient;

// What the tunnel needs of the connection that owns it.
class HttpTunnelOwner {
public:
    virtual bool isTunnelOwnerClosing() const = 0;
    // The receive side wants an idle poll; the send loop makes it.
    virtual void requestIdlePoll() = 0;
    virtual void signalSend() = 0;

protected:
    ~HttpTunnelOwner() = default;
};

// One POST whose reply has not been consumed.
struct TunnelRequest {
    explicit TunnelRequest(std::unique_ptr<CFHttpClient> client);
    ~TunnelRequest();
    std::unique_ptr<CFHttpClient> client;
    bool framingUnread = true;
};

class TunnelRequestQueue {
public:
    void push(std::unique_ptr<TunnelRequest> request);
    std::unique_ptr<TunnelRequest> pop();
    void clear();
    int32_t count() const;

private:
    mutable std::recursive_mutex m_lock;
    std::deque<std::unique_ptr<TunnelRequest>> m_requests;
};

class HttpTunnel {
public:
    static constexpr int kWaitMs = 20;
    static constexpr size_t kMaxSessionIdLength = 31;
    static constexpr size_t kMaxIdentificationLength = 39;
    static constexpr uint32_t kPollUnitMs = 32;

    using Clock = std::function<int64_t()>;
    HttpTunnel(HttpTunnelOwner& owner, Clock clock);
    ~HttpTunnel();
    HttpTunnel(const HttpTunnel&) = delete;
    HttpTunnel& operator=(const HttpTunnel&) = delete;

    bool open(const std::string& host, int32_t port, bool secure);
    // The length, or -1.
    int64_t send(const char* path, const uint8_t* data, uint32_t length);
    // 0 while a request is outstanding, else what sending "/idle" gives.
    int64_t sendIdle();
    // Bytes read, -1 on failure, 0 only once the session closed.
    int64_t read(uint8_t* buffer, uint32_t maximum);
    void close();
    void setContentType(const std::string& type) { m_contentType = type; }
    // Set by the owner when the connection closes; the reader answers -1.
    void setAbort();

    bool isOpen() const;
    std::string sessionId() const;
    int32_t pipelineLimit() const { return m_pipelineLimit; }
    int64_t pollIntervalMs() const { return m_pollInterval.load(); }
    const std::string& host() const { return m_host; }
    uint64_t sequence() const { return m_sequence; }

    // --- The reply texts, on their own for the tests and the fuzz target ------
    // The identification reply's address: the text up to a line feed (or
    // the end), when it is an IPv4 or IPv6 literal of at most 39
    // characters.
    static bool identificationAddress(const std::string& reply, std::string& address);
    // The open reply's session identifier from its bytes one by one: up to
    // 31 characters before a line feed, not empty. readByte answers 1 with
    // a byte, 0 when none came yet, -1 on failure.
    static bool readSessionId(const std::function<int(uint8_t&)>& readByte, std::string& id);
    // "X-RTMPT-Max-Pipelined-Requests" of a header block, any case: its
    // decimal value, or 0 when it is missing, unterminated or unreadable.
    static int32_t pipelineLimitOf(const std::string& headers);
    // A framing byte: false when bit 0 is clear; else the poll interval.
    static bool framing(uint8_t byte, int64_t& pollIntervalMs);

private:
    std::unique_ptr<CFHttpClient> newClient() const;
    bool openStep(const std::string& host, int32_t port, bool secure, std::string& id);
    void identify(std::string& host);
    bool aborted(bool clear);
    void setCurrent(std::unique_ptr<TunnelRequest> reply);
    void clearSession();

    HttpTunnelOwner& m_owner;
    Clock m_clock;
    std::recursive_mutex m_sendLock;
    std::string m_host;
    int32_t m_port = 0;
    bool m_secure = false;
    uint64_t m_sequence = 0;
    std::recursive_mutex m_abortLock;
    bool m_abort = false;
    TunnelRequestQueue m_replies;
    // Touched by the reader only; the flag tells the sender it is there.
    std::unique_ptr<TunnelRequest> m_current;
    std::atomic<bool> m_hasCurrent { false };
    // The client of the reply being read, which an abort cancels so a read
    // waiting for the server ends at once.
    std::mutex m_readingLock;
    CFHttpClient* m_reading = nullptr;
    mutable std::mutex m_idLock;
    std::string m_sessionId;
    std::atomic<int64_t> m_pollInterval { 0 };
    int64_t m_lastReplyStart = 0;
    std::recursive_mutex m_handshakeLock;
    CFHttpClient* m_handshake = nullptr;
    std::mutex m_inFlightLock;
    CFHttpClient* m_inFlight = nullptr;
    std::string m_contentType;
    int32_t m_pipelineLimit = 1;
};
