// runtime/vm/exec/tests/demo/DemoProgramTest.cpp
//
// The demonstration: a host core binds a small library as its builtin pool,
// sets up a toplevel with the builtin classes' object creators, loads a
// program block through its 24-byte stub and runs the program's entry
// script. Every method of the program has a bytecode body (program_blocks.py)
// and a hand-written C++ body here; the block's descriptor binds the C++
// bodies of some methods, and the others run in the interpreter. Each split
// must write the same trace, compared with expected_trace.txt line by line:
// compiled bodies call the others through their VTable slot and typed entry
// (as compiled code does) or by name, bytecode bodies by name and by
// callstatic, and an exception thrown on one side is caught on the other.
//
// The VM's execution policy runs the entry script and the calls by name:
// each compiled method is reached through its invoker (the per-signature
// thunk a generator would write, here written by hand) from argument cells.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "gen/vmtest/TestBlocks.h"
#include "runtime/builtins/classes/BuiltinClassTable.h"
#include "runtime/builtins/classes/BuiltinObjectCreators.h"
#include "runtime/vm/core/ApiVersions.h"
#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/CodeContextFactory.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::demo_test {
namespace {

std::vector<std::string> gTrace;

void trace(const std::string& line)
{
    gTrace.push_back(line);
}

std::string textOf(String* s)
{
    std::string out;
    for (int32_t i = 0; s && i < s->length(); ++i)
        out.push_back(char(s->charCodeAt(i)));
    return out;
}

// The program's methods by index in its block; the script's functions are
// declared in this order, so an index is also a dispatch id of the global.
enum Method : uint32_t {
    kMakePoint,
    kCheck,
    kTrace,
    kTriple,
    kHalf,
    kCheckTwice,
    kGuard,
    kInit,
    kMethodCount
};

// --- Calls as compiled code makes them ------------------------------------------

// The receiver's method in its VTable slot; its typed entry takes argument
// cells and answers in the native representation of the declared result,
// whether the method is compiled or interpreted.
MethodEnv* slotOf(ScriptObject* receiver, Method m)
{
    return receiver->vtable()->methodEnv(m);
}
uint64_t receiverCell(ScriptObject* receiver)
{
    return uint64_t(reinterpret_cast<uintptr_t>(receiver));
}
uint64_t intCell(int32_t i)
{
    return uint32_t(i);
}

// --- The compiled bodies ------------------------------------------------------------

// function makePoint(x, y)
Atom demo_makePoint(ScriptObject*, Atom xAtom, Atom yAtom, MethodEnv* env)
{
    BodyScope s(env);
    const int32_t x = s.to<int32_t>(xAtom);
    const int32_t y = s.to<int32_t>(yAtom);
    ScriptObject* point = ObjectCreators::current()->newObject(s.toplevel());
    const Atom p = point->toAtom();
    s.set(p, "x", x);
    s.set(p, "y", y);
    trace("makePoint(" + std::to_string(x) + ", " + std::to_string(y) + "): made");
    return p;
}

// function check(n) — twice n, or throws for a negative n.
Atom demo_check(ScriptObject*, Atom nAtom, MethodEnv* env)
{
    BodyScope s(env);
    const int32_t n = s.to<int32_t>(nAtom);
    if (n < 0) {
        String* message
            = s.core()->concatStrings(s.core()->internStringLatin1("negative: "), s.core()->internInt(n));
        s.core()->throwAtom(message->toAtom());
    }
    return s.atom(int32_t(uint32_t(n) * 2u));
}

// function trace(text): the bytecode bodies' way to the trace.
Atom demo_trace(ScriptObject*, Atom text, MethodEnv* env)
{
    BodyScope s(env);
    trace(textOf(s.core()->atomToString(text)));
    return kUndefinedAtom;
}

// function triple(n:int):int
int32_t demo_triple(ScriptObject*, int32_t n, MethodEnv* env)
{
    BodyScope s(env);
    return int32_t(uint32_t(n) * 3u);
}

// function half(n:int):Number
double demo_half(ScriptObject*, int32_t n, MethodEnv* env)
{
    BodyScope s(env);
    return n / 2.0;
}

// function checkTwice(n) — check(n) by name plus check(n) through its slot.
Atom demo_checkTwice(ScriptObject* self, Atom n, MethodEnv* env)
{
    BodyScope s(env);
    const int32_t byName = s.to<int32_t>(s.call(self->toAtom(), "check", { n }));
    uint64_t cells[] = { receiverCell(self), n };
    const int32_t bySlot = s.to<int32_t>(Atom(callTyped(slotOf(self, kCheck), 1, cells)));
    return s.atom(byName + bySlot);
}

// function guard(n) — check(n), or -1 after tracing what it threw.
Atom demo_guard(ScriptObject* self, Atom n, MethodEnv* env)
{
    BodyScope s(env);
    Atom result = kUndefinedAtom;
    const Atom caught = s.tryCatch([&] { result = s.call(self->toAtom(), "check", { n }); });
    if (caught == kUndefinedAtom)
        return result;
    trace("guard: caught " + textOf(s.core()->atomToString(caught)));
    return s.atom(-1);
}

std::string numberText(double d)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", d);
    return text;
}

