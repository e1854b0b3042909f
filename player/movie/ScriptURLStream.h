// player/movie/ScriptURLStream.h
//
// ScriptURLStream: the stream that feeds a script URLStream object (its
// owner, which lives above the VM binding and implements Owner): its start
// asks the player's request-policy check before the request is sent; it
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
//  4. A check's answer reaches the owner only while the stream lives and
//     is linked to it: the check holds a weak handle on the stream.
#pragma once

#include "player/movie/ResolvedURLStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CorePlayer;
class SecurityContext;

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
        // The request-policy check of the load or of a redirect answered
        // (verdict 1 allows).
        virtual void securityAnswered(UrlStreamSecurity& check, int32_t verdict) = 0;
        // A digest load without a cached copy: the received bytes are read
        // out and dropped before "complete".
        virtual void discardData() { }
    };

    // The player's request-policy check of a load or a redirect; the stream
    // keeps no pointer to a check once handed on.
    // By default the player's (PlayerPolicyFiles::checkRequestPolicy).
    using PolicyCheck = std::function<void(std::unique_ptr<UrlStreamSecurity> check, bool redirect)>;

    ScriptURLStream(CorePlayer* player, Owner* owner);
    ~ScriptURLStream() override;

    Owner* owner() const { return m_owner; }
    void setPolicyCheck(PolicyCheck check) { m_policyCheck = std::move(check); }
    // Whether the player is shutting down: failures then tell no owner.
    void setShuttingDown(std::function<bool()> test) { m_shuttingDown = std::move(test); }

    // The URL stream's operations.
    bool opened() override;
    void dataReceived(const uint8_t* bytes, int32_t length) override;
    void completed() override;
    void failed() override;
    bool redirect(const std::string& newUrl) override;
    void contentLengthKnown(int64_t length) override;
    void headersRefused(const std::string& headerName);
    // The pump's start: a cached copy of a digest load completes at once;
    // otherwise the request-policy check runs and the owner hears its
    // answer (and sends the request when allowed).
    bool startLoad() override;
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
    // A pending check of this stream, told to the owner when answered.
    std::unique_ptr<UrlStreamSecurity> newCheck(const std::string& target, const std::string& last);
    void handToPolicyCheck(std::unique_ptr<UrlStreamSecurity> check, bool redirect);

    Owner* m_owner;
    PolicyCheck m_policyCheck;
    std::function<bool()> m_shuttingDown;
    // What a pending check holds to find this stream; reset on destruction.
    std::shared_ptr<ScriptURLStream*> m_self;
};
