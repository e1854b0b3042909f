// platform/ios/services/CTTask.cpp
#include "platform/ios/services/CTTask.h"

#include "platform/ios/services/TaskHandlers.h"

namespace {

int readingEnd(const std::shared_ptr<TaskPipe>& pipe)
{
    return pipe ? pipe->fileHandleForReading() : -1;
}

int writingEnd(const std::shared_ptr<TaskPipe>& pipe)
{
    return pipe ? pipe->fileHandleForWriting() : -1;
}

} // namespace

void CTTask::launch()
{
    const TaskHandler* handler = taskhandlers::find(launchPath().c_str());
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_handler = handler;
    }
    if (!handler)
        throw TaskLaunchError(TaskLaunchError::kNoHandler);
    start();
}

void CTTask::start()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_cancelled || m_executing)
            return;
        m_executing = true;
    }
    main();
    std::lock_guard<std::mutex> hold(m_lock);
    m_executing = false;
}

void CTTask::main()
{
    std::vector<std::string> texts;
    std::string directory;
    int input, output, error;
    const TaskHandler* handler;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        texts.push_back(m_launchPath);
        texts.insert(texts.end(), m_arguments.begin(), m_arguments.end());
        directory = m_currentDirectoryPath;
        input = readingEnd(m_standardInput);
        output = writingEnd(m_standardOutput);
        error = writingEnd(m_standardError);
        handler = m_handler;
    }
    std::vector<const char*> vector;
    for (const std::string& text : texts)
        vector.push_back(text.c_str());
    vector.push_back(nullptr);
    const int code
        = handler->run(handler, directory.c_str(), input, output, error, int(texts.size()), vector.data());
    std::lock_guard<std::mutex> hold(m_lock);
    m_exitCode = code;
}

void CTTask::cancel()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_cancelled = true;
}

bool CTTask::isRunning() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_executing;
}

bool CTTask::isCancelled() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_cancelled;
}

int CTTask::terminationStatus() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_exitCode;
}

#define VH_TASK_PROPERTY(Type, getter, setter, member)                                                       \
    Type CTTask::getter() const                                                                              \
    {                                                                                                        \
        std::lock_guard<std::mutex> hold(m_lock);                                                            \
        return member;                                                                                       \
    }                                                                                                        \
    void CTTask::setter(Type value)                                                                          \
    {                                                                                                        \
        std::lock_guard<std::mutex> hold(m_lock);                                                            \
        member = std::move(value);                                                                           \
    }

VH_TASK_PROPERTY(std::string, launchPath, setLaunchPath, m_launchPath)
VH_TASK_PROPERTY(std::vector<std::string>, arguments, setArguments, m_arguments)
VH_TASK_PROPERTY(std::string, currentDirectoryPath, setCurrentDirectoryPath, m_currentDirectoryPath)
VH_TASK_PROPERTY(std::shared_ptr<TaskPipe>, standardInput, setStandardInput, m_standardInput)
VH_TASK_PROPERTY(std::shared_ptr<TaskPipe>, standardOutput, setStandardOutput, m_standardOutput)
VH_TASK_PROPERTY(std::shared_ptr<TaskPipe>, standardError, setStandardError, m_standardError)

#undef VH_TASK_PROPERTY
