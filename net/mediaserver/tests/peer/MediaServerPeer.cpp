// net/mediaserver/tests/peer/MediaServerPeer.cpp
//
// The media-server peer the client's tests and benchmarks talk to: a small
// server of its own, written from the wire format alone (it shares no code
// with the client), serving one connection on 127.0.0.1.
//
//   mediaserver_peer [--version N] [--log FILE] [--script FILE] [--reflect]
//                    [--quiet] [--count BYTES] [--raw-echo]
//                    [--raw-sink BYTES] [--refuse-streams]
//                    [--http] [--framing HEX] [--session-id TEXT]
//                    [--pipeline N] [--ident TEXT] [--port N]
//                    [--proxy-reply TEXT] [--recorded FILE] [--lead MS]
//                    [--record-to FILE] [--capabilities N]
//
// It prints the port it listens on as the first line of its output, then
// serves: the handshake (S0 = N, S1, S2 = C1), chunks both ways, protocol
// control and user control messages, acknowledgements every half window,
// and "_result" answers to commands ("echo" answered with its own values,
// the client's own answers not at all). Each line of the script is an action
// run once the handshake is done:
//   chunksize N | window N | bandwidth N TYPE | ping T
//   usercontrol EVENT STREAM [VALUE] | send TYPE STREAM HEX [TIME]
//   sendsize TYPE STREAM LENGTH | raw HEX | sleep MS | close
//   expect TYPE              read until a message of TYPE arrived
//   expect-command NAME      read until command NAME arrived, unanswered
//   answer                   answer the command expect-command held
//   await-command NAME       read until command NAME arrived, answering it
//                            and what came before as usual
// The log has one line per event: "handshake ...", "chunk ...",
// "message ...", "command ..." (then "values HEX", what follows the name
// and id, and "arguments ..." the same values as text: numbers, quoted
// strings, null, true and false, {k: v} objects), "answered ...", "end". "createStream" is answered with a
// new stream id, or with --refuse-streams an "_error" ("NetStream.Failed").
// --record-to writes every audio and video message that arrives, as it
// came and by its timestamp, to a VQV file (flushed tag by tag, so the file
// is whole at any moment), and answers "publish" with Publish.Start. --reflect sends every audio, video and
// data message back as it came;
// --capabilities answers "connect" with a properties object carrying that
// capabilities word before the status object;
// --count sends one data message back on stream 1 once that many bytes of
// video arrived. --raw-echo skips the protocol and echoes bytes, --raw-sink
// reads that many bytes and sends one back (the peers of a bare copy).
//
// --http gives the peer an HTTP face instead of a socket: POST "/vcs/ident2"
// answers the --ident text (default "127.0.0.1") and a line feed; POST
// "/open/1" the --session-id (default "peer1") and a line feed, with
// "X-RTMPT-Max-Pipelined-Requests: N" when --pipeline is given; "/send",
// "/idle" and "/close" + "/" + id + "/" + sequence answer the --framing
// byte (default 01) and what the protocol side has written by then; the
// body of "/send" goes to the protocol side, "/close" ends it. Each request
// is logged as "http PATH" in the order it came. --proxy-reply makes the
// peer a CONNECT proxy of itself: it logs the request's first line as
// "proxy LINE" (its bytes, CR LF shown as "\r\n"), answers the text (with
// "\r\n" read as CR LF) and, when that was a 200, serves the protocol on
// the same connection. --port listens on that port instead of any.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

int g_socket = -1;
FILE* g_log = nullptr;
bool g_quiet = false;
bool g_reflect = false;
bool g_refuseStreams = false;
uint32_t g_inChunkSize = 128;
uint32_t g_outChunkSize = 128;
uint64_t g_received = 0;
uint64_t g_acknowledged = 0;
uint32_t g_window = 250000;
uint64_t g_reflectedBytes = 0;
// --count: once this many bytes of video arrived, one data message goes
// back on stream 1.
uint64_t g_countTarget = 0;
uint64_t g_videoBytes = 0;
// --record-to: the file the received media goes to.
FILE* g_recording = nullptr;

void recordTag(uint8_t type, uint32_t timestamp, const std::vector<uint8_t>& payload)
{
    if (!g_recording)
        return;
    const uint32_t size = uint32_t(payload.size());
    const uint8_t head[11]
        = { type, uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size), uint8_t(timestamp >> 16),
              uint8_t(timestamp >> 8), uint8_t(timestamp), uint8_t(timestamp >> 24), 0, 0, 0 };
    const uint32_t whole = size + 11;
    const uint8_t tail[4]
        = { uint8_t(whole >> 24), uint8_t(whole >> 16), uint8_t(whole >> 8), uint8_t(whole) };
    std::fwrite(head, 1, sizeof head, g_recording);
    if (!payload.empty())
        std::fwrite(payload.data(), 1, payload.size(), g_recording);
    std::fwrite(tail, 1, sizeof tail, g_recording);
    std::fflush(g_recording);
}

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* format, ...)
{
    if (!g_log)
        return;
    // The HTTP face logs from threads of its own: a line goes whole.
    flockfile(g_log);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(g_log, format, arguments);
    va_end(arguments);
    std::fputc('\n', g_log);
    std::fflush(g_log);
    funlockfile(g_log);
}

void flushOutput();

// The HTTP face's side of the socket pair the protocol runs on, and what
// it answers.
int g_httpSide = -1;
uint8_t g_framing = 0x01;
std::string g_sessionId = "peer1";
std::string g_ident = "127.0.0.1";
int g_pipeline = -1;

