// player/core/vm/tests/PlayerVmDebuggerTest.cpp: the VM-side debugger over
// the session's wire messages: halts with the frame record set, members and
// getters under the evaluation limit, qualified names sent back, requests
// that name identities the debugger never sent, evaluations and watches.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/playervm/PlayerTestBlocks.h"
#include "player/core/vm/DebuggerQualifiedName.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerVmDebugger.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/events/natives/ListenerErrors.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "tools/debug/DebuggerCommandReader.h"

namespace tvmplus::player_vm_test {
namespace {

// One variable record as read back from a message.
struct Record {
    // For frame records this is the atom of the frame's depth written as a string, "0" for the top
    // frame; for a member it is the atom of the object asked about.
    uint64_t parent = 0;
    std::string name;
    uint16_t type = 0;
    uint32_t flags = 0;
    std::string text; // number, string, object's type or function name
    // Filled for object and namespace records alone. The value's atom travels unchanged, so a test
    // can compare it with the Atom it passed in and send it back as the parent of a later request.
    uint64_t identity = 0;
    bool function = false;
    bool boolean = false;
};

// The message carries no record count, so records are read until the payload runs out. Each one is
// parent, name, type and flags, followed by a value whose layout depends on the type. A record
// during which the reader fails is still appended, and the loop stops before the next one.
std::vector<Record> recordsOf(DebuggerCommandReader& reader)
{
    std::vector<Record> records;
    while (reader.remaining() > 0 && !reader.hasError()) {
        Record r;
        r.parent = reader.readUInt64();
        reader.readString(r.name);
        r.type = reader.readUInt16();
        r.flags = reader.readUInt32();
        // The type alone decides how many bytes follow the flags, so a wrong case here would shift
        // every later record. Types without a case, such as null, carry no value and the next
        // record begins straight after the flags.
        switch (r.type) {
        case PlayerVmDebugger::kTypeNumber:
        case PlayerVmDebugger::kTypeString:
            reader.readString(r.text);
            break;
        case PlayerVmDebugger::kTypeBoolean:
            r.boolean = reader.readByte() != 0;
            break;
        case PlayerVmDebugger::kTypeObject:
        case PlayerVmDebugger::kTypeNamespace:
            r.identity = reader.readUInt64();
            // This field and the second 16-bit one below are read only to move past them. The
            // function mark sits between the two and the text comes last, so the order of the
            // reads matters.
            reader.readUInt32();
            r.function = reader.readUInt16() != 0;
            reader.readUInt16();
            reader.readString(r.text);
            break;
        default:
            break;
        }
        records.push_back(r);
    }
    return records;
}

// The skip steps over bytes that come ahead of the first record. Frame dumps have 8 of them; plain
// value replies have none.
std::vector<Record> recordsOf(const PlayerDebugger::SentMessage& message, size_t skip = 0)
{
    DebuggerCommandReader reader(message.payload.data(), message.payload.size());
    for (size_t i = 0; i < skip; ++i)
        reader.readByte();
    return recordsOf(reader);
}

// Gives the first record of that name, or null when there is none. The pointer leads into the
// caller's vector, which has to outlive it and must not grow meanwhile.
const Record* named(const std::vector<Record>& records, const std::string& name)
{
    for (const Record& r : records)
        if (r.name == name)
            return &r;
    return nullptr;
}

// A command as the host sends it: its code, then its fields.
// Debug information naming module 40 "Dbg.as" (the VM's source file of
// that name in the debugger block), with a line record at offset 0 for each
// of lines.
std::vector<uint8_t> dbgModuleInfo(std::initializer_list<uint32_t> lines)
{
    // These four bytes come once, ahead of the first record.
    std::vector<uint8_t> info = { 'V', 'M', 'D', 6 };
    // Words are written low byte first: 40 becomes the bytes 40, 0, 0, 0.
    const auto word = [&](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            info.push_back(uint8_t(value >> (8 * i)));
    };
    word(0); // a module record: identifier 40, flags 0, name, source
    word(40);
    word(0);
    // The + 1 takes in the terminating null, which marks where the name ends and the source text
    // begins.
    for (const char* text : { "Dbg.as", "its source" })
        info.insert(info.end(), text, text + std::strlen(text) + 1);
    // An empty list leaves the module record alone, for the test whose source file is already
    // known to the VM from its block.
    for (uint32_t line : lines) {
        word(1); // a line record: module 40, the line, offset 0
        word(40);
        word(line);
        word(0);
    }
    return info;
}

// Builds a host command field by field. The setters return the command itself so that a whole
// request can be chained in one expression, and the chain has to follow the order in which the
// debugger reads the fields.
class Command {
public:
    // The code is appended as the first field of the payload. The 0 given to the message itself
    // never reaches the session, because queueOn passes on the payload alone.
    explicit Command(uint32_t code)
        : m_message(0)
    {
        m_message.appendUInt32(code);
    }
    Command& u16(uint16_t v)
    {
        m_message.appendUInt16(v);
        return *this;
    }
    Command& u32(uint32_t v)
    {
        m_message.appendUInt32(v);
        return *this;
    }
    Command& u64(uint64_t v)
    {
        m_message.appendUInt64(v);
        return *this;
    }
    Command& text(const std::string& v)
    {
        m_message.appendString(v.c_str());
        return *this;
    }
    void queueOn(PlayerDebugger& session) const
    {
        session.queueCommand(m_message.payload().data(), size_t(m_message.payload().length()));
    }

private:
    DebuggerMessage m_message;
};

class PlayerVmDebuggerTest : public PlayerCoreFixture {
protected:
    PlayerVmDebuggerTest()
        : toplevel(newToplevel())
        , movie(player())
    {
        // The movie needs its toplevel before the block runs for it, since the block's definitions
        // are later looked up in that toplevel.
        core()->setMovieToplevel(&movie, toplevel);
        core()->executeBytecodeBlock(
            playerblocks::kDebuggerBlock, sizeof playerblocks::kDebuggerBlock, &movie, true);
        core()->runDeferredInitialisers();
        // Activated last, so that what the block announces while loading stays out of the sent
        // messages. Tests can then expect their own first event at index 0.
        session().setSessionActive(true);
    }
    // Command sources installed by the tests capture the test body's locals by reference, and
    // those are gone by now; the session must not keep such a source while the player is torn
    // down.
    ~PlayerVmDebuggerTest() override { session().setCommandSource(nullptr); }

