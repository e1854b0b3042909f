// player/movie/MovieConsumers.h
//
// The consumers of loads whose data is no movie. Each is a ScriptPlayer
// that a URL stream feeds like a movie; each marks itself closed at
// completion, and the player that made it then lets it go.
//  - PolicyFileLoader: keeps the text of a policy file and hands it over.
//  - ProgressiveVideoLoader: passes every delivery to a NetStream's reader.
//  - ResponseSink: counts and keeps a response nobody reads; drops it.
//  - DebugSymbolsLoader: keeps the symbol file of a movie and hands it to
//    the debugger's symbol reader.
// Their receivers live above the player (policy files in net/access, the
// NetStream in media/stream, the debugger in tools/debug) and register
// as the hooks below.
#pragma once

#include "player/movie/ScriptPlayer.h"

#include <functional>
#include <memory>
#include <string>

class PolicyFileLoader : public ScriptPlayer {
public:
    // The policy-file manager's intake: load URL, final URL, success, the
    // response headers and the text.
    using Handler = std::function<void(const std::string& loadUrl, const std::string& url, bool success,
        const std::string& headers, const char* text)>;

    // A policy file is a few kilobytes; beyond this the rest of a response
    // is dropped (state -2) and what came before is handed over.
    static constexpr int32_t kMostPolicyBytes = 1 << 20;
    static constexpr int32_t kStateTruncated = -2;

    PolicyFileLoader(CorePlayer* player, Handler handler);
    int32_t state() const { return m_state; }
    void streamReceived(const uint8_t* bytes, int32_t count, bool preload) override;
    void streamSecurityReady() override { }
    bool streamData(const uint8_t*, int32_t) override { return false; }
    void streamComplete(bool success, int32_t version) override;
    std::string loadUrl;

private:
    Handler m_handler;
    int32_t m_state = 0;
};

class ProgressiveVideoLoader : public ScriptPlayer {
public:
    // The NetStream's progressive reader.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void progressiveData(const uint8_t* bytes, int32_t count, int64_t bytesTotal) = 0;
        // With the bytes total; the stream tells its listeners when nothing
        // usable arrived.
        virtual void progressiveComplete(int64_t bytesTotal) = 0;
    };

    // The receiver of a download whose target is a stream's legacy object,
    // installed by the stream's layer at start-up; null when that object is
    // no stream with a file player.
    using SinkFactory = std::unique_ptr<Sink> (*)(VHgc::RCObject* target);
    static void setSinkFactory(SinkFactory factory);
    static SinkFactory sinkFactory();

    ProgressiveVideoLoader(CorePlayer* player, Sink* sink);
    ProgressiveVideoLoader(CorePlayer* player, std::unique_ptr<Sink> sink);
    // A cancelled download: nothing more reaches the receiver.
    void dropSink();
    bool deliversToNetStream() override { return true; }
    void streamReceived(const uint8_t* bytes, int32_t count, bool preload) override;
    void streamSecurityReady() override { }
    bool streamData(const uint8_t* bytes, int32_t count) override;
    void streamComplete(bool success, int32_t version) override;

private:
    std::unique_ptr<Sink> m_owned;
    Sink* m_sink;
};

class ResponseSink : public ScriptPlayer {
public:
    // mode: 0 for a request sent for its effect, 1 for one whose reply is
    // only counted.
    ResponseSink(CorePlayer* player, uint8_t mode);
    uint8_t mode() const { return m_mode; }
    void streamReceived(const uint8_t* bytes, int32_t count, bool preload) override;
    void streamSecurityReady() override { }
    void streamBytesTotal(int32_t count) override;
    bool streamData(const uint8_t*, int32_t) override { return false; }
    void streamComplete(bool success, int32_t version) override;
    // The bytes kept so far (dropped at completion).
    int64_t keptBytes() const { return int64_t(rawBuffer().size()); }

private:
    uint8_t m_mode;
};

class DebugSymbolsLoader : public ScriptPlayer {
public:
    // The debugger's symbol reader and wait list.
    class Debugger {
    public:
        virtual ~Debugger() = default;
        virtual void stopWaitingFor(ScriptPlayer* movie) = 0;
        virtual void readSymbols(ScriptPlayer* movie, const uint8_t* bytes, int32_t count) = 0;
    };

    DebugSymbolsLoader(CorePlayer* player, ScriptPlayer* target, Debugger* debugger);
    bool deliversToTargetMovie() override { return true; }
    void streamReceived(const uint8_t* bytes, int32_t count, bool preload) override;
    void streamSecurityReady() override { }
    bool streamData(const uint8_t* bytes, int32_t count) override;
    void streamComplete(bool success, int32_t version) override;
    ScriptPlayer* target() const { return m_target ? m_target->movie() : nullptr; }

private:
    std::unique_ptr<ScriptPlayerHandle> m_target;
    Debugger* m_debugger;
};
