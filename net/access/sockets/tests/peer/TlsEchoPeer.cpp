// net/access/sockets/tests/peer/TlsEchoPeer.cpp: the TLS peer of the
// secure socket tests, benchmark and end-to-end run, a process of its own
// on 127.0.0.1.
//
//   tls_echo_peer CERTIFICATE KEY [--log FILE] [--mute] [--answer TEXT]
//                 [--sink-after MS]
//
// It writes the port it listens on as one line to its output, then serves
// one connection at a time until it is terminated: it echoes every byte it
// reads and, when the connection ends, appends "tls " and the bytes it
// read (at most 256, in hexadecimal) as a line to FILE. With --mute it
// accepts connections but never answers a handshake. With --answer it is a
// socket policy server: it reads a request up to its zero byte, answers
// TEXT and a zero byte, and closes. With --sink-after it completes the
// handshake, reads nothing for MS milliseconds (the client's socket buffers
// fill), then reads and drops everything and answers nothing.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

void logBytes(const char* path, const std::string& bytes)
{
    if (!path)
        return;
    static const char kDigits[] = "0123456789abcdef";
    std::string line = "tls ";
    for (size_t i = 0; i < bytes.size() && i < 256; ++i) {
        line += kDigits[uint8_t(bytes[i]) >> 4];
        line += kDigits[uint8_t(bytes[i]) & 15];
    }
    line += '\n';
    if (FILE* log = std::fopen(path, "a")) {
        std::fputs(line.c_str(), log);
        std::fclose(log);
    }
}

void echo(SSL* ssl, const char* logPath)
{
    std::vector<char> buffer(65536);
    std::string seen;
    int count;
    while ((count = SSL_read(ssl, buffer.data(), int(buffer.size()))) > 0) {
        if (seen.size() < 256)
            seen.append(buffer.data(), size_t(std::min<int>(count, int(256 - seen.size()))));
        for (int sent = 0; sent < count;) {
            const int wrote = SSL_write(ssl, buffer.data() + sent, count - sent);
            if (wrote <= 0)
                return logBytes(logPath, seen);
            sent += wrote;
        }
    }
    logBytes(logPath, seen);
}

void sinkAfter(SSL* ssl, int pauseMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    std::vector<char> buffer(65536);
    while (SSL_read(ssl, buffer.data(), int(buffer.size())) > 0) { }
}

void answer(SSL* ssl, const std::string& text)
{
    char byte = 1;
    while (byte != 0 && SSL_read(ssl, &byte, 1) == 1) { }
    SSL_write(ssl, text.c_str(), int(text.size() + 1));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
            "usage: %s CERTIFICATE KEY [--log FILE] [--mute] [--answer TEXT] [--sink-after MS]\n", argv[0]);
        return 2;
    }
    const char* logPath = nullptr;
    bool mute = false;
    const char* answerText = nullptr;
    int sinkPauseMs = -1;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc)
            logPath = argv[++i];
        else if (std::strcmp(argv[i], "--mute") == 0)
            mute = true;
        else if (std::strcmp(argv[i], "--answer") == 0 && i + 1 < argc)
            answerText = argv[++i];
        else if (std::strcmp(argv[i], "--sink-after") == 0 && i + 1 < argc)
            sinkPauseMs = std::atoi(argv[++i]);
    }
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context || SSL_CTX_use_certificate_chain_file(context, argv[1]) != 1
        || SSL_CTX_use_PrivateKey_file(context, argv[2], SSL_FILETYPE_PEM) != 1) {
        std::fprintf(stderr, "tls_echo_peer: cannot load %s and %s\n", argv[1], argv[2]);
        return 1;
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 8) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("tls_echo_peer");
        return 1;
    }
    std::printf("%d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    std::vector<int> held;
    for (;;) {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        if (mute) {
            // Kept open and never read: the client's handshake waits.
            held.push_back(connection);
            continue;
        }
        // Each echo leaves at once, never held back to fill a segment.
        int on = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, connection);
        if (SSL_accept(ssl) == 1) {
            if (answerText)
                answer(ssl, answerText);
            else if (sinkPauseMs >= 0)
                sinkAfter(ssl, sinkPauseMs);
            else
                echo(ssl, logPath);
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ERR_clear_error();
        ::close(connection);
    }
}
