// net/access/URLStreamTransport.h
//
// The transports that need no network: bytes held in memory and local
// files. Each feeds a stream through the player's hooks in deliveries of
// at most chunk bytes (0: one delivery), with the response headers and the
// expected length set first, and ends it with the outcome. A transport runs
// a stream at most once; a stream whose load was closed meanwhile (it was
// completed by its owner) receives nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class URLStream;
class URLStreamHooks;

// Feeds length bytes at bytes; answers whether the load completed with
// success.
bool runMemoryTransport(URLStream& stream, URLStreamHooks& hooks, const uint8_t* bytes, size_t length,
    size_t chunk, const std::string& responseHeaders = std::string());

// The local path a URL names: the percent-decoded path of a "file:" URL
// (cut at '?' and '#'), or the text itself when it has no scheme; empty
// for any other scheme.
std::string localPathOfURL(const std::string& url);

// Reads the file that the stream's URL names and feeds it; a missing or
// unreadable file, or one larger than kMaxFileLoad, fails the stream with
// status 0 (no delivery). Answers whether the load completed with success.
inline constexpr int64_t kMaxFileLoad = int64_t(1) << 31;
bool runFileTransport(URLStream& stream, URLStreamHooks& hooks, size_t chunk);
