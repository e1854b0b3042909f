// net/access/url/CFHttpClient.cpp: the blocking POST and read, the
// buffered streamed request, and the reply header parse shared by both.
#include "net/access/url/CFHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

struct CFHttpClient::Transfer {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string url;
    std::string method;
    bool added = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    size_t bodyRead = 0;

    Transfer()
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
        easy = curl_easy_init();
    }
    ~Transfer()
    {
        if (added)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }
    void header(const std::string& line) { headers = curl_slist_append(headers, line.c_str()); }
    // One step of the transfer, waiting up to waitMs for its sockets.
    void step(int waitMs)
    {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                done = true;
                result = message->data.result;
            }
        }
        if (!done && waitMs > 0)
            curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    }
    bool connected() const
    {
        curl_off_t connectTime = 0;
        curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
        return connectTime > 0;
    }
};

struct CFHttpClientCallbacks {
    static size_t header(char* data, size_t size, size_t count, void* self)
    {
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        static_cast<CFHttpClient*>(self)->onHeaderLine(line);
        return size * count;
    }
    static size_t blockingBody(char* data, size_t size, size_t count, void* self)
    {
        static_cast<CFHttpClient*>(self)->m_pending.append(data, size * count);
        return size * count;
    }
    static size_t streamedBody(char* data, size_t size, size_t count, void* self)
    {
        static_cast<CFHttpClient*>(self)->m_replyBody.append(data, size * count);
        return size * count;
    }
    static size_t readBody(char* out, size_t size, size_t count, void* self)
    {
        auto* client = static_cast<CFHttpClient*>(self);
        CFHttpClient::Transfer& transfer = *client->m_transfer;
        const size_t left = size_t(client->m_bodyLength) - transfer.bodyRead;
        const size_t n = std::min(left, size * count);
        std::memcpy(out, client->m_body.data() + transfer.bodyRead, n);
        transfer.bodyRead += n;
        client->m_bytesWritten = transfer.bodyRead;
        return n;
    }
};

namespace {

bool isAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Options every request of the client shares.
void commonOptions(CURL* easy, const std::string& url, void* self)
{
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CFHttpClientCallbacks::header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, self);
}

} // namespace

CFHttpClient::CFHttpClient(Clock clock, bool withGate)
    : m_clock(std::move(clock))
{
    if (withGate)
        m_gate = std::make_unique<std::binary_semaphore>(1);
}

CFHttpClient::~CFHttpClient()
{
    cancel();
}

void CFHttpClient::waitGate()
{
    if (m_gate)
        m_gate->acquire();
}

void CFHttpClient::signalGate()
{
    if (m_gate)
        m_gate->release();
}

std::string CFHttpClient::urlFor(
    const std::string& host, int32_t port, bool https, const std::string& path) const
{
    return (https ? "https://" : "http://") + host + ":" + std::to_string(port) + path;
}

// A status line starts the headers of a reply (a 100 Continue is followed
// by the real one); the others are "Name: value".
void CFHttpClient::onHeaderLine(const std::string& line)
{
    if (line.compare(0, 5, "HTTP/") == 0) {
        m_replyHeaders.clear();
        m_location.clear();
        if (line.size() >= 12 && std::all_of(line.begin() + 9, line.begin() + 12, ::isdigit))
            m_status = std::stoi(line.substr(9, 3));
        m_headersSeen = true;
        return;
    }
    const size_t colon = line.find(':');
    if (line.empty() || colon == std::string::npos)
        return;
    const std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    m_replyHeaders += name + ": " + value + "\r\n";
    if (strcasecmp(name.c_str(), "Location") == 0)
        m_location = value;
}

bool CFHttpClient::postBlocking(const std::string& host, const std::string& path, int32_t port,
    const uint8_t* body, size_t length, bool https, const char* contentType)
{
    if (m_closing)
        return false;
    m_replyHeaders.clear();
    waitGate();
    bool ok = false;
    const std::string url = urlFor(host, port, https, path);
    if (isAscii(url) && (!contentType || isAscii(contentType))) {
        m_transfer = std::make_unique<Transfer>();
        Transfer& transfer = *m_transfer;
        commonOptions(transfer.easy, url, this);
        if (contentType)
            transfer.header(std::string("Content-Type: ") + contentType);
        transfer.header("Expect:");
        curl_easy_setopt(transfer.easy, CURLOPT_HTTPHEADER, transfer.headers);
        curl_easy_setopt(transfer.easy, CURLOPT_POST, 1L);
        curl_easy_setopt(transfer.easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(length));
        curl_easy_setopt(
            transfer.easy, CURLOPT_COPYPOSTFIELDS, body ? reinterpret_cast<const char*>(body) : "");
        curl_easy_setopt(transfer.easy, CURLOPT_WRITEFUNCTION, &CFHttpClientCallbacks::blockingBody);
        curl_easy_setopt(transfer.easy, CURLOPT_WRITEDATA, this);
        m_pending.clear();
        m_headersSeen = false;
        transfer.added = curl_multi_add_handle(transfer.multi, transfer.easy) == CURLM_OK;
        // Open once connected (or already answered); an error is a failure.
        while (transfer.added && !m_closing) {
            transfer.step(0);
            if (transfer.done) {
                ok = transfer.result == CURLE_OK;
                break;
            }
            if (transfer.connected()) {
                ok = true;
                break;
            }
            transfer.step(1);
        }
        m_replyPending = ok;
    }
    signalGate();
    if (!ok && !m_closing)
        cancel();
    return ok && !m_closing;
}