    PlayerDebugger& session() { return player()->debugger(); }
    PlayerVmDebugger* debugger() { return static_cast<PlayerVmDebugger*>(core()->debugger()); }
    // The lookup runs outside any script, so a frame with the toplevel's code context is pushed
    // for its duration.
    Atom global(const char* name)
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        return toplevel->getDefinitionByName(nullptr, str(name));
    }
    // The arguments are taken by value because the receiver is inserted in front of them. A call
    // with { "x" } passes the array { undefined, "x" } and the count 1, which leaves the receiver
    // out.
    Atom call(const char* name, std::vector<Atom> arguments)
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        arguments.insert(arguments.begin(), kUndefinedAtom);
        return atomPointer<ScriptObject>(global(name))->call(int32_t(arguments.size() - 1), arguments.data());
    }
    Atom newProbe()
    {
        const Atom probe = call("makeProbe", {});
        // The tests hold the probe only as a raw Atom across further script calls, so it is handed
        // to keep() first.
        keep(atomPointer<ScriptObject>(probe));
        return probe;
    }
    // Runs function halted at its first line: each step of the
    // conversation queues the host's next commands once the last ones ran;
    // the halt ends after the last step.
    void haltIn(const char* function, std::vector<Atom> arguments, std::vector<std::function<void()>> steps)
    {
        size_t next = 0;
        session().setCommandSource([&](PlayerDebugger& s) {
            // A loop rather than a single step, because steps that only read a reply queue
            // nothing. With a reading step followed by a dumping one, both run in the same call
            // and the dump is what the halt processes next.
            while (next < steps.size() && s.queuedCommandCount() == 0)
                steps[next++]();
            // Reached with an empty queue only once the steps are used up; the continue command
            // then lets the script go on.
            if (s.queuedCommandCount() == 0)
                Command(PlayerDebugger::kCommandContinue).queueOn(s);
        });
        // Set directly before the call, so the first line to take the pending halt is the first
        // line of the function.
        session().setHaltPending(true);
        call(function, std::move(arguments));
        // Steps that never ran would leave the caller's captured results at their initial values,
        // so this failure explains the ones that follow it.
        EXPECT_EQ(next, steps.size()) << "the halt ended before the conversation";
    }
    const PlayerDebugger::SentMessage& last() { return session().sentMessages().back(); }
    std::vector<uint32_t> types()
    {
        std::vector<uint32_t> out;
        for (const auto& m : session().sentMessages())
            out.push_back(m.type);
        return out;
    }
    // The parent is an identity sent earlier, the string atom of a frame's depth, or 0 to look the
    // name up from the halted frame. An empty name asks about the parent itself.
    void dump(uint64_t parent, const std::string& name, uint32_t flags)
    {
        Command(PlayerDebugger::kCommandDumpValue).u64(parent).text(name).u32(flags).queueOn(session());
    }
    void dumpFrame(uint32_t depth)
    {
        Command(PlayerDebugger::kCommandDumpFrame).u32(depth).queueOn(session());
    }
    // The value records of the last reply.
    std::vector<Record> lastRecords() { return recordsOf(last()); }

    PlayerToplevel* toplevel;
    ScriptPlayer movie;
};

TEST_F(PlayerVmDebuggerTest, AHaltSendsTheStackAndTheFrameRecordSet)
{
    std::vector<Record> frame;
    std::vector<uint8_t> missing;
    // Both dumps are queued by one step, so both are answered before the second step runs. It
    // finds the reply for frame 0 next to last and the one for frame 5, which does not exist, at
    // the end.
    haltIn("framed", { str("hello")->toAtom() },
        { [&] {
             dumpFrame(0);
             dumpFrame(5);
         },
            [&] {
                const auto& sent = session().sentMessages();
                frame = recordsOf(sent[sent.size() - 2], 8);
                missing = sent.back().payload;
            } });

    // The halt at line 8 of module 1 (the block's file, announced before the
    // session was active), the stack, the two frame dumps, the halt's end.
    EXPECT_EQ(types(), (std::vector<uint32_t> { 16, 27, 31, 31, 17 }));
    const auto& halted = session().sentMessages()[0].payload;
    ASSERT_GE(halted.size(), 4u);
    // The first word packs the module in its low half and the line in its high half, low byte
    // first. The shift binds tighter than the or, so bytes 8, 0 give 8 | 0 << 8, which is 8.
    EXPECT_EQ(halted[0] | halted[1] << 8, 1); // module
    EXPECT_EQ(halted[2] | halted[3] << 8, 8); // line

    std::vector<std::string> names;
    for (const Record& r : frame)
        names.push_back(r.name);
    // The order is part of what is checked: the frame's own record, this, the locals, then
    // "$arguments" followed by the argument, and "$scopechain" followed by the scope entry named
    // by its index.
    EXPECT_EQ(names,
        (std::vector<std::string> { "frame", "this", "x", "y", "$arguments", "a", "$scopechain", "0" }));
    const struct {
        const char* name;
        uint16_t type;
        const char* text;
    } kValues[] = {
        { "frame", PlayerVmDebugger::kTypeString, "0" },
        { "x", PlayerVmDebugger::kTypeString, "x" },
        { "y", PlayerVmDebugger::kTypeNumber, "2" },
        { "$arguments", PlayerVmDebugger::kTypeNumber, "1" },
        { "a", PlayerVmDebugger::kTypeString, "hello" },
        { "$scopechain", PlayerVmDebugger::kTypeNumber, "0" },
    };
    for (const auto& row : kValues) {
        const Record* r = named(frame, row.name);
        ASSERT_NE(r, nullptr) << row.name;
        EXPECT_EQ(r->type, row.type) << row.name;
        EXPECT_EQ(r->text, row.text) << row.name;
        // The parent is compared as raw bits, which relies on str("0") yielding the same atom the
        // debugger used as the name of this frame.
        EXPECT_EQ(r->parent, uint64_t(str("0")->toAtom())) << row.name;
    }
    EXPECT_EQ(named(frame, "0")->type, PlayerVmDebugger::kTypeObject); // the script's global
    // A frame that does not exist is answered with -1 as a 32-bit number and nothing after it.
    EXPECT_EQ(missing, (std::vector<uint8_t> { 0xFF, 0xFF, 0xFF, 0xFF }));
}