// The script's initialiser.
Atom demo_init(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    trace("init: begin");
    uint64_t pointCells[] = { receiverCell(self), s.atom(3), s.atom(4) };
    const Atom point = Atom(callTyped(slotOf(self, kMakePoint), 2, pointCells));
    const int32_t x = s.get<int32_t>(point, "x");
    const int32_t y = s.get<int32_t>(point, "y");
    trace("point: x=" + std::to_string(x) + " y=" + std::to_string(y) + " sum=" + std::to_string(x + y));

    uint64_t checkCells[] = { receiverCell(self), s.atom(5) };
    trace("check(5): " + std::to_string(s.to<int32_t>(Atom(callTyped(slotOf(self, kCheck), 1, checkCells)))));
    // By name, through the execution policy and check's invoker.
    const Atom global = self->toAtom();
    trace("check(6) by name: " + std::to_string(s.to<int32_t>(s.call(global, "check", { s.atom(6) }))));
    const Atom caught = s.tryCatch([&] {
        s.call(global, "check", { s.atom(-2) });
        trace("check(-2): returned");
    });
    if (caught != kUndefinedAtom)
        trace("check(-2): threw " + textOf(s.core()->atomToString(caught)));

    // int and Number results in their native representations.
    uint64_t tripleCells[] = { receiverCell(self), intCell(7) };
    trace(
        "triple(7): " + std::to_string(int32_t(uint32_t(callTyped(slotOf(self, kTriple), 1, tripleCells)))));
    uint64_t halfCells[] = { receiverCell(self), intCell(7) };
    trace("half(7): " + numberText(callTypedNumber(slotOf(self, kHalf), 1, halfCells)));

    trace("checkTwice(4): " + std::to_string(s.to<int32_t>(s.call(global, "checkTwice", { s.atom(4) }))));
    trace("guard(5): " + std::to_string(s.to<int32_t>(s.call(global, "guard", { s.atom(5) }))));
    trace("guard(-3): " + std::to_string(s.to<int32_t>(s.call(global, "guard", { s.atom(-3) }))));
    trace("init: caught, 1 point made, end");
    return kUndefinedAtom;
}

// --- The invokers: each calls its method from argument cells (receiver
// first; an untyped argument as an atom, an int in the cell's low half).

template <class Body> Body bodyOf(MethodEnv* env)
{
    return reinterpret_cast<Body>(env->method()->compiledFunction());
}
ScriptObject* receiverOf(const uint64_t* cells)
{
    return reinterpret_cast<ScriptObject*>(uintptr_t(cells[0]));
}

uintptr_t invoke_makePoint(MethodEnv* env, int32_t, uint64_t* cells)
{
    return uintptr_t(
        bodyOf<decltype(&demo_makePoint)>(env)(receiverOf(cells), Atom(cells[1]), Atom(cells[2]), env));
}
// check, trace, checkTwice and guard: (receiver, one untyped argument) to an untyped result.
uintptr_t invoke_oneAtom(MethodEnv* env, int32_t, uint64_t* cells)
{
    return uintptr_t(bodyOf<decltype(&demo_check)>(env)(receiverOf(cells), Atom(cells[1]), env));
}
uintptr_t invoke_triple(MethodEnv* env, int32_t, uint64_t* cells)
{
    return uintptr_t(
        uint32_t(bodyOf<decltype(&demo_triple)>(env)(receiverOf(cells), int32_t(uint32_t(cells[1])), env)));
}
double invoke_half(MethodEnv* env, int32_t, uint64_t* cells)
{
    return bodyOf<decltype(&demo_half)>(env)(receiverOf(cells), int32_t(uint32_t(cells[1])), env);
}
uintptr_t invoke_init(MethodEnv* env, int32_t, uint64_t* cells)
{
    return uintptr_t(bodyOf<decltype(&demo_init)>(env)(receiverOf(cells), env));
}

