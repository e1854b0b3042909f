// player/core/net/tests/URLFixture.h: a player that records what the URL
// requests do (sandbox messages, navigations, unloaded levels) over the
// legacy objects' test player, with security contexts of each sandbox.
#pragma once

#include "legacy/objects/tests/LegacyFixture.h"
#include "net/access/URLStream.h"
#include "player/core/net/URLRequest.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/tests/CollectorHost.h"

#include <string>
#include <vector>

class URLTestPlayer : public TestPlayer {
public:
    using TestPlayer::TestPlayer;

    void traceSecurity(int messageId, const char*, const char*, const char*, const char*) override
    {
        traces.push_back(messageId);
    }
    void traceSandboxViolation(const char* callerUrl, const char* otherUrl) override
    {
        violations.push_back(std::string(callerUrl) + " " + otherUrl);
    }
    void navigateWindow(URLRequest* request) override
    {
        navigations.push_back(
            { request->url() ? request->url() : "", request->target() ? request->target() : "" });
    }
    void unloadURLLevel(int32_t level) override { unloadedLevels.push_back(level); }

    struct Navigation {
        std::string url;
        std::string target;
    };
    std::vector<int> traces;
    std::vector<std::string> violations;
    std::vector<Navigation> navigations;
    std::vector<int32_t> unloadedLevels;
};

// Counts the notifications of a load that did not start.
class CountingListener : public LoadListener {
public:
    void loadNotStarted() override { ++notStarted; }
    LegacyScriptObject* listenerObject() override { return object; }
    int notStarted = 0;
    LegacyScriptObject* object = nullptr;
};

class URLFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host = std::make_unique<VHgc::CollectorHost>();
        m_contextsRoot = std::make_unique<VHgc::GCRoot>(gc(), m_contexts, sizeof m_contexts);
        m_player = std::make_unique<URLTestPlayer>(gc());
    }
    void TearDown() override
    {
        for (TestClip* clip : m_clips) {
            m_player->setClipScriptObject(clip, nullptr);
            delete clip;
        }
        m_player.reset();
        m_contextsRoot.reset();
        m_host.reset();
    }

    URLTestPlayer* player() { return m_player.get(); }
    VHgc::GC* gc() { return m_host->gc(); }

    // A context of sandbox type with url as its identity (and domain).
    SecurityContext* context(int32_t sandbox, const char* url, int version = 10)
    {
        SecurityContext* made = SecurityContext::create(gc(), url, version);
        made->setSandboxType(sandbox);
        made->setUrl(url);
        m_contexts[m_contextCount++ % kContexts] = made;
        return made;
    }
    URLRequest* request(const char* url, const char* target, SecurityContext* requester, int32_t flags = 0)
    {
        auto* made = new URLRequest(m_player.get());
        made->setUrl(url);
        made->setTarget(target);
        made->setSecurityContext(requester);
        made->flags = flags;
        return made;
    }
    // A clip at path with a script object of its own.
    TestClip* clip(const char* path)
    {
        auto* made = new TestClip();
        made->path = path;
        m_player->setClipScriptObject(made, m_player->newLegacyObject(0));
        m_player->clips.push_back(made);
        m_clips.push_back(made);
        return made;
    }
    // A native function object bound to dispatcher.
    LegacyScriptObject* nativeFunction(LegacyNativeDispatcher dispatcher)
    {
        LegacyScriptObject* function = m_player->newLegacyObject(0);
        function->setNativeFunction(dispatcher);
        return function;
    }
    std::string text(ScriptAtom value)
    {
        char* bytes = m_player->valueToString16(value)->toUtf8();
        std::string result = bytes ? bytes : "";
        std::free(bytes);
        return result;
    }
    // The URLs of the loads opened so far.
    std::vector<std::string> loadedUrls() const
    {
        std::vector<std::string> urls;
        for (const auto& stream : m_player->urlStreams())
            urls.push_back(stream->url);
        return urls;
    }

private:
    static constexpr int kContexts = 32;
    std::unique_ptr<VHgc::CollectorHost> m_host;
    std::unique_ptr<URLTestPlayer> m_player;
    std::unique_ptr<VHgc::GCRoot> m_contextsRoot;
    SecurityContext* m_contexts[kContexts] = {};
    int m_contextCount = 0;
    std::vector<TestClip*> m_clips;
};
