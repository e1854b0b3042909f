// net/access/url/CocoaURLStreamProvider.cpp: the local road, the HTTP road
// and the messages that bring a transfer's news to the player's thread.
#include "net/access/url/CocoaURLStreamProvider.h"

#include "net/access/HttpHeaders.h"
#include "net/access/NetworkASync.h"
#include "net/access/URLStreamConsumer.h"
#include "net/access/UrlText.h"
#include "net/access/url/LocalFilePath.h"
#include "net/access/url/TransfersInFlight.h"
#include "net/access/url/Zarn_PlayerURLAdapter.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

void CocoaURLStreamProvider::Message::deliver(ASyncObject* target)
{
    static_cast<CocoaURLStreamProvider*>(target)->deliver(*this);
}

namespace {

using Kind = CocoaURLStreamProvider::Message::Kind;

bool sameHeaderName(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i])))
            return false;
    return i == a.size() && !b[i];
}

bool isValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t lead = uint8_t(text[i]);
        size_t extra;
        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extra = 2;
        else if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3;
        else
            return false;
        if (text.size() - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((uint8_t(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

int32_t defaultPort(const UrlResolution& url)
{
    if (url.port() >= 0)
        return url.port();
    if (url.scheme() == "https")
        return 443;
    if (url.scheme() == "ftp")
        return 21;
    return 80;
}

bool isRedirectStatus(int32_t status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The header a value set by the provider replaces (setValue: one value).
void setHeader(
    std::vector<std::pair<std::string, std::string>>& headers, const char* name, const std::string& value)
{
    headers.erase(std::remove_if(headers.begin(), headers.end(),
                      [&](const auto& header) { return sameHeaderName(header.first, name); }),
        headers.end());
    headers.emplace_back(name, value);
}

} // namespace

std::unique_ptr<CocoaURLStreamProvider> CocoaURLStreamProvider::create(
    const URLProviderEnvironment& environment, URLStream& stream, URLStreamHooks& hooks)
{
    return std::make_unique<CocoaURLStreamProvider>(environment, stream, hooks);
}

CocoaURLStreamProvider::CocoaURLStreamProvider(
    const URLProviderEnvironment& environment, URLStream& stream, URLStreamHooks& hooks)
    : URLStreamProvider(environment, stream, hooks)
{
}

CocoaURLStreamProvider::~CocoaURLStreamProvider()
{
    m_closed = true;
    if (m_adapter)
        m_adapter->cancel();
    if (m_sink)
        m_sink->detach();
    m_stopReader.store(true);
    if (m_reader.joinable())
        m_reader.join();
    for (NetworkASync* message : m_syncQueue)
        delete message;
}

void CocoaURLStreamProvider::post(NetworkASync* message)
{
    if (request.synchronous) {
        {
            std::lock_guard<std::mutex> hold(m_syncLock);
            m_syncQueue.push_back(message);
        }
        m_syncReady.notify_one();
    } else if (m_environment.post) {
        m_environment.post(message);
    } else {
        delete message;
    }
}

bool CocoaURLStreamProvider::start()
{
    if (m_closed)
        return false;
    m_sink = std::make_shared<URLMessageSink>([this](NetworkASync* message) { post(message); });
    const int32_t kind = request.url.schemeKind();
    if (kind == UrlResolution::kFile || kind == UrlResolution::kApp || kind == UrlResolution::kAppStorage)
        return startLocal();
    return startHttp();
}

// --- The local road -------------------------------------------------------------------

bool CocoaURLStreamProvider::startLocal()
{
    const std::string& text = request.url.text();
    setFinalUrl(text);
    std::string path;
    if (!m_environment.mapUrl || !m_environment.mapUrl(text, path))
        path = localFilePath(request.url, m_environment.applicationDirectory, m_environment.storageDirectory);
    const int file = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info { };
    if (file < 0 || ::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (file >= 0)
            ::close(file);
        fail();
        return false;
    }
    m_stream.httpStatus = 0;
    // An empty file reports no length.
    m_stream.bytesTotal = info.st_size > 0 ? int64_t(info.st_size) : -1;
    if (!m_hooks.streamHeadersReceived(&m_stream)) {
        ::close(file);
        return false;
    }
    if (info.st_size > kSynchronousReadLimit && !request.synchronous) {
        m_readerFile = file;
        m_finished = false;
        m_readerStarted = true;
        const uint64_t ticket = urltransfers::begin();
        m_reader = std::thread([this, ticket] {
            readerBody();
            urltransfers::end(ticket);
        });
        return true;
    }
    std::vector<uint8_t> block(kBlock);
    for (;;) {
        const ssize_t count = ::read(file, block.data(), block.size());
        if (count < 0) {
            ::close(file);
            m_errorCode = kReadError;
            fail();
            return false;
        }
        // Every read is reported, the last (empty) one too.
        m_hooks.streamDataArrived(&m_stream, block.data(), int32_t(count));
        if (count == 0 || m_closed || m_stream.completed())
            break;
    }
    ::close(file);
    if (!m_closed && !m_stream.completed())
        m_hooks.streamCompleted(&m_stream, true);
    return true;
}

void CocoaURLStreamProvider::readerBody()
{
    const uint32_t transfer = m_transfer;
    std::string block;
    for (;;) {
        if (m_stopReader.load())
            break;
        block.resize(kBlock);
        const ssize_t count = ::read(m_readerFile, block.data(), block.size());
        if (count < 0) {
            auto* message = new Message(id(), transfer, Kind::Error);
            message->code = kReadError;
            m_sink->send(message);
            break;
        }
        if (count == 0) {
            m_sink->send(new Message(id(), transfer, Kind::Finish));
            break;
        }
        block.resize(size_t(count));
        auto* message = new Message(id(), transfer, Kind::Data);
        message->bytes = std::move(block);
        block = std::string();
        m_sink->send(message);
    }
    ::close(m_readerFile);
}

// --- The HTTP road --------------------------------------------------------------------

bool CocoaURLStreamProvider::startHttp()
{
    const std::string text = escapeURLForPlatform(request.url.text().c_str());
    if (!isValidUtf8(text))
        return false;
    UrlResolution target;
    if (!target.set(text.c_str()))
        return false;
    m_currentUrl = target;
    m_method = request.method.empty() ? "GET" : request.method;
    m_body = request.body;
    m_hasBody = !request.body.empty();
    if (!send())
        return false;
    if (!request.synchronous)
        return true;
    // A synchronous load: its messages are delivered here, in order, until
    // it ends.
    while (!m_finished && !m_closed) {
        NetworkASync* message = nullptr;
        {
            std::unique_lock<std::mutex> hold(m_syncLock);
            m_syncReady.wait(hold, [this] { return !m_syncQueue.empty() || m_closed; });
            if (m_syncQueue.empty())
                break;
            message = m_syncQueue.front();
            m_syncQueue.pop_front();
        }
        message->deliver(this);
        delete message;
    }
    return true;
}

bool CocoaURLStreamProvider::loginGoesTo(const UrlResolution& target) const
{
    return target.host() == request.url.host() && defaultPort(target) == defaultPort(request.url);
}

std::vector<std::string> CocoaURLStreamProvider::requestHeaderLines(const UrlResolution& target) const
{
    std::vector<std::pair<std::string, std::string>> headers;
    const std::string& text = request.headerText;
    const bool hasBody = m_hasBody;
    std::string explicitReferer;
    if (!text.empty()) {
        bool first = true;
        size_t at = 0;
        while (at < text.size()) {
            while (at < text.size() && (text[at] == '\r' || text[at] == '\n'))
                ++at;
            if (at >= text.size())
                break;
            size_t end = text.find_first_of("\r\n", at);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(at, end - at);
            at = end;
            if (first) {
                first = false;
                if ((hasBody || request.contentTypeGiven) && !line.empty())
                    setHeader(headers, "Content-Type", line);
                continue;
            }
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            const std::string name = line.substr(0, colon);
            size_t from = colon + 1;
            while (from < line.size() && line[from] == ' ')
                ++from;
            // The referer is the provider's to send (below).
            if (sameHeaderName(name, "Referer")) {
                explicitReferer = line.substr(from);
                continue;
            }
            headers.emplace_back(name, line.substr(from));
        }
    } else if (hasBody) {
        setHeader(headers, "Content-Type",
            (request.flags & URLStreamProviderRequest::kZmfBody) ? "application/x-zmf"
                                                                 : "application/x-www-form-urlencoded");
    }
    setHeader(headers, "User-Agent", request.userAgent.empty() ? kDefaultUserAgent : request.userAgent);
    if (request.refererPassesThrough && !explicitReferer.empty())
        setHeader(headers, "Referer", explicitReferer);
    else if (!request.requesterUrl.empty() && shouldSendReferer(target.text(), request.requesterUrl))
        setHeader(headers, "Referer", request.requesterUrl);
    setHeader(headers, kVersionHeader, kVersionText);
    std::vector<std::string> lines;
    lines.reserve(headers.size());
    for (const auto& header : headers)
        // A value of nothing would ask the transport to drop the header.
        lines.push_back(header.second.empty() ? header.first + ";" : header.first + ": " + header.second);
    return lines;
}

bool CocoaURLStreamProvider::send()
{
    const uint32_t transfer = ++m_transfer;
    const uint32_t target = id();
    URLTransferMessages messages;
    messages.response = [target, transfer](int32_t status, std::string headers, std::string url,
                            int64_t expected, std::string location) -> NetworkASync* {
        auto* message = new Message(target, transfer, Kind::Response);
        message->status = status;
        message->headers = std::move(headers);
        message->url = std::move(url);
        message->expected = expected;
        message->location = std::move(location);
        return message;
    };
    messages.data = [target, transfer](std::string bytes) -> NetworkASync* {
        auto* message = new Message(target, transfer, Kind::Data);
        message->bytes = std::move(bytes);
        return message;
    };
    messages.finish
        = [target, transfer]() -> NetworkASync* { return new Message(target, transfer, Kind::Finish); };
    messages.error = [target, transfer](int32_t code) -> NetworkASync* {
        auto* message = new Message(target, transfer, Kind::Error);
        message->code = code;
        return message;
    };
    URLTransferRequest transferRequest;
    transferRequest.url = m_currentUrl.text();
    transferRequest.method = m_method;
    transferRequest.body = m_body;
    transferRequest.hasBody = m_hasBody;
    transferRequest.headers = requestHeaderLines(m_currentUrl);
    transferRequest.manageCookies = request.options.manageCookies;
    if (request.options.authenticate && loginGoesTo(m_currentUrl)) {
        transferRequest.authenticate = true;
        transferRequest.user = request.loginUser;
        transferRequest.password = request.loginPassword;
    }
    if (request.contentVersion == 6 || request.contentVersion == 7)
        transferRequest.timeoutMs = 3600 * 1000;
    else if (request.contentVersion >= 8 && request.idleTimeoutGiven && request.idleTimeoutMs > 0)
        transferRequest.timeoutMs = int64_t(request.idleTimeoutMs);
    if (m_adapter)
        m_adapter->cancel();
    m_adapter = std::make_unique<Zarn_PlayerURLAdapter>(m_sink, std::move(messages));
    m_status = 0;
    m_finished = false;
    if (!m_adapter->start(std::move(transferRequest))) {
        m_adapter.reset();
        m_finished = true;
        return false;
    }
    return true;
}

bool CocoaURLStreamProvider::resume(bool allowed)
{
    if (!allowed || m_closed) {
        m_finished = true;
        return true;
    }
    send();
    return true;
}

void CocoaURLStreamProvider::close()
{
    m_closed = true;
    m_finished = true;
    if (m_adapter)
        m_adapter->cancel();
    m_stopReader.store(true);
    m_syncReady.notify_all();
}

void CocoaURLStreamProvider::fail()
{
    m_finished = true;
    if (!m_closed && !m_stream.completed())
        m_hooks.streamFailed(&m_stream, m_status > 0 ? m_status : 0);
}

// --- Deliveries on the player's thread ------------------------------------------------------

void CocoaURLStreamProvider::deliver(Message& message)
{
    if (m_closed || message.transfer != m_transfer || m_stream.completed())
        return;
    URLStreamHooks& hooks = m_hooks;
    URLStream& stream = m_stream;
    hooks.holdStream(&stream);
    switch (message.kind) {
    case Kind::Response:
        handleResponse(message);
        break;
    case Kind::Data:
        handleData(message);
        break;
    case Kind::Finish:
        handleFinish();
        break;
    case Kind::Error:
        handleError(message.code);
        break;
    }
    // The stream, and this provider with it, may go here.
    hooks.releaseStream(&stream);
}

void CocoaURLStreamProvider::handleResponse(Message& message)
{
    m_status = message.status;
    m_stream.httpStatus = message.status;
    storeResponseHeaders(message.headers);
    m_stream.responseUrl = message.url;
    setFinalUrl(message.url);
    if (isRedirectStatus(message.status) && !message.location.empty() && request.options.followRedirects) {
        UrlResolution next;
        std::string method = m_method, body = m_body;
        if (next.resolve(message.location.c_str(), m_currentUrl) && next.schemeKind() != UrlResolution::kFile
            && next.schemeKind() != UrlResolution::kApp && next.schemeKind() != UrlResolution::kAppStorage
            && applyRedirectMethodRule(message.status, method, body)) {
            // The redirect's own body and end are not the load's.
            if (m_adapter)
                m_adapter->cancel();
            m_adapter.reset();
            ++m_transfer;
            if (!m_hooks.streamRedirected(&m_stream, next.text()) || m_closed || m_stream.completed()) {
                close();
                return;
            }
            m_currentUrl = next;
            m_method = method;
            m_body = body;
            m_hasBody = false;
            if (!send()) {
                m_errorCode = Zarn_PlayerURLAdapter::errorCodeOf(2); // the transport could not start
                fail();
            }
            return;
        }
    }
    m_expectedLength = message.expected;
    const bool reportLength
        = message.status < 400 || request.deliverErrorBodies || request.contentVersion > 9;
    m_stream.bytesTotal = reportLength ? message.expected : -1;
    if (!m_hooks.streamHeadersReceived(&m_stream))
        close();
}

void CocoaURLStreamProvider::handleData(Message& message)
{
    if (!isSuccessStatus(m_status) && !request.deliverErrorBodies && request.contentVersion <= 9)
        return;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(message.bytes.data());
    size_t left = message.bytes.size();
    while (left > 0 && !m_closed && !m_stream.completed()) {
        const size_t count = std::min<size_t>(left, INT32_MAX);
        m_hooks.streamDataArrived(&m_stream, bytes, int32_t(count));
        bytes += count;
        left -= count;
    }
}

void CocoaURLStreamProvider::handleFinish()
{
    m_finished = true;
    m_adapter.reset();
    if (isSuccessStatus(m_status) || request.deliverErrorBodies)
        m_hooks.streamCompleted(&m_stream, true);
    else
        m_hooks.streamFailed(&m_stream, m_status);
}

void CocoaURLStreamProvider::handleError(int32_t code)
{
    m_errorCode = code;
    m_adapter.reset();
    fail();
}