// An object's record names its type, but an XML value shows its node: the
// kind and, for an element, its start tag alone.
TEST_F(PlayerVmDebuggerTest, AnXMLValuesRecordShowsItsNode)
{
    // Slot 0 of the array holds the class itself and the markup follows, so the count of 1 covers
    // the markup alone. The Object case below passes the same leading slot with a count of 0.
    const auto xml = [&](const char* markup) {
        ClassClosure* type = toplevel->builtinClass(builtinlib::classes::XML);
        Atom argv[2] = { type->toAtom(), str(markup)->toAtom() };
        return type->construct(1, argv);
    };
    ClassClosure* objects = toplevel->builtinClass(builtinlib::classes::Object);
    Atom none[1] = { objects->toAtom() };
    const struct {
        const char* what;
        Atom value;
        const char* text; // the record's text after the debug name
    } cases[] = {
        { "element", xml("<a x=\"1\"><b/>t</a>"), " element <a x=\"1\">" },
        { "text", xml("plain"), " text plain" },
        { "object", objects->construct(0, none), nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Record> frame;
        // Each case halts afresh with its value as the argument "a", whose record then shows how
        // that value is described.
        haltIn("framed", { c.value }, { [&] { dumpFrame(0); }, [&] { frame = recordsOf(last(), 8); } });
        const Record* a = named(frame, "a");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->type, PlayerVmDebugger::kTypeObject);
        // An object's identity on the wire is its atom, bit for bit.
        EXPECT_EQ(a->identity, uint64_t(c.value));
        if (!c.text) {
            // A plain object shows its bare type name, with no "@" part.
            EXPECT_EQ(a->text, "Object");
            continue;
        }
        // Searching backwards from position 0 can only match at the start, so this is a test for
        // the prefix. What follows the "@" varies from run to run, which is why only the text from
        // the first space on is compared exactly.
        EXPECT_EQ(a->text.rfind("XML@", 0), 0u) << a->text;
        const size_t space = a->text.find(' ');
        ASSERT_NE(space, std::string::npos) << a->text;
        EXPECT_EQ(a->text.substr(space), c.text);
    }
}

TEST_F(PlayerVmDebuggerTest, AHaltStopsTheFrameTimerUntilItEnds)
{
    ASSERT_TRUE(player()->startTimer(50));
    // Starts at -1 so that a step that never ran cannot pass for a count of 0.
    int32_t timersDuringHalt = -1;
    // The step queues nothing, so the count is taken during the halt and the continue command
    // follows at once.
    haltIn("framed", { str("x")->toAtom() }, { [&] { timersDuringHalt = player()->timerCount(); } });
    EXPECT_EQ(timersDuringHalt, 0);
    // The timer is running again with the interval it was started with, without the test
    // restarting it.
    EXPECT_EQ(player()->timerCount(), 1);
    EXPECT_EQ(player()->timerInterval(), 50);
    player()->stopTimer();
}

TEST_F(PlayerVmDebuggerTest, TheHostsOptionsReachTheVm)
{
    // Each write is answered with the option read back (message 32).
    const auto write = [this](const char* name, const char* value) {
        // Emptied before each write, so that the type check below sees the answer to this write
        // alone.
        session().clearSentMessages();
        Command(PlayerDebugger::kCommandWriteOption).text(name).text(value).queueOn(session());
        // No script is halted here to work through the queue, so the queued command has to be
        // drained by hand.
        session().drainEvents();
        EXPECT_EQ(types(), (std::vector<uint32_t> { PlayerDebugger::kMessageOption })) << name;
        const char* reply = reinterpret_cast<const char*>(last().payload.data());
        // The reply holds two null-terminated strings, the option's name and then its value.
        // Stepping over the first and its null leaves the value.
        return std::string(reply + std::strlen(reply) + 1);
    };
    const uint32_t every = kVerboseBuiltins | kVerboseParse | kVerboseVerify | kVerboseInterp | kVerboseTraits
        | kVerboseExecPolicy;
    // "ON" turns on the whole group of verbose bits and is read back as "true". "yes" does not
    // count as on: it clears the same bits and reads back as "false".
    EXPECT_EQ(write("verbose", "ON"), "true");
    EXPECT_EQ(core()->config().verbose & every, every);
    EXPECT_EQ(write("verbose", "yes"), "false");
    EXPECT_EQ(core()->config().verbose & every, 0u);
    // The write takes effect although its answer is "undefined": the level is set on the VM's
    // debugger and can be read back under the name "trace".
    EXPECT_EQ(write("txtrace", "3"), "undefined");
    EXPECT_EQ(debugger()->consoleTraceLevel(), 3);
    EXPECT_EQ(session().optionText("trace"), "3");
    // Puts the trace level back to 0 before the remaining options are tried.
    write("txtrace", "0");
    EXPECT_EQ(write("getter_timeout", "800"), "800");
    EXPECT_EQ(write("setter_timeout", "900"), "900");
    EXPECT_EQ(debugger()->getterTimeout(), 800);
    EXPECT_EQ(debugger()->setterTimeout(), 900);
    // Read without having been written, so this is the value the session itself reports.
    EXPECT_EQ(session().optionText("can_terminate"), "false");
}

