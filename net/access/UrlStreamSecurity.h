// net/access/UrlStreamSecurity.h
//
// UrlStreamSecurity: the pending security check of one load or socket
// connection: who asks (the requester's context and URL), for what (the
// target URL), of which kind, and how it ended. A check ends once: allowed,
// refused or cancelled; until then it is pending, held by whoever decides
// it later (the requester's domain record, the settings manager).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SecurityContext;

class UrlStreamSecurity {
public:
    enum class State { Pending, Allowed, Refused, Cancelled };
    // Socket kinds: 2 is a connection that may cross schemes on one host.
    static constexpr int32_t kCrossSchemeSocket = 2;

    UrlStreamSecurity(SecurityContext* requester, std::string sourceUrl, std::string targetUrl)
        : m_requester(requester)
        , m_sourceUrl(std::move(sourceUrl))
        , m_targetUrl(std::move(targetUrl))
    {
    }

    SecurityContext* requester() const { return m_requester; }
    const std::string& sourceUrl() const { return m_sourceUrl; }
    const std::string& targetUrl() const { return m_targetUrl; }
    // The request-policy check stores the target's canonical text back.
    void setTargetUrl(std::string url) { m_targetUrl = std::move(url); }
    int32_t socketKind = 0;
    // The load carries its load information (the requester asked for it).
    bool loadInfo = false;

    // What a URL load's check carries beside its two URLs: the requester's
    // identity URL (the refusal's other text), the request's kind word
    // (low 32 bits 1 for a data load; next byte 1; next byte 1 with custom
    // headers), the custom header names, and whether it tests a redirect.
    std::string requesterUrl;
    uint64_t kindFlags = 0;
    bool customHeaders = false;
    std::vector<std::string> headerNames;
    bool redirectCheck = false;

    // What the policy-file manager reads beside the above: no OK messages
    // for it, new files fetched through the media loader, a TLS connection
    // asked for, and the address a socket check knows for its host ("";
    // source 0 none, 1 given, 2 the host's, 3 a connected policy socket's).
    bool policyQuiet = false;
    bool viaMediaLoader = false;
    bool requiresTls = false;
    std::string socketAddress;
    int32_t addressSource = 0;

    // The URL a refusal report names (the target when empty).
    std::string reportUrl;
    // The verdicts a check ends with.
    static constexpr int32_t kGranted = 1;
    static constexpr int32_t kRefused = 4;
    // Ends the check: a refusal is first reported to the requester's
    // table (the report URL and the requester's identity URL) unless
    // the player is shutting down; then the completion hears the verdict
    // (1 allows).
    void complete(int32_t verdict);

    State state() const { return m_state; }
    // The first ending holds; later ones are ignored.
    void finish(bool allowed) { end(allowed ? State::Allowed : State::Refused); }
    // A cancelled check is answered to nobody: its completion, and what it
    // holds for the load it stood for, goes at once.
    void cancel()
    {
        end(State::Cancelled);
        releaseCompletion();
    }

    // Told once, when the check is answered (verdict 1 allows; any other
    // refuses); a cancelled check tells nobody.
    using Completion = std::function<void(UrlStreamSecurity& check, int32_t verdict)>;
    void setCompletion(Completion completion) { m_completion = std::move(completion); }
    // Lets the completion go unanswered (with what it holds).
    void releaseCompletion() { m_completion = nullptr; }
    void answer(int32_t verdict)
    {
        if (m_state != State::Pending)
            return;
        finish(verdict == 1);
        if (Completion completion = std::move(m_completion))
            completion(*this, verdict);
    }

    // What a pending check was handed to the settings manager with: the
    // target's and the source's domain texts.
    std::string settingsTarget;
    std::string settingsSource;
    // Registered with the requester's domain record, which decides it.
    bool registeredWithDomain = false;

private:
    void end(State state)
    {
        if (m_state == State::Pending)
            m_state = state;
    }

    SecurityContext* m_requester;
    std::string m_sourceUrl;
    std::string m_targetUrl;
    State m_state = State::Pending;
    Completion m_completion;
};