int32_t CFHttpClient::readBody(uint8_t* buffer, size_t capacity)
{
    waitGate();
    m_replyPending = false;
    const int64_t start = m_clock ? m_clock() : 0;
    if (!m_transfer) {
        signalGate();
        return -1;
    }
    while (!m_closing) {
        Transfer& transfer = *m_transfer;
        transfer.step(0);
        if (!m_pending.empty()) {
            const size_t n = std::min(capacity, m_pending.size());
            std::memcpy(buffer, m_pending.data(), n);
            m_pending.erase(0, n);
            signalGate();
            return int32_t(n);
        }
        if (transfer.done) {
            // The end (or an error): the reply stays until cancel.
            signalGate();
            return -1;
        }
        if (m_clock && m_clock() - start > kSilenceLimitMs) {
            m_transfer.reset();
            signalGate();
            return -1;
        }
        transfer.step(kPollMs);
    }
    signalGate();
    return -1;
}

bool CFHttpClient::setServer(const std::string& host, int32_t port, bool https)
{
    m_host = host;
    m_port = port;
    m_https = https;
    m_body.clear();
    m_bodyLength = 0;
    m_replyBody.clear();
    m_status = 0;
    return true;
}

bool CFHttpClient::buildRequest(
    const std::string& path, const std::string& headerText, uint64_t bodyLength, const std::string& method)
{
    if (m_closing)
        return false;
    if (bodyLength != 0) {
        if (bodyLength >= SIZE_MAX)
            return false;
        m_body.assign(size_t(bodyLength) + 1, 0);
    }
    m_bodyLength = 0;
    const std::string url = urlFor(m_host, m_port, m_https, path);
    if (!isAscii(url) || !isAscii(headerText) || !isAscii(method) || !isAscii(m_userAgent))
        return false;
    // The URL must name a host.
    CURLU* parsed = curl_url();
    char* host = nullptr;
    const bool hasHost = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK
        && curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
    curl_free(host);
    curl_url_cleanup(parsed);
    if (!hasHost)
        return false;

    m_transfer = std::make_unique<Transfer>();
    Transfer& transfer = *m_transfer;
    transfer.url = url;
    transfer.method = method;
    transfer.header("Connection: Close");
    transfer.header("User-Agent: " + m_userAgent);
    transfer.header("x-vexa-version: 32,0,0,100");
    transfer.header("Accept-Types: text/*");
    // libcurl's own additions that the request does not carry.
    transfer.header("Accept:");
    transfer.header("Expect:");
    // The header text: its first line is the content type, each further
    // line with a colon one header; runs of CR and LF end lines.
    size_t at = 0;
    bool first = true;
    while (at <= headerText.size()) {
        size_t end = headerText.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = headerText.size();
        const std::string line = headerText.substr(at, end - at);
        if (first) {
            if (!line.empty())
                transfer.header("Content-Type: " + line);
            first = false;
        } else if (const size_t colon = line.find(':'); colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            if (!value.empty() && value[0] == ' ')
                value.erase(0, 1);
            transfer.header(line.substr(0, colon) + ": " + value);
        }
        at = headerText.find_first_not_of("\r\n", end);
        if (at == std::string::npos)
            break;
    }
    transfer.header("Content-Length: " + std::to_string(bodyLength));
    return true;
}

bool CFHttpClient::appendBody(const uint8_t* data, size_t length)
{
    std::memcpy(m_body.data() + m_bodyLength, data, length);
    m_bodyLength += length;
    return true;
}

int32_t CFHttpClient::sendStreamed()
{
    if (m_closing || !m_transfer || m_transfer->added) {
        cancel();
        return 1;
    }
    Transfer& transfer = *m_transfer;
    commonOptions(transfer.easy, transfer.url, this);
    curl_easy_setopt(transfer.easy, CURLOPT_HTTPHEADER, transfer.headers);
    curl_easy_setopt(transfer.easy, CURLOPT_POST, 1L);
    if (transfer.method != "POST")
        curl_easy_setopt(transfer.easy, CURLOPT_CUSTOMREQUEST, transfer.method.c_str());
    curl_easy_setopt(transfer.easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_bodyLength));
    curl_easy_setopt(transfer.easy, CURLOPT_READFUNCTION, &CFHttpClientCallbacks::readBody);
    curl_easy_setopt(transfer.easy, CURLOPT_READDATA, this);
    curl_easy_setopt(transfer.easy, CURLOPT_WRITEFUNCTION, &CFHttpClientCallbacks::streamedBody);
    curl_easy_setopt(transfer.easy, CURLOPT_WRITEDATA, this);
    m_bytesWritten = 0;
    m_headersSeen = false;
    transfer.added = curl_multi_add_handle(transfer.multi, transfer.easy) == CURLM_OK;
    if (!transfer.added) {
        cancel();
        return 1;
    }
    return 0;
}

bool CFHttpClient::pump(int waitMs)
{
    if (m_closing || !m_transfer || !m_transfer->added)
        return false;
    Transfer& transfer = *m_transfer;
    transfer.step(waitMs);
    if (!transfer.done)
        return true;
    // An error event without a reply is status -1.
    if (transfer.result != CURLE_OK && !m_headersSeen)
        m_status = -1;
    return false;
}

void CFHttpClient::dropTransfer()
{
    m_transfer.reset();
    m_pending.clear();
}

void CFHttpClient::cancel()
{
    if (m_closing.exchange(true))
        return;
    if (m_replyPending) {
        uint8_t none;
        readBody(&none, 0);
        m_replyPending = false;
    }
    // A blocking operation of another thread has finished once the gate
    // is ours.
    waitGate();
    signalGate();
    dropTransfer();
    m_body.clear();
    m_bodyLength = 0;
    m_replyBody.clear();
    m_closing = false;
}
