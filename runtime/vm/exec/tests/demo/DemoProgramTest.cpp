// runtime/vm/exec/tests/demo/DemoProgramTest.cpp
//
// The first demonstration: a host core binds a small library as its
// builtin pool, sets up a toplevel with the builtin classes' object
// creators, loads a program block through its 24-byte stub and runs the
// program's entry script. The program's methods are hand-written C++ bound
// through the block's compiled-method table: they build objects, call each
// other through their VTable (as compiled code does: two loads and an
// indirect call), throw and catch. Each step writes a trace line; the test
// compares the trace with expected_trace.txt line by line.
//
// The VM's execution policy runs the entry script and the calls by name:
// each compiled method is reached through its invoker (the per-signature
// thunk a generator would write, here written by hand) from argument cells.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "gen/vmtest/TestBlocks.h"
#include "runtime/builtins/classes/BuiltinClassTable.h"
#include "runtime/builtins/classes/BuiltinObjectCreators.h"
#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/CodeContextFactory.h"
#include "runtime/vm/core/DefinitionLookup.h"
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

// Dispatch ids of the script's methods (declaration order; Object of the
// library declares none).
constexpr uint32_t kMakePointId = 0;
constexpr uint32_t kCheckId = 1;

using MakePointFn = Atom (*)(ScriptObject*, Atom, Atom, MethodEnv*);
using CheckFn = Atom (*)(ScriptObject*, Atom, MethodEnv*);

// A virtual call of the receiver's method id, as compiled code makes it.
template <typename Fn> std::pair<Fn, MethodEnv*> methodOf(ScriptObject* receiver, uint32_t id)
{
    MethodEnv* env = receiver->vtable()->methodEnv(id);
    return { reinterpret_cast<Fn>(env->method()->compiledFunction()), env };
}

