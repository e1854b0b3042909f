// tools/telemetry/tests/TelemetryHostProcess.h: the test host as a child
// process: started with a script, its port read once it listens, its log
// read back, and waited for (or ended) when the test is done.
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

class TelemetryHostProcess {
public:
    explicit TelemetryHostProcess(const std::string& script)
    {
        const std::string base
            = testing::TempDir() + "tlmhost-" + std::to_string(getpid()) + "-" + std::to_string(s_serial++);
        m_portFile = base + ".port";
        m_log = base + ".log";
        const std::string scriptFile = base + ".script";
        std::ofstream(scriptFile) << script;
        std::remove(m_portFile.c_str());
        std::vector<std::string> args
            = { VH_TLMHOST, "--port-file", m_portFile, "--log", m_log, "--script", scriptFile };
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        for (int i = 0; i < 2000 && m_pid > 0 && m_port == 0; ++i) {
            std::ifstream in(m_portFile);
            if (!(in >> m_port))
                pause();
        }
    }
    ~TelemetryHostProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    int port() const { return m_port; }
    static void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

    std::vector<std::string> log() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool logHas(const std::string& line) const
    {
        const std::vector<std::string> lines = log();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Waits for the host to end by itself, then its log.
    std::vector<std::string> finish()
    {
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        return log();
    }

private:
    static inline int s_serial = 0;
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_portFile;
    std::string m_log;
};
