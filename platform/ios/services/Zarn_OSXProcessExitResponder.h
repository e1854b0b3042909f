// platform/ios/services/Zarn_OSXProcessExitResponder.h
//
// Zarn_OSXProcessExitResponder: wakes a native-process object when its task
// ends. The process waits on a pipe; the responder writes one byte to it,
// under the process's monitor lock, for a notice about that process's own
// task only.
#pragma once

class CTTask;
class TMutex;

// What the responder needs of the native-process object it serves.
class ProcessExitTarget {
public:
    virtual const CTTask* task() const = 0;
    virtual TMutex& monitorLock() = 0;
    // The wake pipe's write end, -1 when there is none.
    virtual int wakeWriteEnd() const = 0;

protected:
    ~ProcessExitTarget() = default;
};

class Zarn_OSXProcessExitResponder {
public:
    // The byte the process's wait reads.
    static constexpr unsigned char kWakeByte = 0x78;

    explicit Zarn_OSXProcessExitResponder(ProcessExitTarget* process)
        : m_process(process)
    {
    }

    // A task ended: the notice's object is that task.
    void exited(const CTTask* notificationObject);

private:
    ProcessExitTarget* m_process;
};
