// net/access/sockets/tests/TlsPeer.h: starts the TLS echo peer
// (tests/peer/TlsEchoPeer.cpp) as a process of its own, reads the port it
// listens on, and terminates it at the end.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

class TlsPeer {
public:
    // Extra arguments ("--log", a path; "--mute") follow the certificate and
    // key.
    TlsPeer(const std::string& program, const std::string& certificate, const std::string& key,
        std::vector<std::string> extra = {})
    {
        std::vector<std::string> words { program, certificate, key };
        words.insert(words.end(), extra.begin(), extra.end());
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
        const bool started
            = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        if (!started) {
            m_pid = -1;
            ::close(output[0]);
            return;
        }
        if (FILE* from = ::fdopen(output[0], "r")) {
            int port = 0;
            if (std::fscanf(from, "%d", &port) == 1)
                m_port = uint16_t(port);
            std::fclose(from);
        }
    }
    ~TlsPeer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    TlsPeer(const TlsPeer&) = delete;
    TlsPeer& operator=(const TlsPeer&) = delete;

    // 0 when the peer did not start.
    uint16_t port() const { return m_port; }

private:
    pid_t m_pid = -1;
    uint16_t m_port = 0;
};