// function makePoint(x, y)
Atom demo_makePoint(ScriptObject* self, Atom xAtom, Atom yAtom, MethodEnv* env)
{
    BodyScope s(env);
    (void)self;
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
Atom demo_check(ScriptObject* self, Atom nAtom, MethodEnv* env)
{
    BodyScope s(env);
    (void)self;
    const int32_t n = s.to<int32_t>(nAtom);
    if (n < 0) {
        String* message
            = s.core()->concatStrings(s.core()->internStringLatin1("negative: "), s.core()->internInt(n));
        s.core()->throwAtom(message->toAtom());
    }
    return s.atom(int32_t(uint32_t(n) * 2u));
}

// The script's initialiser.
Atom demo_init(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    trace("init: begin");
    auto [makePoint, makePointEnv] = methodOf<MakePointFn>(self, kMakePointId);
    const Atom point = makePoint(self, s.atom(3), s.atom(4), makePointEnv);
    const int32_t x = s.get<int32_t>(point, "x");
    const int32_t y = s.get<int32_t>(point, "y");
    trace("point: x=" + std::to_string(x) + " y=" + std::to_string(y) + " sum=" + std::to_string(x + y));

    auto [check, checkEnv] = methodOf<CheckFn>(self, kCheckId);
    trace("check(5): " + std::to_string(s.to<int32_t>(check(self, s.atom(5), checkEnv))));
    // By name, through the execution policy and check's invoker.
    const Atom global = self->toAtom();
    trace("check(6) by name: " + std::to_string(s.to<int32_t>(s.call(global, "check", { s.atom(6) }))));
    const Atom caught = s.tryCatch([&] {
        s.call(global, "check", { s.atom(-2) });
        trace("check(-2): returned");
    });
    if (caught != kUndefinedAtom)
        trace("check(-2): threw " + textOf(s.core()->atomToString(caught)));
    trace("init: caught, 1 point made, end");
    return kUndefinedAtom;
}

// The invokers: each calls its method from argument cells (receiver
// first; the untyped arguments as atoms).
uintptr_t invoke_makePoint(MethodEnv* env, int32_t, uint64_t* cells)
{
    return uintptr_t(
        demo_makePoint(reinterpret_cast<ScriptObject*>(cells[0]), Atom(cells[1]), Atom(cells[2]), env));
}
uintptr_t invoke_check(MethodEnv* env, int32_t, uint64_t* cells)
{
    return uintptr_t(demo_check(reinterpret_cast<ScriptObject*>(cells[0]), Atom(cells[1]), env));
}
uintptr_t invoke_init(MethodEnv* env, int32_t, uint64_t* cells)
{
    return uintptr_t(demo_init(reinterpret_cast<ScriptObject*>(cells[0]), env));
}

const NativeThunk kProgramInvokers[] = { &invoke_makePoint, &invoke_check, &invoke_init };

// The library's methods (initialisers and constructors without
// parameters) do nothing.
Atom library_emptyBody(ScriptObject*, MethodEnv* env)
{
    BodyScope s(env);
    return kUndefinedAtom;
}
uintptr_t invoke_emptyBody(MethodEnv* env, int32_t, uint64_t* cells)
{
    return uintptr_t(library_emptyBody(reinterpret_cast<ScriptObject*>(cells[0]), env));
}
constexpr uint64_t kLibraryMethodCount = 8;
const CompiledMethodProc kLibraryMethods[kLibraryMethodCount] = {
#define EMPTY reinterpret_cast<CompiledMethodProc>(&library_emptyBody)
    EMPTY,
    EMPTY,
    EMPTY,
    EMPTY,
    EMPTY,
    EMPTY,
    EMPTY,
    EMPTY,
#undef EMPTY
};
const NativeThunk kLibraryInvokers[kLibraryMethodCount]
    = { &invoke_emptyBody, &invoke_emptyBody, &invoke_emptyBody, &invoke_emptyBody, &invoke_emptyBody,
          &invoke_emptyBody, &invoke_emptyBody, &invoke_emptyBody };

const CompiledMethodProc kProgramMethods[] = {
    reinterpret_cast<CompiledMethodProc>(&demo_makePoint),
    reinterpret_cast<CompiledMethodProc>(&demo_check),
    reinterpret_cast<CompiledMethodProc>(&demo_init),
};

const testblocks::TestBlock& blockNamed(std::string_view name)
{
    for (const testblocks::TestBlock& b : testblocks::kTestBlocks)
        if (name == b.name)
            return b;
    std::abort();
}

CompiledBlockDescriptor* descriptorOf(std::string_view name, uint8_t tag, const CompiledMethodProc* methods,
    const NativeThunk* invokers, uint64_t methodCount)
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
    d.methodCount = methodCount;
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
    CodeContext* createCodeContext(DomainEnv* env, uint32_t) override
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

TEST(DemoProgram, RunsTheLoadedProgramAndItsTraceMatchesTheExpectedOne)
{
    CollectorForTests collector;
    ExecutionManager::install(nullptr); // the VM's execution policy
    gTrace.clear();
    {
        DemoCore core(collector.gc());
        installBuiltinClasses(&core);

        static const BuiltinLibrary library
            = { descriptorOf("loading_library", 0x11, kLibraryMethods, kLibraryInvokers, kLibraryMethodCount),
                  nullptr, nullptr, nullptr };
        core.initBuiltinPool(0, library);
        ASSERT_EQ(core.builtinPool()->methodCount(), kLibraryMethodCount);
        NoCodeContext factory;
        Toplevel* toplevel = core.initToplevel(factory);
        ASSERT_NE(toplevel, nullptr);
        VHgc::GCRoot keepEnv(collector.gc(), &factory.domainEnv, sizeof(factory.domainEnv));

        static CompiledBlockDescriptor* program
            = descriptorOf("demo_program", 0x22, kProgramMethods, kProgramInvokers, 3);
        static CompiledBlockDescriptor* const list[] = { program };
        static const CompiledBlockTable table = { 1, list };
        installCompiledBlockTable(&table);
        std::vector<uint8_t> stub(4, 0);
        stub.insert(stub.end(), program->digest, program->digest + CompiledBlockDescriptor::kDigestSize);

        MethodEnv* entry = core.handleActionBlock(
            stub.data(), stub.size(), toplevel, factory.domainEnv, nullptr, nullptr, 0);
        ASSERT_NE(entry, nullptr);
        ScriptObject* global = ScriptEnvironment::initGlobal(entry);
        ASSERT_NE(global, nullptr);
        PoolObject* pool = entry->method()->pool();
        trace("load: entry script " + std::to_string(pool->scriptCount() - 1) + " of "
            + std::to_string(pool->scriptCount()) + ", global made");
        // The ids the bodies use name the methods they mean.
        EXPECT_EQ(global->vtable()->methodEnv(kMakePointId)->method(), pool->getMethodInfo(0));
        EXPECT_EQ(global->vtable()->methodEnv(kCheckId)->method(), pool->getMethodInfo(1));

        ScriptEnvironment::runInitializer(entry);
        installCompiledBlockTable(nullptr);
    }
    ExecutionManager::install(nullptr);
    ObjectCreators::install(nullptr);

    const std::vector<std::string> expected = expectedTrace();
    ASSERT_FALSE(expected.empty()) << "expected trace not found: " << VH_DEMO_EXPECTED_TRACE;
    for (size_t i = 0; i < std::max(expected.size(), gTrace.size()); ++i)
        EXPECT_EQ(i < gTrace.size() ? gTrace[i] : "(missing)", i < expected.size() ? expected[i] : "(extra)")
            << "trace line " << i + 1;
}

} // namespace
} // namespace tvmplus::demo_test
