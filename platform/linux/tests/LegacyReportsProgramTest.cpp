// The legacy debugger reports end to end: the main program plays the save
// movie listening for a debugger, the test debugger host (tools/debug/host)
// dials it over 127.0.0.1, and the host's log holds, byte for byte, the
// reports of a legacy object the player made: message 3 when it is made,
// 28 for its member a = 1, 10 for its text member, 11 for that member's
// deletion, and message 2 when the player ends the session. And, since
// only legacy bytecode would call them, a session calls the Array, String,
// global-function and Math natives the way that code would: through
// TXnative and TXconstructor of the main program's legacy global object.
// A legacy load the sandbox refuses is told to the host as its trace.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/tests/DebugHostProcess.h"
#include "platform/linux/tests/LegacySession.h"
#include "platform/linux/tests/ProgramRun.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/net/URLRequest.h"
#include "player/movie/ScriptPlayer.h"
#include "tools/debug/PlayerDebugger.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace linuxhost::legacyreportsprogram {
namespace {

std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

size_t lineIndex(const std::vector<std::string>& lines, const std::string& line)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line)
            return i;
    return lines.size();
}

TEST(LegacyReportsProgramTest, TheHostHearsOfALegacyObjectsLifeAndTheSessionsEnd)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-legacy-reports-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const int port = freeLoopbackPort();
    const std::string descriptor = dir + "/application.xml";
    std::ofstream(descriptor) << "<application><id>test.reports</id><initialWindow><content>save-report.qmv"
                                 "</content></initialWindow><iPhone><InfoAdditions><![CDATA[<key>"
                                 "incomingDebugPort</key><integer>"
                              << port << "</integer>]]></InfoAdditions></iPhone></application>";
    DebugHost host(
        dir + "/host.log", { "--connect", "127.0.0.1:" + std::to_string(port), "--timeout", "60" });
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--remote-debug --descriptor " + descriptor + " --frames 3 --png-every 0 "
            + std::string(VH_SAVE_REPORT_MOVIE),
        dir + "/home");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(host.finish(), 0);
    const std::vector<std::string> lines = host.log();
    const std::string all = joinedLines(lines) + "--- player:\n" + run.output;

    const std::string traced = "HostSaveReport legacy ";
    const size_t at = run.output.find(traced);
    ASSERT_NE(at, std::string::npos) << all;
    const std::string id = run.output.substr(at + traced.size(), 16);
    EXPECT_NE(run.output.find("HostSaveReport flush flushed\n"), std::string::npos) << all;

    // Made, then its members: a = 1 as a number (debug type 0, attributes
    // 0, the double 1.0), b = "cone" as text (debug type 2), b deleted.
    const size_t made = lineIndex(lines, "message 3 8 " + id);
    ASSERT_LT(made, lines.size()) << all;
    EXPECT_EQ(lines[made + 1], "message 5 39 \"" + traced + id + "\"") << all;
    EXPECT_EQ(lines[made + 2], "message 28 24 " + id + "6100" + "0000" + "00000000" + "000000000000f03f")
        << all;
    EXPECT_EQ(lines[made + 3], "message 10 21 " + id + "6200" + "0200" + "00000000" + "636f6e6500") << all;
    EXPECT_EQ(lines[made + 4], "message 11 10 " + id + "6200") << all;
    // The player runs content of the newer generation, whose debugger is
    // not told of legacy objects that die.
    for (const std::string& line : lines)
        EXPECT_NE(line.rfind("message 4 ", 0), 0u) << all;
    // The session ends with the player, which then closes the connection.
    ASSERT_GE(lines.size(), 2u) << all;
    EXPECT_EQ(lines[lines.size() - 2], "message 2 0") << all;
    EXPECT_EQ(lines.back(), "closed") << all;
    std::filesystem::remove_all(dir);
}

using LegacyNativesSessionTest = linuxhost::legacysession::LegacySessionTest;

