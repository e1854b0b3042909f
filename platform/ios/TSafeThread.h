// platform/ios/TSafeThread.h
//
// TSafeThread: a platform thread that can be asked to stop. The body polls
// isStopRequested(); the owner asks with requestStop() and waits with
// waitForStop(). The state the running thread reads lives in a block that
// the thread shares, so a thread that outlives its TSafeThread (a wait that
// timed out) still finds it.
//
// Linux keeps 15 bytes of a thread's name: the system sees the name cut
// there, name() keeps it whole.
#pragma once

#include <memory>
#include <string>

class TSafeThread {
public:
    using Entry = void (*)(void* argument);

    // kind: the word that tells what the thread is for.
    explicit TSafeThread(int kind);
    // Asks the thread to stop and joins it when it has ended; a thread still
    // running is left to end on its own.
    ~TSafeThread();
    TSafeThread(const TSafeThread&) = delete;
    TSafeThread& operator=(const TSafeThread&) = delete;

    // Runs entry(argument) on a new thread; false when the thread could not
    // be made or was started before.
    bool start(Entry entry, void* argument, const char* name);
    bool isRunning() const;
    void requestStop();
    bool isStopRequested() const;
    // Waits at most milliseconds for the body to return; true when it has.
    bool waitForStop(int milliseconds);

    // Suspension is cooperative: markSuspend asks the body to wait at its
    // next suspensionPoint until resume (or a stop request) lets it go on.
    void markSuspend();
    void resume();
    bool isSuspendMarked() const;
    // Called by the body: blocks while suspension is marked.
    void suspensionPoint();

    int kind() const { return m_kind; }
    const std::string& name() const { return m_name; }

    struct Shared;

private:
    int m_kind;
    std::string m_name;
    std::shared_ptr<Shared> m_shared;
    bool m_joined = false;
};