[[noreturn]] void finish(int code)
{
    flushOutput();
    logLine("end received=%llu reflected=%llu", static_cast<unsigned long long>(g_received),
        static_cast<unsigned long long>(g_reflectedBytes));
    std::exit(code);
}

// Reads go through a block of its own: a chunk's parts are a few bytes
// each, and a system call per part would make the peer the slowest party.
uint8_t g_block[65536];
size_t g_blockAt = 0;
size_t g_blockEnd = 0;

void readExact(uint8_t* buffer, size_t length)
{
    for (size_t done = 0; done < length;) {
        if (g_blockAt == g_blockEnd) {
            flushOutput();
            const ssize_t got = ::recv(g_socket, g_block, sizeof g_block, 0);
            if (got <= 0)
                finish(0);
            g_blockAt = 0;
            g_blockEnd = size_t(got);
        }
        const size_t part = std::min(length - done, g_blockEnd - g_blockAt);
        std::memcpy(buffer + done, g_block + g_blockAt, part);
        g_blockAt += part;
        done += part;
    }
    g_received += length;
}

// What the peer sends waits in a block of its own until the peer is about
// to wait for input (or the block is full), so a burst of answers goes out
// in one system call.
std::vector<uint8_t> g_out;

void flushOutput()
{
    for (size_t done = 0; done < g_out.size();) {
        const ssize_t sent = ::send(g_socket, g_out.data() + done, g_out.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) {
            g_out.clear();
            finish(0);
        }
        done += size_t(sent);
    }
    g_out.clear();
}

void writeAll(const uint8_t* bytes, size_t length)
{
    g_out.insert(g_out.end(), bytes, bytes + length);
    if (g_out.size() >= sizeof g_block)
        flushOutput();
}

uint32_t big(const uint8_t* bytes, int width)
{
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | bytes[i];
    return value;
}

void putBig(std::vector<uint8_t>& out, uint32_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// One message out: a full header on its first chunk, fmt 3 after.
void sendMessage(uint32_t chunkStream, uint8_t type, uint32_t streamId, uint32_t timestamp,
    const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out;
    const bool extended = timestamp >= 0xFFFFFF;
    size_t done = 0;
    do {
        const uint8_t fmt = done == 0 ? 0 : 3;
        out.push_back(uint8_t(fmt << 6 | chunkStream));
        if (fmt == 0) {
            putBig(out, extended ? 0xFFFFFF : timestamp, 3);
            putBig(out, uint32_t(payload.size()), 3);
            out.push_back(type);
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(streamId >> (8 * i)));
        }
        if (extended)
            putBig(out, timestamp, 4);
        const size_t slice = std::min<size_t>(g_outChunkSize, payload.size() - done);
        out.insert(out.end(), payload.begin() + long(done), payload.begin() + long(done + slice));
        done += slice;
    } while (done < payload.size());
    writeAll(out.data(), out.size());
}

void sendControl(uint8_t type, std::vector<uint8_t> payload)
{
    sendMessage(2, type, 0, 0, payload);
}

void acknowledgeIfDue()
{
    if (g_received - g_acknowledged <= g_window / 2)
        return;
    g_acknowledged = g_received;
    std::vector<uint8_t> count;
    putBig(count, uint32_t(g_received), 4);
    sendControl(3, count);
}

// The legacy serialisation's strings and numbers, as far as a command's
// name and transaction id need them.
bool readCommand(const std::vector<uint8_t>& payload, std::string* name, double* transaction)
{
    size_t at = payload.size() > 0 && payload[0] == 0 && payload.size() > 1 && payload[1] == 2 ? 1 : 0;
    if (payload.size() < at + 3 || payload[at] != 2)
        return false;
    const size_t length = big(&payload[at + 1], 2);
    if (payload.size() < at + 3 + length + 9 || payload[at + 3 + length] != 0)
        return false;
    name->assign(reinterpret_cast<const char*>(&payload[at + 3]), length);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | payload[at + 4 + length + size_t(i)];
    std::memcpy(transaction, &bits, 8);
    return true;
}

void putString(std::vector<uint8_t>& out, const std::string& text, bool marker)
{
    if (marker)
        out.push_back(2);
    putBig(out, uint32_t(text.size()), 2);
    out.insert(out.end(), text.begin(), text.end());
}

// A number value: its marker and the double's eight bytes, high first.
void putNumberValue(std::vector<uint8_t>& out, double value)
{
    out.push_back(0);
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 7; i >= 0; --i)
        out.push_back(uint8_t(bits >> (8 * i)));
}

// The capabilities word of the connect answer; -1 answers without it.
double g_capabilities = -1;

void answer(const std::string& name, double transaction)
{
    std::vector<uint8_t> out;
    putString(out, "_result", true);
    putNumberValue(out, transaction);
    if (name == "connect" && g_capabilities >= 0) {
        out.push_back(3);
        putString(out, "capabilities", false);
        putNumberValue(out, g_capabilities);
        out.insert(out.end(), { 0, 0, 9 });
    } else {
        out.push_back(5);
    }
    out.push_back(3);
    putString(out, "code", false);
    putString(out, name == "connect" ? "NetConnection.Connect.Success" : "NetConnection.Call.Success", true);
    putString(out, "level", false);
    putString(out, "status", true);
    out.insert(out.end(), { 0, 0, 9 });
    sendMessage(3, 20, 0, 0, out);
    logLine("answered %s %g", name.c_str(), transaction);
}

