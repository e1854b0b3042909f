// player/movie/natives/LoaderStream.h
//
// LoaderStream: the URL stream of one Loader URL load. The player's
// network pump starts it: a load that needs the request-policy check (a
// security domain, custom headers, an upload content type that needs
// permission) is sent only once the check allows it; any other is sent at
// once. It hands the data to the content movie's intake and tells its
// Loader when the stream opens and when it fails; the movie's intake tells
// the Loader the rest (bytes, completion, unknown content).
//
// Invariants:
//  1. Once detached (the load ended or the Loader started another one) the
//     stream reports nothing more; its platform request is closed.
//  2. A check's answer reaches the stream only while it lives: the check
//     holds a weak handle on it.
#pragma once

#include "player/movie/ResolvedURLStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ScriptPlayer;

namespace tvmplus {

class LoaderObject;

class LoaderStream final : public ResolvedURLStream {
public:
    enum State : int32_t { kCreated = 0, kOpened = 1, kDataComplete = 2 };

    LoaderStream(ScriptPlayer* movie, LoaderObject* loader, SecurityContext* requester);
    ~LoaderStream() override;

    bool isTargetMovieStream() const override { return true; }
    ScriptPlayer* targetMovie() const { return m_movie; }
    LoaderObject* loader() const { return m_loader; }
    int32_t state() const { return m_state; }
    // The load mode of the request: 4 with a security domain, else 2.
    int32_t loadMode = 2;
    // The request's custom header names, and whether its body's content
    // type may be sent only with the target's permission.
    std::vector<std::string> customHeaderNames;
    bool uploadNeedsPermission = false;

    // The URL stream's operations.
    bool opened() override;
    void dataReceived(const uint8_t* bytes, int32_t length) override;
    // The movie's end of data runs with success and versionOfCaller.
    void completed(int32_t versionOfCaller);
    void completed() override { completed(version); }
    void failed() override;
    void contentLengthKnown(int64_t length) override;
    // Sent on to newUrl: a place whose URL climbs out of its folder fails
    // the load; a security-domain load waits, holding what arrives, for
    // the new place's permission before its data reaches the content.
    bool redirect(const std::string& newUrl) override;
    // The HTTP status, then SecurityErrorEvent 2170 naming the header; the
    // stream detaches from the Loader.
    void headersRefused(const std::string& headerName);
    // The pump's start: the request-policy check when the load needs one,
    // else the request is sent at once.
    bool startLoad() override;
    // Granted: the request is sent (after a redirect: what was held goes
    // on); refused: the Loader reports 2049 (an upload content type), 2048
    // (load mode 4) or 2170 (custom headers).
    void securityAnswer(UrlStreamSecurity* check, int32_t verdict) override;
    bool needsPolicyCheck() const;
    // By default the player's (PlayerPolicyFiles::checkRequestPolicy).
    using PolicyCheck = std::function<void(std::unique_ptr<UrlStreamSecurity> check)>;
    void setPolicyCheck(PolicyCheck check) { m_policyCheck = std::move(check); }
    // Copies status and URLs into the Loader (through detachStream) and
    // forgets it; the request is closed.
    void detach();
    // A handle that reads null once the stream is gone.
    std::weak_ptr<LoaderStream*> handle() const { return m_self; }

private:
    bool live() const { return m_loader && !request.closed; }
    // The request-policy check of url (redirect: of a place it was sent on to).
    void askPolicy(const std::string& url, bool redirect);

    ScriptPlayer* m_movie;
    LoaderObject* m_loader;
    int32_t m_state = kCreated;
    PolicyCheck m_policyCheck;
    // A redirect's check is out: the data and the end that arrive wait.
    bool m_holding = false;
    std::vector<uint8_t> m_held;
    bool m_heldEnd = false;
    int32_t m_heldVersion = 0;
    // What a pending check holds to find this stream; cleared on destruction.
    std::shared_ptr<LoaderStream*> m_self;
};

} // namespace tvmplus
