// player/movie/ScriptURLStream.h
//
// ResolvedURLStream: the URL stream that a Loader's stream and a script
// URLStream's stream share: the request's digest, a cached copy's path,
// the requester's and the owner's contexts and the URL as resolved when it
// opened. ScriptURLStream: the stream that feeds a script URLStream object
// (its owner, which lives above the VM binding and implements Owner): it
// hands data, lengths, completion and failure on, and tests each redirect
// before it is followed.
//
// Invariants:
//  1. Nothing reaches the owner once the platform request is closed, and a
//     busy stream (inside its own completion or failure) ignores further
//     completion and failure reports; both then close the request.
//  2. A redirect target with a ".." segment before its query, literal or
//     escaped, is refused without a security check: the owner hears the
//     failure (2032) instead.
//  3. While a redirect's security check is pending the owner's data is
//     held: stored but not reported (the owner releases it on the answer).
#pragma once

#include "net/access/URLStream.h"
#include "net/access/UrlStreamSecurity.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CorePlayer;
class SecurityContext;

class ResolvedURLStream : public URLStream {
public:
    // The request as sent: the platform request's side of the stream.
    struct Request {
        bool closed = false;
        std::string url;
        std::string headerText;
        int32_t status = -1;
        std::string responseUrl;
        std::string responseHeaderText;
        // The requesting content's record; null for a request without one.
        SecurityContext* requesterRecord = nullptr;
        std::string requesterIdentityUrl;
        // Some listener would receive "httpResponseStatus".
        bool responseStatusListener = false;
        // The URLRequest was made by application-sandbox content.
        bool applicationContent = false;
    } request;
    // Set while the stream is inside its own completion or failure.
    bool busy = false;
    // The request URL before a redirection to a cached file; empty when none.
    std::string firstUrl;

    std::string digest;
    std::string cachedPath;
    SecurityContext* requesterContext = nullptr;
    const void* ownerContext = nullptr;
    std::string resolvedUrl;

    virtual bool isTargetMovieStream() const { return false; }
    virtual void securityAnswer(UrlStreamSecurity* /*check*/, int32_t /*verdict*/) { }
};

class ScriptURLStream final : public ResolvedURLStream {
public:
    // What the URLStream object does with the stream's reports.
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual void onOpen() = 0;
        virtual void onData(const uint8_t* bytes, int32_t length) = 0;
        virtual void onContentLength(int64_t length) = 0;
        virtual void onComplete() = 0;
        virtual void onFailed() = 0;
        virtual void dispatchHttpStatus() = 0;
        // A SecurityErrorEvent of the id with the two texts.
        virtual void dispatchSecurityError(int32_t id, const std::string& first, const std::string& second)
            = 0;
        // Holds the data buffer until the check answers.
        virtual void holdData() = 0;
        virtual void notifyRedirectStatus(int32_t status, bool redirected, const std::string& responseUrl,
            const std::string& responseHeaders)
            = 0;
        // The stream and the owner are unlinked: the owner forgets it.
        virtual void streamUnlinked(ScriptURLStream* stream) = 0;
    };

    // The player's request-policy check of a load or a redirect; the stream
    // keeps no pointer to a check once handed on.
    using PolicyCheck = std::function<void(std::unique_ptr<UrlStreamSecurity> check, bool redirect)>;

    ScriptURLStream(CorePlayer* player, Owner* owner);
    ~ScriptURLStream() override;

    Owner* owner() const { return m_owner; }
    void setPolicyCheck(PolicyCheck check) { m_policyCheck = std::move(check); }
    // Whether the player is shutting down: failures then tell no owner.
    void setShuttingDown(std::function<bool()> test) { m_shuttingDown = std::move(test); }

    // The URL stream's operations.
    bool opened();
    void dataReceived(const uint8_t* bytes, int32_t length);
    void completed();
    void failed();
    bool redirect(const std::string& newUrl);
    void contentLengthKnown(int64_t length);
    void headersRefused(const std::string& headerName);
    // The test and second URLs a redirect is checked with (Algorithm of
    // redirect, steps 2 to 4): the target with the request's query, the
    // target without a query, an "mhtml:" target cut at "!".
    struct RedirectURLs {
        std::string test;
        std::string last;
    };
    RedirectURLs redirectURLs(const std::string& newUrl) const;

    // Unlinks the owner; closes the request unless the stream is busy.
    void unlink();

private:
    CorePlayer* m_player;
    Owner* m_owner;
    PolicyCheck m_policyCheck;
    std::function<bool()> m_shuttingDown;
};
