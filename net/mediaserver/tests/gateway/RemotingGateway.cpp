// net/mediaserver/tests/gateway/RemotingGateway.cpp
//
// The HTTP remoting gateway the client's end-to-end tests talk to: a small
// server of its own, written from the packet format alone (it shares no code
// with the client), on 127.0.0.1.
//
//   remoting_gateway [--log FILE] [--policy FILE]
//
// It prints the port it listens on as the first line of its output, then
// answers each POST: the packet's headers and messages are read and logged,
// and every message that names a response gets one answer, "<response>/
// onResult": "echo" with its first argument, "add" with the sum of its
// number arguments; any other method gets "<response>/onStatus" with the
// text "no such method". The log has one line per event: "request PATH
// TYPE LENGTH", "header NAME", "message TARGET RESPONSE HEX" (the body),
// "answered N". With --policy, a request for "/crossdomain.xml" is
// answered with that file's text, as a host's policy file.
#include "net/mediaserver/tests/WireText.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using mediaserver_wire::hexOf;
using mediaserver_wire::text16;
using mediaserver_wire::u16;
using mediaserver_wire::u32;

FILE* g_log = nullptr;

void logLine(const std::string& line)
{
    if (!g_log)
        return;
    std::fprintf(g_log, "%s\n", line.c_str());
    std::fflush(g_log);
}

// A reader over the packet that fails (nullopt) at its end instead of
// reading past it.
class PacketReader {
public:
    explicit PacketReader(const std::string& bytes)
        : m_bytes(bytes)
    {
    }
    std::optional<uint32_t> u16() { return number(2); }
    std::optional<uint32_t> u32() { return number(4); }
    std::optional<std::string> bytes(size_t count)
    {
        if (m_bytes.size() - m_at < count)
            return std::nullopt;
        std::string out = m_bytes.substr(m_at, count);
        m_at += count;
        return out;
    }
    std::optional<std::string> text()
    {
        const std::optional<uint32_t> length = u16();
        return length ? bytes(*length) : std::nullopt;
    }
    // One value of the ZMF version-0 form, as its bytes: the kinds an
    // argument of the tests takes (number, boolean, text, null, undefined).
    std::optional<std::string> value()
    {
        const size_t start = m_at;
        const std::optional<std::string> marker = bytes(1);
        if (!marker)
            return std::nullopt;
        std::optional<std::string> rest;
        switch (uint8_t((*marker)[0])) {
        case 0x00:
            rest = bytes(8);
            break;
        case 0x01:
            rest = bytes(1);
            break;
        case 0x02:
            rest = text();
            break;
        case 0x05:
        case 0x06:
            rest = std::string();
            break;
        default:
            return std::nullopt;
        }
        if (!rest)
            return std::nullopt;
        return m_bytes.substr(start, m_at - start);
    }

private:
    std::optional<uint32_t> number(size_t count)
    {
        const std::optional<std::string> raw = bytes(count);
        if (!raw)
            return std::nullopt;
        uint32_t out = 0;
        for (unsigned char c : *raw)
            out = out << 8 | c;
        return out;
    }

    const std::string& m_bytes;
    size_t m_at = 0;
};

std::string zmfText(const std::string& value)
{
    return "\x02" + text16(value);
}

double numberOf(const std::string& value)
{
    uint64_t bits = 0;
    for (size_t i = 1; i < 9; ++i)
        bits = bits << 8 | uint8_t(value[i]);
    double out = 0;
    std::memcpy(&out, &bits, 8);
    return out;
}

std::string zmfNumber(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    std::string out(1, '\0');
    for (int shift = 56; shift >= 0; shift -= 8)
        out += char((bits >> shift) & 0xFF);
    return out;
}

// The answer of one call: target suffix and body.
std::pair<std::string, std::string> answer(
    const std::string& method, const std::vector<std::string>& arguments)
{
    if (method == "echo")
        return { "/onResult", arguments.empty() ? std::string("\x05") : arguments[0] };
    if (method == "add") {
        double sum = 0;
        for (const std::string& argument : arguments)
            if (argument[0] == 0x00)
                sum += numberOf(argument);
        return { "/onResult", zmfNumber(sum) };
    }
    return { "/onStatus", zmfText("no such method") };
}

