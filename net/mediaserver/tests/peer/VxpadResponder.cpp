// net/mediaserver/tests/peer/VxpadResponder.cpp
//
// The proxy-discovery responder the client's tests talk to: a small UDP
// server of its own on 127.0.0.1, written from the DHCP message format
// alone (it shares no code with the client).
//
//   vxpad_responder [--log FILE] [--script FILE] [--reply TEXT]...
//                   [--banner TEXT] [--xid-offset N]
//
// It prints the port it listens on as the first line of its output. To each
// request it answers one DHCP ACK per --reply, in order, whose option 43 is
// that text, option 60 the --banner (default the client's own banner) and
// transaction id the request's plus --xid-offset. The log has a line
// "request zone=Z uri=U op=O type=T" per request, "acknowledged" for each
// one-byte acknowledgement back, and "sent N" after the replies.
// --script is taken and ignored, as the test's process helper passes one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

FILE* g_log = nullptr;

void logText(const std::string& line)
{
    if (!g_log)
        return;
    std::fprintf(g_log, "%s\n", line.c_str());
    std::fflush(g_log);
}

// The value of key in a "k=v;k=v" text, or empty.
std::string field(const std::string& text, const std::string& key)
{
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(';', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(at, end - at);
        if (item.compare(0, key.size() + 1, key + "=") == 0)
            return item.substr(key.size() + 1);
        at = end + 1;
    }
    return std::string();
}

void addOption(std::vector<uint8_t>& out, uint8_t code, const std::string& data)
{
    out.push_back(code);
    out.push_back(uint8_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> replies;
    std::string banner = "Korvath Vexa Proxy Auto-Discovery";
    uint32_t xidOffset = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--log" && i + 1 < argc)
            g_log = std::fopen(argv[++i], "w");
        else if (option == "--script" && i + 1 < argc)
            ++i;
        else if (option == "--reply" && i + 1 < argc)
            replies.push_back(argv[++i]);
        else if (option == "--banner" && i + 1 < argc)
            banner = argv[++i];
        else if (option == "--xid-offset" && i + 1 < argc)
            xidOffset = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    }
    const int handle = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(handle, reinterpret_cast<sockaddr*>(&address), length) != 0)
        return 2;
    ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("%u\n", ntohs(address.sin_port));
    std::fflush(stdout);
    uint8_t datagram[2048];
    for (;;) {
        sockaddr_storage from {};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(
            handle, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0)
            return 0;
        if (got == 1) {
            logText("acknowledged");
            continue;
        }
        if (got < 240)
            continue;
        // The request's options: 43 and 53 are what the log shows.
        std::string vendor;
        int type = -1;
        for (ssize_t at = 240; at < got;) {
            const uint8_t code = datagram[at++];
            if (code == 0 || code == 255)
                continue;
            if (at >= got)
                break;
            const uint8_t size = datagram[at++];
            if (at + size > got)
                break;
            if (code == 43)
                vendor.assign(reinterpret_cast<const char*>(datagram + at), size);
            if (code == 53 && size == 1)
                type = datagram[at];
            at += size;
        }
        logText("request zone=" + field(vendor, "zone") + " uri=" + field(vendor, "uri")
            + " op=" + std::to_string(datagram[0]) + " type=" + std::to_string(type));
        uint32_t xid;
        std::memcpy(&xid, datagram + 4, 4);
        xid += xidOffset;
        for (const std::string& text : replies) {
            std::vector<uint8_t> out(240, 0);
            out[0] = 2;
            std::memcpy(out.data() + 4, &xid, 4);
            const uint8_t cookie[4] = { 99, 130, 83, 99 };
            std::memcpy(out.data() + 236, cookie, 4);
            addOption(out, 43, text);
            addOption(out, 53, std::string(1, char(5)));
            addOption(out, 60, banner);
            out.push_back(255);
            ::sendto(handle, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
        }
        logText("sent " + std::to_string(replies.size()));
    }
}
