// tools/debug/host/DebuggerHostMain.cpp: the debugger host of the tests. It
// listens on 127.0.0.1 (port 7935 unless told) for a player, or dials a
// listening player, then logs every message the player sends, one line
// each, and sends the commands it is told to when given messages arrive.
// Every message 25 (end of a frame) is answered with command 23 after the
// scripted commands, so the player goes on.
//
//   debughost [--listen PORT | --connect HOST:PORT] [--timeout SECONDS]
//             [--on TYPE:NTH=CODE[/HEX][@DELAY_MS]]...
//
// A log line: "message TYPE LENGTH" and, for messages that carry texts
// (5, 12, 32), each text in double quotes, for a module (14) its number,
// name and source, for a fault (36) its text, for a module count (20) the
// count and the movie's index, for a halt (16) and its call stack (27) the module and line of
// the innermost frame, for a value (30) its name, type code and (number,
// string or object) text, for the player's state and the
// legacy object reports (0, 3, 4, 10, 11, 28) the payload in hexadecimal; a command sent: "sent CODE". The
// host ends when the player closes the connection (status 0), or when the
// time is up (status 3).
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Rule {
    uint32_t type = 0;
    int nth = 1;
    uint32_t code = 0;
    std::vector<uint8_t> payload;
    int delayMs = 0;
};

struct Options {
    int listenPort = 7935;
    std::string connectHost;
    int connectPort = 0;
    int timeoutSeconds = 30;
    std::vector<Rule> rules;
};

using Clock = std::chrono::steady_clock;

bool parseHex(const std::string& text, std::vector<uint8_t>& out)
{
    if (text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (!end || *end)
            return false;
        out.push_back(uint8_t(value));
    }
    return true;
}

// TYPE:NTH=CODE[/HEX][@DELAY_MS]
bool parseRule(const std::string& text, Rule& rule)
{
    unsigned type = 0, code = 0;
    int nth = 0, used = 0;
    if (std::sscanf(text.c_str(), "%u:%d=%u%n", &type, &nth, &code, &used) != 3 || nth < 1)
        return false;
    rule.type = type;
    rule.nth = nth;
    rule.code = code;
    std::string rest = text.substr(size_t(used));
    if (const size_t at = rest.find('@'); at != std::string::npos) {
        rule.delayMs = std::atoi(rest.c_str() + at + 1);
        rest.resize(at);
    }
    if (!rest.empty())
        return rest[0] == '/' && parseHex(rest.substr(1), rule.payload);
    return true;
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value)
            return false;
        ++i;
        if (arg == "--listen") {
            options.listenPort = std::atoi(value);
        } else if (arg == "--connect") {
            const std::string target = value;
            const size_t colon = target.rfind(':');
            if (colon == std::string::npos)
                return false;
            options.connectHost = target.substr(0, colon);
            options.connectPort = std::atoi(target.c_str() + colon + 1);
        } else if (arg == "--timeout") {
            options.timeoutSeconds = std::atoi(value);
        } else if (arg == "--on") {
            Rule rule;
            if (!parseRule(value, rule))
                return false;
            options.rules.push_back(rule);
        } else {
            return false;
        }
    }
    return true;
}