// The reply packet of a request packet; empty when the packet is broken.
std::string serve(const std::string& packet)
{
    PacketReader in(packet);
    const std::optional<uint32_t> version = in.u16();
    const std::optional<uint32_t> headerCount = in.u16();
    if (!version || !headerCount)
        return std::string();
    for (uint32_t i = 0; i < *headerCount; ++i) {
        const std::optional<std::string> name = in.text();
        const std::optional<std::string> mustUnderstand = in.bytes(1);
        const std::optional<uint32_t> length = in.u32();
        const std::optional<std::string> value = length ? in.bytes(*length) : std::nullopt;
        if (!name || !mustUnderstand || !value)
            return std::string();
        logLine("header " + *name);
    }
    const std::optional<uint32_t> messageCount = in.u16();
    if (!messageCount)
        return std::string();
    std::string messages;
    uint32_t answered = 0;
    for (uint32_t i = 0; i < *messageCount; ++i) {
        const std::optional<std::string> target = in.text();
        const std::optional<std::string> response = in.text();
        const std::optional<uint32_t> length = in.u32();
        const std::optional<std::string> body = length ? in.bytes(*length) : std::nullopt;
        if (!target || !response || !body)
            return std::string();
        logLine("message " + *target + " " + *response + " " + hexOf(*body));
        // The body is a strict array of the call's arguments.
        std::vector<std::string> arguments;
        PacketReader args(*body);
        const std::optional<std::string> marker = args.bytes(1);
        const std::optional<uint32_t> count = args.u32();
        if (marker && (*marker)[0] == 0x0A && count)
            for (uint32_t n = 0; n < *count; ++n)
                if (std::optional<std::string> value = args.value())
                    arguments.push_back(*value);
        if (*response == "/" || response->empty())
            continue;
        const auto [suffix, value] = answer(*target, arguments);
        messages += text16(*response + suffix) + text16("null") + u32(value.size()) + value;
        ++answered;
    }
    logLine("answered " + std::to_string(answered));
    return u16(*version) + u16(0) + u16(answered) + messages;
}

bool readRequest(int client, std::string& path, std::string& type, std::string& body)
{
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (::read(client, &c, 1) != 1 || head.size() > 65536)
            return false;
        head += c;
    }
    const size_t space = head.find(' ');
    path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
    size_t length = 0;
    size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        const std::string line = head.substr(at, head.find("\r\n", at) - at);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        for (char& ch : name)
            ch = char(std::tolower(uint8_t(ch)));
        const std::string value = line.substr(line.find_first_not_of(' ', colon + 1));
        if (name == "content-length")
            length = size_t(std::strtoul(value.c_str(), nullptr, 10));
        else if (name == "content-type")
            type = value;
    }
    if (length > (1u << 24))
        return false;
    body.resize(length);
    for (size_t done = 0; done < length;) {
        const ssize_t got = ::read(client, body.data() + done, length - done);
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

void writeAll(int client, const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(client, bytes.data() + done, bytes.size() - done);
        if (put <= 0)
            return;
        done += size_t(put);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string policy;
    bool hasPolicy = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--log") == 0) {
            g_log = std::fopen(argv[++i], "w");
        } else if (std::strcmp(argv[i], "--policy") == 0) {
            std::ifstream file(argv[++i], std::ios::binary);
            policy.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            hasPolicy = true;
        }
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 8) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 1;
    std::printf("%u\n", unsigned(ntohs(address.sin_port)));
    std::fflush(stdout);
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0)
            continue;
        std::string path, type, body;
        while (readRequest(client, path, type, body)) {
            logLine("request " + path + " " + type + " " + std::to_string(body.size()));
            if (hasPolicy && path == "/crossdomain.xml") {
                writeAll(client,
                    "HTTP/1.1 200 OK\r\nContent-Type: text/x-cross-domain-policy\r\nContent-Length: "
                        + std::to_string(policy.size()) + "\r\nConnection: close\r\n\r\n" + policy);
                break;
            }
            const std::string reply = serve(body);
            const std::string status = reply.empty() ? "400 Bad Request" : "200 OK";
            writeAll(client,
                "HTTP/1.1 " + status + "\r\nContent-Type: application/x-zmf\r\nContent-Length: "
                    + std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
            break;
        }
        ::close(client);
    }
}