// "createStream" is answered with the next stream id, from 1 (or refused).
void answerCreateStream(double transaction)
{
    static double nextStream = 1;
    std::vector<uint8_t> out;
    putString(out, g_refuseStreams ? "_error" : "_result", true);
    putNumberValue(out, transaction);
    out.push_back(5);
    if (g_refuseStreams) {
        out.push_back(3);
        putString(out, "code", false);
        putString(out, "NetStream.Failed", true);
        putString(out, "level", false);
        putString(out, "error", true);
        out.insert(out.end(), { 0, 0, 9 });
        sendMessage(3, 20, 0, 0, out);
        logLine("refused createStream %g", transaction);
        return;
    }
    putNumberValue(out, nextStream);
    sendMessage(3, 20, 0, 0, out);
    logLine("answered createStream %g stream %g", transaction, nextStream);
    ++nextStream;
}

// "echo" is answered with its own command object and arguments.
void echo(double transaction, const std::vector<uint8_t>& rest)
{
    std::vector<uint8_t> out;
    putString(out, "_result", true);
    out.push_back(0);
    uint64_t bits;
    std::memcpy(&bits, &transaction, 8);
    for (int i = 7; i >= 0; --i)
        out.push_back(uint8_t(bits >> (8 * i)));
    out.insert(out.end(), rest.begin(), rest.end());
    sendMessage(3, 20, 0, 0, out);
    logLine("answered echo %g", transaction);
}

// The legacy serialisation's values as text, for the log: numbers as
// %g, strings quoted, objects {k: v}, arrays [..]; what it cannot read
// ends the line with "?".
bool zmf0Value(const std::vector<uint8_t>& p, size_t& at, std::string& out, int depth)
{
    if (at >= p.size() || depth > 16)
        return false;
    const uint8_t marker = p[at++];
    auto need = [&](size_t n) { return at + n <= p.size(); };
    auto text = [&](size_t width) {
        if (!need(width))
            return false;
        const size_t length = big(&p[at], int(width));
        at += width;
        if (!need(length))
            return false;
        out += '"';
        out.append(reinterpret_cast<const char*>(&p[at]), length);
        out += '"';
        at += length;
        return true;
    };
    auto members = [&](const char* close) {
        bool first = true;
        for (;;) {
            if (!need(2))
                return false;
            const size_t length = big(&p[at], 2);
            at += 2;
            if (length == 0 && need(1) && p[at] == 9) {
                ++at;
                out += close;
                return true;
            }
            if (!need(length))
                return false;
            out += first ? "" : ", ";
            first = false;
            out.append(reinterpret_cast<const char*>(&p[at]), length);
            out += ": ";
            at += length;
            if (!zmf0Value(p, at, out, depth + 1))
                return false;
        }
    };
    char number[40];
    switch (marker) {
    case 0: {
        if (!need(8))
            return false;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | p[at + size_t(i)];
        double value;
        std::memcpy(&value, &bits, 8);
        std::snprintf(number, sizeof number, "%g", value);
        out += number;
        at += 8;
        return true;
    }
    case 1:
        if (!need(1))
            return false;
        out += p[at++] ? "true" : "false";
        return true;
    case 2:
        return text(2);
    case 12:
        return text(4);
    case 3:
        out += "{";
        return members("}");
    case 8:
        if (!need(4))
            return false;
        at += 4;
        out += "[";
        return members("]");
    case 10: {
        if (!need(4))
            return false;
        const uint32_t count = big(&p[at], 4);
        at += 4;
        out += "[";
        for (uint32_t i = 0; i < count; ++i) {
            out += i ? ", " : "";
            if (!zmf0Value(p, at, out, depth + 1))
                return false;
        }
        out += "]";
        return true;
    }
    case 5:
        out += "null";
        return true;
    case 6:
        out += "undefined";
        return true;
    default:
        return false;
    }
}

std::string zmf0Text(const std::vector<uint8_t>& p)
{
    std::string out;
    size_t at = 0;
    while (at < p.size()) {
        if (!out.empty())
            out += ' ';
        if (!zmf0Value(p, at, out, 0)) {
            out += '?';
            break;
        }
    }
    return out;
}

struct ChunkStream {
    uint32_t timestamp = 0;
    uint32_t delta = 0;
    uint32_t length = 0;
    uint8_t type = 0;
    uint32_t streamId = 0;
    bool extended = false;
    bool open = false;
    std::vector<uint8_t> payload;
};

struct Message {
    uint32_t chunkStream;
    uint8_t type;
    uint32_t streamId;
    uint32_t timestamp;
    std::vector<uint8_t> payload;
};

std::map<uint32_t, ChunkStream> g_streams;

