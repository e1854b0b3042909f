// tools/telemetry/host/TelemetryHostMain.cpp
//
// tlmhost: a profiling host for the tests. It listens on 127.0.0.1 (an
// ephemeral port, written to --port-file once it listens), accepts one
// player, writes each record it decodes to --log as one line, and follows
// --script, whose lines are
//   on <name>[*<n>] send <method> <parameter>|- <id>|-
//   on <name>[*<n>] quit
// fired once, at the n-th (default first) record whose name member (or, for
// other records, class name) is <name>, or begins with it when it ends in
// "."; the name "connect" fires as the player connects. A parameter "i:5" is an integer,
// "d:5" a double, anything else a string. It ends when the player goes or
// a quit fires.
#include "tools/telemetry/TlmBufferedOutput.h"
#include "tools/telemetry/TlmCodecContext.h"
#include "tools/telemetry/TlmGenericObject.h"
#include "tools/telemetry/TlmReadRefs.h"
#include "tools/telemetry/TlmRingInput.h"
#include "tools/telemetry/TlmValueList.h"
#include "tools/telemetry/TlmWriteRefs.h"
#include "tools/telemetry/host/TelemetryHostLog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

struct ScriptLine {
    std::string name;
    int occurrence = 1;
    bool quit = false;
    std::string method, parameter, id;
    int seen = 0;
    bool fired = false;
};

std::vector<ScriptLine> readScript(const char* path)
{
    std::vector<ScriptLine> lines;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream words(text);
        std::string on, target, action;
        if (!(words >> on >> target >> action) || on != "on")
            continue;
        ScriptLine line;
        const size_t star = target.find('*');
        line.name = target.substr(0, star);
        if (star != std::string::npos)
            line.occurrence = std::atoi(target.c_str() + star + 1);
        line.quit = action == "quit";
        if (!line.quit && !(words >> line.method >> line.parameter >> line.id))
            continue;
        lines.push_back(line);
    }
    return lines;
}

class SocketSink final : public TlmSink {
public:
    explicit SocketSink(int fd)
        : m_fd(fd)
    {
    }
    void send(const uint8_t* bytes, uint32_t length) override
    {
        for (uint32_t sent = 0; sent < length;) {
            const ssize_t n = ::send(m_fd, bytes + sent, length - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += uint32_t(n);
        }
    }

private:
    int m_fd;
};

TlmStaticClass g_requestClass(".request", { "method", "params", "id" });

class RequestObject final : public TlmObject {
public:
    RequestObject(const ScriptLine& line, TlmCodecContext* context)
        : m_line(line)
        , m_params(new TlmValueList(context, true))
    {
        m_params->retain();
        const std::string& p = line.parameter;
        if (p.rfind("i:", 0) == 0)
            m_params->dense().writeInt(std::atoi(p.c_str() + 2));
        else if (p.rfind("d:", 0) == 0)
            m_params->dense().writeDouble(std::atof(p.c_str() + 2));
        else if (p != "-")
            m_params->dense().writeString(p.c_str());
    }
    ~RequestObject() override { m_params->release(); }
    TlmClass* classDescriptor() override { return &g_requestClass; }
    void writeSealedMembers(TlmOutput& output) override
    {
        output.writeString(m_line.method.c_str());
        if (m_line.parameter == "-")
            output.writeString(nullptr);
        else
            output.writeValueList(m_params);
        if (m_line.id == "-")
            output.writeString(nullptr);
        else
            output.writeInt(std::atoi(m_line.id.c_str()));
    }
    bool isTransient() const override { return true; }

private:
    const ScriptLine& m_line;
    TlmValueList* m_params;
};

// The name a script line matches: the record's first member when it is a
// string (its metric name), else its class name.
std::string recordName(TlmObject& record)
{
    if (auto* generic = dynamic_cast<TlmGenericObject*>(&record); generic && generic->sealedCount() > 0
        && generic->sealed(0).type() == 6
        && std::strcmp(record.classDescriptor()->className(), ".response") != 0)
        return generic->sealed(0).string();
    return record.classDescriptor()->className();
}

bool matches(const ScriptLine& line, const std::string& name)
{
    if (!line.name.empty() && line.name.back() == '.')
        return name.rfind(line.name, 0) == 0;
    return line.name == name;
}

// Runs the lines a record of this name fires; true when one quits.
bool fire(std::vector<ScriptLine>& script, const std::string& name, TlmBufferedOutput& output,
    SocketSink& sink, TlmCodecContext& context)
{
    for (ScriptLine& line : script) {
        if (line.fired || !matches(line, name) || ++line.seen < line.occurrence)
            continue;
        line.fired = true;
        if (line.quit)
            return true;
        RequestObject request(line, &context);
        output.writeObject(&request);
        sink.send(output.buffer(), output.pending());
        output.clearPending();
    }
    return false;
}

int listenOnLoopback(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(fd, 1) != 0)
        return -1;
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    const char* portFile = nullptr;
    const char* logPath = nullptr;
    const char* scriptPath = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--port-file"))
            portFile = argv[i + 1];
        else if (!std::strcmp(argv[i], "--log"))
            logPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--script"))
            scriptPath = argv[i + 1];
    }
    if (!portFile || !logPath) {
        std::fprintf(stderr, "usage: tlmhost --port-file <path> --log <path> [--script <path>]\n");
        return 2;
    }
    std::vector<ScriptLine> script = scriptPath ? readScript(scriptPath) : std::vector<ScriptLine> {};
    int port = 0;
    const int listener = listenOnLoopback(port);
    if (listener < 0) {
        std::perror("tlmhost: listen");
        return 1;
    }
    {
        // Written whole under another name, so a reader never sees half.
        const std::string temporary = std::string(portFile) + ".part";
        std::ofstream(temporary) << port << "\n";
        std::rename(temporary.c_str(), portFile);
    }
    FILE* log = std::fopen(logPath, "w");
    if (!log)
        return 1;
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    if (fd < 0)
        return 1;

    TlmReadRefs readRefs;
    TlmWriteRefs writeRefs;
    TlmCodecContext context(&writeRefs, &readRefs);
    TlmRingInput ring(&context, 1024, nullptr);
    SocketSink sink(fd);
    TlmBufferedOutput output(&context, 256, sink);
    bool quit = fire(script, "connect", output, sink, context);
    uint8_t buffer[16384];
    while (!quit) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t offset = 0; offset < n && !quit;) {
            const uint32_t room = ring.capacity() - ring.available();
            const uint32_t chunk = std::min<uint32_t>(uint32_t(n - offset), room);
            ring.append(buffer + offset, chunk);
            offset += chunk;
            TlmObject* record = nullptr;
            while (ring.readMessage(record)) {
                TlmRef hold(record);
                std::fprintf(log, "%s\n", formatTelemetryRecord(*record).c_str());
                std::fflush(log);
                const std::string name = recordName(*record);
                quit = fire(script, name, output, sink, context);
                if (quit)
                    break;
            }
            if (ring.isBroken()) {
                std::fprintf(log, "broken\n");
                quit = true;
            }
        }
    }
    std::fclose(log);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return 0;
}
