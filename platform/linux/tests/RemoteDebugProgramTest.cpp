// The remote debugger end to end: the main program, debugging remotely,
// plays a movie with a debug password while the test debugger host
// (tools/debug/host) talks to it over 127.0.0.1. The host hears the
// opening messages and the movie's trace; its stop request halts the
// player, which runs no frame until the host continues; its end of the
// session lets play go on; and every frame equals the same frame of a run
// without a debugger. Then the same with the player listening and the host
// dialling.
#include "platform/linux/tests/DebugHostProcess.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace linuxhost::remotedebugprogram {
namespace {

constexpr int kFrames = 8;

size_t indexOf(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0)
            return i;
    return lines.size();
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class RemoteDebugProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path().string() + "/vh-remote-debug-"
            + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
        const ProgramRun plain = runProgramAt(
            VH_PARLOUR, "--frames " + std::to_string(kFrames) + " --out " + m_dir + "/plain " + movie());
        ASSERT_EQ(plain.status, 0) << plain.output;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    static std::string movie() { return VH_REMOTE_DEBUG_MOVIE; }

    // The host's scripted session: halt after the first frame's end,
    // continue 300 ms after the halt's stack, end the session at the second
    // frame's end.
    static std::vector<std::string> script()
    {
        return { "--on", "25:1=16", "--on", "27:1=15@300", "--on", "25:2=13/00", "--timeout", "60" };
    }

    void expectTheSession(const std::vector<std::string>& lines, const ProgramRun& run)
    {
        const std::string all = joined(lines) + "--- player:\n" + run.output;
        // Opening: the isolate, the session's first message, the movie and
        // the password.
        const size_t connected = indexOf(lines, "connected");
        ASSERT_LT(connected, lines.size()) << all;
        ASSERT_GE(lines.size(), connected + 5) << all;
        EXPECT_EQ(lines[connected + 1], "message 62 4 1") << all;
        EXPECT_EQ(lines[connected + 2].rfind("message 26 5 ", 0), 0u) << all;
        EXPECT_EQ(lines[connected + 3].rfind("message 12 ", 0), 0u) << all;
        EXPECT_NE(lines[connected + 3].find(" \"movie\" \"file://"), std::string::npos) << all;
        EXPECT_NE(lines[connected + 3].find("remote-debug.qmv\""), std::string::npos) << all;
        EXPECT_EQ(lines[connected + 4], "message 12 17 \"password\" \"letmein\"") << all;
        // The movie's trace.
        EXPECT_LT(indexOf(lines, "message 5 ", connected), lines.size()) << all;
        EXPECT_NE(all.find("\"screen "), std::string::npos) << all;
        // The halt: 16 and 27, then no frame's end until the host continues.
        const size_t halted = indexOf(lines, "message 16 ");
        const size_t resumed = indexOf(lines, "message 17 ");
        const size_t cont = indexOf(lines, "sent 15");
        ASSERT_LT(resumed, lines.size()) << all;
        EXPECT_EQ(indexOf(lines, "message 27 "), halted + 1) << all;
        EXPECT_LT(cont, resumed) << all;
        EXPECT_GE(indexOf(lines, "message 25 ", halted), cont) << "no frame ran while halted\n" << all;
        // The end of the session; the player closed the connection.
        const size_t ended = indexOf(lines, "sent 13");
        ASSERT_LT(ended, lines.size()) << all;
        EXPECT_EQ(lines.back(), "closed") << all;
    }

    std::string m_dir;
};

TEST_F(RemoteDebugProgramTest, ThePlayerDialsTheHostWhichHaltsAndReleasesIt)
{
    std::vector<std::string> args = { "--listen", "7935" };
    for (const std::string& a : script())
        args.push_back(a);
    DebugHost host(m_dir + "/host.log", args);
    ASSERT_TRUE(host.waitFor("listening 7935")) << joined(host.log());
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--remote-debug --frames " + std::to_string(kFrames) + " --out " + m_dir + "/debugged " + movie());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(host.finish(), 0);
    expectTheSession(host.log(), run);
    EXPECT_EQ(framesDifferingFromWhole(m_dir + "/debugged", m_dir + "/plain", kFrames), "");
}