TEST_F(PlayerVmDebuggerTest, GettersRunUnderTheirLimitRestoredAlsoAfterAThrow)
{
    // The limit in force whenever the timeout is armed or checked.
    static std::vector<int32_t> limits;
    // The list is static because the clock callback is a plain function pointer and cannot capture
    // a local. It therefore outlives the test and has to be emptied at the start.
    limits.clear();
    // The callback notes the script time limit in force at each clock reading. It returns 0 every
    // time, so no time seems to pass and no getter can run into its limit.
    core()->setElapsedClock(
        [](void* context) -> uint32_t {
            limits.push_back(static_cast<CorePlayer*>(context)->getScriptTimeLimit());
            return 0;
        },
        player());
    const Atom probe = newProbe();
    struct Row {
        const char* member;
        uint16_t type;
        uint32_t flags;
        const char* text;
    };
    const Row kRows[] = {
        { "value", PlayerVmDebugger::kTypeNumber, PlayerVmDebugger::kFlagReadOnly, "7" },
        { "broken", PlayerVmDebugger::kTypeString, PlayerVmDebugger::kFlagExceptionText,
            "RangeError: broken getter" },
        { "count", PlayerVmDebugger::kTypeNumber, PlayerVmDebugger::kFlagSlot, "1" },
    };
    std::vector<Record> answers;
    // The frame dump comes first because it sends the probe's identity; member requests naming an
    // identity not yet sent would find nothing.
    std::vector<std::function<void()>> steps { [&] { dumpFrame(0); } };
    for (const Row& row : kRows) {
        // The row is captured by value since the steps run later, inside haltIn, when the loop
        // variable is gone. Clearing the limits just before the request leaves only the readings
        // made for this member.
        steps.push_back([&, row] {
            limits.clear();
            Command(PlayerDebugger::kCommandDumpMember).u64(probe).text(row.member).queueOn(session());
        });
        steps.push_back([&, row] {
            const auto records = lastRecords();
            // A failed assertion here leaves only this step, not the test. The answer is then
            // missing from the list, which the size check after the halt catches.
            ASSERT_EQ(records.size(), 1u) << row.member;
            answers.push_back(records[0]);
            // Getters armed the timeout with their own limit; the player's
            // limit is back and the evaluating flag clear once they end.
            if (row.flags != PlayerVmDebugger::kFlagSlot) {
                // 1500 is the getter limit when the host has written none. A plain slot is read
                // without running script, so the slot row expects no such reading.
                EXPECT_NE(std::find(limits.begin(), limits.end(), 1500), limits.end()) << row.member;
            }
            // Checked after "broken" as well, so a getter that throws must put the limit back just
            // as one that returns does.
            EXPECT_EQ(player()->getScriptTimeLimit(), CorePlayer::kDefaultScriptTimeLimit) << row.member;
            EXPECT_FALSE(session().isEvaluating());
        });
    }
    haltIn("bump", { probe }, steps);
    // The clock's context is this player, so the hook is removed before the test ends.
    core()->setElapsedClock(nullptr, nullptr);

    ASSERT_EQ(answers.size(), std::size(kRows));
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].type, kRows[i].type) << kRows[i].member;
        EXPECT_EQ(answers[i].flags, kRows[i].flags) << kRows[i].member;
        EXPECT_EQ(answers[i].text, kRows[i].text) << kRows[i].member;
        EXPECT_EQ(answers[i].parent, probe) << kRows[i].member;
    }
}

TEST_F(PlayerVmDebuggerTest, APrivateMemberIsNamedByItsNamespaceAndFoundByThatName)
{
    const Atom probe = newProbe();
    std::string sentName;
    Record found;
    Record ping;
    // Three requests build on each other: the frame dump makes the probe known, the listing gives
    // the private member's full name, and that name is sent back exactly as received.
    haltIn("bump", { probe },
        { [&] { dumpFrame(0); }, [&] { dump(probe, "", PlayerVmDebugger::kWithChildren); },
            [&] {
                const auto records = lastRecords();
                for (const Record& r : records)
                    if (r.name.find("::secret") != std::string::npos)
                        sentName = r.name;
                // Copied out because the list of records lives only as long as this step.
                if (const Record* r = named(records, "ping"))
                    ping = *r;
                Command(PlayerDebugger::kCommandDumpMember).u64(probe).text(sentName).queueOn(session());
            },
            [&] { found = lastRecords().at(0); } });

    // "Probe@<identity in upper-case hexadecimal>::secret"
    const auto parsed = DebuggerQualifiedName::parse(sentName);
    // The qualifier must be an identity rather than a URI, since the namespace is told apart by
    // the hexadecimal part and not by the text before it.
    ASSERT_EQ(parsed.qualifier, DebuggerQualifiedName::kIdentity) << sentName;
    EXPECT_EQ(parsed.uri, "Probe");
    // Takes what lies between the "@" and the "::". In "Probe@7F0A1B::secret" they stand at 5 and
    // 12, so 12 - 5 - 1 gives the 6 digits.
    const std::string digits
        = sentName.substr(sentName.find('@') + 1, sentName.find("::") - sentName.find('@') - 1);
    EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << sentName;
    EXPECT_EQ(found.name, sentName);
    EXPECT_EQ(found.text, "5");
    EXPECT_EQ(found.flags, PlayerVmDebugger::kFlagSlot | PlayerVmDebugger::kFlagOwnNamespace);
    // A method is listed as a function named by itself, not called.
    EXPECT_EQ(ping.type, PlayerVmDebugger::kTypeObject);
    EXPECT_TRUE(ping.function);
}

