// platform/linux/tests/FolderServer.h
//
// A real HTTP peer for program tests.
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace linuxhost::folderserver {

// Python's own HTTP server over a folder, on a free port of 127.0.0.1; its
// request log is kept.
class FolderServer {
public:
    explicit FolderServer(const std::string& folder)
        : m_out(folder + ".out")
        , m_log(folder + ".log")
    {
        std::vector<std::string> args = { "/usr/bin/python3", "-u", "-m", "http.server", "0", "--bind",
            "127.0.0.1", "--directory", folder };
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        const std::regex port(" port ([0-9]+)");
        for (int i = 0; i < 1000 && m_pid > 0 && m_port == 0; ++i) {
            std::ifstream in(m_out);
            std::stringstream text;
            text << in.rdbuf();
            std::smatch match;
            const std::string seen = text.str();
            if (std::regex_search(seen, match, port))
                m_port = std::stoi(match[1]);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~FolderServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    int port() const { return m_port; }
    std::string requests() const
    {
        std::ifstream in(m_log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_out, m_log;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace linuxhost::folderserver