TEST_F(RemoteDebugProgramTest, TheHostDialsAListeningPlayer)
{
    const int port = freeLoopbackPort();
    const std::string descriptor = m_dir + "/application.xml";
    std::ofstream(descriptor) << "<application><id>test.debug</id><initialWindow><content>remote-debug.qmv"
                                 "</content></initialWindow><iPhone><InfoAdditions><![CDATA[<key>"
                                 "incomingDebugPort</key><integer>"
                              << port << "</integer>]]></InfoAdditions></iPhone></application>";
    std::vector<std::string> args = { "--connect", "127.0.0.1:" + std::to_string(port) };
    for (const std::string& a : script())
        args.push_back(a);
    DebugHost host(m_dir + "/host.log", args);
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--remote-debug --descriptor " + descriptor + " --frames " + std::to_string(kFrames) + " --out "
            + m_dir + "/debugged " + movie());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(host.finish(), 0);
    expectTheSession(host.log(), run);
    EXPECT_NE(run.output.find("Waiting for Connection"), std::string::npos) << run.output;
    EXPECT_EQ(framesDifferingFromWhole(m_dir + "/debugged", m_dir + "/plain", kFrames), "");
}

// The hexadecimal of texts, each with its 0 byte, as the host's rules take them.
std::string textsHex(const std::vector<std::string>& texts)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const std::string& text : texts)
        for (const char c : text + std::string(1, '\0')) {
            out += kHex[uint8_t(c) >> 4];
            out += kHex[uint8_t(c) & 15];
        }
    return out;
}

TEST_F(RemoteDebugProgramTest, TheHostDrivesThePlayersControlsOptionsAndMovieList)
{
    // At the session's first message: an option written and one read, and
    // the movie list; at the first frame's end the loop toggled off and on
    // again, so play goes on as without a debugger; the end of the session
    // at the second frame's end.
    std::vector<std::string> args
        = { "--listen", "7935", "--on", "26:1=28/" + textsHex({ "qmv_load_messages", "on" }), "--on",
              "26:1=27/" + textsHex({ "wide_line_player" }), "--on", "26:1=38/ffff", "--on", "25:1=6", "--on",
              "25:1=6", "--on", "25:2=13/00", "--timeout", "60" };
    DebugHost host(m_dir + "/host.log", args);
    ASSERT_TRUE(host.waitFor("listening 7935")) << joined(host.log());
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--remote-debug --frames " + std::to_string(kFrames) + " --out " + m_dir + "/debugged " + movie());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(host.finish(), 0);
    const std::vector<std::string> lines = host.log();
    const std::string all = joined(lines) + "--- player:\n" + run.output;
    const size_t written = indexOf(lines, "message 32 ");
    ASSERT_LT(written, lines.size()) << all;
    EXPECT_EQ(lines[written], "message 32 23 \"qmv_load_messages\" \"true\"") << all;
    EXPECT_EQ(
        lines[indexOf(lines, "message 32 ", written + 1)], "message 32 22 \"wide_line_player\" \"true\"")
        << all;
    EXPECT_LT(indexOf(lines, "message 42 ", written), lines.size()) << all;
    // The player's state follows the opening messages; the loop's toggles
    // reach the player between frames.
    const size_t state = indexOf(lines, "message 0 8 ");
    ASSERT_LT(state, lines.size()) << all;
    EXPECT_LT(indexOf(lines, "message 23 "), state) << all;
    const size_t toggled = indexOf(lines, "sent 6");
    ASSERT_LT(toggled, lines.size()) << all;
    EXPECT_EQ(lines[toggled + 1], "sent 6") << all;
    EXPECT_EQ(lines.back(), "closed") << all;
    EXPECT_EQ(framesDifferingFromWhole(m_dir + "/debugged", m_dir + "/plain", kFrames), "");
}

// The host ends the session asking the player to terminate. The game is an
// application, so the player says it can be terminated and its end of
// session asks the application to exit; on the device the root
// application's own exit ends nothing, so play goes on to the last frame,
// every frame as without a debugger. The host asks at the first frame's
// end: a question sent as the session opens may be answered while the
// player still connects, in the movie's load before its VM exists, when
// there is no application yet to terminate.
TEST_F(RemoteDebugProgramTest, AnEndOfSessionThatTerminatesAsksTheApplicationToExit)
{
    std::vector<std::string> args = { "--listen", "7935", "--on", "25:1=27/" + textsHex({ "can_terminate" }),
        "--on", "25:2=13/01", "--timeout", "60" };
    DebugHost host(m_dir + "/host.log", args);
    ASSERT_TRUE(host.waitFor("listening 7935")) << joined(host.log());
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--remote-debug --frames " + std::to_string(kFrames) + " --out " + m_dir + "/debugged " + movie());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(host.finish(), 0);
    const std::vector<std::string> lines = host.log();
    const std::string all = joined(lines) + "--- player:\n" + run.output;
    const size_t read = indexOf(lines, "message 32 ");
    ASSERT_LT(read, lines.size()) << all;
    EXPECT_EQ(lines[read], "message 32 19 \"can_terminate\" \"true\"") << all;
    EXPECT_LT(indexOf(lines, "sent 13", read), lines.size()) << all;
    EXPECT_EQ(lines.back(), "closed") << all;
    EXPECT_EQ(framesDifferingFromWhole(m_dir + "/debugged", m_dir + "/plain", kFrames), "");
}

