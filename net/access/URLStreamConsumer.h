// net/access/URLStreamConsumer.h
//
// URLStreamConsumer: the side of a load that receives its data (a movie, or
// a loader of data that is no movie), and URLStreamHooks: the player's
// handlers that a transport calls while it feeds a stream. The player lies
// above this folder, so both are interfaces that it implements.
//
// A transport calls, in order: headersReceived (false ends the load: no
// target), prepareTarget, dataArrived once per delivery, then completed
// with the outcome (or failed with an HTTP status, 0 for none). The hooks
// hand each step on to the stream's consumer.
#pragma once

#include <cstdint>
#include <string>

class URLStream;

class URLStreamConsumer {
public:
    virtual ~URLStreamConsumer() = default;
    virtual bool deliversToNetStream() = 0;
    // Data has arrived (preload: the player's preload movies go first).
    virtual void streamReceived(const uint8_t* bytes, int32_t count, bool preload) = 0;
    // The data may be used: buffered data that is no movie is processed.
    virtual void streamSecurityReady() = 0;
    virtual bool deliversToTargetMovie() = 0;
    // The expected length of the data; -1 when the transport knows none.
    virtual void streamBytesTotal(int32_t count) = 0;
    // The movie data handler; true when the delivery closed the load.
    virtual bool streamData(const uint8_t* bytes, int32_t count) = 0;
    // The load has ended; version is the QMV version of the requester.
    virtual void streamComplete(bool success, int32_t version) = 0;
};

class URLStreamHooks {
public:
    virtual ~URLStreamHooks() = default;
    virtual bool streamHeadersReceived(URLStream* stream) = 0;
    virtual void streamPrepareTarget(URLStream* stream) = 0;
    virtual void streamDataArrived(URLStream* stream, const uint8_t* bytes, int32_t count) = 0;
    virtual void streamCompleted(URLStream* stream, bool success) = 0;
    virtual void streamFailed(URLStream* stream, int32_t httpStatus) = 0;
    // The transport was sent on to newUrl: whether to follow (a refusal
    // ends the load). Loads that check no redirects follow every one.
    virtual bool streamRedirected(URLStream* /*stream*/, const std::string& /*newUrl*/) { return true; }
    // Held around each report a transport makes from its message queue: a
    // stream that its owner lets go meanwhile goes only when released, and
    // then with its transport, so release is the report's last act.
    virtual void holdStream(URLStream* /*stream*/) { }
    virtual void releaseStream(URLStream* /*stream*/) { }
};