TEST_F(PlayerVmDebuggerTest, IdentitiesTheDebuggerNeverSentNameNothing)
{
    const Atom probe = newProbe();
    const Atom neverSent = str("7")->toAtom(); // the name frame 7 would have
    std::vector<std::vector<Record>> replies;
    std::vector<uint32_t> setReplies;
    haltIn("bump", { probe },
        { [&] {
             // Before any message named it, the probe is unknown, as is
             // any address near it and a frame name not sent.
             dump(probe, "count", PlayerVmDebugger::kEvaluate);
             // Looks like an object's atom and is close to a real one, but only an exact identity
             // from an earlier message may be accepted.
             dump(probe + 8, "", PlayerVmDebugger::kWithChildren);
             dump(neverSent, "this", 0);
             // An object tag on a made-up address. The request has to be turned down by comparing
             // identities, without reading anything at that address.
             dump(uint64_t(kObjectKind) | 0x1000, "", 0);
             // Setting an object variable to an object never sent.
             Command(PlayerDebugger::kCommandEvaluate)
                 .u32(PlayerVmDebugger::kSetVariable)
                 .u32(0)
                 .text("0")
                 .text("probe")
                 .text("")
                 .u32(1)
                 .text("object")
                 .text(std::to_string(probe))
                 .queueOn(session());
         },
            [&] {
                // The replies are sorted by type, since the four dumps and the one evaluation
                // answer with different messages. This happens before the frame dump is queued, so
                // its reply is not collected.
                for (const auto& m : session().sentMessages())
                    if (m.type == PlayerDebugger::kMessageValues)
                        replies.push_back(recordsOf(m));
                    else if (m.type == PlayerDebugger::kMessageEvaluation)
                        setReplies.push_back(m.payload.at(0));
                // Once sent, the same identity names the probe.
                dumpFrame(0);
                // The same request as the first one above; only the frame dump in between makes
                // the difference.
                dump(probe, "count", PlayerVmDebugger::kEvaluate);
            },
            [&] { replies.push_back(lastRecords()); } });

    // Four empty replies from before the probe was sent and one from after it.
    ASSERT_EQ(replies.size(), 5u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(replies[i].empty()) << i;
    // A first byte of 0 means the variable was not set; a successful set answers 1.
    EXPECT_EQ(setReplies, std::vector<uint32_t> { 0 });
    ASSERT_EQ(replies[4].size(), 1u);
    EXPECT_EQ(replies[4][0].text, "1");
}

TEST_F(PlayerVmDebuggerTest, EvaluationsSetCallAndTestTypes)
{
    // Sends one evaluation: the operation and its number, three texts of which the last is left
    // empty, then the count of operands and each operand as a type and a text. The number picks
    // the operator for type tests.
    const auto evaluate = [&](uint32_t operation, uint32_t number, const char* first, const char* second,
                              std::vector<std::pair<std::string, std::string>> pairs) {
        Command command(PlayerDebugger::kCommandEvaluate);
        command.u32(operation).u32(number).text(first).text(second).text("").u32(uint32_t(pairs.size()));
        for (const auto& [type, text] : pairs)
            command.text(type).text(text);
        command.queueOn(session());
    };
    std::vector<PlayerDebugger::SentMessage> replies;
    // Copies the whole message, because the next request makes another one the last.
    const auto keepReply = [&] { replies.push_back(last()); };
    uint64_t numberClass = 0;
    haltIn("framed", { str("hello")->toAtom() },
        { [&] {
             // Sets x in frame "0". The reply is kept, and x is then dumped by name to show that
             // the new value really reached the halted frame.
             evaluate(PlayerVmDebugger::kSetVariable, 0, "0", "x", { { "number", "9" } });
         },
            keepReply, [&] { dump(0, "x", 0); }, keepReply,
            [&] {
                evaluate(PlayerVmDebugger::kCall, 0, "call", "undefined",
                    { { "number", "2" }, { "number", "3" } });
            },
            keepReply, [&] { dump(0, "Number", 0); },
            [&] {
                // An object operand is given by identity, so the class Number has to be dumped
                // first. The identity from that reply serves the two type tests that follow.
                numberClass = lastRecords().at(0).identity;
                evaluate(PlayerVmDebugger::kTypeOperator, PlayerVmDebugger::kOperatorAs, "", "",
                    { { "string", "s" }, { "object", std::to_string(numberClass) } });
            },
            keepReply,
            [&] {
                evaluate(PlayerVmDebugger::kTypeOperator, PlayerVmDebugger::kOperatorIs, "", "",
                    { { "number", "5" }, { "object", std::to_string(numberClass) } });
            },
            keepReply,
            [&] {
                // The right operand is a string, not a class, so the test throws. The error comes
                // back as the result of the evaluation and the halt goes on.
                evaluate(PlayerVmDebugger::kTypeOperator, PlayerVmDebugger::kOperatorIs, "", "",
                    { { "number", "5" }, { "string", "not a class" } });
            },
            keepReply });

    ASSERT_EQ(replies.size(), 6u);
    EXPECT_EQ(replies[0].payload, (std::vector<uint8_t> { 1, 0, 0, 0 })); // x was set
    EXPECT_EQ(recordsOf(replies[1]).at(0).text, "9");
    // 2 and 3 were passed as operands and their sum came back.
    EXPECT_EQ(recordsOf(replies[2]).at(0).text, "5"); // call(2, 3)
    // "s" is not a Number, so the operator yields null, a record whose type alone carries the
    // answer.
    EXPECT_EQ(recordsOf(replies[3]).at(0).type, PlayerVmDebugger::kTypeNull); // "s" as Number
    EXPECT_TRUE(recordsOf(replies[4]).at(0).boolean); // 5 is Number
    const Record thrown = recordsOf(replies[5]).at(0);
    EXPECT_EQ(thrown.flags, PlayerVmDebugger::kFlagExceptionText);
    EXPECT_EQ(thrown.text.rfind("TypeError", 0), 0u) << thrown.text;
}

TEST_F(PlayerVmDebuggerTest, AChangedWatchedSlotHaltsAtTheNextLine)
{
    const Atom probe = newProbe();
    int halts = 0;
    std::vector<int32_t> reasons;
    // Installed directly instead of through haltIn, because this test expects a second halt and
    // has to act differently on it.
    session().setCommandSource([&](PlayerDebugger& s) {
        if (++halts == 1) {
            // Queued ahead of the watch so that the probe's identity has been sent when the watch
            // names it.
            dumpFrame(0);
            Command(PlayerDebugger::kCommandSetWatch).u64(probe).text("count").u16(1).u16(7).queueOn(s);
        } else {
            // Each halt after the first records its reason; only the watch should cause one.
            reasons.push_back(s.haltReason());
        }
        // Queued on every halt and after the other commands, so the watch is in place before the
        // script moves on.
        Command(PlayerDebugger::kCommandContinue).queueOn(s);
    });
    session().setHaltPending(true);
    call("bump", { probe });

    // The first halt set the watch at line 20; the count changed before 21.
    EXPECT_EQ(halts, 2);
    EXPECT_EQ(reasons, std::vector<int32_t> { PlayerDebugger::kHaltWatch });
    std::vector<uint8_t> watchReply;
    for (const auto& m : session().sentMessages())
        if (m.type == PlayerDebugger::kMessageWatch)
            watchReply = m.payload;
    // The tag is a 16-bit field starting at byte 8, so the reply needs at least 10 bytes.
    ASSERT_GE(watchReply.size(), 10u);
    EXPECT_EQ(watchReply[0], 1); // set
    EXPECT_EQ(watchReply[8], 7); // its tag
    // A watch that has fired stays set.
    EXPECT_EQ(debugger()->watchCount(), 1u);
}

// A TX3 movie hands its breakpoints to the VM's debugger, the line key's
// file index being the module number the session gave the block's file; a
// legacy movie keeps its own tables, which know no line here.
TEST_F(PlayerVmDebuggerTest, ATX3MoviesBreakpointsStopInTheVmDebugger)
{
    const struct {
        const char* name;
        bool tx3;
        int32_t module;
        int32_t line;
        bool set;
    } cases[] = {
        { "a line with code", true, 1, 8, true },
        { "a line without code", true, 1, 9, false },
        { "a module never announced", true, 7, 8, false },
        { "a legacy movie", false, 1, 8, false },
    };
    int halts = 0;
    session().setCommandSource([&](PlayerDebugger& s) {
        // Counting calls counts halts here, since the continue command ends each halt after a
        // single call.
        ++halts;
        Command(PlayerDebugger::kCommandContinue).queueOn(s);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        movie.setTX3(c.tx3);
        // The key joins file index and line into the one number the movie's breakpoint calls take.
        const int32_t key = ScriptPlayer::lineKey(c.module, c.line);
        halts = 0;
        session().clearSentMessages();
        // The result tells whether the breakpoint found a line to stop at. The same expectation
        // then decides whether the script halts and whether clearing succeeds.
        ASSERT_EQ(movie.setBreakpoint(key), c.set);
        call("framed", { str("x")->toAtom() });
        EXPECT_EQ(halts, c.set ? 1 : 0);
        if (c.set) {
            // The list was emptied before the breakpoint was set, so the halt is its first
            // message.
            const auto& halted = session().sentMessages().at(0).payload;
            ASSERT_GE(halted.size(), 4u);
            EXPECT_EQ(halted[0] | halted[1] << 8, c.module);
            EXPECT_EQ(halted[2] | halted[3] << 8, c.line);
        }
        // Cleared, the line runs through; a second clear finds nothing.
        EXPECT_EQ(movie.clearBreakpoint(key), c.set);
        EXPECT_FALSE(movie.clearBreakpoint(key));
        // Reset so that the count covers only the run after the clearing.
        halts = 0;
        call("framed", { str("x")->toAtom() });
        EXPECT_EQ(halts, 0);
    }
}

// The movie's debug information, arriving after its block, names the VM's
// source file "Dbg.as" by its module: the module takes the file's number,
// so the host's breakpoint on it (command 17) stops in the VM, and clearing
// every breakpoint (command 19) lets the line run through again.
TEST_F(PlayerVmDebuggerTest, TheDebugInformationsModuleIsTheVmsSourceFileOfItsName)
{
    // No line records are needed: the block has already run in the fixture, so the VM knows the
    // file's lines from its code.
    const std::vector<uint8_t> info = dbgModuleInfo({});
    movie.setTX3(true);
    ASSERT_TRUE(session().loadDebugInfo(info.data(), info.size(), &movie));
    ASSERT_EQ(session().debugMovie(&movie)->modules.size(), 1u);
    const int32_t module = session().debugMovie(&movie)->modules[0].number;
    // The module shares the number the VM gave the file. Were they numbered apart, a breakpoint on
    // the module would not reach the code.
    EXPECT_EQ(module, 1); // the number the VM gave the file

    int halts = 0;
    session().setCommandSource([&](PlayerDebugger& s) {
        ++halts;
        Command(PlayerDebugger::kCommandContinue).queueOn(s);
    });
    session().clearSentMessages();
    Command(PlayerDebugger::kCommandSetBreakpoint).u32(uint32_t(module) | 8u << 16).queueOn(session());
    session().drainEvents();
    ASSERT_FALSE(session().sentMessages().empty());
    EXPECT_EQ(session().sentMessages().back().type, uint32_t(PlayerDebugger::kMessageBreakpoints));
    call("framed", { str("x")->toAtom() });
    EXPECT_EQ(halts, 1);
    Command(PlayerDebugger::kCommandClearAllBreakpoints).queueOn(session());
    // Drained before the second run, otherwise the breakpoint would still be set when the line is
    // reached.
    session().drainEvents();
    halts = 0;
    call("framed", { str("x")->toAtom() });
    EXPECT_EQ(halts, 0);
}

// The host may set a breakpoint on a module of the debug information while
// the movie is still loading, before the VM has found that source file in
// the movie's code: the file takes the breakpoint when its block arrives, so
// the line stops there as it would had the host set it later.
TEST_F(PlayerCoreFixture, ABreakpointSetBeforeTheCodeArrivedStopsInIt)
{
    PlayerToplevel* toplevel = newToplevel();
    ScriptPlayer movie(player());
    movie.setTX3(true);
    core()->setMovieToplevel(&movie, toplevel);
    PlayerDebugger& session = player()->debugger();
    session.setSessionActive(true);
    const std::vector<uint8_t> info = dbgModuleInfo({ 8 });
    ASSERT_TRUE(session.loadDebugInfo(info.data(), info.size(), &movie));
    // Read from the session rather than assumed to be 1; the halt at the end must name the same
    // number.
    const int32_t module = session.debugMovie(&movie)->modules[0].number;
    session.clearSentMessages();
    Command(PlayerDebugger::kCommandSetBreakpoint).u32(uint32_t(module) | 8u << 16).queueOn(session);
    session.drainEvents();
    ASSERT_FALSE(session.sentMessages().empty());
    EXPECT_EQ(session.sentMessages().back().type, uint32_t(PlayerDebugger::kMessageBreakpoints));

    // The code arrives here, and with it the source file that has to take over the waiting
    // breakpoint.
    core()->executeBytecodeBlock(
        playerblocks::kDebuggerBlock, sizeof playerblocks::kDebuggerBlock, &movie, true);
    core()->runDeferredInitialisers();
    int halts = 0;
    session.setCommandSource([&](PlayerDebugger& s) {
        ++halts;
        Command(PlayerDebugger::kCommandContinue).queueOn(s);
    });
    // Loading the block may have sent messages, as the session was already active. Emptying the
    // list makes the halt the first one.
    session.clearSentMessages();
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        Atom arguments[] = { kUndefinedAtom, str("x")->toAtom() };
        atomPointer<ScriptObject>(toplevel->getDefinitionByName(nullptr, str("framed")))->call(1, arguments);
    }
    // Removed before the assertions, which can leave the test early, because the source refers to
    // the local count.
    session.setCommandSource(nullptr);
    ASSERT_EQ(halts, 1);
    const auto& halted = session.sentMessages().at(0).payload;
    ASSERT_GE(halted.size(), 4u);
    EXPECT_EQ(halted[0] | halted[1] << 8, module);
    EXPECT_EQ(halted[2] | halted[3] << 8, 8);
}

TEST_F(PlayerVmDebuggerTest, AnUncaughtExceptionIsSentWithItsTraceAndValue)
{
    // Telling the host does not swallow the error: it still reaches the native caller.
    EXPECT_THROW(call("fail", {}), ScriptException);
    // The notice goes alone, with no halt, since breaking on faults was not asked for.
    ASSERT_EQ(types(), std::vector<uint32_t> { PlayerDebugger::kMessageException });
    const auto& payload = session().sentMessages()[0].payload;
    DebuggerCommandReader reader(payload.data(), payload.size());
    EXPECT_EQ(reader.readUInt32(), 0u);
    std::string text;
    reader.readString(text);
    // Only the beginning is compared: the error's own text and the innermost trace line with its
    // function, file and line.
    EXPECT_EQ(text.rfind("RangeError: failed\n\tat global/fail()[Dbg.as:30]", 0), 0u) << text;
    EXPECT_EQ(reader.readByte(), 1);
    // The same reader goes on from here, so the records are what is left of the payload after the
    // text and the byte.
    const auto records = recordsOf(reader);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "");
    EXPECT_EQ(records[0].type, PlayerVmDebugger::kTypeObject);
    EXPECT_EQ(records[0].text, "RangeError");

    // Without a session nothing is sent.
    session().clearSentMessages();
    session().setSessionActive(false);
    EXPECT_THROW(call("fail", {}), ScriptException);
    // Switched back on before the check, which still holds because the message would have been
    // listed while the error was thrown.
    session().setSessionActive(true);
    EXPECT_TRUE(session().sentMessages().empty());
}

