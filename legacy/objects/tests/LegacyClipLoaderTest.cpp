// legacy/objects/tests/LegacyClipLoaderTest.cpp: MovieClipLoader and the
// policy resolver of older content through the dispatcher table: the
// requests a loader queues, its members, and what a policy refusal does to
// a clip load and to a resolve.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "legacy/objects/LegacyClipLoad.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlStreamSecurity.h"
#include "player/core/net/URLRequest.h"

#include <string>
#include <vector>

namespace legacycliploadertest {

std::vector<std::string> g_heard;

class LegacyClipLoaderTest : public LegacyPlayerFixture {
protected:
    ScriptAtom call(uint32_t classNumber, uint64_t id, LegacyScriptObject* self,
        std::vector<ScriptAtom> arguments, bool constructor = false)
    {
        LegacyNativeCall record;
        record.player = player();
        record.argumentCount = int32_t(arguments.size());
        record.arguments = arguments.data();
        record.methodId = id;
        record.constructor = constructor;
        record.thisValue = object(self);
        record.clip = player()->rootMovie();
        findNativeDispatcher(classNumber)(record);
        return record.result;
    }
    LegacyScriptObject* loader(int version = 10)
    {
        LegacyScriptObject* made = newObject();
        made->setSecurityContext(SecurityContext::create(gc(), nullptr, version));
        call(112, 0, made, {}, true);
        return made;
    }
    // The queued requests as "url -> target".
    std::vector<std::string> queued()
    {
        std::vector<std::string> out;
        for (URLRequest* r = player()->firstQueuedURLRequest(); r; r = r->next)
            out.push_back(
                std::string(r->url() ? r->url() : "(none)") + " -> " + (r->target() ? r->target() : ""));
        return out;
    }
    // A handler that records its name and its one argument's text.
    LegacyScriptObject* recorder(const char* heard)
    {
        LegacyScriptObject* function = nativeFunction([](LegacyNativeCall& c) {
            ScriptAtom value = c.argumentCount > 0 ? c.arguments[0].resolved() : ScriptAtom::null();
            char* text = value.isUndefined() ? nullptr : c.player->valueToNewCString(value);
            g_heard.push_back(text ? text : "undefined");
            VHgc::systemFree(text);
        });
        function->setMemberByName("name", string(heard), 0);
        return function;
    }
};

TEST_F(LegacyClipLoaderTest, ANewLoaderListsItselfAndHasCheckPolicyFileFromVersion9)
{
    LegacyScriptObject* fresh = loader(10);
    EXPECT_EQ(fresh->kind(), 22);
    const ScriptAtom listeners = get(fresh, "_listeners");
    ASSERT_TRUE(listeners.isObject());
    ASSERT_EQ(listeners.objectValue()->getLength(), 1);
    ScriptAtom first = ScriptAtom::undefined();
    listeners.objectValue()->getElementAt(0, &first);
    EXPECT_EQ(first.resolved().objectValue(), fresh);
    EXPECT_EQ(get(fresh, "checkPolicyFile").word, kAtomFalse);

    LegacyScriptObject* older = loader(8);
    EXPECT_TRUE(get(older, "_listeners").isObject());
    EXPECT_EQ(older->findMemberByName("checkPolicyFile"), nullptr);
    // Not a constructor call, or not a plain object: nothing is bound.
    LegacyScriptObject* plain = newObject();
    call(112, 0, plain, {});
    EXPECT_EQ(plain->kind(), 0);
    EXPECT_TRUE(call(112, 100, plain, { string("a.qmv"), number(1) }).isUndefined());
}

TEST_F(LegacyClipLoaderTest, LoadAndUnloadQueueRequestsForTheirTargets)
{
    addClip(level0(), "box");
    LegacyScriptObject* l = loader();
    struct Case {
        const char* name;
        ScriptAtom url;
        ScriptAtom target;
        bool queued;
        std::string request;
    };
    const std::vector<Case> cases {
        { "a script URL in capitals", string("ASFUNCTION:trap,1"), number(3), false, "" },
        { "a URL that is no string", number(5), number(3), false, "" },
        { "a level number", string("a.qmv"), number(3), true, "a.qmv -> _level3" },
        { "a level name", string("b.qmv"), string("_level4"), true, "b.qmv -> _level4" },
        { "a clip path", string("c.qmv"), string("_level0.box"), true, "c.qmv -> /box" },
        { "a clip that is not there", string("d.qmv"), string("_level0.gone"), false, "" },
        { "an object target", string("e.qmv"), object(newObject()), false, "" },
    };
    for (const Case& c : cases) {
        const size_t before = queued().size();
        const ScriptAtom result = call(112, 100, l, { c.url, c.target });
        EXPECT_EQ(result.word, c.queued ? kAtomTrue : kAtomFalse) << c.name;
        const std::vector<std::string> now = queued();
        ASSERT_EQ(now.size(), before + (c.queued ? 1 : 0)) << c.name;
        if (c.queued) {
            EXPECT_EQ(now.back(), c.request) << c.name;
            URLRequest* last = player()->firstQueuedURLRequest();
            while (last->next)
                last = last->next;
            auto* listener = dynamic_cast<LegacyClipLoadListener*>(last->loadListener);
            ASSERT_TRUE(listener) << c.name;
            EXPECT_EQ(listener->loader, l);
            EXPECT_EQ(listener->listenerObject(), l);
        }
    }

    // Unload: an empty URL for the target.
    EXPECT_EQ(call(112, 102, l, { number(2) }).word, kAtomTrue);
    EXPECT_EQ(queued().back(), " -> _level2");
    EXPECT_EQ(call(112, 102, l, { object(newObject()) }).word, kAtomFalse);

    // Progress answers an object; a clip's root timeline here has no movie.
    EXPECT_TRUE(call(112, 101, l, { number(0) }).isObject());
    EXPECT_TRUE(call(112, 101, l, { object(newObject()) }).isUndefined());
}

TEST_F(LegacyClipLoaderTest, APolicyRefusalNeverBlocksAClipLoadAndIsReportedToAResolver)
{
    LegacyScriptObject* l = loader();
    l->setMemberByName("checkPolicyFile", ScriptAtom::boolean(true), 0);
    // No policy file is reachable for content without a context: the check
    // refuses at once, and the load is queued all the same.
    EXPECT_EQ(call(112, 100, l, { string("http://elsewhere.invalid/a.qmv"), number(1) }).word, kAtomTrue);
    EXPECT_EQ(queued(), std::vector<std::string> { "http://elsewhere.invalid/a.qmv -> _level1" });

    // The resolver asks in its own context; an application's may load
    // anything, so the check answers at once.
    LegacyScriptObject* resolver = newObject();
    SecurityContext* application = SecurityContext::create(gc(), nullptr, 8);
    application->setSandboxType(4);
    resolver->setSecurityContext(application);
    resolver->setMemberByName("onResolveFailure", object(recorder("failure")), 0);
    resolver->setMemberByName("onResolveSuccess",
        object(nativeFunction([](LegacyNativeCall& c) { g_heard.push_back("success"); })), 0);
    g_heard.clear();
    call(15, 0, resolver, { string("http://elsewhere.invalid/data") });
    EXPECT_EQ(g_heard, std::vector<std::string> { "success" });
    // Refused, the failure handler hears the URL; a collected object nothing.
    UrlStreamSecurity check(nullptr, "", "u");
    g_heard.clear();
    reportLegacyResolve(
        player(), resolver, "http://elsewhere.invalid/data", check, UrlStreamSecurity::kRefused);
    reportLegacyResolve(player(), nullptr, "u", check, UrlStreamSecurity::kRefused);
    EXPECT_EQ(g_heard, std::vector<std::string> { "http://elsewhere.invalid/data" });
    // Without a string URL or a context, nothing is asked.
    call(15, 0, newObject(), { string("http://elsewhere.invalid/data") });
    call(15, 0, resolver, { number(1) });
    EXPECT_EQ(g_heard.size(), 1u);

    // A data load's refusal: onData(undefined) on the request's target.
    LegacyScriptObject* target = newObject();
    target->setMemberByName("onData", object(recorder("data")), 0);
    URLRequest request(player());
    request.setUrl("http://elsewhere.invalid/v");
    request.setTargetObject(target);
    g_heard.clear();
    policyCheckDone(player(), request, check, UrlStreamSecurity::kRefused);
    EXPECT_EQ(g_heard, std::vector<std::string> { "undefined" });
    EXPECT_EQ(queued().size(), 1u);
    policyCheckDone(player(), request, check, UrlStreamSecurity::kGranted);
    EXPECT_EQ(queued().size(), 2u);
}

} // namespace legacycliploadertest
