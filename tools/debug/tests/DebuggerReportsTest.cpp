// tools/debug/tests/DebuggerReportsTest.cpp: what a connected session tells
// the host of the legacy object world, byte for byte: objects made and
// gone, members set and deleted, clips, traces and events, and the values
// the host sets from text.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "legacy/objects/ActionContext.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "player/core/platform/CTGlobals.h"
#include "tools/debug/PlayerDebugger.h"
#include "tools/debug/PlayerDebuggerAgent.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A player of a debugging platform whose localized texts the test gives.
class ReportingPlayer : public NoticePlayer {
public:
    ReportingPlayer(CTGlobals* globals, VHgc::GC* gc)
        : NoticePlayer(globals, gc)
    {
    }
    const char* localizedText(int id) override
    {
        return id == 101 ? "privileged text refused"
            : id == 3    ? "%s refused for %s"
            : id == 53   ? "%s|%s|%s|%s"
                         : "";
    }
};

class DebuggerReportsTest : public LegacyPlayerFixture {
protected:
    std::unique_ptr<NoticePlayer> makePlayer(VHgc::GC* gc) override
    {
        m_globals.setDebuggingPlayer(true);
        return std::make_unique<ReportingPlayer>(&m_globals, gc);
    }
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        debugger().setSessionActive(true);
        debugger().clearSentMessages();
    }
    void TearDown() override
    {
        debugger().setSessionActive(false);
        LegacyPlayerFixture::TearDown();
    }
    PlayerDebugger& debugger() { return player()->debugger(); }
    const std::vector<PlayerDebugger::SentMessage>& sent() { return debugger().sentMessages(); }

    static void put(Bytes& out, uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            out.push_back(uint8_t(value >> (8 * i)));
    }
    static void put(Bytes& out, const char* text)
    {
        out.insert(out.end(), text, text + std::strlen(text) + 1);
    }
    static uint64_t id(const LegacyScriptObject* object)
    {
        return uint64_t(reinterpret_cast<uintptr_t>(object->debuggerId()));
    }
    // A member record: id, name, debug type, attributes, then the value's bytes.
    static Bytes member(const LegacyScriptObject* object, const char* memberName, uint16_t type,
        uint32_t attributes, const Bytes& value)
    {
        Bytes out;
        put(out, id(object), 8);
        put(out, memberName);
        put(out, type, 2);
        put(out, attributes, 4);
        out.insert(out.end(), value.begin(), value.end());
        return out;
    }
    // The messages of one type sent since the last clear.
    std::vector<Bytes> of(uint32_t type)
    {
        std::vector<Bytes> out;
        for (const PlayerDebugger::SentMessage& message : sent())
            if (message.type == type)
                out.push_back(message.payload);
        return out;
    }

    CTGlobals m_globals;
};

TEST_F(DebuggerReportsTest, ObjectsAndMembersGoAsTheirMessages)
{
    LegacyScriptObject* data = newObject();
    Bytes created;
    put(created, id(data), 8);
    ASSERT_EQ(of(3), std::vector<Bytes> { created });
    debugger().clearSentMessages();

    data->setBooleanByName("on", true);
    data->setStringByName("who", "ann");
    data->setNumberByName("n", 1.5);
    data->setMemberByName("none", ScriptAtom::null(), 0);
    data->setMemberByName("self", object(data), 0);
    Bytes one;
    put(one, 1, 1);
    Bytes ann;
    put(ann, "ann");
    double value = 1.5;
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    Bytes half;
    put(half, bits, 8); // low word first
    Bytes self;
    put(self, id(data), 8);
    EXPECT_EQ(of(10), std::vector<Bytes> { member(data, "who", 2, 0, ann) });
    EXPECT_EQ(of(28),
        (std::vector<Bytes> { member(data, "on", 1, 0, one), member(data, "n", 0, 0, half),
            member(data, "none", 5, 0, {}), member(data, "self", 3, 0, self) }));

    debugger().clearSentMessages();
    data->deleteMember(name("who"));
    Bytes deleted;
    put(deleted, id(data), 8);
    put(deleted, "who");
    EXPECT_EQ(of(11), std::vector<Bytes> { deleted });

    // An object that dies is message 4 for content of the legacy generation.
    debugger().clearSentMessages();
    const void* gone = data->debuggerId();
    debugger().reportDeletedObject(gone);
    Bytes died;
    put(died, uint64_t(reinterpret_cast<uintptr_t>(gone)), 8);
    EXPECT_EQ(of(4), std::vector<Bytes> { died });
}

