// net/access/URLStream.h
//
// URLStream: one load of a URL for a player: what to fetch (URL, body,
// method, headers, user agent), where the data goes (a level, a clip path
// or an object of the requester, which the stream only carries) and how
// (load flags, version of the requesting content). This form records the
// load and opens it; the transport that fetches the bytes reads the same
// record.
#pragma once

#include "net/access/HttpHeaders.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class URLStreamConsumer;

// What a stream's transport is to the stream: something it owns and ends.
class URLStreamTransportHandle {
public:
    virtual ~URLStreamTransportHandle() = default;
};

namespace VHgc {
class GC;
class GCRoot;
class RCObject;
} // namespace VHgc

class URLStream {
public:
    enum class TargetKind { None, Level, Path, Object };

    URLStream();
    virtual ~URLStream();
    URLStream(const URLStream&) = delete;
    URLStream& operator=(const URLStream&) = delete;

    // Starts the load; false when it cannot start.
    virtual bool open() { return m_opened = true; }
    bool opened() const { return m_opened; }
    // Run by the player's network pump for a queued stream: the stream
    // checks its request (an answer may come later) and sends it when
    // allowed. False when the load ended at once.
    virtual bool start() { return true; }
    // The stream waits in its player's network pump (URLStreamQueue keeps
    // this flag).
    bool queuedToStart = false;

    std::string url;
    std::string data;
    std::string headers;
    std::string userAgent;
    int32_t method = 0;
    uint32_t flags = 0;
    int32_t version = 0;
    bool streamFlag = false;
    // The request is sent and the response dropped.
    bool sendOnly = false;
    TargetKind targetKind = TargetKind::None;
    int32_t targetLevel = -1;
    std::string targetPath;
    // The object the data goes to, held with a counted reference and a root
    // for as long as the stream lives; null clears.
    void setTargetObject(VHgc::GC* gc, VHgc::RCObject* object);
    VHgc::RCObject* targetObject() const { return m_target.object; }
    // The requester's objects, carried for the load's owner; never read here.
    // A load listener given a release is the stream's until its owner takes
    // it (clearing the field): a stream that goes still holding it ends it.
    void* loadListener = nullptr;
    void (*releaseLoadListener)(void* listener) = nullptr;
    const void* originMovie = nullptr;
    // The requester's id of this load (-1: none), carried for the owner.
    int32_t loadId = -1;
    // Media-server calls over HTTP: the connection's idle timeout.
    bool hasIdleTimeout = false;
    double idleTimeout = 0;
    // The load failed (its failure handler ran).
    bool failed = false;
    // What a transport fills in: the consumer the player's hooks chose for
    // the data (not owned; null until the headers are in), the response
    // header text (CR LF lines) and the expected length (-1: unknown).
    URLStreamConsumer* consumer = nullptr;
    // The load request's kind bits: they choose the consumer of data that
    // is no movie (kPolicyFile and on; 0 for a movie, image, sound or
    // variables load) and become the target movie's load flags.
    static constexpr uint32_t kResponseSinkQuiet = 0x4;
    static constexpr uint32_t kPolicyFile = 0x20;
    static constexpr uint32_t kDebugSymbols = 0x400;
    static constexpr uint32_t kResponseSink = 0x2000;
    static constexpr uint32_t kProgressiveVideo = 0x4000;
    uint32_t requestKind = 0;
    // The last response's header lines (its status line left out).
    HttpHeaders responseHeaders;
    int64_t bytesTotal = -1;
    // The HTTP status of the last response (0: none, as for a local file)
    // and the URL it came from (empty: the request's own).
    int32_t httpStatus = 0;
    std::string responseUrl;
    // What the network transport is asked (URL stream provider): the
    // method text (empty: "GET", or "POST" with a body), the request
    // options, whether an error status still delivers its body, and
    // whether start waits for the end of the load.
    std::string methodText;
    struct Options {
        bool manageCookies = true;
        bool followRedirects = true;
        bool useCache = true;
        bool cacheResponse = true;
        bool authenticate = true;
    } options;
    bool deliverErrorBodies = false;
    bool synchronous = false;
    // The load's transport, owned by the stream (null until it is sent);
    // it goes with the stream.
    std::unique_ptr<URLStreamTransportHandle> transport;
    // The load is over: completion runs once with the value the transport
    // gives (its status); complete marks the stream and calls it.
    std::function<void(URLStream& stream, int32_t value)> completion;
    void complete(int32_t value);
    bool completed() const { return m_completed; }

private:
    bool m_opened = false;
    bool m_completed = false;
    struct Target {
        VHgc::RCObject* object = nullptr; // counted
    } m_target;
    std::unique_ptr<VHgc::GCRoot> m_root;
};