// A movie built for debugging has its debug information beside it: the
// player meets the debugger tag, fetches the block and, connected, tells
// the host the movie's module with its source (20, 14), its breakpoints
// (19), that the movie is known (15) and that every movie's information is
// in (23); the host reads the block back by the movie's index (33 -> 35).
TEST_F(RemoteDebugProgramTest, TheHostHearsTheDebugInformationBesideTheMovie)
{
    const std::string infoMovie = VH_REMOTE_DEBUG_INFO_MOVIE;
    const std::string block = infoMovie.substr(0, infoMovie.size() - 1) + "d";
    ASSERT_TRUE(std::filesystem::exists(block)) << block;
    const ProgramRun plain = runProgramAt(
        VH_PARLOUR, "--frames " + std::to_string(kFrames) + " --out " + m_dir + "/info-plain " + infoMovie);
    ASSERT_EQ(plain.status, 0) << plain.output;
    DebugHost host(m_dir + "/host.log",
        { "--listen", "7935", "--on", "23:1=33/0000", "--on", "25:2=13/00", "--timeout", "60" });
    ASSERT_TRUE(host.waitFor("listening 7935")) << joined(host.log());
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--remote-debug --frames " + std::to_string(kFrames) + " --out " + m_dir + "/debugged " + infoMovie);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(host.finish(), 0);
    const std::vector<std::string> lines = host.log();
    const std::string all = joined(lines) + "--- player:\n" + run.output;
    const size_t count = indexOf(lines, "message 20 ");
    ASSERT_LT(count + 4, lines.size()) << all;
    EXPECT_EQ(lines[count], "message 20 8 1 0") << all;
    EXPECT_EQ(lines[count + 1].rfind("message 14 ", 0), 0u) << all;
    EXPECT_NE(lines[count + 1].find(" \"DebugLines.as\" \"package {\\n"), std::string::npos) << all;
    EXPECT_NE(lines[count + 1].find("trace(\"tick \" + m);\\n"), std::string::npos) << all;
    EXPECT_EQ(lines[count + 2], "message 19 4") << all; // no breakpoints
    EXPECT_EQ(lines[count + 3], "message 15 0") << all;
    EXPECT_EQ(lines[count + 4], "message 23 0") << all;
    EXPECT_EQ(lines[indexOf(lines, "message 35 ")],
        "message 35 " + std::to_string(std::filesystem::file_size(block)))
        << all;
    EXPECT_EQ(lines.back(), "closed") << all;
    EXPECT_EQ(framesDifferingFromWhole(m_dir + "/debugged", m_dir + "/info-plain", kFrames), "");
}