// Reads chunks until one message is whole.
Message readMessage()
{
    for (;;) {
        uint8_t first;
        readExact(&first, 1);
        const uint32_t fmt = first >> 6;
        uint32_t id = first & 0x3F;
        if (id == 0) {
            uint8_t extra;
            readExact(&extra, 1);
            id = extra + 64u;
        } else if (id == 1) {
            uint8_t extra[2];
            readExact(extra, 2);
            id = extra[0] + 256u * extra[1] + 64u;
        }
        ChunkStream& stream = g_streams[id];
        static const uint32_t kHeader[4] = { 11, 7, 3, 0 };
        uint8_t header[11];
        readExact(header, kHeader[fmt]);
        uint32_t field = 0;
        if (fmt <= 2) {
            field = big(header, 3);
            stream.extended = field == 0xFFFFFF;
        }
        if (fmt <= 1) {
            stream.length = big(header + 3, 3);
            stream.type = header[6];
        }
        if (fmt == 0)
            stream.streamId = uint32_t(header[7]) | uint32_t(header[8]) << 8 | uint32_t(header[9]) << 16;
        if (stream.extended) {
            uint8_t wide[4];
            readExact(wide, 4);
            field = big(wide, 4);
        }
        if (!stream.open) {
            if (fmt == 0)
                stream.timestamp = field;
            else {
                if (fmt != 3)
                    stream.delta = field;
                stream.timestamp += fmt == 3 ? stream.delta : field;
            }
            if (fmt == 0)
                stream.delta = field;
            stream.open = true;
            stream.payload.clear();
            stream.payload.reserve(stream.length);
        }
        const size_t slice = std::min<size_t>(g_inChunkSize, stream.length - stream.payload.size());
        const size_t at = stream.payload.size();
        stream.payload.resize(at + slice);
        readExact(stream.payload.data() + at, slice);
        if (!g_quiet)
            logLine("chunk csid=%u fmt=%u payload=%zu", id, fmt, slice);
        acknowledgeIfDue();
        if (stream.payload.size() < stream.length)
            continue;
        stream.open = false;
        return Message { id, stream.type, stream.streamId, stream.timestamp, std::move(stream.payload) };
    }
}

std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char pair[3];
    for (uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

std::vector<uint8_t> unhex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(uint8_t(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
    return bytes;
}

// --- The recorded stream (--recorded FILE) ---------------------------------
//
// A VQV file played as a recorded stream on the stream that asks "play":
// stream begin and stream-is-recorded, "NetStream.Play.Reset" and
// "NetStream.Play.Start", then the file's audio, video and data tags as
// messages by timestamp, stream end (user control event 1) and
// "NetStream.Play.Stop" after the last. The peer runs --lead milliseconds
// (default 1000) of stream time ahead of the wall clock since the play or
// the last seek, so a seek far ahead of the start finds nothing buffered
// at the client. "seek" goes on from the last keyframe at or before the
// point ("NetStream.Seek.Notify", then "NetStream.Play.Start"); "seekRaw"
// only tells of a seek the client answered from its own buffer, so the
// delivery goes on where it was; "pause" true stops the delivery
// ("NetStream.Pause.Notify"), false goes on from its point
// ("NetStream.Unpause.Notify"); "pauseRaw" is a local pause, so the
// delivery goes on; "receiveAudio" and "receiveVideo" false leave that
// kind out; "publish" answers "NetStream.Publish.Start"; "closeStream"
// ends the delivery. What a publisher sends is logged as "data ..." lines.

struct RecordedTag {
    uint8_t type;
    uint32_t time;
    std::vector<uint8_t> body;
};

std::vector<RecordedTag> g_recorded;
uint32_t g_lead = 1000;
uint32_t g_playStream = 0;
bool g_delivering = false;
bool g_sendAudio = true;
bool g_sendVideo = true;
size_t g_nextTag = 0;
uint32_t g_baseTime = 0;
std::chrono::steady_clock::time_point g_baseWall;
std::string g_playName;

// The file's tags; false when it is not a VQV file. A tag cut short ends
// the list.
bool loadRecorded(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (all.size() < 9 || all[0] != 'V' || all[1] != 'Q' || all[2] != 'V')
        return false;
    size_t at = size_t(big(&all[5], 4)) + 4;
    while (at + 11 <= all.size()) {
        const size_t size = big(&all[at + 1], 3);
        if (at + 11 + size > all.size())
            break;
        const uint32_t time = big(&all[at + 4], 3) | uint32_t(all[at + 7]) << 24;
        g_recorded.push_back({ all[at], time,
            std::vector<uint8_t>(all.begin() + long(at + 11), all.begin() + long(at + 11 + size)) });
        at += 11 + size + 4;
    }
    return true;
}

void sendStatus(uint32_t stream, const char* code, const std::string& description)
{
    std::vector<uint8_t> out;
    putString(out, "onStatus", true);
    putNumberValue(out, 0);
    out.push_back(5);
    out.push_back(3);
    putString(out, "level", false);
    putString(out, "status", true);
    putString(out, "code", false);
    putString(out, code, true);
    putString(out, "description", false);
    putString(out, description, true);
    out.insert(out.end(), { 0, 0, 9 });
    sendMessage(5, 20, stream, 0, out);
    logLine("status %s stream=%u", code, stream);
}

void sendStreamEvents(uint32_t stream)
{
    for (uint32_t event : { 0u, 4u }) {
        std::vector<uint8_t> p;
        putBig(p, event, 2);
        putBig(p, stream, 4);
        sendControl(4, p);
    }
}

// Goes on from the last keyframe at or before time (the first tag when
// there is none), with the clock anchored there now.
void deliverFrom(uint32_t time)
{
    size_t from = 0;
    for (size_t i = 0; i < g_recorded.size() && g_recorded[i].time <= time; ++i)
        if (g_recorded[i].type == 9 && !g_recorded[i].body.empty() && (g_recorded[i].body[0] >> 4) == 1)
            from = i;
    g_nextTag = from;
    g_baseTime = from < g_recorded.size() ? g_recorded[from].time : time;
    g_baseWall = std::chrono::steady_clock::now();
    g_delivering = true;
}

// Milliseconds until the next tag is due; -1 when nothing is to come.
int deliverDue()
{
    if (!g_delivering)
        return -1;
    const auto now = std::chrono::steady_clock::now();
    const uint64_t elapsed
        = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now - g_baseWall).count());
    for (; g_nextTag < g_recorded.size(); ++g_nextTag) {
        const RecordedTag& tag = g_recorded[g_nextTag];
        const uint64_t due = tag.time > g_baseTime ? tag.time - g_baseTime : 0;
        if (due > elapsed + g_lead)
            return int(std::min<uint64_t>(due - elapsed - g_lead, 100));
        if ((tag.type == 8 && !g_sendAudio) || (tag.type == 9 && !g_sendVideo))
            continue;
        sendMessage(tag.type == 18 ? 5 : tag.type == 8 ? 4 : 6, tag.type, g_playStream, tag.time, tag.body);
    }
    g_delivering = false;
    // Stream end (user control event 1), then the stop.
    std::vector<uint8_t> end;
    putBig(end, 1, 2);
    putBig(end, g_playStream, 4);
    sendControl(4, end);
    flushOutput();
    sendStatus(g_playStream, "NetStream.Play.Stop", "Stopped playing " + g_playName + ".");
    return -1;
}

