// net/access/URLStreamTransport.cpp: the memory and file transports.
#include "net/access/URLStreamTransport.h"

#include "net/access/URLStream.h"
#include "net/access/URLStreamConsumer.h"
#include "net/access/UrlResolution.h"
#include "player/core/base/NumberText.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? hexDigitValue(uint8_t(text[i + 1])) : -1;
        const int low = high >= 0 ? hexDigitValue(uint8_t(text[i + 2])) : -1;
        if (low >= 0) {
            out += char(high * 16 + low);
            i += 2;
        } else
            out += text[i];
    }
    return out;
}

// Deliveries of at most chunk bytes; the stream's owner may complete it
// (close the load) between two of them.
bool feed(URLStream& stream, URLStreamHooks& hooks, const uint8_t* bytes, size_t length, size_t chunk)
{
    if (stream.completed())
        return false;
    stream.bytesTotal = int64_t(length);
    if (!hooks.streamHeadersReceived(&stream))
        return false;
    hooks.streamPrepareTarget(&stream);
    // A delivery is counted in 32 bits.
    const size_t step = std::min<size_t>(chunk ? chunk : length, std::numeric_limits<int32_t>::max());
    for (size_t at = 0; at < length && !stream.completed(); at += step) {
        const size_t count = std::min(step, length - at);
        hooks.streamDataArrived(&stream, bytes + at, int32_t(count));
    }
    if (stream.completed())
        return false;
    hooks.streamCompleted(&stream, true);
    return true;
}

} // namespace

bool runMemoryTransport(URLStream& stream, URLStreamHooks& hooks, const uint8_t* bytes, size_t length,
    size_t chunk, const std::string& responseHeaders)
{
    stream.responseHeaders = HttpHeaders(responseHeaders, HttpHeaders::kLines);
    return feed(stream, hooks, bytes, bytes ? length : 0, chunk);
}

std::string localPathOfURL(const std::string& url)
{
    const UrlResolution parsed(url.c_str());
    if (!parsed.isValid())
        return url; // no scheme: a plain path
    if (parsed.schemeKind() != UrlResolution::kFile)
        return std::string();
    const std::string& path = parsed.path();
    return percentDecoded(path.substr(0, path.find_first_of("?#")));
}

bool runFileTransport(URLStream& stream, URLStreamHooks& hooks, size_t chunk)
{
    const std::string path = localPathOfURL(stream.url);
    std::vector<uint8_t> bytes;
    bool read = false;
    if (FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb")) {
        // The size is checked before anything is allocated for it.
        if (std::fseek(file, 0, SEEK_END) == 0) {
            const long size = std::ftell(file);
            if (size >= 0 && int64_t(size) < kMaxFileLoad && std::fseek(file, 0, SEEK_SET) == 0) {
                bytes.resize(size_t(size));
                read = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
            }
        }
        std::fclose(file);
    }
    if (!read) {
        if (!stream.completed())
            hooks.streamFailed(&stream, 0);
        return false;
    }
    return feed(stream, hooks, bytes.data(), bytes.size(), chunk);
}
