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

// A Python program serving on a free port of 127.0.0.1, started in a folder
// of its own (or this one) and stopped with the object: its standard output
// and error go to `<outputs>.out` and `<outputs>.log`, and the port is the
// one it prints after "port ".
class PythonServer {
public:
    PythonServer(
        std::vector<std::string> args, const std::string& outputs, const std::string& workingFolder = {})
        : m_out(outputs + ".out")
        , m_log(outputs + ".log")
    {
        args.insert(args.begin(), { "/usr/bin/python3", "-u" });
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!workingFolder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        const std::regex port("port ([0-9]+)");
        for (int i = 0; i < 1000 && m_pid > 0 && m_port == 0; ++i) {
            std::smatch match;
            const std::string seen = read(m_out);
            if (std::regex_search(seen, match, port))
                m_port = std::stoi(match[1]);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~PythonServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    PythonServer(const PythonServer&) = delete;
    PythonServer& operator=(const PythonServer&) = delete;
    int port() const { return m_port; }
    std::string log() const { return read(m_log); }

private:
    static std::string read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string m_out, m_log;
    pid_t m_pid = -1;
    int m_port = 0;
};

// Python's own HTTP server over a folder; its request log is kept.
class FolderServer {
public:
    explicit FolderServer(const std::string& folder)
        : m_server({ "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder }, folder)
    {
    }
    int port() const { return m_server.port(); }
    std::string requests() const { return m_server.log(); }

private:
    PythonServer m_server;
};

} // namespace linuxhost::folderserver