// The simple values after a command's id: numbers, Booleans, strings and
// null (as "null"); an undefined or other value ends the list.
struct Argument {
    uint8_t marker;
    double number;
    std::string text;
};

std::vector<Argument> simpleArguments(const std::vector<uint8_t>& p)
{
    std::vector<Argument> values;
    for (size_t at = 0; at < p.size();) {
        const uint8_t marker = p[at++];
        Argument value { marker, 0, {} };
        if (marker == 0 && at + 8 <= p.size()) {
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = bits << 8 | p[at + size_t(i)];
            std::memcpy(&value.number, &bits, 8);
            at += 8;
        } else if (marker == 1 && at < p.size()) {
            value.number = p[at++];
        } else if (marker == 2 && at + 2 <= p.size() && at + 2 + big(&p[at], 2) <= p.size()) {
            const size_t length = big(&p[at], 2);
            value.text.assign(reinterpret_cast<const char*>(&p[at + 2]), length);
            at += 2 + length;
        } else if (marker != 5) {
            break;
        }
        values.push_back(std::move(value));
    }
    return values;
}

// A stream command of the recorded stream; rest is what follows the id.
void recordedCommand(const std::string& name, uint32_t stream, const std::vector<uint8_t>& rest)
{
    const std::vector<Argument> values = simpleArguments(rest);
    // values[0] is the command object (null).
    const Argument* first = values.size() > 1 ? &values[1] : nullptr;
    const Argument* second = values.size() > 2 ? &values[2] : nullptr;
    if (name == "play" && first && first->marker == 2 && !g_recorded.empty()) {
        g_playStream = stream;
        g_playName = first->text;
        sendStreamEvents(stream);
        sendStatus(stream, "NetStream.Play.Reset", "Playing and resetting " + g_playName + ".");
        sendStatus(stream, "NetStream.Play.Start", "Started playing " + g_playName + ".");
        g_sendAudio = g_sendVideo = true;
        deliverFrom(second && second->marker == 0 && second->number > 0 ? uint32_t(second->number) : 0);
    } else if (name == "seek" && first && first->marker == 0 && stream == g_playStream) {
        const uint32_t point = first->number > 0 ? uint32_t(first->number) : 0;
        sendStreamEvents(stream);
        sendStatus(stream, "NetStream.Seek.Notify",
            "Seeking " + std::to_string(point) + " (stream ID: " + std::to_string(stream) + ").");
        sendStatus(stream, "NetStream.Play.Start", "Started playing " + g_playName + ".");
        deliverFrom(point);
    } else if (name == "pause" && first && first->marker == 1 && stream == g_playStream) {
        if (first->number != 0) {
            g_delivering = false;
            sendStatus(stream, "NetStream.Pause.Notify", "Pausing " + g_playName + ".");
        } else {
            sendStatus(stream, "NetStream.Unpause.Notify", "Unpausing " + g_playName + ".");
            deliverFrom(second && second->marker == 0 && second->number > 0 ? uint32_t(second->number) : 0);
        }
    } else if (name == "receiveAudio" && first && first->marker == 1) {
        g_sendAudio = first->number != 0;
    } else if (name == "receiveVideo" && first && first->marker == 1) {
        g_sendVideo = first->number != 0;
    } else if (name == "publish" && first && first->marker == 2) {
        sendStatus(stream, "NetStream.Publish.Start", first->text + " is now published.");
    } else if ((name == "closeStream" || name == "deleteStream") && stream == g_playStream) {
        g_delivering = false;
    }
}

