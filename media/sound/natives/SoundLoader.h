// media/sound/natives/SoundLoader.h
//
// SoundLoader: the running URL load of a Sound. It owns the URL stream
// (queued on the player's pump, sent once the player's request-policy
// check allows it) and turns the stream's reports into the Sound's data and
// events: "open", "progress" with each chunk, "id3" and "complete" at the
// end, "ioError" (2032) on failure, a SecurityErrorEvent on a refusal.
//
// Invariants:
//  1. Once closed the loader reports nothing more and its stream is gone.
#pragma once

#include "player/movie/ScriptURLStream.h"

#include <memory>
#include <string>

class CorePlayer;
class SecurityContext;

namespace tvmplus {

class ScriptObject;
class SoundObject;

class SoundLoader final : public ScriptURLStream::Owner {
public:
    SoundLoader(SoundObject* sound, CorePlayer* player);
    ~SoundLoader() override;

    // What a Sound's URLRequest asks besides its URL: the body and header
    // text it sends, and the request itself for its method and options
    // (null: a plain GET).
    struct Request {
        std::string body;
        std::string headers;
        ScriptObject* script = nullptr;
    };

    // Starts the load of url for content of caller; false when no stream
    // could be opened.
    bool start(const std::string& url, SecurityContext* caller, const Request& request);
    void close();
    bool closed() const { return !m_stream; }
    const std::string& finalUrl() const { return m_finalUrl; }

    // --- The stream's reports --------------------------------------------------------
    void onOpen() override;
    void onData(const uint8_t* bytes, int32_t length) override;
    void onContentLength(int64_t length) override;
    void onComplete() override;
    void onFailed() override;
    void dispatchHttpStatus() override { }
    void dispatchSecurityError(int32_t id, const std::string& first, const std::string& second) override;
    void holdData() override { }
    void notifyRedirectStatus(int32_t, bool, const std::string&, const std::string&) override { }
    void streamUnlinked(ScriptURLStream* stream) override;
    void securityAnswered(UrlStreamSecurity& check, int32_t verdict) override;

private:
    void recordFinalUrl();

    SoundObject* m_sound;
    CorePlayer* m_player;
    std::unique_ptr<ScriptURLStream> m_stream;
    std::string m_url;
    std::string m_finalUrl;
};

} // namespace tvmplus
