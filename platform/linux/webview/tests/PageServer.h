// platform/linux/webview/tests/PageServer.h: a real HTTP server process on
// 127.0.0.1 serving a folder (python3's http.server module), started on a
// free port and stopped by the test; given a certificate and its key (PEM
// files) it serves HTTPS with them (python3's ssl module). running() is
// false when it did not come up within ten seconds.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

// Chooses a port, spawns python3 on it, polls with trial connections until one is accepted, and
// ends the child in stop() or the destructor. The child's process id ties these steps together:
// zero means there is no child, which cuts the polling short and makes stop() do nothing. A
// separate helper runs openssl to make certificate files that can be handed to the constructor.
extern char** environ;

class PageServer {
public:
    explicit PageServer(const std::filesystem::path& folder, const std::string& certificate = std::string(),
        const std::string& key = std::string())
    {
        m_port = freePort();
        m_scheme = certificate.empty() ? "http" : "https";
        const std::string port = std::to_string(m_port);
        const std::string dir = folder.string();
        // With -c, sys.argv[0] is "-c" itself, so the slice 1:5 takes the four arguments in the
        // order the secure list gives them.
        static const char* const kHttps
            = "import functools, http.server, ssl, sys\n"
              "folder, port, certificate, key = sys.argv[1:5]\n"
              "handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)\n"
              "server = http.server.ThreadingHTTPServer(('127.0.0.1', int(port)), handler)\n"
              "context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
              "context.load_cert_chain(certificate, key)\n"
              "server.socket = context.wrap_socket(server.socket, server_side=True)\n"
              "server.serve_forever()\n";
        // These lists point into the strings above and into the parameters, which must outlive the
        // spawn call. The null entry ends the list.
        const char* plain[] = { "python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
            dir.c_str(), port.c_str(), nullptr };
        const char* secure[] = { "python3", "-c", kHttps, dir.c_str(), port.c_str(), certificate.c_str(),
            key.c_str(), nullptr };
        const char** argv = certificate.empty() ? plain : secure;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends the server's output and request log to /dev/null, so they don't mix with the
        // test's own.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // posix_spawnp returns an error number, and after a failure the process id can't be relied
        // on, so it is set to the "no child" value.
        if (posix_spawnp(&m_pid, "python3", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Tries about every 20 ms, and not at all when the spawn failed.
        while (m_pid && !accepts() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_running = m_pid && accepts();
    }
    ~PageServer() { stop(); }

    bool running() const { return m_running; }
    int port() const { return m_port; }
    // The path must begin with its slash. The host can be changed to reach the same server by
    // another name, such as localhost.
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const
    {
        return m_scheme + "://" + host + ":" + std::to_string(m_port) + path;
    }
    // Can be called repeatedly. Waiting for the child reaps it and means its listening socket is
    // closed on return. The port is kept, so url() still gives the old address.
    void stop()
    {
        if (!m_pid)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
        m_running = false;
    }

private:
    // The address is bound with port 0, which makes the kernel pick a free one; getsockname then
    // reads it back. The socket is closed so that the child can bind the number itself.
    static int freePort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(s);
        return ntohs(address.sin_port);
    }
    // Proves only that a TCP connection is taken; no request is sent and no TLS handshake made.
    bool accepts() const
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(s);
        return ok;
    }

    pid_t m_pid = 0;
    int m_port = 0;
    std::string m_scheme;
    bool m_running = false;
};

// Certificates the openssl command makes for 127.0.0.1 and localhost in
// folder: "self.pem" signed by its own key, and "issued.pem" issued by the
// authority "authority.pem" (each with its "...key.pem"). false when the
// command failed.
inline bool makeTestCertificates(const std::filesystem::path& folder)
{
    const std::string f = folder.string();
    // -nodes leaves the keys unencrypted, so the server can load them without a passphrase.
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string names = "subjectAltName=IP:127.0.0.1,DNS:localhost";
    // The commands are joined with &&, so the first failure skips the rest and becomes the exit
    // status. The self-signed certificate gets its names through -addext, the issued one from
    // names.ext when the authority signs it.
    const std::string script = "cd '" + f + "' && { printf '" + names + "' > names.ext"
        + " && openssl req -x509 " + key
        + " -keyout selfkey.pem -out self.pem -days 2 -subj /CN=127.0.0.1 -addext " + names
        + " && openssl req -x509 " + key
        + " -keyout authoritykey.pem -out authority.pem -days 2 -subj /CN=Page-Test-Authority"
        + " && openssl req " + key + " -keyout issuedkey.pem -out issued.csr -subj /CN=127.0.0.1"
        + " && openssl x509 -req -in issued.csr -CA authority.pem -CAkey authoritykey.pem -CAcreateserial"
        + " -out issued.pem -days 2 -extfile names.ext; } >/dev/null 2>&1";
    return std::system(script.c_str()) == 0;
}