template <class F> CompiledMethodProc procOf(F* f)
{
    return reinterpret_cast<CompiledMethodProc>(f);
}
template <class F> NativeThunk thunkOf(F* f)
{
    return reinterpret_cast<NativeThunk>(reinterpret_cast<void (*)()>(f));
}

struct CompiledBody {
    CompiledMethodProc body;
    NativeThunk invoker;
};
const CompiledBody kCompiledBodies[kMethodCount] = {
    { procOf(&demo_makePoint), thunkOf(&invoke_makePoint) },
    { procOf(&demo_check), thunkOf(&invoke_oneAtom) },
    { procOf(&demo_trace), thunkOf(&invoke_oneAtom) },
    { procOf(&demo_triple), thunkOf(&invoke_triple) },
    { procOf(&demo_half), thunkOf(&invoke_half) },
    { procOf(&demo_checkTwice), thunkOf(&invoke_oneAtom) },
    { procOf(&demo_guard), thunkOf(&invoke_oneAtom) },
    { procOf(&demo_init), thunkOf(&invoke_init) },
};

// --- Loading --------------------------------------------------------------------------

const testblocks::TestBlock& blockNamed(std::string_view name)
{
    for (const testblocks::TestBlock& b : testblocks::kTestBlocks)
        if (name == b.name)
            return b;
    std::abort();
}

// A descriptor of the named block that binds the given bodies (null
// entries: bytecode), under a digest of its own.
CompiledBlockDescriptor* descriptorOf(std::string_view name, uint8_t tag, const CompiledMethodProc* methods,
    const NativeThunk* invokers, uint64_t count)
{
    static std::deque<CompiledBlockDescriptor> descriptors;
    const testblocks::TestBlock& b = blockNamed(name);
    CompiledBlockDescriptor& d = descriptors.emplace_back();
    for (size_t i = 0; i < CompiledBlockDescriptor::kDigestSize; ++i)
        d.digest[i] = uint8_t(tag ^ (i * 7));
    d.block = b.bytes;
    d.blockLength = b.size;
    d.compiledMethods = methods;
    d.compiledInvokers = invokers;
    d.methodCount = count;
    return &d;
}

class DemoToplevel final : public Toplevel {
public:
    using Toplevel::Toplevel;
    ClassClosure* workerClass() override { return nullptr; }
    ClassClosure* workerDomainClass() override { return nullptr; }
};

class DemoCore final : public TestHostCore {
public:
    using TestHostCore::TestHostCore;
    Toplevel* createToplevel(PoolEnv*) override
    {
        auto* toplevel = new (gc(), Toplevel::kToplevelFlags) DemoToplevel(this);
        toplevel->setBuiltinClassSource(&m_classes);
        toplevel->setMethodCallPath(vtableMethodCallPath());
        return toplevel;
    }

private:
    BuiltinClassTable m_classes;
};

class NoCodeContext final : public CodeContextFactory {
public:
    CodeContext* createCodeContext(DomainEnv* env, CompatibilityFlags*) override
    {
        domainEnv = env;
        return nullptr;
    }
    DomainEnv* domainEnv = nullptr;
};

