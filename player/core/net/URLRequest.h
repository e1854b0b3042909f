// player/core/net/URLRequest.h
//
// URLRequest: one navigation or load that content asked for, queued by the
// player (CorePlayer::queueURLRequest) and decided once per frame
// (CorePlayer::doURLRequests, processURLRequest). Texts are owned copies;
// the target object is a counted reference; the clip, the load listener
// and the security contexts are not owned.
//
// The request's collected pointers are covered by a root of its own for
// as long as it lives, since it lives on the C++ heap between frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace VHgc {
class GCRoot;
}

class CorePlayer;
class LegacyScriptObject;
class SecurityContext;
class ScriptThread;

// Told when a load cannot even start (operation 2 of the notification).
// A listener that its load owns hears the load's events through its
// object and is ended (loadEnded) once they are over or the load goes.
class LoadListener {
public:
    virtual ~LoadListener() = default;
    virtual void loadNotStarted() = 0;
    // The listener's script object, which gets "onLoadError"; null when none.
    virtual LegacyScriptObject* listenerObject() { return nullptr; }
    // The target the load was asked for, as the loaded movie keeps it.
    virtual std::string loadTargetPath() const { return {}; }
    virtual bool ownedByLoad() const { return false; }
    virtual void loadEnded() { }
    // "onLoadStart" and "onLoadComplete" were sent.
    bool started = false;
    bool completed = false;
};

class URLRequest {
public:
    // Load flags.
    static constexpr int32_t kLoadIntoTarget = 0x20;
    static constexpr int32_t kStringTarget = 0x40;
    static constexpr int32_t kVariables = 0x80;
    static constexpr int32_t kImport = 0x100;
    // A legacy Sound's URL load, and its streaming form.
    static constexpr int32_t kStreamedSound = 0x800;
    static constexpr int32_t kSound = 0x1000;
    static constexpr int32_t kRemotingCall = 0x200;
    // A stream's progressive video download; with kFromStart too the play
    // asked for its start (a start argument of 0).
    static constexpr int32_t kProgressiveVideo = 0x4000;
    static constexpr int32_t kFromStart = 0x8000;

    // Zeroed, then privileged from the player's privileged-context test.
    explicit URLRequest(CorePlayer* player);
    virtual ~URLRequest();
    URLRequest(const URLRequest&) = delete;
    URLRequest& operator=(const URLRequest&) = delete;
    // A new request with copies of every field but the queue link.
    URLRequest* copy() const;

    // Copies the text (null clears).
    void setUrl(const char* text);
    void setTarget(const char* text);
    void setData(const char* text);
    // A body of bytes that may hold NULs (a remoting packet); data() then
    // points at them, with a NUL after the last.
    void setBody(const uint8_t* bytes, size_t length);
    void setHeaders(const char* text);
    const char* url() const { return m_url; }
    const char* target() const { return m_target; }
    const char* data() const { return m_data; }
    size_t dataLength() const { return m_dataLength; }
    const char* headers() const { return m_headers; }
    // Counted.
    void setTargetObject(LegacyScriptObject* object);
    LegacyScriptObject* targetObject() const { return m_refs.targetObject; }
    SecurityContext* securityContext() const { return m_refs.securityContext; }
    void setSecurityContext(SecurityContext* context) { m_refs.securityContext = context; }
    SecurityContext* checkContext() const { return m_refs.checkContext; }
    void setCheckContext(SecurityContext* context) { m_refs.checkContext = context; }
    ScriptThread* originClip() const { return m_refs.originClip; }
    void setOriginClip(ScriptThread* clip) { m_refs.originClip = clip; }
    ScriptThread* originMovie() const { return m_refs.originMovie; }
    void setOriginMovie(ScriptThread* movie) { m_refs.originMovie = movie; }
    CorePlayer* player() const { return m_player; }

    URLRequest* next = nullptr;
    int32_t method = 0;
    int32_t flags = 0;
    LoadListener* loadListener = nullptr;
    bool userInitiated = false;
    bool privileged = false;
    // Script's vscommand: a "VSCommand:" text for the host, the target its
    // argument. Other requests of that scheme are dropped.
    bool hostCommand = false;
    // A Sound's URL load: the id of the load it is, so that the data of a
    // load the Sound has since replaced finds no timeline.
    int32_t soundLoadId = -1;

private:
    static void replaceText(char*& field, const char* text);

    CorePlayer* m_player;
    char* m_url = nullptr;
    char* m_target = nullptr;
    char* m_data = nullptr;
    size_t m_dataLength = 0;
    char* m_headers = nullptr;
    struct Refs {
        LegacyScriptObject* targetObject = nullptr; // counted
        SecurityContext* securityContext = nullptr;
        SecurityContext* checkContext = nullptr;
        ScriptThread* originClip = nullptr;
        ScriptThread* originMovie = nullptr;
    } m_refs;
    std::unique_ptr<VHgc::GCRoot> m_root;
};
