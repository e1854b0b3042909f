// tools/debug/DoActionsManager.h
//
// DoActionsManager: the player's actions thread. While a debugger session is
// attached, queued actions run on this thread, so that a debugger halt can
// hold the script while the platform's thread keeps running (and drains the
// host's commands). The two threads hand the player back and forth: each
// hand-over is a request posted to the queue followed by a wait on the
// reply event, each give-back a signal followed by a wait for the next
// request.
//
// Requests: 1026 run the queued actions (a: the run's argument), 1027 give
// control back to a waiting halt loop (a: the answer, b: its kind: 0 a
// debugger resume, 1 a stuck-script answer, 2 an alert answer), 1028 stop.
//
// Unthreaded, nothing goes to the thread: the halt loop runs on the calling
// thread, draining the debugger's events until the player is let go.
//
// Every wait of a thread that holds the player's collector is made with the
// collector let go, so that the other thread may use it meanwhile.
#pragma once

#include "platform/ios/TSafeThread.h"
#include "platform/ios/ThreadEvent.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

class CorePlayer;

class DoActionsManager {
public:
    enum Request : int { kRunActions = 1026, kResume = 1027, kStop = 1028 };
    enum WaitKind : int { kDebuggerHalt = 0, kStuckScript = 1, kAlert = 2 };
    static constexpr int kThreadKind = 99;
    static constexpr int kIdlePollMs = 2;
    static constexpr int kHaltPollMs = 1;
    static constexpr int kStopWaitMs = 2000;

    explicit DoActionsManager(CorePlayer* player);
    virtual ~DoActionsManager();
    DoActionsManager(const DoActionsManager&) = delete;
    DoActionsManager& operator=(const DoActionsManager&) = delete;

    // Starts the actions thread (once); false when it could not start.
    bool start();
    bool isRunning() const { return m_thread.isRunning(); }
    bool isThreaded() const { return m_threaded; }
    void setThreaded(bool threaded) { m_threaded = threaded; }
    bool isActionsThread() const;
    bool isBusy() const { return m_busy.load(std::memory_order_acquire); }

    void post(int command, int a, int b);
    // Hands a 1026 request to the thread and waits until it gives control back.
    void runActions(int argument);
    // The halt loop; false when the manager was told to stop meanwhile
    // (the halted work must not go on).
    bool waitWhileHalted(int kind);
    void resume(int value, int kind);
    void resumeFromDebugger() { resume(1, kDebuggerHalt); }
    size_t queuedRequests();

protected:
    // The work of a 1026 request, with the player entered on this thread.
    virtual void runRequest(int argument);
    // Called after each cross-thread request.
    virtual int afterRequest(int value) { return value; }

private:
    struct Node {
        int command;
        int a;
        int b;
    };
    static void threadMain(void* self);
    void loop();
    bool popNode(Node& node);
    // Waits on an event with the player's collector let go.
    void waitReleased(ThreadEvent& event);
    void signalReply();
    void unthreadedHalt(int kind);
    bool threadedHalt(int kind);
    void setPlayerHalted(bool halted);
    bool playerHalted() const;

    CorePlayer* m_player;
    std::recursive_mutex m_lock;
    std::deque<Node> m_queue;
    std::atomic<bool> m_busy { false };
    bool m_threaded = true;
    TSafeThread m_thread;
    ThreadEvent m_stopped;
    ThreadEvent m_reply;
    std::atomic<uint64_t> m_threadId { 0 };
    std::atomic<int> m_threadedHalts { 0 };
    // Without a player (tests), the halted flag is the manager's own.
    std::atomic<bool> m_halted { false };
};
