// platform/ios/services/IOSDebuggerConnection.h
//
// IOSDebuggerConnection: the device's half of the remote debugger's
// connection: the thread its body runs on, and the id of the calling
// thread (which the debugger compares to tell the player's thread from its
// own).
#pragma once

#include <cstdint>

#include "platform/ios/TSafeThread.h"

class IOSDebuggerConnection {
public:
    using Body = TSafeThread::Entry;

    // kind: the word the connection's thread is made with.
    explicit IOSDebuggerConnection(int kind = 0);

    static uint64_t currentThreadId();
    // Starts body(argument) on the connection's thread: normal priority,
    // no name, in no thread registry. False when it could not start.
    bool startConnectionThread(Body body, void* argument);
    TSafeThread& thread() { return m_thread; }

private:
    TSafeThread m_thread;
};
