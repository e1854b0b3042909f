// net/mediaserver/local/tests/LocalConnectionHarness.h: a bare player on a
// collector of its own, legacy LocalConnection objects of content at a URL
// whose script methods are native functions that log their calls, and the
// object's methods called through the class's dispatcher as legacy code
// calls them. Shared by the tests and the peer process they start.
#pragma once

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/SecurityContext.h"
#include "net/mediaserver/local/LegacyLocalConnection.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/tests/CollectorHost.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace localtest {

// The calls the objects' methods heard, "method arg,arg;" each.
inline std::string* g_log = nullptr;
// Called after each logged call, when set.
inline std::function<void(const std::string&)> g_onCall;

class Harness {
public:
    Harness()
        : m_host(std::make_unique<VHgc::CollectorHost>())
        , m_player(std::make_unique<CorePlayer>(m_host->gc()))
        , m_contexts(m_host->gc(), m_contextSlots, sizeof m_contextSlots)
    {
        m_player->setRootMovieVersion(10);
        localconnection::install();
        g_log = &log;
    }
    ~Harness()
    {
        m_player.reset();
        m_host.reset();
        g_log = nullptr;
        g_onCall = nullptr;
    }
    CorePlayer* player() { return m_player.get(); }

    // A LocalConnection of content at url, with logging methods of the
    // names given (each logs its name and its arguments' texts).
    LegacyScriptObject* newConnection(const char* url, int32_t sandboxType, int32_t version,
        std::initializer_list<const char*> methods = { "onStatus" })
    {
        LegacyScriptObject* object = m_player->newLegacyObject(0);
        SecurityContext* context = SecurityContext::create(m_player->gc(), this, version);
        context->setUrl(url);
        context->setSandboxType(sandboxType);
        if (m_used < kContexts)
            m_contextSlots[m_used++] = context;
        object->setSecurityContext(context);
        for (const char* name : methods)
            addMethod(object, name);
        call(object, localconnection::kMethodConstructor, {});
        return object;
    }
    void addMethod(LegacyScriptObject* object, const char* name)
    {
        LegacyScriptObject* function = m_player->newLegacyObject(0);
        function->setNativeFunction(&logCall);
        function->setMemberByName("name", text(name), 0);
        object->setMember(m_player->internString(name), ScriptAtom::object(function), 0);
    }
    ScriptAtom call(LegacyScriptObject* object, uint64_t method, std::vector<ScriptAtom> arguments)
    {
        LegacyNativeCall c;
        c.player = m_player.get();
        c.argumentCount = int32_t(arguments.size());
        c.arguments = arguments.data();
        c.thisValue = ScriptAtom::object(object);
        c.methodId = method;
        findNativeDispatcher(kNativeClassLocalConnection)(c);
        return c.result;
    }
    bool flag(LegacyScriptObject* object, uint64_t method, std::vector<ScriptAtom> arguments)
    {
        const ScriptAtom result = call(object, method, std::move(arguments));
        return result.typeCode() == kAtomTypeBoolean && m_player->valueToBoolean(result);
    }
    ScriptAtom text(const char* value)
    {
        ScriptAtom atom;
        atom.setString(m_player.get(), value, 10);
        return atom;
    }
    ScriptAtom number(double value) { return m_player->newNumberAtom(value); }
    std::string textOf(ScriptAtom value)
    {
        char* text = m_player->valueToNewCString(value);
        std::string out = text ? text : "";
        VHgc::systemFree(text);
        return out;
    }
    void pump()
    {
        if (m_player->networkServices().localConnections())
            m_player->networkServices().localConnections()->pump();
    }

    std::string log;

private:
    static void logCall(LegacyNativeCall& c)
    {
        CorePlayer& player = *c.player;
        std::string entry;
        if (LegacyMemberRecord* name = c.function ? c.function->findMemberByName("name") : nullptr) {
            char* text = player.valueToNewCString(name->value);
            entry = text ? text : "";
            VHgc::systemFree(text);
        }
        for (int32_t i = 0; i < c.argumentCount; ++i) {
            std::string argument;
            const ScriptAtom value = c.arguments[i];
            if (value.isObject() && value.objectValue() && value.objectValue()->findMemberByName("level")) {
                char* text = player.valueToNewCString(value.objectValue()->findMemberByName("level")->value);
                argument = text ? text : "";
                VHgc::systemFree(text);
            } else {
                char* text = player.valueToNewCString(value);
                argument = text ? text : "";
                VHgc::systemFree(text);
            }
            entry += (i == 0 ? " " : ",") + argument;
        }
        // allowDomain answers true: every sender is welcome unless a test
        // gives the object no such method.
        c.result = ScriptAtom::boolean(true);
        if (g_log)
            *g_log += entry + ";";
        if (g_onCall)
            g_onCall(entry);
    }

    static constexpr int kContexts = 16;
    std::unique_ptr<VHgc::CollectorHost> m_host;
    std::unique_ptr<CorePlayer> m_player;
    SecurityContext* m_contextSlots[kContexts] = {};
    VHgc::GCRoot m_contexts;
    int m_used = 0;
};

} // namespace localtest
