// net/mediaserver/transport/tests/TinyproxyProcess.h
//
// Debian's tinyproxy as a CONNECT proxy of the tests: a process of its own
// on a port of 127.0.0.1, with a configuration and a log in a folder of the
// test's, stopped (and reaped) when the object goes.
#pragma once

#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mediaserver_peer {

// A port nothing listens on (taken and given back at once).
inline uint16_t freePort()
{
    const int handle = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(handle, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(handle);
    return ntohs(address.sin_port);
}

inline constexpr const char* kTinyproxyPath = "/usr/bin/tinyproxy";

class Tinyproxy {
public:
    Tinyproxy()
    {
        char folder[] = "/tmp/ms-tinyproxy-XXXXXX";
        m_folder = ::mkdtemp(folder) ? folder : "/tmp";
        m_port = freePort();
        m_log = m_folder + "/tinyproxy.log";
        std::ofstream(m_folder + "/tinyproxy.conf")
            << "Port " << m_port << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 8\nAllow 127.0.0.1\n"
            << "LogLevel Connect\nLogFile \"" << m_log << "\"\nPidFile \"" << m_folder
            << "/tinyproxy.pid\"\n";
        std::string config = m_folder + "/tinyproxy.conf";
        std::vector<std::string> words { kTinyproxyPath, "-d", "-c", config };
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        // Ready once it accepts connections.
        m_ready = waitFor([&] {
            const int handle = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons(m_port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = ::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(handle);
            return up;
        });
    }
    ~Tinyproxy()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::filesystem::remove_all(m_folder);
    }
    bool ready() const { return m_pid > 0 && m_ready; }
    uint16_t port() const { return m_port; }
    std::string log() const
    {
        std::ifstream file(m_log);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

private:
    std::string m_folder;
    std::string m_log;
    pid_t m_pid = -1;
    uint16_t m_port = 0;
    bool m_ready = false;
};

} // namespace mediaserver_peer