TEST_F(DebuggerReportsTest, RestrictedReportingAndHiddenMembers)
{
    LegacyScriptObject* data = newObject();
    debugger().setRestrictedReporting(true);
    debugger().clearSentMessages();
    data->setStringByName("$version", "10");
    data->setStringByName("other", "x");
    data->deleteMember(name("other"));
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].type, 10u);
    EXPECT_EQ(sent()[0].payload, member(data, "$version", 2, 0, { '1', '0', 0 }));
    // Nothing of new objects either.
    newObject();
    EXPECT_EQ(sent().size(), 1u);
    debugger().setRestrictedReporting(false);

    for (bool shown : { false, true }) {
        debugger().setShowHiddenMembers(shown);
        debugger().clearSentMessages();
        debugger().sendMember(id(data), "hidden", ScriptAtom::boolean(false), 0x1);
        EXPECT_EQ(of(28).size(), shown ? 1u : 0u) << shown;
    }
    // Without a session nothing goes.
    debugger().setSessionActive(false);
    debugger().clearSentMessages();
    data->setStringByName("late", "x");
    EXPECT_TRUE(sent().empty());
}

TEST_F(DebuggerReportsTest, EventsTracesAndTheirSettings)
{
    // Event 9 needs console trace, and goes without its line end.
    debugger().sendEvent(PlayerDebugger::kEventConsoleTrace, nullptr, "oops\r\n");
    EXPECT_TRUE(sent().empty());
    debugger().setBreakOnEvent(true);
    debugger().sendEvent(PlayerDebugger::kEventConsoleTrace, nullptr, "oops\r\n");
    EXPECT_FALSE(debugger().isStopRequested()) << "nothing sent, nothing breaks";
    debugger().setBreakOnEvent(false);
    debugger().setConsoleTrace(true);
    debugger().sendEvent(PlayerDebugger::kEventConsoleTrace, nullptr, "oops\r\n");
    EXPECT_EQ(of(44), std::vector<Bytes> { Bytes({ 'o', 'o', 'p', 's', 0 }) });

    debugger().clearSentMessages();
    SObject* level = addClip(level0(), nullptr, CharacterDefinition::kMovieRoot);
    level->depth = 2;
    SObject* shelf = addClip(level, "shelf");
    SObject* cone = addClip(shelf, nullptr);
    debugger().sendEvent(PlayerDebugger::kEventTargetNotFound, cone, "_root.x");
    debugger().sendEvent(PlayerDebugger::kEventTargetNotFound, nullptr, "y");
    debugger().sendEvent(PlayerDebugger::kEventRecursionLimit, nullptr, nullptr);
    debugger().sendEvent(PlayerDebugger::kEventPrototypeLimit, nullptr, nullptr);
    debugger().sendEvent(PlayerDebugger::kEventSeventh, nullptr, nullptr);
    debugger().sendEvent(42, nullptr, nullptr);
    ASSERT_EQ(sent().size(), 5u);
    const std::string base = levelPathText(cone, '.').c_str();
    EXPECT_EQ(base, "_level2.shelf.?");
    const std::string expected = "Target not found: Target=\"_root.x\" Base=\"" + base + "\"";
    EXPECT_EQ(std::string(sent()[0].payload.begin(), sent()[0].payload.end() - 1), expected);
    EXPECT_EQ(std::string(sent()[1].payload.begin(), sent()[1].payload.end() - 1),
        "Target not found: Target=\"y\" Base=\"?\"");
    EXPECT_EQ(sent()[2].type, 7u);
    EXPECT_EQ(sent()[3].type, 9u);
    EXPECT_EQ(sent()[4].type, 38u);
    EXPECT_EQ(sent()[4].payload, Bytes(4, 0));

    // trace (100, 4) and the privileged text's warning (1066) reach the host.
    debugger().clearSentMessages();
    std::vector<ScriptAtom> arguments { string("sold") };
    LegacyNativeCall trace;
    trace.player = player();
    trace.argumentCount = 1;
    trace.arguments = arguments.data();
    trace.methodId = 4;
    findNativeDispatcher(100)(trace);
    LegacyNativeCall privileged = trace;
    privileged.methodId = 0;
    findNativeDispatcher(1066)(privileged);
    const std::vector<Bytes> traces = of(5);
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0], Bytes({ 's', 'o', 'l', 'd', 0 }));
    EXPECT_EQ(std::string(traces[1].begin(), traces[1].end() - 1), "privileged text refused");
}

