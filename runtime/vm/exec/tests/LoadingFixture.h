// runtime/vm/exec/tests/LoadingFixture.h
//
// A core whose host makes toplevels, with the small library block bound as
// its builtin pool, and recorders of what loading does in order: the
// initialisers invoked, the execution manager's notices, the builtin classes
// asked for, and the script initialisers' environments as they are made.
// Blocks are found through descriptors with made-up digests, so stubs can
// name them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/CodeContextFactory.h"
#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/tests/EnvFixture.h"

namespace tvmplus::loading_test {

// What happened, in order: "invoke <method>", "notify", "class <n>",
// "made script <i>" (script initialiser environments only).
using Events = std::vector<std::string>;

inline std::string methodText(MethodInfo* m)
{
    String* name = m ? m->getMethodName() : nullptr;
    std::string out;
    for (int32_t i = 0; name && i < name->length(); ++i)
        out.push_back(char(name->charCodeAt(i)));
    return out;
}

class LoadingToplevel final : public Toplevel {
public:
    using Toplevel::Toplevel;
    ClassClosure* workerClass() override { return nullptr; }
    ClassClosure* workerDomainClass() override { return nullptr; }
};

class RecordingClassSource final : public BuiltinClassSource {
public:
    explicit RecordingClassSource(Events& events)
        : m_events(events)
    {
    }
    ClassClosure* resolveClassClosureByIndex(Toplevel*, uint32_t n) override
    {
        m_events.push_back("class " + std::to_string(n));
        return nullptr;
    }
    ScriptObject* builtinPrototype(Toplevel*, uint32_t) override { return nullptr; }
    ScriptObject* prototypeOfType(ScriptObject*) override { return nullptr; }

private:
    Events& m_events;
};

class LoadingCore final : public TestHostCore {
public:
    LoadingCore(VHgc::GC* gc, RecordingClassSource* source)
        : TestHostCore(gc)
        , m_source(source)
    {
        setMemory(this, sizeof(*this)); // the core's root, widened to lastBuiltinPoolEnv
    }
    Toplevel* createToplevel(PoolEnv* builtinPoolEnv) override
    {
        lastBuiltinPoolEnv = builtinPoolEnv;
        auto* toplevel = new (gc(), Toplevel::kToplevelFlags) LoadingToplevel(this);
        toplevel->setBuiltinClassSource(m_source);
        return toplevel;
    }
    PoolEnv* lastBuiltinPoolEnv = nullptr;

private:
    RecordingClassSource* m_source;
};

class LoadingManager final : public ExecutionManager {
public:
    explicit LoadingManager(Events& events)
        : m_events(events)
    {
    }
    void methodEnvCreated(MethodEnv* env) override
    {
        MethodInfo* m = env->method();
        Traits* declaring = m ? m->declaringTraits() : nullptr;
        if (!declaring || declaring->init() != m || declaring->kind() != TraitsKind::Script)
            return;
        // Script initialisers all print as "global$init": name them by
        // their place in the pool.
        PoolObject* pool = m->pool();
        for (uint32_t i = 0; i < pool->scriptCount(); ++i)
            if (pool->getScriptTraits(i) == declaring)
                m_events.push_back("made script " + std::to_string(i));
    }
    void notifyPoolPrepared(PoolObject*, Toplevel*, PoolEnv*) override { m_events.push_back("notify"); }
    Atom invoke(MethodEnv* env, int32_t, Atom* argv) override
    {
        m_events.push_back("invoke " + methodText(env->method()));
        receivers.push_back(argv[0]);
        if (throwFrom == methodText(env->method()))
            raiseScriptError(env->method()->pool()->core(), nullptr, ScriptErrorClass::Error, 1);
        return kUndefinedAtom;
    }
    std::vector<Atom> receivers;
    std::string throwFrom; // an initialiser that fails, by name

private:
    Events& m_events;
};

// The code context is the host's; these tests need none, only the
// environment it is made for.
class RecordingFactory final : public CodeContextFactory {
public:
    CodeContext* createCodeContext(DomainEnv* env, CompatibilityFlags* flags) override
    {
        domainEnv = env;
        compatibilityFlags = flags;
        return nullptr;
    }
    DomainEnv* domainEnv = nullptr;
    CompatibilityFlags* compatibilityFlags = nullptr;
};

// A descriptor over a test block; digest bytes 0..19 are tag, tag+1, ...
// Descriptors live for the process: pools leave their lists when destroyed.
inline CompiledBlockDescriptor* testDescriptor(std::string_view blockName, uint8_t tag)
{
    static std::deque<CompiledBlockDescriptor> descriptors;
    const BlockBytes b = testBlock(blockName);
    CompiledBlockDescriptor& d = descriptors.emplace_back();
    for (size_t i = 0; i < CompiledBlockDescriptor::kDigestSize; ++i)
        d.digest[i] = uint8_t(tag + i);
    d.block = b.bytes;
    d.blockLength = b.size;
    return &d;
}

// The 24-byte stub that names a descriptor.
inline std::vector<uint8_t> stubOf(const CompiledBlockDescriptor* d)
{
    std::vector<uint8_t> stub(4, 0);
    stub.insert(stub.end(), d->digest, d->digest + CompiledBlockDescriptor::kDigestSize);
    return stub;
}

class LoadingFixture : public ::testing::Test {
protected:
    LoadingFixture()
        : source(events)
        , manager(events)
        , creators(m_collector.gc())
        , m_core(std::make_unique<LoadingCore>(m_collector.gc(), &source))
    {
        ObjectCreators::install(&creators);
        ExecutionManager::install(&manager);
        static CompiledBlockDescriptor* library = testDescriptor("loading_library", 0xA0);
        libraryRecord = { library, nullptr, nullptr, nullptr };
    }
    ~LoadingFixture() override
    {
        m_root.reset();
        m_core.reset();
        ObjectCreators::install(nullptr);
        ExecutionManager::install(nullptr);
        installCompiledBlockTable(nullptr);
    }

    LoadingCore* core() { return m_core.get(); }
    VHgc::GC* gc() { return m_collector.gc(); }
    void keep(void* object)
    {
        m_keep.push_back(object);
        m_root = std::make_unique<VHgc::GCRoot>(gc(), m_keep.data(), m_keep.size() * sizeof(void*));
    }

    // The builtin pool and one toplevel on it; events start empty after.
    Toplevel* setUpToplevel()
    {
        core()->initBuiltinPool(0, libraryRecord);
        Toplevel* toplevel = core()->initToplevel(factory);
        keep(toplevel);
        keep(factory.domainEnv);
        events.clear();
        manager.receivers.clear();
        return toplevel;
    }
    String* name(const char* text) { return core()->internStringLatin1(text); }
    MethodEnv* scriptEnvNamed(DomainEnv* env, const char* text)
    {
        return DefinitionLookup::findScriptEnvByName(env, name(text));
    }

    Events events;
    RecordingClassSource source;
    LoadingManager manager;
    RecordingFactory factory;
    BuiltinLibrary libraryRecord {};

private:
    CollectorForTests m_collector;

protected:
    FixtureCreators creators;

private:
    std::unique_ptr<LoadingCore> m_core;
    std::vector<void*> m_keep;
    std::unique_ptr<VHgc::GCRoot> m_root;
};

} // namespace tvmplus::loading_test