std::vector<std::string> expectedTrace()
{
    std::ifstream in(VH_DEMO_EXPECTED_TRACE);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Which methods run as bytecode; trace and init are always compiled.
struct Split {
    const char* what;
    std::set<uint32_t> bytecode;
};

// Loads the program with the split's bodies bound, runs its entry script
// and checks which methods the interpreter ran.
void runDemo(const Split& split, uint8_t tag)
{
    CollectorForTests collector;
    ExecutionManager::install(nullptr); // the VM's execution policy
    gTrace.clear();
    {
        DemoCore core(collector.gc());
        installBuiltinClasses(&core);

        static CompiledBlockDescriptor* const libraryDescriptor
            = descriptorOf("demo_library", 0x11, nullptr, nullptr, 0);
        static const BuiltinLibrary library = { libraryDescriptor, nullptr, nullptr, nullptr };
        core.initBuiltinPool(0, library);
        NoCodeContext factory;
        Toplevel* toplevel = core.initToplevel(factory);
        ASSERT_NE(toplevel, nullptr);
        VHgc::GCRoot keepEnv(collector.gc(), &factory.domainEnv, sizeof(factory.domainEnv));

        static std::deque<std::vector<CompiledMethodProc>> methods;
        static std::deque<std::vector<NativeThunk>> invokers;
        std::vector<CompiledMethodProc>& bodies = methods.emplace_back(kMethodCount);
        std::vector<NativeThunk>& thunks = invokers.emplace_back(kMethodCount);
        for (uint32_t m = 0; m < kMethodCount; ++m) {
            if (split.bytecode.count(m))
                continue;
            bodies[m] = kCompiledBodies[m].body;
            thunks[m] = kCompiledBodies[m].invoker;
        }
        CompiledBlockDescriptor* program
            = descriptorOf("demo_program", tag, bodies.data(), thunks.data(), kMethodCount);
        CompiledBlockDescriptor* const list[] = { program };
        const CompiledBlockTable table = { 1, list };
        installCompiledBlockTable(&table);
        std::vector<uint8_t> stub(4, 0);
        stub.insert(stub.end(), program->digest, program->digest + CompiledBlockDescriptor::kDigestSize);

        // At the newest API index, the library's public names (int, Number) are visible.
        MethodEnv* entry = core.handleActionBlock(
            stub.data(), stub.size(), toplevel, factory.domainEnv, nullptr, nullptr, kApiIndexCount - 1);
        ASSERT_NE(entry, nullptr);
        ScriptObject* global = ScriptEnvironment::initGlobal(entry);
        ASSERT_NE(global, nullptr);
        PoolObject* pool = entry->method()->pool();
        trace("load: entry script " + std::to_string(pool->scriptCount() - 1) + " of "
            + std::to_string(pool->scriptCount()) + ", global made");
        // The ids the bodies use name the methods they mean.
        for (uint32_t m = 0; m < kInit; ++m)
            EXPECT_EQ(global->vtable()->methodEnv(m)->method(), pool->getMethodInfo(m)) << m;

        ScriptEnvironment::runInitializer(entry);
        installCompiledBlockTable(nullptr);
        for (uint32_t m = 0; m < kMethodCount; ++m)
            EXPECT_EQ(pool->getMethodInfo(m)->hasFlag(MethodInfo::kInterpreterEntries),
                split.bytecode.count(m) == 1)
                << "method " << m << " interpreted";
    }
    ExecutionManager::install(nullptr);
    ObjectCreators::install(nullptr);
}

TEST(DemoProgram, EverySplitOfCompiledAndBytecodeMethodsWritesTheExpectedTrace)
{
    const std::vector<std::string> expected = expectedTrace();
    ASSERT_FALSE(expected.empty()) << "expected trace not found: " << VH_DEMO_EXPECTED_TRACE;
    const Split kSplits[] = {
        { "every method compiled", {} },
        // Compiled init reaches bytecode through slots and typed entries and
        // catches what bytecode check throws.
        { "makePoint, check, triple and half as bytecode", { kMakePoint, kCheck, kTriple, kHalf } },
        // Bytecode calls compiled check by name and callstatic, and catches what it throws.
        { "checkTwice and guard as bytecode", { kCheckTwice, kGuard } },
        { "every method but trace and init as bytecode",
            { kMakePoint, kCheck, kTriple, kHalf, kCheckTwice, kGuard } },
    };
    uint8_t tag = 0x22;
    for (const Split& split : kSplits) {
        SCOPED_TRACE(split.what);
        runDemo(split, tag++);
        for (size_t i = 0; i < std::max(expected.size(), gTrace.size()); ++i)
            EXPECT_EQ(
                i < gTrace.size() ? gTrace[i] : "(missing)", i < expected.size() ? expected[i] : "(extra)")
                << "trace line " << i + 1;
    }
}

} // namespace
} // namespace tvmplus::demo_test
