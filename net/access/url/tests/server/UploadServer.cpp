// net/access/url/tests/server/UploadServer.cpp
//
// The HTTP server the file uploads' end-to-end tests send to: a small
// server of its own on 127.0.0.1 (it shares no code with the client).
//
//   upload_server [--log FILE] [--script FILE]
//
// It prints the port it listens on as the first line of its output
// (--script is taken and ignored, as the other in-tree peers take it), then
// reads each request (its head and a body of Content-Length bytes) and
// answers 200 with the text "order received". The log holds, per request,
// "request METHOD PATH", "header NAME: VALUE" per header line, "body
// LENGTH" and then the body's bytes as they came, and "answered".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

FILE* g_log = nullptr;

void logText(const std::string& text)
{
    if (!g_log)
        return;
    std::fwrite(text.data(), 1, text.size(), g_log);
    std::fflush(g_log);
}

void serve(int client)
{
    std::string data;
    char buffer[65536];
    size_t headEnd = std::string::npos;
    size_t want = 0;
    for (;;) {
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + want)
            break;
        const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
        if (count <= 0)
            return;
        data.append(buffer, size_t(count));
        if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
            const std::string head = data.substr(0, headEnd + 2);
            size_t at = head.find("\r\n");
            const std::string requestLine = head.substr(0, at);
            const size_t space = requestLine.find(' ');
            logText("request " + requestLine.substr(0, space) + " "
                + requestLine.substr(space + 1, requestLine.rfind(' ') - space - 1) + "\n");
            while (at + 2 < head.size()) {
                const size_t end = head.find("\r\n", at + 2);
                const std::string line = head.substr(at + 2, end - at - 2);
                logText("header " + line + "\n");
                if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0)
                    want = size_t(std::strtoul(line.c_str() + 15, nullptr, 10));
                at = end;
            }
        }
    }
    logText("body " + std::to_string(want) + "\n" + data.substr(headEnd + 4, want) + "\n");
    const std::string reply = "order received";
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
        + std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply;
    for (size_t sent = 0; sent < response.size();) {
        const ssize_t count = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return;
        sent += size_t(count);
    }
    logText("answered\n");
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--log") == 0)
            g_log = std::fopen(argv[++i], "w");
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 8) != 0)
        return 1;
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("%d\n", int(ntohs(address.sin_port)));
    std::fflush(stdout);
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0)
            return 0;
        serve(client);
        ::shutdown(client, SHUT_WR);
        while (::recv(client, &on, sizeof on, 0) > 0) { }
        ::close(client);
    }
}
