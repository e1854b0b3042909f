// net/mediaserver/local/tests/TwoProcessTest.cpp: two player processes
// meet through the host's block (POSIX shared memory and a named
// semaphore, under a name of the test's own): a call with arguments runs
// once in the listener and the sender hears "status"; with the listener
// killed, its name goes once its message is stale and later sends hear
// "error"; a process that dies holding the lock does not stop the others.
#include "net/mediaserver/local/HostLocalConnectionManager.h"
#include "net/mediaserver/local/tests/LocalConnectionHarness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// A peer process with its stdin and stdout on pipes.
class Peer {
public:
    explicit Peer(std::vector<std::string> arguments)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        arguments.insert(arguments.begin(), VH_LOCAL_CONNECTION_PEER);
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = fdopen(out[0], "r");
    }
    ~Peer()
    {
        stop();
        if (m_out)
            fclose(m_out);
    }
    bool started() const { return m_pid > 0 && m_out; }
    void write(const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(m_in, text.data(), text.size()), ssize_t(text.size()));
    }
    // The next line it printed, empty at its end.
    std::string readLine()
    {
        char buffer[4096];
        if (!fgets(buffer, sizeof buffer, m_out))
            return "";
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }
    void kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    // Ends it by closing its stdin; its exit status.
    int stop()
    {
        if (m_in >= 0) {
            close(m_in);
            m_in = -1;
        }
        int status = -1;
        if (m_pid > 0) {
            waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    FILE* m_out = nullptr;
};

class TwoProcessTest : public ::testing::Test {
protected:
    void SetUp() override { base = "/vh-local-test-" + std::to_string(getpid()); }
    void TearDown() override
    {
        for (const char* kind : { "-global", "-user" }) {
            shm_unlink((base + kind).c_str());
            sem_unlink((base + kind).c_str());
        }
    }
    std::string base;
};

TEST_F(TwoProcessTest, ACallCrossesProcessesAndAKilledListenerIsForgotten)
{
    Peer listener({ base, "listen", "_chat" });
    ASSERT_TRUE(listener.started());
    ASSERT_EQ(listener.readLine(), "connected");
    Peer sender({ base, "send", "_chat", "onCall" });
    ASSERT_TRUE(sender.started());
    ASSERT_EQ(sender.readLine(), "ready");

    sender.write("hello 42");
    EXPECT_EQ(sender.readLine(), "status status");
    EXPECT_EQ(listener.readLine(), "call onCall hello,42");
    sender.write("again");
    EXPECT_EQ(sender.readLine(), "status status");
    EXPECT_EQ(listener.readLine(), "call onCall again");

    // The listener dies with its name in the table: the next message is
    // written ("status") and never taken; once 5 s old the sender's own
    // pump clears it and removes the name, and then sends hear "error".
    listener.kill();
    sender.write("lost");
    EXPECT_EQ(sender.readLine(), "status status");
    sender.write("late");
    EXPECT_EQ(sender.readLine(), "status error");
    EXPECT_EQ(sender.stop(), 0);

    // The block is still usable: a new pair meets through it.
    Peer again({ base, "listen", "_chat" });
    ASSERT_EQ(again.readLine(), "connected");
    Peer second({ base, "send", "_chat", "onCall" });
    ASSERT_EQ(second.readLine(), "ready");
    second.write("back");
    EXPECT_EQ(second.readLine(), "status status");
    EXPECT_EQ(again.readLine(), "call onCall back");
}

TEST_F(TwoProcessTest, ALockLeftByADeadProcessIsTakenOver)
{
    Peer holder({ base, "hold" });
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(holder.readLine(), "holding");
    holder.stop();
    VHgc::CollectorHost host;
    CorePlayer player(host.gc());
    HostLocalConnectionManager manager(&player, false, base + "-global");
    ASSERT_NE(manager.block(), nullptr);
    EXPECT_FALSE(manager.inProcess());
    EXPECT_GT(manager.lock(), 0);
    manager.unlock();
    // And it is released properly: taken and let go again at once.
    EXPECT_TRUE(manager.addListener("_after", 0, '3'));
    EXPECT_EQ(manager.listenerVersion("_after", 0), 3);
}

TEST_F(TwoProcessTest, ABlockOpenToOthersIsRefused)
{
    const std::string name = base + "-global";
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    fchmod(fd, 0644);
    close(fd);
    VHgc::CollectorHost host;
    CorePlayer player(host.gc());
    HostLocalConnectionManager manager(&player, false, name);
    // The process's own block stands in.
    EXPECT_TRUE(manager.inProcess());
}

} // namespace
