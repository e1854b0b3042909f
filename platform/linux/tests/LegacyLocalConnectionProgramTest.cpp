// platform/linux/tests/LegacyLocalConnectionProgramTest.cpp: legacy
// LocalConnection objects on the main program's set-up. Only legacy
// bytecode would make and call them, so the session does it the way that
// code would: the constructor and methods made by TXnative of the legacy
// global object, on a version-8 movie. A listener and a sender (on the
// per-user block's manager, as another player would be) meet through the
// host's shared block, and the frames' network step alone carries the
// call and its status.
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "net/mediaserver/local/HostLocalConnectionManager.h"
#include "net/mediaserver/local/LegacyLocalConnection.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/SystemAlloc.h"

#include <gtest/gtest.h>

#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace legacylocalconnectionprogram {

std::string* g_heard = nullptr;
std::string g_base;

// Both kinds over one shared object, so that the player's two managers
// meet there as two players' would.
std::unique_ptr<LocalConnectionManager> makeManager(CorePlayer* player, bool perUser)
{
    return std::make_unique<HostLocalConnectionManager>(player, perUser, g_base);
}

// A method of a legacy object: it logs "name arg,arg;" into g_heard.
void heard(LegacyNativeCall& call)
{
    std::string entry;
    if (LegacyMemberRecord* name = call.function ? call.function->findMemberByName("name") : nullptr) {
        char* text = call.player->valueToNewCString(name->value);
        entry = text ? text : "";
        VHgc::systemFree(text);
    }
    for (int32_t i = 0; i < call.argumentCount; ++i) {
        ScriptAtom value = call.arguments[i];
        if (value.isObject() && value.objectValue())
            if (LegacyMemberRecord* level = value.objectValue()->findMemberByName("level"))
                value = level->value;
        char* text = call.player->valueToNewCString(value);
        entry += (i == 0 ? " " : ",") + std::string(text ? text : "");
        VHgc::systemFree(text);
    }
    *g_heard += entry + ";";
    call.result = ScriptAtom::boolean(true);
}

class LegacyLocalConnectionProgramTest : public ::testing::Test {
protected:
    CorePlayer* player() { return m_session->player(); }
    ScriptAtom number(double value) { return player()->newNumberAtom(value); }
    ScriptAtom text(const char* value)
    {
        ScriptAtom out;
        out.setString(player(), value, 10);
        return out;
    }
    ScriptAtom call(ScriptAtom function, std::vector<ScriptAtom> arguments, LegacyScriptObject* receiver)
    {
        TessicStack& stack = player()->stack(CorePlayer::kArgumentStack);
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack.push(*it);
        player()->callFunctionAndRun(receiver, player()->rootMovie(), ScriptAtom::undefined(),
            int32_t(arguments.size()), false, function.objectValue(), 0, 0);
        return stack.pop();
    }
    // receiver's LocalConnection method id, made by TXnative as legacy code
    // makes it.
    ScriptAtom on(LegacyScriptObject* receiver, uint32_t id, std::vector<ScriptAtom> arguments = {})
    {
        LegacyMemberRecord* factory = player()->getGlobalObject(true)->findMemberByName("TXnative");
        EXPECT_NE(factory, nullptr);
        const ScriptAtom function
            = call(factory->value.resolved(), { number(kNativeClassLocalConnection), number(id) }, nullptr);
        return call(function, std::move(arguments), receiver);
    }
    // A new LocalConnection of a local movie (the application's own movies
    // have no LocalConnection domain yet), with logging methods.
    LegacyScriptObject* connection(std::initializer_list<const char*> methods)
    {
        if (!m_context) {
            m_context = SecurityContext::create(player()->gc(), this, 8);
            m_context->setUrl("file:///parlour/legacy-movie.qmv");
            m_context->setSandboxType(1);
            m_contextRoot = std::make_unique<VHgc::GCRoot>(player()->gc(), &m_context, sizeof m_context);
        }
        LegacyScriptObject* object = player()->newLegacyObject(0);
        object->setSecurityContext(m_context);
        for (const char* name : methods) {
            LegacyScriptObject* function = player()->newLegacyObject(0);
            function->setNativeFunction(&heard);
            function->setMemberByName("name", text(name), 0);
            object->setMemberByName(name, ScriptAtom::object(function), 0);
        }
        on(object, localconnection::kMethodConstructor);
        // Held as a script variable holds it: the managers keep only weak
        // handles.
        const std::string variable = "connection" + std::to_string(++m_made);
        player()->getGlobalObject(true)->setMemberByName(variable.c_str(), ScriptAtom::object(object), 0);
        return object;
    }

    void SetUp() override
    {
        g_heard = &m_heard;
        g_base = "/vh-local-program-" + std::to_string(getpid());
        localconnection::setManagerFactory(&makeManager);
        m_session = std::make_unique<HostSession>();
        ASSERT_TRUE(m_session->open(VH_LEGACY_TINT_MOVIE, nullptr)) << m_session->error();
        m_session->runFrame();
        ASSERT_EQ(player()->rootMovie()->version(), 8);
    }
    void TearDown() override
    {
        m_contextRoot.reset();
        m_session.reset();
        localconnection::setManagerFactory(nullptr);
        shm_unlink(g_base.c_str());
        sem_unlink(g_base.c_str());
        g_heard = nullptr;
    }

    std::string m_heard;
    std::unique_ptr<HostSession> m_session;
    SecurityContext* m_context = nullptr;
    int m_made = 0;
    std::unique_ptr<VHgc::GCRoot> m_contextRoot;
};

TEST_F(LegacyLocalConnectionProgramTest, TheFramesCarryACallAndItsStatusThroughTheHostBlock)
{
    LegacyScriptObject* listener = connection({ "allowDomain", "onPlay" });
    ASSERT_TRUE(
        player()->valueToBoolean(on(listener, localconnection::kMethodConnect, { text("_parlour") })));
    LegacyScriptObject* sender = connection({ "onStatus" });
    on(sender, localconnection::kMethodSetIsPerUser, { ScriptAtom::boolean(true) });
    ASSERT_TRUE(player()->valueToBoolean(on(sender, localconnection::kMethodSend,
        { text("_parlour"), text("onPlay"), text("scoop"), number(3) })));
    for (int frame = 0; frame < 4; ++frame)
        m_session->runFrame();
    EXPECT_EQ(m_heard, "onStatus status;allowDomain localhost;onPlay scoop,3;");
}

} // namespace legacylocalconnectionprogram
