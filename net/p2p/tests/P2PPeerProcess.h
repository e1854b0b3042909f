// net/p2p/tests/P2PPeerProcess.h: a p2p-peer process the tests start on
// 127.0.0.1 and stop, with its port file and its log, and two helpers that
// read logs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace p2p {

class PeerProcess {
public:
    explicit PeerProcess(std::vector<std::string> extra)
    {
        const std::string base
            = testing::TempDir() + "p2p-peer-" + std::to_string(getpid()) + "-" + std::to_string(s_serial++);
        m_portFile = base + ".port";
        m_log = base + ".log";
        std::remove(m_portFile.c_str());
        std::vector<std::string> args = { VH_P2P_PEER, "--port-file", m_portFile, "--log", m_log };
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        for (int i = 0; i < 2000 && m_pid > 0 && m_port == 0; ++i) {
            std::ifstream in(m_portFile);
            if (!(in >> m_port))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~PeerProcess() { stop(); }

    int port() const { return m_port; }
    // Asks it to stop (a server) or waits for it (a client); its status.
    int stop(bool ask = true)
    {
        if (m_pid <= 0)
            return m_status;
        if (ask)
            kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status;
    }
    std::vector<std::string> log() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    static inline int s_serial = 0;
    pid_t m_pid = -1;
    int m_port = 0;
    int m_status = -1;
    std::string m_portFile;
    std::string m_log;
};

// Whether the lines hold the wanted ones in that order (others between).
inline bool inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
{
    size_t next = 0;
    for (const std::string& line : lines) {
        if (next < wanted.size() && line.rfind(wanted[next], 0) == 0)
            ++next;
    }
    return next == wanted.size();
}

inline std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

} // namespace p2p