uint32_t word(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void appendWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

bool sendAll(int descriptor, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

bool sendCommand(int descriptor, uint32_t code, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> frame;
    appendWord(frame, uint32_t(payload.size()));
    appendWord(frame, code);
    frame.insert(frame.end(), payload.begin(), payload.end());
    std::printf("sent %u\n", code);
    std::fflush(stdout);
    return sendAll(descriptor, frame);
}

void logMessage(uint32_t type, const uint8_t* payload, size_t length)
{
    std::string line = "message " + std::to_string(type) + " " + std::to_string(length);
    if (type == 5 || type == 12 || type == 32) {
        size_t at = 0;
        while (at < length) {
            const void* nul = std::memchr(payload + at, 0, length - at);
            const size_t end = nul ? size_t(static_cast<const uint8_t*>(nul) - payload) : length;
            line += " \"" + std::string(reinterpret_cast<const char*>(payload + at), end - at) + "\"";
            at = end + 1;
        }
    } else if (type == 14 && length >= 8) {
        // A module: its number, then its name and source text, each line
        // break of the source written as \n so the record stays one line.
        line += " " + std::to_string(word(payload));
        size_t at = 8;
        for (int text = 0; text < 2 && at < length; ++text) {
            const void* nul = std::memchr(payload + at, 0, length - at);
            const size_t end = nul ? size_t(static_cast<const uint8_t*>(nul) - payload) : length;
            std::string value;
            for (size_t i = at; i < end; ++i)
                value += payload[i] == '\n' ? std::string("\\n") : std::string(1, char(payload[i]));
            line += " \"" + value + "\"";
            at = end + 1;
        }
    } else if (type == 36 && length >= 4) {
        // A fault: its text (the thrown value and the stack), each line
        // break written as \n so the record stays one line.
        const void* nul = std::memchr(payload + 4, 0, length - 4);
        const size_t end = nul ? size_t(static_cast<const uint8_t*>(nul) - payload) : length;
        std::string value;
        for (size_t i = 4; i < end; ++i)
            value += payload[i] == '\n' ? std::string("\\n") : std::string(1, char(payload[i]));
        line += " \"" + value + "\"";
    } else if (type == 20 && length >= 8) {
        // A module count and the movie's index.
        line += " " + std::to_string(word(payload)) + " " + std::to_string(word(payload + 4));
    } else if ((type == 16 || type == 27) && length >= 4) {
        // A halt and its call stack: where the innermost frame stands, as
        // module and line.
        const uint32_t location = word(payload);
        line += " " + std::to_string(location & 0xFFFF) + " " + std::to_string(location >> 16);
    } else if (type == 30 && length >= 8 + 1 + 6) {
        // A value record: its name, and the text of a number or string.
        size_t at = 8;
        const void* nul = std::memchr(payload + at, 0, length - at);
        const size_t end = nul ? size_t(static_cast<const uint8_t*>(nul) - payload) : length;
        line += " \"" + std::string(reinterpret_cast<const char*>(payload + at), end - at) + "\"";
        at = end + 1;
        if (at + 6 <= length) {
            const uint32_t kind = uint32_t(payload[at]) | uint32_t(payload[at + 1]) << 8;
            line += " " + std::to_string(kind);
            at += 6;
            // An object's text follows its identity and three fields.
            if (kind == 3)
                at += 16;
            if ((kind == 0 || kind == 2 || kind == 3) && at < length) {
                const void* close = std::memchr(payload + at, 0, length - at);
                const size_t stop = close ? size_t(static_cast<const uint8_t*>(close) - payload) : length;
                line += " \"" + std::string(reinterpret_cast<const char*>(payload + at), stop - at) + "\"";
            }
        }
    } else if ((type == 62 || type == 26) && length >= 4) {
        line += " " + std::to_string(word(payload));
    } else if (type == 0 || type == 3 || type == 4 || type == 10 || type == 11 || type == 28) {
        // The player's state and the legacy object reports, byte for byte.
        static const char kHex[] = "0123456789abcdef";
        line += " ";
        for (size_t i = 0; i < length; ++i) {
            line += kHex[payload[i] >> 4];
            line += kHex[payload[i] & 15];
        }
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int listenAndAccept(int port, Clock::time_point deadline)
{
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0)
        return -1;
    const int reuse = 1;
    ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(server, 1) != 0) {
        std::fprintf(stderr, "debughost: cannot listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
        ::close(server);
        return -1;
    }
    std::printf("listening %d\n", port);
    std::fflush(stdout);
    int connection = -1;
    while (connection < 0 && Clock::now() < deadline) {
        pollfd entry { server, POLLIN, 0 };
        if (::poll(&entry, 1, 50) > 0)
            connection = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    }
    ::close(server);
    return connection;
}

int dial(const std::string& host, int port, Clock::time_point deadline)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return -1;
    int connection = -1;
    while (connection < 0 && Clock::now() < deadline) {
        const int attempt = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (attempt >= 0 && ::connect(attempt, found->ai_addr, found->ai_addrlen) == 0) {
            connection = attempt;
            break;
        }
        if (attempt >= 0)
            ::close(attempt);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::freeaddrinfo(found);
    return connection;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
            "usage: debughost [--listen PORT | --connect HOST:PORT] [--timeout SECONDS] "
            "[--on TYPE:NTH=CODE[/HEX][@DELAY_MS]]...\n");
        return 2;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
    const int connection = options.connectHost.empty()
        ? listenAndAccept(options.listenPort, deadline)
        : dial(options.connectHost, options.connectPort, deadline);
    if (connection < 0) {
        std::fprintf(stderr, "debughost: no player connected\n");
        return 3;
    }
    std::printf("connected\n");
    std::fflush(stdout);
    std::map<uint32_t, int> seen;
    std::vector<uint8_t> buffer;
    uint8_t chunk[4096];
    for (;;) {
        if (Clock::now() >= deadline) {
            std::fprintf(stderr, "debughost: time is up\n");
            ::close(connection);
            return 3;
        }
        pollfd entry { connection, POLLIN, 0 };
        if (::poll(&entry, 1, 50) <= 0)
            continue;
        const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0)
            break;
        buffer.insert(buffer.end(), chunk, chunk + got);
        while (buffer.size() >= 8 && buffer.size() - 8 >= word(buffer.data())) {
            const uint32_t length = word(buffer.data());
            const uint32_t type = word(buffer.data() + 4);
            logMessage(type, buffer.data() + 8, length);
            const int nth = ++seen[type];
            for (const Rule& rule : options.rules) {
                if (rule.type != type || rule.nth != nth)
                    continue;
                if (rule.delayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
                sendCommand(connection, rule.code, rule.payload);
            }
            if (type == 25)
                sendCommand(connection, 23, {});
            buffer.erase(buffer.begin(), buffer.begin() + 8 + length);
        }
    }
    std::printf("closed\n");
    std::fflush(stdout);
    ::close(connection);
    return 0;
}