// With "break_on_fault" an uncaught exception halts the player where it
// was thrown, after its notice; without the option, or while the host's
// own evaluation runs, the notice goes alone.
TEST_F(PlayerVmDebuggerTest, AFaultHaltsWhenTheHostAsksToBreakOnFaults)
{
    int halts = 0;
    session().setCommandSource([&](PlayerDebugger& s) {
        ++halts;
        Command(PlayerDebugger::kCommandContinue).queueOn(s);
    });
    const struct {
        const char* what;
        bool breakOnFault;
        bool evaluating;
        std::vector<uint32_t> sent;
    } cases[] = {
        { "break on faults", true, false,
            { PlayerDebugger::kMessageException, PlayerDebugger::kMessageHalted,
                PlayerDebugger::kMessageCallStack, PlayerDebugger::kMessageResumed } },
        { "not asked", false, false, { PlayerDebugger::kMessageException } },
        { "the host's evaluation", true, true, { PlayerDebugger::kMessageException } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        session().clearSentMessages();
        session().setBreakOnEvent(c.breakOnFault);
        // Stands in for an evaluation in progress; script run by the host's own request must not
        // halt the player a second time.
        session().setEvaluating(c.evaluating);
        halts = 0;
        EXPECT_THROW(call("fail", {}), ScriptException);
        // Cleared before the expectations so that the next case starts without it.
        session().setEvaluating(false);
        EXPECT_EQ(types(), c.sent);
        // Only the halting case lists more than one message, so the length of the list also says
        // whether a halt is due.
        EXPECT_EQ(halts, c.sent.size() > 1 ? 1 : 0);
        if (c.sent.size() > 1) {
            // The exception notice is at index 0 and the halt follows it, so the host knows the
            // error before it is told of the stop.
            const auto& halted = session().sentMessages()[1].payload;
            ASSERT_GE(halted.size(), 4u);
            EXPECT_EQ(halted[2] | halted[3] << 8, 30) << "the line that threw";
        }
    }
    session().setBreakOnEvent(false);
}

// Work the player starts reports what escapes it as uncaught, so a fault
// that reaches only that report is told to the host where it was thrown,
// as is one a listener's dispatch reports and goes on; native code that
// handles the error itself keeps it from the host, as a script handler
// does.
TEST_F(PlayerVmDebuggerTest, OnlyAFaultNoHandlerTakesIsToldToTheHost)
{
    const auto fail = [&] { call("fail", {}); };
    const struct {
        const char* what;
        std::function<void()> run;
        bool told;
    } cases[] = {
        { "reported by the player", [&] { runReportingErrors(core(), toplevel, nullptr, fail); }, true },
        { "handled by native code under the report",
            [&] { runReportingErrors(core(), toplevel, nullptr, [&] { runCatchingErrors(core(), fail); }); },
            false },
        { "handled by native code alone", [&] { runCatchingErrors(core(), fail); }, false },
        { "reported by a dispatch inside native code that handles errors",
            [&] { runCatchingErrors(core(), [&] { reportingListenerErrors(core(), nullptr, fail); }); },
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        session().clearSentMessages();
        // None of the cases expects an exception here, so each helper has to take the error
        // itself.
        c.run();
        const std::vector<uint32_t> sent = types();
        // Only exception notices are counted, once at most, so a fault passing through several
        // native layers must not be told twice.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), uint32_t(PlayerDebugger::kMessageException)),
            c.told ? 1 : 0);
    }
}

// The last "::" splits off the local name, and the last "@" before it starts the identity. The
// identity loses its three low bits, the atom's kind: 7F0A1B becomes 7F0A18 and FF becomes F8.
// Digits may be in either case; none at all or a stray letter makes the name invalid, with
// identity 0 and the other parts still filled.
TEST(DebuggerQualifiedName, RequestNamesTable)
{
    using Name = DebuggerQualifiedName;
    const struct {
        const char* text;
        Name::Qualifier qualifier;
        const char* uri;
        uint64_t identity;
        const char* local;
    } kRows[] = {
        { "count", Name::kNone, "", 0, "count" },
        { "a.b::c", Name::kUri, "a.b", 0, "c" },
        { "x::y::z", Name::kUri, "x::y", 0, "z" },
        { "Probe@7F0A1B::secret", Name::kIdentity, "Probe", 0x7F0A18, "secret" },
        { "@7f0a1b::secret", Name::kIdentity, "", 0x7F0A18, "secret" },
        { "Probe@::secret", Name::kInvalid, "Probe", 0, "secret" },
        { "Probe@12G::secret", Name::kInvalid, "Probe", 0, "secret" },
        { "m@a@FF::n", Name::kIdentity, "m@a", 0xF8, "n" },
        { "::", Name::kUri, "", 0, "" },
    };
    for (const auto& row : kRows) {
        const Name name = Name::parse(row.text);
        EXPECT_EQ(name.qualifier, row.qualifier) << row.text;
        EXPECT_EQ(name.uri, row.uri) << row.text;
        EXPECT_EQ(name.identity, row.identity) << row.text;
        EXPECT_EQ(name.local, row.local) << row.text;
    }
    // 64 digits wrap to their last 16; 65 are refused.
    const std::string digits(64, 'F');
    // The last 16 digits are all F, which sets every bit; clearing the three low ones leaves the
    // complement of 7.
    EXPECT_EQ(Name::parse("u@" + digits + "::n").identity, ~uint64_t(7));
    EXPECT_EQ(Name::parse("u@F" + digits + "::n").qualifier, Name::kInvalid);
}

} // namespace
} // namespace tvmplus::player_vm_test
