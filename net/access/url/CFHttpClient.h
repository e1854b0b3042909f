// net/access/url/CFHttpClient.h
//
// CFHttpClient: a small HTTP/1.1 client over one libcurl easy handle for
// the two users that need raw HTTP outside the URL streams: the media-server
// tunnel, which posts a body and reads the reply blocking from its own
// thread (postBlocking, readBody), and the file upload, which builds one
// buffered request and sends it streamed while its thread watches the bytes
// written and the status (buildRequest, appendBody, sendStreamed, pump).
// The system proxy settings come from the environment, as libcurl reads
// them; TLS is that of the URL streams (1.2 at least, peers verified).
//
// Threads: a gate (made only when the creator asks for one) lets one
// blocking operation run at a time, and cancel waits for a running one;
// a streamed send runs on the thread that pumps it, and statusCode and
// bytesWritten may be read from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <semaphore>
#include <string>
#include <vector>

class CFHttpClient {
public:
    static constexpr int64_t kSilenceLimitMs = 10000;
    static constexpr int kPollMs = 20;
    static constexpr const char* kDefaultUserAgent
        = "Mozilla/5.0 (iOS; U; en) AppleWebKit/533.19.4 (KHTML, like Gecko) KorvathZarn/32.0";

    // The owner's millisecond clock times the silence of a blocking read.
    using Clock = std::function<int64_t()>;
    CFHttpClient(Clock clock, bool withGate);
    ~CFHttpClient();
    CFHttpClient(const CFHttpClient&) = delete;
    CFHttpClient& operator=(const CFHttpClient&) = delete;

    // --- Blocking (tunnelling; needs the gate) ---------------------------------
    bool postBlocking(const std::string& host, const std::string& path, int32_t port, const uint8_t* body,
        size_t length, bool https, const char* contentType);
    // The next bytes of the reply body: their count, or -1 at the end, on an
    // error, for a client without a reply, or after 10 s without data (which
    // drops the reply).
    int32_t readBody(uint8_t* buffer, size_t capacity);

    // --- Streamed (uploads) ---------------------------------------------------------
    bool setServer(const std::string& host, int32_t port, bool https);
    bool buildRequest(const std::string& path, const std::string& headerText, uint64_t bodyLength,
        const std::string& method);
    bool appendBody(const uint8_t* data, size_t length);
    // 0 when the send started, 1 when it could not.
    int32_t sendStreamed();
    // Moves a started send on for up to waitMs; false once it has ended.
    bool pump(int waitMs);
    uint64_t bytesWritten() const { return m_bytesWritten; }
    int32_t statusCode() const { return m_status; }
    const std::string& replyBody() const { return m_replyBody; }

    const std::string& replyHeaders() const { return m_replyHeaders; }
    const std::string& location() const { return m_location; }
    void setUserAgent(const std::string& agent) { m_userAgent = agent; }
    const std::string& userAgent() const { return m_userAgent; }
    void setHandleCookies(bool handle) { m_handleCookies = handle; }
    // The upload's test flag: the client takes no action on it.
    void setTestUpload(bool) { }

    // Ends whatever runs; the client can build and send again afterwards.
    void cancel();

private:
    struct Transfer;
    std::string urlFor(const std::string& host, int32_t port, bool https, const std::string& path) const;
    void onHeaderLine(const std::string& line);
    void dropTransfer();
    void waitGate();
    void signalGate();

    std::atomic<int32_t> m_status { 0 };
    std::unique_ptr<Transfer> m_transfer;
    std::string m_host;
    std::string m_userAgent = kDefaultUserAgent;
    std::string m_replyHeaders;
    std::string m_location;
    std::string m_replyBody;
    // The unread bytes of a blocking reply.
    std::string m_pending;
    int32_t m_port = 0;
    bool m_https = false;
    std::vector<uint8_t> m_body;
    uint64_t m_bodyLength = 0;
    std::atomic<uint64_t> m_bytesWritten { 0 };
    bool m_replyPending = false;
    bool m_handleCookies = true;
    bool m_headersSeen = false;
    Clock m_clock;
    std::atomic<bool> m_closing { false };
    std::unique_ptr<std::binary_semaphore> m_gate;
    friend struct CFHttpClientCallbacks;
};