// Handles one message; answers the command's name when it was one.
std::string handle(const Message& message, bool holdAnswer, double* heldTransaction)
{
    const std::vector<uint8_t>& p = message.payload;
    switch (message.type) {
    case 1:
        g_inChunkSize = p.size() >= 4 ? big(p.data(), 4) : 0;
        logLine("setchunksize %u", g_inChunkSize);
        return {};
    case 3:
        logLine("ack %u", p.size() >= 4 ? big(p.data(), 4) : 0);
        return {};
    case 4:
        logLine("usercontrol %s", hex(p).c_str());
        return {};
    case 5:
        logLine("window %u", p.size() >= 4 ? big(p.data(), 4) : 0);
        return {};
    case 17:
    case 20: {
        std::string name;
        double transaction = 0;
        if (!readCommand(p, &name, &transaction)) {
            logLine("command malformed");
            return {};
        }
        logLine("command %s %g csid=%u stream=%u", name.c_str(), transaction, message.chunkStream,
            message.streamId);
        // What follows the name and the id, as it came.
        const size_t at = (p.size() > 0 && p[0] == 0 ? 1 : 0) + 3 + name.size() + 9;
        const std::vector<uint8_t> rest(p.begin() + long(std::min(at, p.size())), p.end());
        logLine("values %s", hex(rest).c_str());
        logLine("arguments %s", zmf0Text(rest).c_str());
        // A peer that records what is published answers "publish" as the
        // recorded stream's server does.
        if (!g_recorded.empty() || g_recording)
            recordedCommand(name, message.streamId, rest);
        if (holdAnswer)
            *heldTransaction = transaction;
        else if (name == "echo" && transaction != 0)
            echo(transaction, rest);
        else if (name == "createStream" && transaction != 0)
            answerCreateStream(transaction);
        else if (transaction != 0 && name != "_result" && name != "_error")
            answer(name, transaction);
        return name;
    }
    default:
        if (!g_quiet)
            logLine("message csid=%u type=%u stream=%u length=%zu timestamp=%u", message.chunkStream,
                message.type, message.streamId, p.size(), message.timestamp);
        if (message.type == 18 || message.type == 15) {
            const size_t skip = message.type == 15 && !p.empty() && p[0] == 0 ? 1 : 0;
            logLine("data stream=%u timestamp=%u arguments %s", message.streamId, message.timestamp,
                zmf0Text(std::vector<uint8_t>(p.begin() + long(skip), p.end())).c_str());
        }
        if (message.type == 8 || message.type == 9)
            recordTag(message.type, message.timestamp, p);
        if (message.type == 9 && g_countTarget && (g_videoBytes += p.size()) >= g_countTarget) {
            sendMessage(5, 18, 1, 0, { 2, 0, 4, 'd', 'o', 'n', 'e' });
            g_countTarget = 0;
        }
        if (g_reflect && (message.type == 8 || message.type == 9 || message.type == 18)) {
            sendMessage(message.type == 18 ? 5 : 6, message.type, message.streamId, message.timestamp, p);
            g_reflectedBytes += p.size();
        }
        return {};
    }
}

void handshake(uint8_t version)
{
    uint8_t c0;
    std::vector<uint8_t> c1(1536);
    readExact(&c0, 1);
    readExact(c1.data(), c1.size());
    std::vector<uint8_t> s1(1536, 0);
    for (size_t i = 8; i < s1.size(); ++i)
        s1[i] = uint8_t(i * 7);
    std::vector<uint8_t> out;
    out.push_back(version);
    out.insert(out.end(), s1.begin(), s1.end());
    out.insert(out.end(), c1.begin(), c1.end());
    writeAll(out.data(), out.size());
    logLine("handshake c0=%u c1=%zu", c0, c1.size());
    if (version != 3)
        return;
    std::vector<uint8_t> c2(1536);
    readExact(c2.data(), c2.size());
    const bool echoes
        = std::memcmp(c2.data(), s1.data(), 4) == 0 && std::memcmp(c2.data() + 8, s1.data() + 8, 1528) == 0;
    logLine("handshake c2=%zu echoes-s1=%s", c2.size(), echoes ? "yes" : "no");
}

// Reads count bytes, then sends one byte back.
void rawSink(uint64_t count)
{
    std::vector<uint8_t> block(65536);
    while (g_received < count) {
        const ssize_t got = ::recv(g_socket, block.data(), block.size(), 0);
        if (got <= 0)
            finish(0);
        g_received += uint64_t(got);
    }
    const uint8_t done = 1;
    writeAll(&done, 1);
    flushOutput();
    for (;;)
        if (::recv(g_socket, block.data(), block.size(), 0) <= 0)
            finish(0);
}

void rawEcho()
{
    std::vector<uint8_t> block(65536);
    for (;;) {
        const ssize_t got = ::recv(g_socket, block.data(), block.size(), 0);
        if (got <= 0)
            finish(0);
        g_received += uint64_t(got);
        writeAll(block.data(), size_t(got));
        flushOutput();
    }
}

