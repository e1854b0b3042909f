// Stream sockets end to end: the main program plays the sockets movie
// (HostSockets, tests/script/HostScript.decl), whose script reads the port
// of the test's echo peer from a file beside it and talks to the peer
// through a Socket (a word and an int, read back typed, and the
// OutputProgressEvent that tells all its bytes went), an XMLSocket
// (one zero-ended message), a DatagramSocket (one datagram) and a second
// Socket (a number as an object of encoding 0, read back). The peer,
// a process of the test's own on 127.0.0.1, logs the bytes it echoes and
// closes each connection once its message is back, which the movie hears
// as "close". A SecureSocket uploads a text to the TLS echo peer, whose
// certificate authority (made for the test) the program trusts as its
// whole certificate store, and traces the status and the echo.
#include "net/access/sockets/tests/TlsPeer.h"
#include "platform/ios/services/tests/TestCertificates.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace linuxhost::socketsprogram {
namespace {

// A peer on 127.0.0.1 that echoes what each connection sends and writes
// it to its log as a line of hexadecimal digits once the connection's
// message is complete: nine bytes, or a message ended by a zero byte that
// starts with 's'; then it closes that connection. Datagrams to the same
// port number are echoed and logged after "udp ". It makes only system
// calls after the fork.
class EchoPeer {
public:
    explicit EchoPeer(const std::string& logPath)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_listener, 4) != 0)
            return;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        // The datagram echo on the same port number.
        m_datagrams = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (::bind(m_datagrams, reinterpret_cast<sockaddr*>(&address), length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        m_pid = ::fork();
        if (m_pid == 0)
            serve(log);
        ::close(log);
    }
    ~EchoPeer()
    {
        ::close(m_listener);
        ::close(m_datagrams);
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    uint16_t port() const { return m_port; }

private:
    struct Connection {
        int descriptor = -1;
        uint8_t bytes[64];
        size_t count = 0;
    };

    // Bytes as a line of hexadecimal digits, after prefix.
    static void logLine(int log, const char* prefix, const uint8_t* bytes, size_t count)
    {
        static const char kDigits[] = "0123456789abcdef";
        char line[2 * 256 + 8];
        size_t at = 0;
        for (; prefix[at]; ++at)
            line[at] = prefix[at];
        for (size_t i = 0; i < count && i < 256; ++i) {
            line[at++] = kDigits[bytes[i] >> 4];
            line[at++] = kDigits[bytes[i] & 15];
        }
        line[at++] = '\n';
        if (::write(log, line, at) < 0)
            ::_exit(1);
    }

    static bool complete(const Connection& c)
    {
        return c.count >= 9 || (c.count > 1 && c.bytes[0] == 's' && c.bytes[c.count - 1] == 0);
    }

    [[noreturn]] void serve(int log)
    {
        Connection connections[4];
        for (;;) {
            pollfd watched[6];
            nfds_t n = 0;
            watched[n++] = { m_listener, POLLIN, 0 };
            watched[n++] = { m_datagrams, POLLIN, 0 };
            for (Connection& c : connections)
                if (c.descriptor >= 0)
                    watched[n++] = { c.descriptor, POLLIN, 0 };
            if (::poll(watched, n, -1) < 0)
                ::_exit(1);
            if (watched[0].revents & POLLIN) {
                const int accepted = ::accept(m_listener, nullptr, nullptr);
                for (Connection& c : connections)
                    if (c.descriptor < 0 && accepted >= 0) {
                        c.descriptor = accepted;
                        c.count = 0;
                        break;
                    }
            }
            if (watched[1].revents & POLLIN) {
                uint8_t datagram[256];
                sockaddr_in from {};
                socklen_t fromLength = sizeof from;
                const ssize_t got = ::recvfrom(m_datagrams, datagram, sizeof datagram, 0,
                    reinterpret_cast<sockaddr*>(&from), &fromLength);
                if (got > 0) {
                    logLine(log, "udp ", datagram, size_t(got));
                    ::sendto(m_datagrams, datagram, size_t(got), 0, reinterpret_cast<sockaddr*>(&from),
                        fromLength);
                }
            }
            for (Connection& c : connections) {
                if (c.descriptor < 0)
                    continue;
                pollfd one = { c.descriptor, POLLIN, 0 };
                if (::poll(&one, 1, 0) <= 0)
                    continue;
                const ssize_t got = ::recv(c.descriptor, c.bytes + c.count, sizeof c.bytes - c.count, 0);
                if (got <= 0 || ::send(c.descriptor, c.bytes + c.count, size_t(got), MSG_NOSIGNAL) != got) {
                    ::close(c.descriptor);
                    c.descriptor = -1;
                    continue;
                }
                c.count += size_t(got);
                if (!complete(c) && c.count < sizeof c.bytes)
                    continue;
                logLine(log, "", c.bytes, c.count);
                ::close(c.descriptor);
                c.descriptor = -1;
            }
        }
    }

    int m_listener = -1;
    int m_datagrams = -1;
    uint16_t m_port = 0;
    pid_t m_pid = -1;
};

// The sockets movie played once by the main program against the echo peer
// and the TLS peer: its run, and what each peer logged. Every test reads
// the same run; the folder goes with the process.
struct SocketsRun {
    SocketsRun()
        : dir(std::filesystem::temp_directory_path().string() + "/vh-sockets-" + std::to_string(getpid()))
    {
        std::filesystem::create_directories(dir);
        EchoPeer peer(dir + "/peer.log");
        std::filesystem::copy_file(VH_SOCKETS_MOVIE, dir + "/sockets.qmv");
        std::ofstream(dir + "/sockets-port.txt") << peer.port();
        TestCertificates certificates("IP:127.0.0.1");
        TlsPeer tlsPeer(TLS_ECHO_PEER_PATH, certificates.certificate(), certificates.key(),
            { "--log", dir + "/tls-peer.log" });
        std::ofstream(dir + "/sockets-tls-port.txt") << tlsPeer.port();
        started = peer.port() != 0 && certificates.made() && tlsPeer.port() != 0;
        if (!started)
            return;
        // The movie ends the run once every socket has ended; the program's
        // certificate store is the test's authority alone.
        run = runProgramAt(("SSL_CERT_FILE='" + certificates.authority() + "' " VH_PARLOUR).c_str(),
            "--frames 100000 --png-every 0 " + dir + "/sockets.qmv");
        std::ifstream log(dir + "/peer.log");
        std::stringstream lines;
        lines << log.rdbuf();
        peerLines = lines.str();
        // "sundae upload", as the TLS peer read it: logged when it hears the
        // close, which may come just after the program's end.
        for (int i = 0; i < 300 && tlsLines.empty(); ++i) {
            std::ifstream tlsLog(dir + "/tls-peer.log");
            tlsLines.assign(std::istreambuf_iterator<char>(tlsLog), std::istreambuf_iterator<char>());
            if (tlsLines.empty())
                ::usleep(10000);
        }
    }
    ~SocketsRun() { std::filesystem::remove_all(dir); }

    std::string dir;
    bool started = false;
    ProgramRun run;
    std::string peerLines;
    std::string tlsLines;
};

const SocketsRun& socketsRun()
{
    static const SocketsRun made;
    return made;
}

// What the stream, XML and datagram sockets trace, and what the echo peer
// read of them: "hello" and 2027 big-endian; "scoop" and its zero byte.
// The object socket's number, written and read back in encoding 0.
constexpr const char* kPlainLines[] = { "Socket connect\n", "Socket echo hello 2027\n", "Socket close\n",
    "Socket [OutputProgressEvent type=\"outputProgress\" bubbles=false cancelable=false eventPhase=2 "
    "bytesPending=0 bytesTotal=9]\n",
    "XMLSocket connect\n", "XMLSocket data scoop\n", "XMLSocket close\n", "DatagramSocket data cone\n",
    "Socket object 2027.5\n", "Socket object close\n" };
constexpr const char* kPeerLines[]
    = { "68656c6c6f000007eb\n", "73636f6f7000\n", "udp 636f6e65\n", "00409fae0000000000\n" };

void expectThePlainSocketsTalkedAndClosed(const SocketsRun& sockets)
{
    ASSERT_TRUE(sockets.started);
    const ProgramRun& run = sockets.run;
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* line : kPlainLines)
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    EXPECT_EQ(run.output.find("HostSockets ioError"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("HostSockets securityError"), std::string::npos) << run.output;
    for (const char* line : kPeerLines)
        EXPECT_NE(sockets.peerLines.find(line), std::string::npos) << sockets.peerLines;
}

TEST(SocketsProgramTest, AMoviesStreamXMLDatagramAndSecureSocketsTalkToPeersAndHearThemClose)
{
    const SocketsRun& sockets = socketsRun();
    expectThePlainSocketsTalkedAndClosed(sockets);
    for (const char* line : { "SecureSocket connect trusted\n", "SecureSocket echo sundae upload\n" })
        EXPECT_NE(sockets.run.output.find(line), std::string::npos) << line << sockets.run.output;
    EXPECT_EQ(sockets.tlsLines, "tls 73756e6461652075706c6f6164\n");
}

// The stream, XML and datagram sockets of the same run, under the name the
// test had before the secure socket joined it.
TEST(SocketsProgramTest, AMoviesStreamXMLAndDatagramSocketsTalkToAPeerAndHearItClose)
{
    expectThePlainSocketsTalkedAndClosed(socketsRun());
}

} // namespace
} // namespace linuxhost::socketsprogram
