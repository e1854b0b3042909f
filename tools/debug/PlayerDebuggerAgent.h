// tools/debug/PlayerDebuggerAgent.h
//
// PlayerDebuggerAgent: what the debugger sessions of one process share. The
// main player makes it and every worker's player borrows it; each session
// registered with it gets an isolate number (1 for the first, then 2, 3, ...;
// numbers are never reused) under which the host addresses it. The current
// session is the one that receives the host's commands.
//
// Sessions register and unregister from their own players' threads, so the
// isolate table is guarded by its lock. The agent holds the process's one
// connection to the host (RemoteDebugger); the connection thread chooses
// isolates for command 54 through it. Options the host writes are
// remembered, so that a worker that joins later gets them too.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CorePlayer;
class PlayerDebugger;
class RemoteDebugger;

class PlayerDebuggerAgent {
public:
    explicit PlayerDebuggerAgent(CorePlayer* mainPlayer);
    ~PlayerDebuggerAgent();
    PlayerDebuggerAgent(const PlayerDebuggerAgent&) = delete;
    PlayerDebuggerAgent& operator=(const PlayerDebuggerAgent&) = delete;

    CorePlayer* mainPlayer() const { return m_player; }

    // The next isolate number for session; the main player's session is
    // also the main session, and the first to be current.
    uint32_t registerIsolate(PlayerDebugger* session, bool mainPlayer);
    // Forgets the isolate; a current or main session that goes is no
    // longer current or main.
    void unregisterIsolate(uint32_t isolate);
    // Makes the isolate's session current and points the connection at
    // its queue; false (nothing changed) when no session has the number.
    // The connection thread calls it (command 54) holding the connection's
    // monitor; another thread that calls it must not hold that monitor.
    bool selectIsolate(uint32_t isolate);
    PlayerDebugger* currentSession();
    PlayerDebugger* session(uint32_t isolate);
    uint32_t mainIsolate();
    size_t isolateCount();

    // Whether the connection to the host is up (another isolate may have
    // opened it).
    bool isConnected() const { return m_connected; }
    void setConnected(bool connected) { m_connected = connected; }
    // Option "concurrent_debugger": workers' sessions may talk to the host.
    bool isConcurrent() const { return m_concurrent; }
    void setConcurrent(bool concurrent) { m_concurrent = concurrent; }

    const std::shared_ptr<RemoteDebugger>& remote() const { return m_remote; }

    // Keeps a copy of an option the host wrote (a name written again keeps
    // its last value) and writes every kept one into a session.
    void rememberOption(const std::string& name, const std::string& value);
    void applyOptions(PlayerDebugger& session);
    std::vector<std::pair<std::string, std::string>> rememberedOptions();

private:
    CorePlayer* m_player;
    std::recursive_mutex m_isolateLock;
    std::map<uint32_t, PlayerDebugger*> m_isolates;
    uint32_t m_lastIsolate = 0;
    uint32_t m_mainIsolate = 0;
    PlayerDebugger* m_mainSession = nullptr;
    PlayerDebugger* m_currentSession = nullptr;
    std::atomic<bool> m_connected { false };
    std::atomic<bool> m_concurrent { false };
    std::recursive_mutex m_optionLock;
    std::map<std::string, std::string> m_options;
    std::shared_ptr<RemoteDebugger> m_remote;
};
