// platform/ios/services/CTTask.h
//
// CTTask: a native process as the device can have one: an operation that
// runs an in-process task handler chosen by its launch path (the device
// starts no other program). launch without a handler for the path throws
// TaskLaunchError ("No task handler"); with one, the task runs at once on
// the calling thread, as an operation started directly does, and its exit
// code is the termination status. Properties are guarded by one lock, so
// another thread may read them while the task runs.
#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

struct TaskHandler;

// The launch failure, named as the device's exception is.
class TaskLaunchError : public std::invalid_argument {
public:
    explicit TaskLaunchError(const char* reason)
        : std::invalid_argument(reason)
    {
    }
    static constexpr const char* kName = "NSInvalidArgumentException";
    static constexpr const char* kNoHandler = "No task handler";
};

// A pipe of the task's standard streams: the descriptors of its two ends.
class TaskPipe {
public:
    virtual ~TaskPipe() = default;
    virtual int fileHandleForReading() const = 0;
    virtual int fileHandleForWriting() const = 0;
};

class CTTask {
public:
    CTTask() = default;
    virtual ~CTTask() = default;
    CTTask(const CTTask&) = delete;
    CTTask& operator=(const CTTask&) = delete;

    // Throws TaskLaunchError when no handler runs the launch path.
    void launch();
    void interrupt() { cancel(); }
    void terminate() { cancel(); }
    bool isRunning() const;
    bool isCancelled() const;
    int terminationStatus() const;

    std::string launchPath() const;
    void setLaunchPath(std::string path);
    std::vector<std::string> arguments() const;
    void setArguments(std::vector<std::string> arguments);
    std::string currentDirectoryPath() const;
    void setCurrentDirectoryPath(std::string path);
    std::shared_ptr<TaskPipe> standardInput() const;
    void setStandardInput(std::shared_ptr<TaskPipe> pipe);
    std::shared_ptr<TaskPipe> standardOutput() const;
    void setStandardOutput(std::shared_ptr<TaskPipe> pipe);
    std::shared_ptr<TaskPipe> standardError() const;
    void setStandardError(std::shared_ptr<TaskPipe> pipe);

private:
    void cancel();
    // The operation's start: main unless cancelled first.
    void start();
    void main();

    mutable std::mutex m_lock;
    std::string m_launchPath;
    std::vector<std::string> m_arguments;
    std::string m_currentDirectoryPath;
    std::shared_ptr<TaskPipe> m_standardInput;
    std::shared_ptr<TaskPipe> m_standardOutput;
    std::shared_ptr<TaskPipe> m_standardError;
    const TaskHandler* m_handler = nullptr;
    int m_exitCode = 0;
    bool m_executing = false;
    bool m_cancelled = false;
};