TEST_F(LegacyNativesSessionTest, ArrayStringAndTheGlobalsThroughTheMainProgramsGlobalObject)
{
    ASSERT_TRUE(m_session.open(VH_DEMO_MOVIE, nullptr)) << m_session.error();
    m_session.runFrame();
    const ScriptAtom made = call(native(252, 0, true), { string("b"), string("c"), string("a") }, {}, true);
    ASSERT_TRUE(made.isObject());
    EXPECT_EQ(made.objectValue()->getLength(), 3);
    EXPECT_EQ(numberOf(call(native(252, 1), { string("d") }, made)), 4);
    call(native(252, 10), {}, made);
    EXPECT_EQ(text(call(native(252, 7), { string("+") }, made)), "a+b+c+d");
    EXPECT_EQ(text(call(native(252, 7), {}, call(native(252, 6), { number(-2) }, made))), "c,d");

    // String methods on String objects, as new String(...) makes them.
    const ScriptAtom stringClass = native(251, 0, true);
    const ScriptAtom listed = call(stringClass, { string("a,b,,c") }, {}, true);
    ASSERT_TRUE(listed.isObject());
    EXPECT_EQ(numberOf(member(listed.objectValue(), "length")), 6);
    const ScriptAtom pieces = call(native(251, 12), { string(",") }, listed);
    ASSERT_TRUE(pieces.isObject());
    EXPECT_EQ(pieces.objectValue()->getLength(), 4);
    const ScriptAtom abc = call(stringClass, { string("abc") }, {}, true);
    EXPECT_EQ(text(call(native(251, 11), { number(2), number(0) }, abc)), "ab");

    EXPECT_EQ(text(call(native(100, 0), { string("a b") })), "a%20b");
    EXPECT_EQ(numberOf(call(native(100, 2), { string("0x1F") })), 31);
    // The integer parse picks its base from the text's prefix unless given
    // one; a signed hexadecimal text reads from its third character and so
    // has no digits.
    const struct {
        const char* text;
        double base; // 0: none given
        double value; // NaN: none
    } parses[] = { { "-0x1F", 0, NAN }, { "017", 0, 15 }, { "019", 0, 19 }, { "-017", 0, -15 },
        { "12xy", 0, 12 }, { "xy", 0, NAN }, { "102", 2, 2 }, { "0xff", 16, 255 }, { "ff", 37, NAN } };
    for (const auto& p : parses) {
        std::vector<ScriptAtom> arguments { string(p.text) };
        if (p.base)
            arguments.push_back(number(p.base));
        const double got = numberOf(call(native(100, 2), arguments));
        if (std::isnan(p.value))
            EXPECT_TRUE(std::isnan(got)) << p.text << " " << p.base;
        else
            EXPECT_EQ(got, p.value) << p.text << " " << p.base;
    }
    EXPECT_EQ(numberOf(call(native(200, 10), { number(-2.5) })), -2);
}

// A break on faults the host asks for halts the player at the event
// itself: a member set on a legacy object whose prototype chain loops
// reaches the chain's limit, the host hears of it (9) and, the root being
// content of the newer generation, the VM's debugger halts the player
// there (16, 27): the call returns only after the host lets it go (15,
// 17), with no frame run.
TEST(LegacyReportsProgramTest, ABreakOnFaultsHaltsThePlayerAtTheLegacyEvent)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-legacy-break-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const int port = freeLoopbackPort();
    const std::string descriptor = dir + "/application.xml";
    std::ofstream(descriptor) << "<application><id>test.break</id><initialWindow><content>remote-debug.qmv"
                                 "</content></initialWindow><iPhone><InfoAdditions><![CDATA[<key>"
                                 "incomingDebugPort</key><integer>"
                              << port << "</integer>]]></InfoAdditions></iPhone></application>";
    const std::string on = "26:1=28/627265616b5f6f6e5f6661756c74006f6e00"; // "break_on_fault", "on"
    const std::string set = "message 32 20 \"break_on_fault\" \"true\"";
    DebugHost host(dir + "/host.log",
        { "--connect", "127.0.0.1:" + std::to_string(port), "--on", on, "--on", "27:1=15@100", "--timeout",
            "60" });
    auto session = std::make_unique<HostSession>();
    ASSERT_TRUE(session->readDescriptor(descriptor)) << session->error();
    session->setRemoteDebugging(true);
    ASSERT_TRUE(session->open(VH_REMOTE_DEBUG_MOVIE, nullptr)) << session->error();
    // The option reaches the player with a frame's commands.
    for (int frame = 0; frame < 100 && lineIndex(host.log(), set) == host.log().size(); ++frame)
        session->runFrame();
    ASSERT_TRUE(host.waitFor(set)) << joinedLines(host.log());

    CorePlayer* player = session->player();
    LegacyScriptObject* looped = player->newLegacyObject(0);
    ASSERT_TRUE(looped->setProto(ScriptAtom::object(looped), 0));
    const ScriptAtom name = player->internString("fresh");
    // A new member looks for an inherited setter up the looped chain.
    looped->setMember(name, ScriptAtom::undefined(), 0);
    // Returned: the halt is over, its end told.
    ASSERT_TRUE(host.waitFor("message 17 0")) << joinedLines(host.log());
    const std::vector<std::string> lines = host.log();
    const std::string all = joinedLines(lines);
    const size_t limit = lineIndex(lines, "message 9 0");
    ASSERT_LT(limit + 4, lines.size()) << all;
    EXPECT_EQ(lines[limit + 1].rfind("message 16 ", 0), 0u) << all;
    EXPECT_EQ(lines[limit + 2].rfind("message 27 ", 0), 0u) << all;
    EXPECT_EQ(lines[limit + 3], "sent 15") << all;
    EXPECT_EQ(lines[limit + 4], "message 17 0") << all; // no frame's end (25) between
    // Play goes on; the player ends the session as it closes.
    session->runFrame();
    session.reset();
    EXPECT_EQ(host.finish(), 0);
    EXPECT_EQ(host.log().back(), "closed");
    std::filesystem::remove_all(dir);
}

