// player/core/net/tests/URLFixture.h: a player with its own display list
// that records what the URL requests do (sandbox messages, navigations),
// with security contexts of each sandbox.
#pragma once

#include "net/access/SecurityContext.h"
#include "net/access/URLStream.h"
#include "platform/ios/CTAppDescriptor.h"
#include "player/core/net/URLRequest.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "runtime/gc/GCRoot.h"

#include <string>
#include <vector>

// Stands in for a player at the points where a request reaches the outside: messages, violations
// and navigations are stored in lists, in the order they come, for the tests to read. Loads still
// go through the player's own streams.
class URLTestPlayer : public NoticePlayer {
public:
    using NoticePlayer::NoticePlayer;

    void traceSecurity(int messageId, const char*, const char*, const char*, const char*) override
    {
        // The message number is kept and the texts are dropped, so tests compare plain lists of
        // numbers.
        traces.push_back(messageId);
    }
    void traceSandboxViolation(const char* callerUrl, const char* otherUrl) override
    {
        violations.push_back(std::string(callerUrl) + " " + otherUrl);
    }
    void navigateWindow(URLRequest* request) override
    {
        // The texts are copied, since a test may delete the request before it looks at the list. A
        // null URL or target is stored as an empty string.
        navigations.push_back(
            { request->url() ? request->url() : "", request->target() ? request->target() : "" });
    }

    bool defersRequestsWhileDebugging() override { return defer; }
    const CTAppDescriptor* applicationDescriptor() override { return &descriptor; }
    CTAppDescriptor descriptor;

    struct Navigation {
        std::string url;
        std::string target;
    };
    std::vector<int> traces;
    std::vector<std::string> violations;
    std::vector<Navigation> navigations;
    bool defer = false;
};

// Counts the notifications of a load that did not start.
class CountingListener : public LoadListener {
public:
    void loadNotStarted() override { ++notStarted; }
    LegacyScriptObject* listenerObject() override { return object; }
    int notStarted = 0;
    LegacyScriptObject* object = nullptr;
};

class URLFixture : public LegacyPlayerFixture {
protected:
    // The base fixture holds whatever player is made here, and this is what makes the cast in
    // player() valid.
    std::unique_ptr<NoticePlayer> makePlayer(VHgc::GC* gc) override
    {
        return std::make_unique<URLTestPlayer>(gc);
    }
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        // The contexts live in a plain array of the fixture, which the collector sees only through
        // this root. The base SetUp has to run first because it provides the collector.
        m_contextsRoot = std::make_unique<VHgc::GCRoot>(gc(), m_contexts, sizeof m_contexts);
    }
    void TearDown() override
    {
        // The root goes before the base fixture is torn down, the reverse of the order in SetUp.
        m_contextsRoot.reset();
        LegacyPlayerFixture::TearDown();
    }

    URLTestPlayer* player() { return static_cast<URLTestPlayer*>(LegacyPlayerFixture::player()); }

    // A context of sandbox type with url as its identity (and domain).
    SecurityContext* context(int32_t sandbox, const char* url, int version = 10)
    {
        SecurityContext* made = SecurityContext::create(gc(), url, version);
        made->setSandboxType(sandbox);
        made->setUrl(url);
        // The slots are reused in a ring: the 33rd context takes slot 0, and from then on the
        // fixture no longer keeps the first one alive.
        m_contexts[m_contextCount++ % kContexts] = made;
        return made;
    }
    // The caller decides the request's end: URLLoadingTest::process deletes its own, while those
    // given to queueURLRequest are left to the player. userInitiated is not set here.
    URLRequest* request(const char* url, const char* target, SecurityContext* requester, int32_t flags = 0)
    {
        auto* made = new URLRequest(player());
        made->setUrl(url);
        made->setTarget(target);
        made->setSecurityContext(requester);
        made->flags = flags;
        return made;
    }
    // The URLs of the loads opened so far.
    std::vector<std::string> loadedUrls()
    {
        std::vector<std::string> urls;
        for (const auto& stream : player()->urlStreams())
            urls.push_back(stream->url);
        return urls;
    }

private:
    static constexpr int kContexts = 32;
    std::unique_ptr<VHgc::GCRoot> m_contextsRoot;
    SecurityContext* m_contexts[kContexts] = {};
    int m_contextCount = 0;
};