void runScript(const std::vector<std::string>& lines)
{
    double held = 0;
    std::string heldName;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb.empty() || verb[0] == '#')
            continue;
        if (verb == "chunksize") {
            uint32_t size = 0;
            words >> size;
            std::vector<uint8_t> p;
            putBig(p, size, 4);
            sendControl(1, p);
            // A size the client is to refuse is only announced.
            if (size > 0 && size <= 0x7FFFFFFF)
                g_outChunkSize = size;
        } else if (verb == "window") {
            uint32_t window = 0;
            words >> window;
            std::vector<uint8_t> p;
            putBig(p, window, 4);
            sendControl(5, p);
        } else if (verb == "bandwidth") {
            uint32_t bandwidth = 0, type = 0;
            words >> bandwidth >> type;
            std::vector<uint8_t> p;
            putBig(p, bandwidth, 4);
            p.push_back(uint8_t(type));
            sendControl(6, p);
        } else if (verb == "ping") {
            uint32_t timestamp = 0;
            words >> timestamp;
            std::vector<uint8_t> p;
            putBig(p, 6, 2);
            putBig(p, timestamp, 4);
            sendControl(4, p);
        } else if (verb == "usercontrol") {
            uint32_t event = 0, stream = 0;
            std::string value;
            words >> event >> stream >> value;
            std::vector<uint8_t> p;
            putBig(p, event, 2);
            putBig(p, stream, 4);
            if (!value.empty())
                putBig(p, uint32_t(std::strtoul(value.c_str(), nullptr, 10)), 4);
            sendControl(4, p);
        } else if (verb == "send" || verb == "sendsize") {
            uint32_t type = 0, stream = 0;
            std::string data;
            uint32_t time = 0;
            words >> type >> stream >> data >> time;
            std::vector<uint8_t> p = verb == "send"
                ? unhex(data)
                : std::vector<uint8_t>(std::strtoul(data.c_str(), nullptr, 10), 0x5A);
            sendMessage(type == 20 || type == 17 ? 3 : 5, uint8_t(type), stream, time, p);
        } else if (verb == "raw") {
            std::string data;
            words >> data;
            const std::vector<uint8_t> bytes = unhex(data);
            writeAll(bytes.data(), bytes.size());
        } else if (verb == "sleep") {
            int milliseconds = 0;
            words >> milliseconds;
            flushOutput();
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        } else if (verb == "close") {
            flushOutput();
            ::shutdown(g_socket, SHUT_RDWR);
            finish(0);
        } else if (verb == "expect") {
            int type = 0;
            words >> type;
            while (readMessage().type != type) { }
        } else if (verb == "expect-command") {
            words >> heldName;
            for (;;) {
                Message message = readMessage();
                if (handle(message, true, &held) == heldName)
                    break;
                if (message.type == 20 || message.type == 17)
                    logLine("unexpected command before %s", heldName.c_str());
            }
        } else if (verb == "await-command") {
            // As expect-command, but what comes first is answered as usual
            // and so is the awaited command.
            std::string name;
            words >> name;
            for (;;)
                if (handle(readMessage(), false, &held) == name)
                    break;
        } else if (verb == "answer") {
            answer(heldName, held);
        } else {
            logLine("script: unknown action %s", verb.c_str());
        }
    }
}

// One request's head and body from a connection of the HTTP face; false
// when the connection ended.
bool readHttpRequest(int connection, std::string& head, std::string& body)
{
    std::string data;
    char block[4096];
    size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = ::recv(connection, block, sizeof block, 0);
        if (got <= 0)
            return false;
        data.append(block, size_t(got));
        if (data.size() > 65536)
            return false;
    }
    head = data.substr(0, end);
    body = data.substr(end + 4);
    std::string lower = head;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const size_t field = lower.find("content-length:");
    const size_t length
        = field == std::string::npos ? 0 : std::strtoul(lower.c_str() + field + 15, nullptr, 10);
    while (body.size() < length) {
        const ssize_t got = ::recv(connection, block, sizeof block, 0);
        if (got <= 0)
            return false;
        body.append(block, size_t(got));
    }
    body.resize(length);
    return true;
}

