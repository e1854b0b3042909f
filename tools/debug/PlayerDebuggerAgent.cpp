// tools/debug/PlayerDebuggerAgent.cpp: the isolates of the process's
// debugger sessions.
#include "tools/debug/PlayerDebuggerAgent.h"

#include "tools/debug/PlayerDebugger.h"
#include "tools/debug/RemoteDebugger.h"

PlayerDebuggerAgent::PlayerDebuggerAgent(CorePlayer* mainPlayer)
    : m_player(mainPlayer)
    , m_remote(std::make_shared<RemoteDebugger>())
{
    m_remote->setIsolateSelector([this](uint32_t isolate) { selectIsolate(isolate); });
}

PlayerDebuggerAgent::~PlayerDebuggerAgent()
{
    // A session may keep the connection a while longer: it must not call
    // back into an agent that is gone.
    m_remote->setIsolateSelector(nullptr);
    m_remote->stop();
}

void PlayerDebuggerAgent::rememberOption(const std::string& name, const std::string& value)
{
    std::lock_guard<std::recursive_mutex> hold(m_optionLock);
    m_options[name] = value;
}

std::vector<std::pair<std::string, std::string>> PlayerDebuggerAgent::rememberedOptions()
{
    std::lock_guard<std::recursive_mutex> hold(m_optionLock);
    return { m_options.begin(), m_options.end() };
}

void PlayerDebuggerAgent::applyOptions(PlayerDebugger& session)
{
    for (const auto& [name, value] : rememberedOptions())
        session.writeOption(name, value);
}

uint32_t PlayerDebuggerAgent::registerIsolate(PlayerDebugger* session, bool mainPlayer)
{
    std::lock_guard<std::recursive_mutex> hold(m_isolateLock);
    const uint32_t isolate = ++m_lastIsolate;
    m_isolates[isolate] = session;
    if (mainPlayer) {
        m_mainSession = session;
        m_mainIsolate = isolate;
    }
    if (!m_currentSession)
        m_currentSession = session;
    return isolate;
}

void PlayerDebuggerAgent::unregisterIsolate(uint32_t isolate)
{
    std::lock_guard<std::recursive_mutex> hold(m_isolateLock);
    auto found = m_isolates.find(isolate);
    if (found == m_isolates.end())
        return;
    PlayerDebugger* session = found->second;
    m_isolates.erase(found);
    if (m_mainSession == session) {
        m_mainSession = nullptr;
        m_mainIsolate = 0;
    }
    if (m_currentSession == session)
        m_currentSession = m_mainSession;
}

bool PlayerDebuggerAgent::selectIsolate(uint32_t isolate)
{
    std::lock_guard<std::recursive_mutex> hold(m_isolateLock);
    auto found = m_isolates.find(isolate);
    if (found == m_isolates.end())
        return false;
    m_currentSession = found->second;
    m_remote->setQueue(&m_currentSession->eventQueue());
    return true;
}

PlayerDebugger* PlayerDebuggerAgent::currentSession()
{
    std::lock_guard<std::recursive_mutex> hold(m_isolateLock);
    return m_currentSession;
}

PlayerDebugger* PlayerDebuggerAgent::session(uint32_t isolate)
{
    std::lock_guard<std::recursive_mutex> hold(m_isolateLock);
    auto found = m_isolates.find(isolate);
    return found == m_isolates.end() ? nullptr : found->second;
}

uint32_t PlayerDebuggerAgent::mainIsolate()
{
    std::lock_guard<std::recursive_mutex> hold(m_isolateLock);
    return m_mainIsolate;
}

size_t PlayerDebuggerAgent::isolateCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_isolateLock);
    return m_isolates.size();
}
