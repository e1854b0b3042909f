// net/mediaserver/protocol/tests/MediaServerPeerProcess.h
//
// The in-tree media-server peer (net/mediaserver/tests/peer), or the
// remoting gateway beside it, as a process of its own on 127.0.0.1: started with a script and a log in a
// folder of the test's, stopped (and reaped) when the object goes.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace mediaserver_peer {

// Polls until the condition holds or ten seconds passed; the peer and the
// connection's threads run on their own, so a test waits for what they do.
inline bool waitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class PeerProcess {
public:
    // program: another in-tree server that takes the same "--log" (the
    // remoting gateway), which ignores the script.
    explicit PeerProcess(const std::string& script, std::vector<std::string> options = {},
        const char* program = MEDIASERVER_PEER_PATH)
    {
        char folder[] = "/tmp/mediaserver-peer-XXXXXX";
        m_folder = ::mkdtemp(folder) ? folder : "/tmp";
        m_log = m_folder + "/peer.log";
        const std::string scriptFile = m_folder + "/peer.script";
        std::ofstream(scriptFile) << script;
        std::vector<std::string> words { program, "--log", m_log, "--script", scriptFile };
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int output[2];
        if (::pipe(output) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        // The first line of its output is the port it listens on.
        std::string line;
        char c;
        while (::read(output[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(output[0]);
        m_port = uint16_t(std::atoi(line.c_str()));
    }
    ~PeerProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::remove(m_log.c_str());
        std::remove((m_folder + "/peer.script").c_str());
        ::rmdir(m_folder.c_str());
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    uint16_t port() const { return m_port; }
    std::vector<std::string> logLines() const
    {
        std::ifstream file(m_log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    // The index of the first log line that starts with prefix, or -1.
    int find(const std::string& prefix) const
    {
        const std::vector<std::string> lines = logLines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].compare(0, prefix.size(), prefix) == 0)
                return int(i);
        return -1;
    }
    bool waitForLine(const std::string& prefix) const
    {
        return waitFor([&] { return find(prefix) >= 0; });
    }

private:
    std::string m_folder;
    std::string m_log;
    pid_t m_pid = -1;
    uint16_t m_port = 0;
};

} // namespace mediaserver_peer