// The sandbox's messages go as traces, each the player's text of its id
// with its texts; an id without a text, or no session, sends nothing.
TEST_F(DebuggerReportsTest, SandboxMessagesGoAsTracesToASessionOnly)
{
    player()->traceSecurityMessage("http://a.example/m.qmv", "app:/root.qmv", 51);
    player()->traceSecurity(53, "_top", "never", "http://b.example/", "extra");
    const std::vector<Bytes> traces = of(5);
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(std::string(traces[0].begin(), traces[0].end() - 1),
        "http://a.example/m.qmv refused for app:/root.qmv");
    EXPECT_EQ(std::string(traces[1].begin(), traces[1].end() - 1), "_top|never|http://b.example/|extra");
    debugger().clearSentMessages();
    debugger().setSessionActive(false);
    player()->traceSecurity(3, "http://a.example/", "app:/root.qmv");
    EXPECT_TRUE(sent().empty());
}

TEST_F(DebuggerReportsTest, ATrustedClipIsNeverAnnounced)
{
    SObject* node = addClip(level0(), "stand");
    LegacyScriptObject* clip = this->clip(node);
    ASSERT_NE(clip, nullptr);
    clip->setNumberByName("scoops", 2);
    const std::string path = player()->getTargetPath(node->thread(), '/');
    ASSERT_FALSE(path.empty());
    debugger().clearSentMessages();
    debugger().reportClip(node);
    Bytes announced;
    put(announced, id(clip), 8);
    put(announced, path.c_str());
    ASSERT_EQ(of(13), std::vector<Bytes> { announced });
    EXPECT_EQ(of(28).size(), 1u) << "then its members";
    EXPECT_EQ(debugger().reportedObjects().count(id(clip)), 1u);

    static const int domain = 0;
    SecurityContext* trusted = SecurityContext::create(gc(), &domain, 10);
    trusted->setTrusted(true);
    clip->setSecurityContext(trusted);
    debugger().clearSentMessages();
    debugger().reportClip(node);
    EXPECT_TRUE(of(13).empty());
    clip->setSecurityContext(nullptr);
}

TEST_F(DebuggerReportsTest, ValuesFromTheHostsText)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        const char* type;
        double number; // NaN: not a number result
        ScriptAtom atom;
    } cases[] = {
        { "-Infinity", "NUMBER", -inf, {} },
        { "Infinity", "number", inf, {} },
        { "12.5", "Number", 12.5, {} },
        { "cone", "number", NAN, {} },
        { "TRUE", "boolean", NAN, ScriptAtom::boolean(true) },
        { "yes", "Boolean", NAN, ScriptAtom::boolean(false) },
        { "x", "null", NAN, ScriptAtom::null() },
        { "x", "object", NAN, ScriptAtom::undefined() },
    };
    for (const auto& c : cases) {
        const ScriptAtom value = debugger().parseValue(c.text, c.type);
        if (std::strcmp(c.type, "boolean") == 0 || std::strcmp(c.type, "Boolean") == 0
            || std::strcmp(c.type, "null") == 0 || std::strcmp(c.type, "object") == 0) {
            EXPECT_EQ(value, c.atom) << c.text << " " << c.type;
            continue;
        }
        ASSERT_TRUE(value.isNumeric()) << c.text;
        if (std::isnan(c.number))
            EXPECT_TRUE(std::isnan(value.numberValue())) << c.text;
        else
            EXPECT_EQ(value.numberValue(), c.number) << c.text;
    }
    EXPECT_EQ(text(debugger().parseValue("scoop", "STRING")), "scoop");

    // A variable record ends with the value's encoding; an object goes with
    // its kind and class name.
    LegacyScriptObject* list = player()->newArray(0);
    DebuggerMessage message(0);
    const ScriptAtom value = object(list);
    ASSERT_TRUE(debugger().appendVariable(message, 7, name("l"), 2, &value));
    EXPECT_FALSE(debugger().appendVariable(message, 7, name("l"), 2, nullptr));
    Bytes expected;
    put(expected, 7, 8);
    put(expected, "l");
    put(expected, 3, 2);
    put(expected, 2, 4);
    put(expected, id(list), 8);
    put(expected, kKindArray, 1);
    put(expected, 0, 2);
    put(expected, 0, 2);
    put(expected, "Array");
    const DataRecorder& payload = message.payload();
    EXPECT_EQ(Bytes(payload.data(), payload.data() + payload.length()), expected);
    EXPECT_EQ(text(list->getClassName()), "Array");
}

