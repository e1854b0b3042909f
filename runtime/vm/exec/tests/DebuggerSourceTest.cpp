// runtime/vm/exec/tests/DebuggerSourceTest.cpp
//
// The debugger's source model of an assembled block (debugger_library in
// interpreter_blocks.py): files, code lines, breakpoints and register
// names; frames of running interpreted code; register cells; the method
// and line traces and the trace listener.
#include <functional>
#include <string>
#include <vector>

#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/Debugger.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StackTrace.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/Telemetry.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/DebugBlockInfo.h"
#include "runtime/vm/exec/DebugFrame.h"
#include "runtime/vm/exec/DebuggerMethodInfo.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/RegisterCells.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/SourceFile.h"
#include "runtime/vm/exec/tests/DebuggerBlockFixture.h"

namespace tvmplus::verifier_test {
namespace {

class DebuggerSourceTest : public DebuggerBlockFixture { };

using Names = std::vector<std::string>;

TEST_F(DebuggerSourceTest, FilesLinesAndRecordsOfABlock)
{
    ASSERT_EQ(debugger.tqbFileCount(), 1);
    debugger.processPool(pool, 10, nullptr); // registered once
    EXPECT_EQ(debugger.tqbFileCount(), 1);
    EXPECT_EQ(debugger.blockInfoOf(pool), block());

    // One file for both debugfile instructions of "Shared.as", in scan order.
    SourceFile* shared = file("Shared.as");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(functionsOf(shared), (Names { "global/sourcesA", "global/sourcesB" }));
    EXPECT_EQ(functionsOf(file("Other.as")), Names { "global/sourcesB" });
    EXPECT_EQ(file("Missing.as"), nullptr);

    // The 2^30-case lookupswitch ends its body's scan after line 7.
    const struct {
        const char* file;
        int32_t line;
        bool code;
    } kLines[] = {
        { "Shared.as", 10, true },
        { "Shared.as", 11, false },
        { "Shared.as", 12, true },
        { "Shared.as", 20, true },
        { "Shared.as", 5, false },
        { "Other.as", 5, true },
        { "Bomb.as", 7, true },
        { "Bomb.as", 8, false },
    };
    for (const auto& row : kLines)
        EXPECT_EQ(file(row.file)->isCodeLine(row.line), row.code) << row.file << ":" << row.line;

    // Register names: the first name wins; unnamed ones read "undefined".
    DebuggerMethodInfo* record = debugger.recordOf(method("sourcesA"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(textOf(record->registerName(2)), "counter");
    EXPECT_EQ(textOf(record->registerName(1)), "undefined");
    EXPECT_EQ(record->firstLine(), 10);
    EXPECT_EQ(record->lastLine(), 12);
    EXPECT_GT(record->firstOffset(), 0u);
    EXPECT_EQ(record->file(), block());
}

TEST_F(DebuggerSourceTest, BreakpointsOnlyOnCodeLines)
{
    SourceFile* shared = file("Shared.as");
    EXPECT_FALSE(shared->setBreakpoint(11));
    EXPECT_FALSE(shared->hasBreakpoint(11));
    EXPECT_FALSE(shared->setBreakpoint(-1));
    EXPECT_FALSE(shared->clearBreakpoint(12));
    EXPECT_TRUE(shared->setBreakpoint(12));
    EXPECT_TRUE(shared->hasBreakpoint(12));

    // Running the method stops at the breakpoint's line only.
    call("sourcesA", { intToAtom(0) });
    EXPECT_EQ(debugger.stops, std::vector<int32_t> { 12 });

    EXPECT_TRUE(shared->clearBreakpoint(12));
    EXPECT_FALSE(shared->clearBreakpoint(12));
    call("sourcesA", { intToAtom(0) });
    EXPECT_EQ(debugger.stops.size(), 1u);
}

TEST_F(DebuggerSourceTest, TraceLineNamesTheRegisteredBlock)
{
    StoppingDebugger named(core(), 0);
    core()->setDebugger(&named);
    named.processPool(pool, size_t(pool->dataEnd() - pool->dataStart()), latin1("lib"));
    std::string trace;
    try {
        call("throwsHere");
    } catch (const ScriptException& e) {
        trace = textOf(StackTrace::format(e.exception()->stackTrace(), core()));
    }
    core()->setDebugger(&debugger);
    EXPECT_EQ(trace, "\tat global/throwsHere()[Throw.as:3] <lib>");
}

TEST_F(DebuggerSourceTest, MethodTracesListTheArgumentsAtLevelsTwoAndFour)
{
    for (const int32_t level : { 1, 2, 3, 4 }) {
        StoppingDebugger tracing(core(), level);
        core()->setDebugger(&tracing);
        console.text.clear();
        call("framed", { intToAtom(7), latin1("x")->toAtom() });
        core()->setDebugger(&debugger);
        const bool listed = level == 2 || level == 4;
        const std::string line
            = " ROVEDU: MTHD global/framed (" + std::string(listed ? "7,\"x\"" : "") + ")\n";
        EXPECT_NE(console.text.find(line), std::string::npos) << level << ": " << console.text;
    }
}

// Every value the visitor is given.
class CollectingVisitor final : public CallStackEntry::Visitor {
public:
    void visit(Atom value) override { values.push_back(value); }
    std::vector<Atom> values;
};

TEST_F(DebuggerSourceTest, VisitReferencesGivesRegistersFromTheHighestThenScopeObjectsFromTheLast)
{
    debugger.stopAtEveryLine = true;
    CollectingVisitor visitor;
    std::vector<Atom> scopeObjects;
    debugger.onStop = [&] {
        CallStackEntry* top = core()->callStackTop();
        top->visitReferences(visitor);
        const ScopeChain* scope = top->env()->scope();
        for (uint32_t i = scope->getSize(); i-- > 0;)
            if (atomKind(scope->getScope(i)) == kObjectKind)
                scopeObjects.push_back(scope->getScope(i));
    };
    call("framed", { intToAtom(7), latin1("x")->toAtom() });
    ASSERT_EQ(visitor.values.size(), 5 + scopeObjects.size());
    EXPECT_EQ(
        texts(visitor.values.data(), 5), (Names { "undefined", "\"local\"", "\"x\"", "7", text(receiver) }));
    EXPECT_EQ(std::vector<Atom>(visitor.values.begin() + 5, visitor.values.end()), scopeObjects);
}

// What the listener heard, and whether it throws. (The listener is an
// object of the script's type, so it has no fields of its own: the type
// lays out whatever follows the object's header.)
Names* g_heard = nullptr;
bool g_listenerThrows = false;

// A script function that notes each call as "file|line|method|arguments",
// "self " first when its receiver is itself.
class RecordingListener final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    Atom call(int32_t argc, Atom* argv) override
    {
        TvmCore* core = TvmCore::fromGC(VHgc::GC::getGC(this));
        std::string entry = argv[0] == toAtom() ? "self " : "";
        for (int32_t i = 1; i <= argc; ++i)
            entry += (i > 1 ? "|" : "") + textOf(core->atomToString(argv[i]));
        g_heard->push_back(entry);
        if (g_listenerThrows)
            core->throwAtom(core->internStringLatin1("from the listener")->toAtom());
        return kUndefinedAtom;
    }
};

TEST_F(DebuggerSourceTest, TheTraceListenerHearsMethodsAndLinesAndWhatItThrowsIsDropped)
{
    Names heard;
    g_heard = &heard;
    g_listenerThrows = false;
    const uint32_t size = scriptVTable->traits()->totalSize();
    const size_t extra = size > sizeof(ScriptObject) ? size - sizeof(ScriptObject) : 0;
    debugger.setTraceListener(
        new (gc(), ScriptObject::kObjectFlags, extra) RecordingListener(scriptVTable, nullptr));
    debugger.setListenerTraceLevel(3);
    const Names expected { "self |0|global/sourcesA|", "self Shared.as|10|global/sourcesA|",
        "self Shared.as|12|global/sourcesA|" };
    EXPECT_EQ(call("sourcesA", { intToAtom(0) }), intToAtom(1));
    EXPECT_EQ(heard, expected);

    heard.clear();
    g_listenerThrows = true;
    EXPECT_EQ(call("sourcesA", { intToAtom(0) }), intToAtom(1));
    EXPECT_EQ(heard, expected);
    EXPECT_TRUE(debugger.notified.empty());
    debugger.setTraceListener(nullptr);
    g_heard = nullptr;
}

TEST_F(DebuggerSourceTest, FramesOfADeepStack)
{
    // 600 nested calls: the count stops at 500, yet every frame is reachable.
    debugger.stopAtEveryLine = true;
    int32_t count = -1;
    bool deepest = false;
    bool beyond = true;
    debugger.onStop = [&] {
        count = debugger.frameCount();
        deepest = debugger.frameAt(599) != nullptr;
        beyond = debugger.frameAt(600) != nullptr || debugger.frameAt(-1) != nullptr;
    };
    const auto raised = error_test::raisedErrorOf([&] { call("descend", { intToAtom(600) }); });
    EXPECT_FALSE(raised.raised) << raised.id << " " << raised.message;
    EXPECT_EQ(count, 500);
    EXPECT_TRUE(deepest);
    EXPECT_FALSE(beyond);
}

TEST_F(DebuggerSourceTest, FrameRegisters)
{
    debugger.stopAtEveryLine = true;
    debugger.onStop = [&] {
        DebugFrame* frame = debugger.frameAt(0);
        ASSERT_NE(frame, nullptr);
        SourceFile* where = nullptr;
        int32_t line = 0;
        EXPECT_TRUE(frame->sourceLocation(where, line));
        EXPECT_EQ(where, file("Frames.as"));
        EXPECT_EQ(line, 50);
        Atom self = 0;
        EXPECT_TRUE(frame->thisValue(self));
        EXPECT_EQ(self, receiver);
        String* name = nullptr;
        EXPECT_TRUE(frame->methodName(name));
        EXPECT_EQ(textOf(name), "global/framed");

        Atom* values = nullptr;
        int32_t count = 0;
        EXPECT_TRUE(frame->arguments(values, count));
        EXPECT_EQ(texts(values, count), (Names { "7", "\"x\"" }));
        EXPECT_TRUE(frame->locals(values, count));
        EXPECT_EQ(texts(values, count), (Names { "\"local\"", "undefined" }));
        frame->registerName(3, name);
        EXPECT_EQ(textOf(name), "first");
        frame->registerName(4, name);
        EXPECT_EQ(textOf(name), "undefined");

        EXPECT_TRUE(frame->setArgument(0, intToAtom(8)));
        EXPECT_FALSE(frame->setArgument(2, intToAtom(8)));
        EXPECT_TRUE(frame->setLocal(1, intToAtom(9)));
        EXPECT_FALSE(frame->setLocal(2, intToAtom(9)));
        frame->arguments(values, count);
        EXPECT_EQ(text(values[0]), "8");
        frame->locals(values, count);
        EXPECT_EQ(text(values[1]), "9");
    };
    call("framed", { intToAtom(7), latin1("x")->toAtom() });
    EXPECT_EQ(debugger.stops.size(), 1u);
}

TEST_F(DebuggerSourceTest, RestArrayLocalIsAnObjectAndReadOnly)
{
    debugger.stopAtEveryLine = true;
    debugger.onStop = [&] {
        DebugFrame* frame = debugger.frameAt(0);
        ASSERT_NE(frame, nullptr);
        Atom* values = nullptr;
        int32_t count = 0;
        ASSERT_TRUE(frame->locals(values, count));
        ASSERT_EQ(count, 2);
        EXPECT_EQ(atomKind(values[0]), kObjectKind);
        EXPECT_FALSE(frame->setLocal(0, intToAtom(1)));
        EXPECT_TRUE(frame->setLocal(1, intToAtom(1)));
    };
    call("withRest", { intToAtom(1), intToAtom(2) });
    EXPECT_EQ(debugger.stops.size(), 1u);
}

class RecordingTelemetry final : public Telemetry {
public:
    bool isActive() const override { return active; }
    void send(const char* metric, String* text) override
    {
        sent.push_back(std::string(metric) + " " + textOf(text));
    }
    bool active = true;
    Names sent;
};

TEST_F(DebuggerSourceTest, ActiveTelemetryHearsOfEveryThrowWithItsFrames)
{
    RecordingTelemetry telemetry;
    core()->setTelemetry(&telemetry);
    const auto throwFrom = [&](const char* name) {
        try {
            call(name);
        } catch (const ScriptException&) {
        }
    };
    throwFrom("throwsHere");
    telemetry.active = false;
    throwFrom("throwsHere");
    telemetry.active = true;
    throwFrom("throwsThis");
    core()->setTelemetry(nullptr);

    StringBuffer buffer(gc());
    TextWriter writer(&buffer, core());
    atomPointer<ScriptObject>(receiver)->traits()->printName(writer);
    const std::string className(reinterpret_cast<const char*>(buffer.bytes()), size_t(buffer.length()));
    EXPECT_EQ(telemetry.sent,
        (Names { ".tx.exception boom\nglobal/throwsHere\n",
            ".tx.exception " + className + "\nglobal/throwsThis\n" }));
}

TEST_F(DebuggerSourceTest, RegisterCellsConvertBothWays)
{
    String* s = latin1("s");
    const struct {
        RegisterType type;
        Atom written;
        const char* read; // null: the write is refused
    } kRows[] = {
        { kRegisterAtom, intToAtom(-3), "-3" },
        { kRegisterString, s->toAtom(), "\"s\"" },
        { kRegisterString, kUndefinedAtom, "null" },
        { kRegisterString, intToAtom(1), nullptr },
        { kRegisterObject, s->toAtom(), nullptr },
        { kRegisterInt, core()->doubleToAtom(4294967297.0), "1" },
        { kRegisterUint, intToAtom(-1), "4294967295" },
        { kRegisterBoolean, s->toAtom(), "true" },
        { kRegisterDouble, intToAtom(2), "2" },
        { kRegisterDouble, core()->doubleToAtom(0.5), "0.5" },
    };
    for (const auto& row : kRows) {
        Atom cell = 0x5A5A;
        const uint8_t type = row.type;
        const bool stored = writeRegister(core(), &cell, &type, 0, row.written);
        EXPECT_EQ(stored, row.read != nullptr) << int(row.type);
        if (stored)
            EXPECT_EQ(text(readRegister(core(), &cell, &type, 0)), row.read) << int(row.type);
        else
            EXPECT_EQ(cell, Atom(0x5A5A));
    }
}

} // namespace
} // namespace tvmplus::verifier_test