// A movie served as a download, to a legacy load into level 4: the load is
// refused and, with no script to tell, the sandbox's messages go to the
// session as its trace message: the refusal with the URL, once.
TEST(LegacyReportsProgramTest, ALegacyLoadOfAnAttachmentIsTracedToTheHost)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-legacy-sandbox-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ifstream movieFile(VH_LEGACY_CLIP_CHILD_MOVIE, std::ios::binary);
    const std::string movie((std::istreambuf_iterator<char>(movieFile)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(movie.empty());
    // One answer on 127.0.0.1: the movie, served as an attachment.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    const int servedPort = ntohs(address.sin_port);
    std::thread server([listener, &movie] {
        pollfd waiting { listener, POLLIN, 0 };
        if (::poll(&waiting, 1, 60000) != 1)
            return;
        const int peer = ::accept(listener, nullptr, nullptr);
        if (peer < 0)
            return;
        std::string request;
        char chunk[512];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::read(peer, chunk, sizeof chunk);
            if (got <= 0)
                break;
            request.append(chunk, size_t(got));
        }
        const std::string answer
            = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
              "Content-Disposition: attachment; filename=\"child.qmv\"\r\nContent-Length: "
            + std::to_string(movie.size()) + "\r\nConnection: close\r\n\r\n" + movie;
        for (size_t sent = 0; sent < answer.size();) {
            const ssize_t put = ::write(peer, answer.data() + sent, answer.size() - sent);
            if (put <= 0)
                break;
            sent += size_t(put);
        }
        ::close(peer);
    });

    const int port = freeLoopbackPort();
    const std::string descriptor = dir + "/application.xml";
    std::ofstream(descriptor) << "<application><id>test.sandbox</id><initialWindow><content>remote-debug.qmv"
                                 "</content></initialWindow><iPhone><InfoAdditions><![CDATA[<key>"
                                 "incomingDebugPort</key><integer>"
                              << port << "</integer>]]></InfoAdditions></iPhone></application>";
    DebugHost host(
        dir + "/host.log", { "--connect", "127.0.0.1:" + std::to_string(port), "--timeout", "60" });
    auto session = std::make_unique<HostSession>();
    ASSERT_TRUE(session->readDescriptor(descriptor)) << session->error();
    session->setRemoteDebugging(true);
    ASSERT_TRUE(session->open(VH_REMOTE_DEBUG_MOVIE, nullptr)) << session->error();
    CorePlayer* player = session->player();
    for (int frame = 0; frame < 400 && !player->debugger().isSessionActive(); ++frame)
        session->runFrame();
    ASSERT_TRUE(player->debugger().isSessionActive()) << joinedLines(host.log());

    const std::string url = "http://127.0.0.1:" + std::to_string(servedPort) + "/child.qmv";
    auto* request = new URLRequest(player);
    request->setUrl(url.c_str());
    request->setTarget("_level4");
    request->setSecurityContext(player->rootMovie()->securityContext());
    ASSERT_TRUE(player->queueURLRequest(request));
    // The trace message (5) carries the text and its closing zero.
    auto traced = [](const std::string& text) {
        return "message 5 " + std::to_string(text.size() + 1) + " \"" + text + "\"";
    };
    const std::string refusal
        = traced("The movie " + url + " was not loaded: it was served as a download (an attachment).");
    for (int frame = 0; frame < 400 && lineIndex(host.log(), refusal) == host.log().size(); ++frame) {
        session->runFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server.join();
    ::close(listener);
    const std::vector<std::string> lines = host.log();
    const std::string all = joinedLines(lines);
    const size_t at = lineIndex(lines, refusal);
    ASSERT_LT(at, lines.size()) << all;
    ScriptPlayer* level = player->levelMovie(4);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->status(), ScriptPlayer::kStreamRefused);
    for (size_t i = at + 1; i < lines.size(); ++i)
        EXPECT_NE(lines[i], refusal) << all;
    session.reset();
    EXPECT_EQ(host.finish(), 0);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::legacyreportsprogram
