// platform/ios/services/tests/ProxyAndTaskTest.cpp: the proxy read from
// http_proxy and answered per request; native tasks, which find no handler
// unless a test adds one; the exit responder's wake byte.
#include "platform/ios/services/CTTask.h"
#include "platform/ios/services/SystemProxySettings.h"
#include "platform/ios/services/TaskHandlers.h"
#include "platform/ios/services/Zarn_OSXProcessExitResponder.h"

#include "player/core/base/TMutex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(SystemProxySettings, ProxyTexts)
{
    struct Case {
        const char* text;
        bool enabled;
        const char* host;
        int port;
    };
    const Case cases[] = {
        { "", false, "", 0 },
        { "http://proxy.test:3128/", true, "proxy.test", 3128 },
        { "proxy.test:8080", true, "proxy.test", 8080 },
        { "http://user:secret@proxy.test:81", true, "proxy.test", 81 },
        { "http://[::1]:8888", true, "::1", 8888 },
        { "http://proxy.test", true, "proxy.test", 0 },
        { "http://proxy.test:port", true, "proxy.test", 0 },
        { "http://proxy.test:70000", true, "proxy.test", 0 },
        { "http://[::1", false, "", 0 },
        { "http://:8080", false, "", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const HttpProxyValues values = parseHttpProxy(c.text);
        EXPECT_EQ(values.enabled, c.enabled);
        EXPECT_EQ(values.host, c.host);
        EXPECT_EQ(values.port, c.port);
    }
}

TEST(SystemProxySettings, AnsweredPerRequest)
{
    const char* kept = std::getenv("http_proxy");
    const std::string saved = kept ? kept : "";
    ::setenv("http_proxy", "http://proxy.test:3128", 1);
    SystemProxySettings* settings = SystemProxySettings::create();
    EXPECT_EQ(settings->watchChanges(), SystemProxySettings::kWatchNotAvailable);
    std::string host;
    int port = 0;
    EXPECT_TRUE(settings->getProxy("example.test", false, host, port));
    EXPECT_EQ(host, "proxy.test");
    EXPECT_EQ(port, 3128);
    host.clear();
    port = 0;
    EXPECT_FALSE(settings->getProxy("example.test", true, host, port)) << "secure requests get none";
    EXPECT_EQ(host, "");
    // Read once: the environment's later change is not seen until a refresh.
    ::setenv("http_proxy", "http://proxy.test", 1);
    EXPECT_TRUE(settings->getProxy("example.test", false, host, port));
    settings->refresh();
    EXPECT_FALSE(settings->getProxy("example.test", false, host, port)) << "an HTTP proxy of port 0";
    ::unsetenv("http_proxy");
    settings->refresh();
    EXPECT_FALSE(settings->getProxy("example.test", false, host, port));
    settings->release();
    if (kept)
        ::setenv("http_proxy", saved.c_str(), 1);
}

TEST(CTTask, LaunchFindsNoHandler)
{
    for (const char* path : { "/bin/sh", "", "relative/tool" }) {
        SCOPED_TRACE(path);
        CTTask task;
        task.setLaunchPath(path);
        try {
            task.launch();
            ADD_FAILURE() << "launched";
        } catch (const TaskLaunchError& error) {
            EXPECT_STREQ(error.what(), "No task handler");
        }
        EXPECT_FALSE(task.isRunning());
        EXPECT_EQ(task.terminationStatus(), 0);
    }
    EXPECT_STREQ(TaskLaunchError::kName, "NSInvalidArgumentException");
}

// A pipe of the task: both ends of one system pipe.
class SystemPipe final : public TaskPipe {
public:
    SystemPipe() { EXPECT_EQ(::pipe2(m_ends, O_CLOEXEC), 0); }
    ~SystemPipe() override
    {
        ::close(m_ends[0]);
        ::close(m_ends[1]);
    }
    int fileHandleForReading() const override { return m_ends[0]; }
    int fileHandleForWriting() const override { return m_ends[1]; }

private:
    int m_ends[2] = { -1, -1 };
};

TEST(CTTask, AHandlerRunsWithTheArgumentsAndDescriptors)
{
    static CTTask* running = nullptr;
    TaskHandler echo;
    echo.accepts = [](const char* path) { return std::strcmp(path, "/test/echo") == 0; };
    echo.run = [](const TaskHandler*, const char* directory, int, int output, int, int count,
                   const char* const* arguments) {
        std::string line = directory;
        for (int i = 0; i < count; ++i)
            line += std::string(" ") + arguments[i];
        EXPECT_EQ(arguments[count], nullptr);
        EXPECT_TRUE(running->isRunning());
        return ::write(output, line.data(), line.size()) == ssize_t(line.size()) ? 7 : 1;
    };
    taskhandlers::add(&echo);
    CTTask task;
    running = &task;
    auto output = std::make_shared<SystemPipe>();
    task.setLaunchPath("/test/echo");
    task.setArguments({ "one", "two" });
    task.setCurrentDirectoryPath("/work");
    task.setStandardOutput(output);
    task.launch();
    taskhandlers::remove(&echo);
    EXPECT_FALSE(task.isRunning());
    EXPECT_EQ(task.terminationStatus(), 7);
    char buffer[64] = {};
    ASSERT_GT(::read(output->fileHandleForReading(), buffer, sizeof buffer - 1), 0);
    EXPECT_STREQ(buffer, "/work /test/echo one two");

    CTTask cancelled;
    cancelled.setLaunchPath("/test/echo");
    taskhandlers::add(&echo);
    cancelled.terminate();
    cancelled.launch();
    taskhandlers::remove(&echo);
    EXPECT_TRUE(cancelled.isCancelled());
    EXPECT_EQ(cancelled.terminationStatus(), 0) << "a task cancelled first never runs";
    EXPECT_THROW(cancelled.launch(), TaskLaunchError) << "the handler is gone";
}

class WaitingProcess final : public ProcessExitTarget {
public:
    WaitingProcess() { EXPECT_EQ(::pipe2(wake, O_CLOEXEC | O_NONBLOCK), 0); }
    ~WaitingProcess()
    {
        ::close(wake[0]);
        ::close(wake[1]);
    }
    const CTTask* task() const override { return &ownTask; }
    TMutex& monitorLock() override { return monitor; }
    int wakeWriteEnd() const override { return writable ? wake[1] : -1; }

    CTTask ownTask;
    TMutex monitor;
    int wake[2] = { -1, -1 };
    bool writable = true;
};

TEST(ProcessExitResponder, WakesOnlyForItsOwnTask)
{
    WaitingProcess process;
    Zarn_OSXProcessExitResponder responder(&process);
    CTTask another;
    unsigned char byte = 0;
    responder.exited(&another);
    responder.exited(nullptr);
    EXPECT_EQ(::read(process.wake[0], &byte, 1), -1) << "another task's end wakes nothing";
    responder.exited(&process.ownTask);
    ASSERT_EQ(::read(process.wake[0], &byte, 1), 1);
    EXPECT_EQ(byte, Zarn_OSXProcessExitResponder::kWakeByte);
    process.writable = false;
    responder.exited(&process.ownTask);
    EXPECT_EQ(::read(process.wake[0], &byte, 1), -1) << "no write end, nothing written";
}

} // namespace