void sendHttpReply(
    int connection, const std::string& status, const std::string& extra, const std::string& body)
{
    const std::string reply = "HTTP/1.1 " + status + "\r\nContent-Type: application/x-vcs\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
    for (size_t done = 0; done < reply.size();) {
        const ssize_t sent = ::send(connection, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += size_t(sent);
    }
}

std::mutex g_httpLock;

// What the protocol side wrote, waiting a little for it to answer first.
std::string drainProtocol(bool wait)
{
    std::string out;
    char block[65536];
    pollfd entry { g_httpSide, POLLIN, 0 };
    if (::poll(&entry, 1, wait ? 50 : 0) <= 0)
        return out;
    for (;;) {
        const ssize_t got = ::recv(g_httpSide, block, sizeof block, MSG_DONTWAIT);
        if (got <= 0)
            break;
        out.append(block, size_t(got));
        if (::poll(&entry, 1, 5) <= 0)
            break;
    }
    return out;
}

void serveHttpConnection(int connection)
{
    // A TLS client hello: this face speaks plain HTTP only.
    uint8_t first = 0;
    if (::recv(connection, &first, 1, MSG_PEEK) == 1 && first == 0x16) {
        logLine("http tls-hello");
        ::close(connection);
        return;
    }
    std::string head, body;
    while (readHttpRequest(connection, head, body)) {
        const size_t space = head.find(' ');
        const size_t second = head.find(' ', space + 1);
        const std::string path
            = space == std::string::npos ? std::string() : head.substr(space + 1, second - space - 1);
        std::lock_guard<std::mutex> hold(g_httpLock);
        logLine("http %s", path.c_str());
        const std::string framing(1, char(g_framing));
        if (path == "/vcs/ident2") {
            sendHttpReply(connection, "200 OK", "", g_ident + "\n");
        } else if (path == "/open/1") {
            const std::string extra = g_pipeline >= 0
                ? "X-RTMPT-Max-Pipelined-Requests: " + std::to_string(g_pipeline) + "\r\n"
                : std::string();
            sendHttpReply(connection, "200 OK", extra, g_sessionId + "\n");
        } else if (path.rfind("/send/" + g_sessionId + "/", 0) == 0) {
            for (size_t done = 0; done < body.size();) {
                const ssize_t sent = ::send(g_httpSide, body.data() + done, body.size() - done, MSG_NOSIGNAL);
                if (sent <= 0)
                    break;
                done += size_t(sent);
            }
            sendHttpReply(connection, "200 OK", "", framing + drainProtocol(true));
        } else if (path.rfind("/idle/" + g_sessionId + "/", 0) == 0) {
            sendHttpReply(connection, "200 OK", "", framing + drainProtocol(false));
        } else if (path.rfind("/close/" + g_sessionId + "/", 0) == 0) {
            sendHttpReply(connection, "200 OK", "", framing);
            ::shutdown(g_httpSide, SHUT_RDWR);
        } else {
            sendHttpReply(connection, "404 Not Found", "", "");
        }
    }
    ::close(connection);
}

void serveHttp(int listener)
{
    for (;;) {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            return;
        std::thread(serveHttpConnection, connection).detach();
    }
}

// The CONNECT request's head as the proxy face logs it.
std::string shownLine(const std::string& head)
{
    std::string shown;
    for (char c : head)
        shown += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return shown;
}

std::string unescapeLineEnds(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
            out += text[i + 1] == 'r' ? '\r' : '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    uint8_t version = 3;
    std::vector<std::string> script;
    bool rawEchoMode = false;
    uint64_t rawSinkCount = 0;
    bool http = false;
    uint16_t listenPort = 0;
    std::string proxyReply;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--version" && i + 1 < argc) {
            version = uint8_t(std::atoi(argv[++i]));
        } else if (option == "--log" && i + 1 < argc) {
            g_log = std::fopen(argv[++i], "w");
        } else if (option == "--script" && i + 1 < argc) {
            std::ifstream file(argv[++i]);
            for (std::string line; std::getline(file, line);)
                script.push_back(line);
        } else if (option == "--reflect") {
            g_reflect = true;
        } else if (option == "--refuse-streams") {
            g_refuseStreams = true;
        } else if (option == "--quiet") {
            g_quiet = true;
        } else if (option == "--raw-echo") {
            rawEchoMode = true;
        } else if (option == "--count" && i + 1 < argc) {
            g_countTarget = std::strtoull(argv[++i], nullptr, 10);
        } else if (option == "--raw-sink" && i + 1 < argc) {
            rawSinkCount = std::strtoull(argv[++i], nullptr, 10);
        } else if (option == "--http") {
            http = true;
        } else if (option == "--framing" && i + 1 < argc) {
            g_framing = uint8_t(std::strtoul(argv[++i], nullptr, 16));
        } else if (option == "--session-id" && i + 1 < argc) {
            g_sessionId = argv[++i];
        } else if (option == "--pipeline" && i + 1 < argc) {
            g_pipeline = std::atoi(argv[++i]);
        } else if (option == "--ident" && i + 1 < argc) {
            g_ident = argv[++i];
        } else if (option == "--recorded" && i + 1 < argc) {
            if (!loadRecorded(argv[++i]))
                return 2;
        } else if (option == "--record-to" && i + 1 < argc) {
            g_recording = std::fopen(argv[++i], "wb");
            if (!g_recording)
                return 2;
            // The header (audio and video, data at 9) and the first
            // previous-tag size.
            const uint8_t header[13] = { 'V', 'Q', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0 };
            std::fwrite(header, 1, sizeof header, g_recording);
            std::fflush(g_recording);
        } else if (option == "--capabilities" && i + 1 < argc) {
            g_capabilities = std::strtod(argv[++i], nullptr);
        } else if (option == "--lead" && i + 1 < argc) {
            g_lead = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        } else if (option == "--port" && i + 1 < argc) {
            listenPort = uint16_t(std::atoi(argv[++i]));
        } else if (option == "--proxy-reply" && i + 1 < argc) {
            proxyReply = unescapeLineEnds(argv[++i]);
        }
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(listenPort);
    const int reuse = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 1) != 0)
        return 2;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("%u\n", ntohs(address.sin_port));
    std::fflush(stdout);
    if (http) {
        // The protocol runs on one end of a socket pair; the HTTP face
        // carries the other end's bytes in its requests and replies.
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
            return 2;
        g_socket = pair[0];
        g_httpSide = pair[1];
        std::thread(serveHttp, listener).detach();
    } else {
        g_socket = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        if (g_socket < 0)
            return 2;
    }
    if (!proxyReply.empty()) {
        std::string head, body;
        std::string data;
        char c;
        while (data.find("\r\n\r\n") == std::string::npos && ::recv(g_socket, &c, 1, 0) == 1)
            data += c;
        logLine("proxy %s", shownLine(data).c_str());
        writeAll(reinterpret_cast<const uint8_t*>(proxyReply.data()), proxyReply.size());
        flushOutput();
        if (proxyReply.size() < 12 || proxyReply.compare(9, 3, "200") != 0) {
            ::shutdown(g_socket, SHUT_RDWR);
            finish(0);
        }
    }
    const int on = 1;
    ::setsockopt(g_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (rawEchoMode)
        rawEcho();
    if (rawSinkCount)
        rawSink(rawSinkCount);
    handshake(version);
    runScript(script);
    double unused = 0;
    for (;;) {
        // While a recorded stream plays, input is awaited only until its
        // next tag is due.
        const int wait = deliverDue();
        if (wait >= 0 && g_blockAt == g_blockEnd) {
            flushOutput();
            pollfd ready { g_socket, POLLIN, 0 };
            if (::poll(&ready, 1, wait) <= 0)
                continue;
        }
        handle(readMessage(), false, &unused);
    }
}