// A movie whose script is bytecode with line records, its debug information
// beside it. Without the remote debugger the player skips the script with
// the uncompiled-code notice. Under it the script runs: the host hears the
// module, sets a breakpoint on the traced line (19 with one location),
// lets the halt before the movie's code go on, and the player halts on the
// breakpoint (16, 27 naming module 1 line 8); a dump of the local "m"
// answers 30 with its value, which is the next "tick" traced after the
// host clears the breakpoints and continues (15), and a dump of the XML
// local "x" shows its element's start tag. Every frame equals the same
// frame of the undebugged run.
TEST_F(RemoteDebugProgramTest, ThePlayerHaltsOnABreakpointOfTheMoviesScript)
{
    const std::string linesMovie = VH_REMOTE_DEBUG_LINES_MOVIE;
    const ProgramRun plain = runProgramAt(
        VH_PARLOUR, "--frames " + std::to_string(kFrames) + " --out " + m_dir + "/lines-plain " + linesMovie);
    ASSERT_EQ(plain.status, 0) << plain.output;
    EXPECT_NE(plain.output.find("Uncompiled Tessic: "), std::string::npos) << plain.output;
    EXPECT_EQ(plain.output.find("tick "), std::string::npos) << plain.output;

    // Breakpoint: module 1, line 8 (narrow: module | line << 16). Dump: the
    // innermost frame (0), the name "m", evaluated (flag 1).
    DebugHost host(m_dir + "/host.log",
        { "--listen", "7935", "--on", "23:1=17/01000800", "--on", "27:1=15", "--on",
            "27:2=25/00000000000000006d0001000000", "--on", "27:2=25/0000000000000000780001000000", "--on",
            "30:1=19", "--on", "30:1=15", "--on", "25:5=13/00", "--timeout", "60" });
    ASSERT_TRUE(host.waitFor("listening 7935")) << joined(host.log());
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--remote-debug --frames " + std::to_string(kFrames) + " --out " + m_dir + "/debugged " + linesMovie);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(host.finish(), 0);
    const std::vector<std::string> lines = host.log();
    const std::string all = joined(lines) + "--- player:\n" + run.output;
    EXPECT_EQ(run.output.find("Uncompiled Tessic: "), std::string::npos) << all;
    // The movie's module the breakpoint names, with its source, and the
    // end of its description.
    const size_t count = indexOf(lines, "message 20 ");
    ASSERT_LT(count + 4, lines.size()) << all;
    EXPECT_EQ(lines[count], "message 20 8 1 0") << all;
    EXPECT_EQ(lines[count + 1].rfind("message 14 209 1 \"DebugLines.as\" \"package {\\n", 0), 0u) << all;
    EXPECT_EQ(lines[count + 3], "message 15 0") << all;
    EXPECT_EQ(lines[count + 4], "message 23 0") << all;
    const size_t set = indexOf(lines, "sent 17");
    const size_t taken = indexOf(lines, "message 19 ", set);
    ASSERT_LT(taken, lines.size()) << all;
    EXPECT_EQ(lines[taken], "message 19 8") << all; // one location
    // The halt on the breakpoint, after it was taken.
    const size_t stack = indexOf(lines, "message 27 32 1 8");
    ASSERT_LT(stack, lines.size()) << all;
    ASSERT_GT(stack, taken) << all;
    EXPECT_EQ(lines[stack - 1], "message 16 24 1 8") << all;
    // The local's value, then the resume and the trace of that value.
    const size_t value = indexOf(lines, "message 30 ", stack);
    ASSERT_LT(value, lines.size()) << all;
    const std::string prefix = "message 30 18 \"m\" 0 \"";
    ASSERT_EQ(lines[value].rfind(prefix, 0), 0u) << all;
    const std::string number = lines[value].substr(prefix.size(), lines[value].size() - prefix.size() - 1);
    const size_t xml = indexOf(lines, "message 30 ", value + 1);
    ASSERT_LT(xml, lines.size()) << all;
    EXPECT_NE(lines[xml].find(" \"x\" 3 \"XML@"), std::string::npos) << all;
    EXPECT_NE(lines[xml].find(" element <tick at=\"6\"/>\""), std::string::npos) << all;
    const size_t resumed = indexOf(lines, "message 17 ", value);
    ASSERT_LT(resumed, lines.size()) << all;
    EXPECT_LT(indexOf(lines, "sent 15", value), resumed) << all;
    const size_t traced = indexOf(lines, "message 5 ", resumed);
    ASSERT_LT(traced, lines.size()) << all;
    EXPECT_NE(lines[traced].find("\"tick " + number + "\""), std::string::npos) << all;
    // No halt after the breakpoints were cleared; the session ended.
    EXPECT_EQ(indexOf(lines, "message 16 ", resumed), lines.size()) << all;
    EXPECT_EQ(lines.back(), "closed") << all;
    EXPECT_EQ(framesDifferingFromWhole(m_dir + "/debugged", m_dir + "/lines-plain", kFrames), "");
}