TEST_F(DebuggerReportsTest, AFramesRegistersAreChosenByTheSetAndTheCount)
{
    ActionContext* frame = ActionContext::create(player(), 3);
    TessicStack& registers = player()->stack(CorePlayer::kRegisterStack);
    registers.at(uint32_t(frame->registerBase) + 0) = ScriptAtom::boolean(true);
    registers.at(uint32_t(frame->registerBase) + 2) = ScriptAtom::null();
    const std::vector<PlayerDebugger::FrameRegister> list { { 0, "r0" }, { 1, "r1" }, { 2, "r2" },
        { 300, "far" } };
    PlayerDebugger::RegisterSet set;
    set.add(1);
    set.add(300); // beyond the inline words, and beyond the frame's count
    EXPECT_TRUE(set.contains(300));
    EXPECT_FALSE(set.contains(299));
    auto records = [&](bool include) {
        DebuggerMessage message(0);
        debugger().appendFrameRegisters(message, 9, frame, list, set, include);
        return Bytes(message.payload().data(), message.payload().data() + message.payload().length());
    };
    Bytes without;
    for (const auto& [label, type, value] :
        { std::tuple<const char*, uint16_t, Bytes> { "r0", 1, Bytes { 1 } }, { "r2", 5, Bytes {} } }) {
        put(without, 9, 8);
        put(without, label);
        put(without, type, 2);
        put(without, 0, 4);
        without.insert(without.end(), value.begin(), value.end());
    }
    EXPECT_EQ(records(false), without);
    Bytes with;
    put(with, 9, 8);
    put(with, "r1");
    put(with, 6, 2);
    put(with, 0, 4);
    EXPECT_EQ(records(true), with);
}

TEST_F(DebuggerReportsTest, TheMainSessionEndsWith2AWorkersWith59And61WhenCurrent)
{
    debugger().endSession(false);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].type, 2u);
    EXPECT_TRUE(sent()[0].payload.empty());

    auto worker = std::make_unique<NoticePlayer>(gc());
    worker->setPrimordialPlayer(player());
    PlayerDebugger& session = worker->debugger();
    PlayerDebuggerAgent* agent = session.agent();
    ASSERT_NE(agent, nullptr);
    const uint32_t isolate = session.isolate();
    for (bool current : { false, true }) {
        if (current) {
            ASSERT_TRUE(agent->selectIsolate(isolate));
        }
        session.setSessionActive(true);
        session.clearSentMessages();
        session.endSession(false);
        Bytes ended;
        put(ended, isolate, 4);
        Bytes selected;
        put(selected, agent->mainIsolate(), 4);
        put(selected, 1, 1);
        ASSERT_EQ(session.sentMessages().size(), current ? 2u : 1u) << current;
        EXPECT_EQ(session.sentMessages()[0].type, 59u);
        EXPECT_EQ(session.sentMessages()[0].payload, ended);
        if (current) {
            EXPECT_EQ(session.sentMessages()[1].type, 61u);
            EXPECT_EQ(session.sentMessages()[1].payload, selected);
            EXPECT_EQ(agent->currentSession(), &debugger()) << "the agent's own isolate again";
        }
    }
}

TEST_F(DebuggerReportsTest, TheLimitsReachTheHostAsTheirEvents)
{
    player()->debugger().reportLimit(1);
    player()->debugger().reportLimit(3);
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[0].type, 7u);
    EXPECT_EQ(sent()[1].type, 9u);
    EXPECT_EQ(debugger().lastLimitReported(), 3);
}

} // namespace
