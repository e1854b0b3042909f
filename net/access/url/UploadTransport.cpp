// net/access/url/UploadTransport.cpp: the send step of a file upload, on
// the engine's upload thread: the body (multipart or the bare file) goes
// out over one CFHttpClient request, the file through UploadBody's buffer.
// It touches only the engine's upload fields, its client and its own
// buffers; the poll on the main thread turns the outcome into events.
#include "net/access/UrlResolution.h"
#include "net/access/url/FileReferenceEngine.h"
#include "net/access/url/UploadBody.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/ElapsedMillis.h"

#include <strings.h>

namespace {

constexpr int kPumpMs = 20;

// "https" at the start, after blanks, in any case.
bool isSecureUrl(const std::string& url)
{
    const size_t start = url.find_first_not_of(" \t\r\n");
    return start != std::string::npos && strncasecmp(url.c_str() + start, "https", 5) == 0;
}

// The request's extra header lines, "Name: value" each.
std::vector<std::pair<std::string, std::string>> headerLines(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        if (const size_t colon = line.find(':'); colon != std::string::npos && colon > 0) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            lines.emplace_back(line.substr(0, colon), value);
        }
        at = end + 1;
    }
    return lines;
}

// One attempt: the request built, its body appended, sent and answered.
bool sendOnce(CTFileReference& engine, UploadBody& body, uint64_t size, const std::string& path)
{
    CFHttpClient& client = *engine.uploadClient;
    const std::string method = engine.method.empty() ? std::string("POST") : engine.method;
    if (!client.buildRequest(path, body.contentType(), body.contentLength(size), method))
        return false;
    const std::string& prefix = body.prefix();
    client.appendBody(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size());
    uint64_t remaining = size;
    while (remaining > 0) {
        if (engine.uploadCancelRequested)
            return false;
        const size_t count = body.readChunk(remaining);
        // A read that gives nothing ends the transfer as a failure.
        if (count == 0)
            return false;
        client.appendBody(body.chunk(), count);
        body.advance(count);
        remaining -= count;
        engine.uploadDone = uint32_t(size - remaining);
    }
    const std::string& trailer = body.trailer();
    client.appendBody(reinterpret_cast<const uint8_t*>(trailer.data()), trailer.size());
    if (client.sendStreamed() != 0)
        return false;
    while (client.pump(kPumpMs)) {
        if (engine.uploadCancelRequested) {
            client.cancel();
            return false;
        }
    }
    return client.statusCode() != -1;
}

} // namespace

void sendUpload(CTFileReference& engine)
{
    CTFileManager files;
    UploadBody body(files);
    uint64_t size = 0;
    const bool sized = engine.path() && engine.getSize(size);
    engine.uploadTotal = uint32_t(size);
    const UrlResolution url(engine.requestUrl.c_str());
    if (!sized || !url.isValid() || !body.open(*engine.path())) {
        engine.uploadFailed = true;
        return;
    }
    body.setBufferSize(size);
    if (!engine.unencodedUpload) {
        body.makeBoundary();
        body.setMultipartContentType();
        const auto headers = headerLines(engine.headerText);
        if (!headers.empty())
            body.appendContentType(headers);
        body.buildPrefix(engine.name().value_or(std::string()), engine.uploadDataFieldName,
            engine.urlVariables, engine.contentVersion, engine.useCodePage);
        body.buildTrailer();
    } else if (!engine.headerText.empty()) {
        body.setContentType(engine.headerText);
    }

    engine.uploadClient = std::make_unique<CFHttpClient>([] { return int64_t(getElapsedMillis()); }, false);
    CFHttpClient& client = *engine.uploadClient;
    client.setTestUpload(engine.testUpload);
    client.setHandleCookies(engine.manageCookies);
    const int32_t port = url.port() > 0 ? url.port() : (isSecureUrl(engine.requestUrl) ? 443 : 80);
    client.setServer(url.host(), port, isSecureUrl(engine.requestUrl));
    if (!engine.userAgent.empty())
        client.setUserAgent(engine.userAgent);
    std::string path = url.path().empty() ? std::string("/") : url.path();
    path = path.substr(0, path.find('#'));
    if (!sendOnce(engine, body, size, path))
        engine.uploadFailed = true;
}