// A script whose source file the movie's debug information does not name:
// the registry tells the host the information's own module (20, 14 with
// "Notes.as"), and the player announces the script's file as a list of its
// own for the movie (20 with the count and the movie's index, then 14 with
// a new module number, the file's name and no source).
TEST_F(RemoteDebugProgramTest, TheHostHearsOfASourceFileTheDebugInformationDoesNotName)
{
    // The halt before the movie's code goes on at once.
    DebugHost host(m_dir + "/host.log",
        { "--listen", "7935", "--on", "27:1=15", "--on", "25:2=13/00", "--timeout", "60" });
    ASSERT_TRUE(host.waitFor("listening 7935")) << joined(host.log());
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--remote-debug --frames " + std::to_string(kFrames) + " --out " + m_dir + "/debugged "
            + VH_REMOTE_DEBUG_UNNAMED_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(host.finish(), 0);
    const std::vector<std::string> lines = host.log();
    const std::string all = joined(lines) + "--- player:\n" + run.output;
    const size_t information = indexOf(lines, "message 20 ");
    ASSERT_LT(information + 1, lines.size()) << all;
    EXPECT_EQ(lines[information], "message 20 8 1 0") << all;
    EXPECT_NE(lines[information + 1].find(" 1 \"Notes.as\" "), std::string::npos) << all;
    const size_t own = indexOf(lines, "message 20 ", information + 1);
    ASSERT_LT(own + 1, lines.size()) << all;
    EXPECT_EQ(lines[own], "message 20 8 1 0") << all;
    EXPECT_EQ(lines[own + 1], "message 14 27 2 \"DebugLines.as\" \"\"") << all;
    EXPECT_EQ(indexOf(lines, "message 20 ", own + 1), lines.size()) << "one list for the movie\n" << all;
    EXPECT_EQ(lines.back(), "closed") << all;
}

// A document class of bytecode whose first frame's script throws an error
// its own handler takes, and whose second frame's script throws one that
// only the player's report of the frame script takes. With "break_on_fault"
// set by the host, the player tells the host of the uncaught one alone (36
// with its text), halts where it was thrown (16 and 27 naming module 1
// line 10) and runs no frame until the host continues; the caught one is
// only traced.
TEST_F(RemoteDebugProgramTest, ThePlayerHaltsOnAFaultNoHandlerTakes)
{
    // At the session's first message "break_on_fault" on; the halt before
    // the movie's code goes on at once, the fault's halt 300 ms after its
    // stack; the end of the session at the fifth frame's end.
    DebugHost host(m_dir + "/host.log",
        { "--listen", "7935", "--on", "26:1=28/" + textsHex({ "break_on_fault", "on" }), "--on", "27:1=15",
            "--on", "27:2=15@300", "--on", "25:5=13/00", "--timeout", "60" });
    ASSERT_TRUE(host.waitFor("listening 7935")) << joined(host.log());
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--remote-debug --frames " + std::to_string(kFrames) + " --out " + m_dir + "/debugged "
            + VH_REMOTE_DEBUG_FAULTS_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(host.finish(), 0);
    const std::vector<std::string> lines = host.log();
    const std::string all = joined(lines) + "--- player:\n" + run.output;
    const size_t set = indexOf(lines, "message 32 ");
    ASSERT_LT(set, lines.size()) << all;
    EXPECT_EQ(lines[set], "message 32 20 \"break_on_fault\" \"true\"") << all;
    // The caught error: traced, never told.
    const size_t caught = indexOf(lines, "message 5 ");
    ASSERT_LT(caught, lines.size()) << all;
    EXPECT_NE(lines[caught].find("\"caught handled\""), std::string::npos) << all;
    // The uncaught one: told once, after the caught one, then the halt at
    // its throw.
    const size_t fault = indexOf(lines, "message 36 ");
    ASSERT_LT(fault + 2, lines.size()) << all;
    EXPECT_GT(fault, caught) << all;
    EXPECT_NE(lines[fault].find(" \"RangeError: not handled\\n"), std::string::npos) << all;
    EXPECT_NE(lines[fault].find("FaultRoot/unhandled()[DebugFaults.as:10]"), std::string::npos) << all;
    EXPECT_EQ(indexOf(lines, "message 36 ", fault + 1), lines.size()) << "one fault told\n" << all;
    const auto at = [](const std::string& line, const char* type) {
        return line.rfind(type, 0) == 0 && line.size() > 5 && line.compare(line.size() - 5, 5, " 1 10") == 0;
    };
    EXPECT_TRUE(at(lines[fault + 1], "message 16 ")) << all;
    EXPECT_TRUE(at(lines[fault + 2], "message 27 ")) << all;
    // No frame ran while halted: its end comes after the host continued.
    const size_t cont = indexOf(lines, "sent 15", fault);
    const size_t resumed = indexOf(lines, "message 17 ", fault);
    ASSERT_LT(resumed, lines.size()) << all;
    EXPECT_LT(cont, resumed) << all;
    EXPECT_GE(indexOf(lines, "message 25 ", fault), cont) << "no frame ran while halted\n" << all;
    EXPECT_EQ(lines.back(), "closed") << all;
}

} // namespace
} // namespace linuxhost::remotedebugprogram
