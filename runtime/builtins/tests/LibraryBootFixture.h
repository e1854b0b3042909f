// runtime/builtins/tests/LibraryBootFixture.h
//
// A toplevel booted from the builtin library with its compiled bodies
// running under the VM's execution policy, as a host boots it.
//
// A class initialiser without a written body raises Error 1001 ("not
// implemented"). A fixture made with UnwrittenInitialisers::Skip lets such an
// initialiser end at once, so that the classes after it are still created,
// and records its method's name; made with Strict, every error passes on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/BuiltinClassTable.h"
#include "runtime/builtins/classes/BuiltinObjectCreators.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/BuiltinErrorRaise.h"
#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/CodeContextFactory.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus::library_boot_test {

class LibraryToplevel final : public Toplevel {
public:
    using Toplevel::Toplevel;
    ClassClosure* workerClass() override { return nullptr; }
    ClassClosure* workerDomainClass() override { return nullptr; }
};

// Whether a toplevel resolves builtin class numbers through the library's
// scripts (None: for tests that run no initialiser, so no script creates a
// class; only what the set-up or the test registers exists).
enum class ClassResolution { ByScripts, None };

class LibraryHostCore final : public TestHostCore {
public:
    explicit LibraryHostCore(VHgc::GC* gc, ClassResolution resolution = ClassResolution::ByScripts)
        : TestHostCore(gc)
        , m_resolution(resolution)
    {
        setMemory(this, sizeof(*this)); // the core's root, widened to m_toplevel
        // Code outside any script frame sees the library as a host of the
        // newest version does: its unmarked names are of version 76.
        defaultApiVersion = kPublicUnversioned;
    }
    Toplevel* createToplevel(PoolEnv*) override
    {
        auto* toplevel = new (gc(), Toplevel::kToplevelFlags) LibraryToplevel(this);
        if (m_resolution == ClassResolution::ByScripts)
            toplevel->setBuiltinClassSource(&m_classes);
        else
            toplevel->setBuiltinClassSource(&m_noClasses);
        toplevel->setMethodCallPath(vtableMethodCallPath());
        m_toplevel = toplevel;
        return toplevel;
    }
    // As a host does: error 1023 in the toplevel (once one exists).
    void stackOverflow(MethodEnv* env) override
    {
        TestHostCore::stackOverflow(env);
        if (m_toplevel)
            m_toplevel->throwError(kStackOverflow);
    }
    static constexpr int32_t kStackOverflow = 1023;
    bool refusesShareableByteArrays() const override { return refuseShareableByteArrays; }
    // A host that no longer allows shareable byte arrays (tests set it).
    bool refuseShareableByteArrays = false;

private:
    class NoResolution final : public BuiltinClassSource {
    public:
        ClassClosure* resolveClassClosureByIndex(Toplevel*, uint32_t) override { return nullptr; }
        ScriptObject* builtinPrototype(Toplevel*, uint32_t) override { return nullptr; }
        ScriptObject* prototypeOfType(ScriptObject*) override { return nullptr; }
    };
    ClassResolution m_resolution;
    Toplevel* m_toplevel = nullptr; // the core is a root: this stays alive
    BuiltinClassTable m_classes;
    NoResolution m_noClasses;
};

class NoCodeContexts final : public CodeContextFactory {
public:
    CodeContext* createCodeContext(DomainEnv*, CompatibilityFlags*) override { return nullptr; }
};

// The error id of an error object thrown as a script exception (0 for
// any other value).
inline int32_t errorIdOf(const ScriptException& e)
{
    const Atom thrown = e.atom();
    if (!atomIsObject(thrown))
        return 0;
    auto* error = dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(thrown));
    return error ? error->errorID() : 0;
}

enum class UnwrittenInitialisers { Strict, Skip };

// The VM's execution policy, with class initialisers that raise Error
// 1001 ended at once when the fixture skips them.
class SkippingPolicy final : public ExecutionManager {
public:
    SkippingPolicy(ExecutionManager* policy, UnwrittenInitialisers mode)
        : m_policy(policy)
        , m_mode(mode)
    {
    }

    void methodCreated(MethodInfo* m) override { m_policy->methodCreated(m); }
    void methodEnvCreated(MethodEnv* e) override { m_policy->methodEnvCreated(e); }
    void signatureResolved(MethodInfo* m) override { m_policy->signatureResolved(m); }
    void vtableResolved(VTable* v) override { m_policy->vtableResolved(v); }
    void notifyPoolPrepared(PoolObject* p, Toplevel* t, PoolEnv* e) override
    {
        m_policy->notifyPoolPrepared(p, t, e);
    }
    Atom apply(MethodEnv* env, Atom receiver, const Atom* elements, int64_t count) override
    {
        return m_policy->apply(env, receiver, elements, count);
    }
    Atom invoke(MethodEnv* env, int32_t argc, Atom* argv) override
    {
        if (!isClassInitialiser(env))
            return m_policy->invoke(env, argc, argv);
        initialised.push_back(textOf(env->method()->getMethodName()));
        if (m_mode == UnwrittenInitialisers::Strict)
            return m_policy->invoke(env, argc, argv);
        try {
            return m_policy->invoke(env, argc, argv);
        } catch (const BuiltinErrorThrown& e) {
            if (e.errorId != kNotImplemented)
                throw;
        } catch (const ScriptException& e) {
            if (errorIdOf(e) != kNotImplemented)
                throw;
        }
        skipped.push_back(textOf(env->method()->getMethodName()));
        return kUndefinedAtom;
    }

    std::vector<std::string> initialised; // every class initialiser run, in order
    std::vector<std::string> skipped;

private:
    static constexpr int32_t kNotImplemented = 1001;
    static bool isClassInitialiser(MethodEnv* env)
    {
        String* name = env->method()->getMethodName();
        const std::string text = name ? textOf(name) : std::string();
        return text.size() > 5 && text.compare(text.size() - 5, 5, "cinit") == 0;
    }

    ExecutionManager* m_policy;
    UnwrittenInitialisers m_mode;
};

class LibraryBootFixture : public ::testing::Test {
protected:
    explicit LibraryBootFixture(UnwrittenInitialisers mode = UnwrittenInitialisers::Skip)
        : m_core(std::make_unique<LibraryHostCore>(m_collector.gc()))
    {
        installBuiltinClasses(m_core.get());
        ExecutionManager::install(nullptr);
        m_policy = std::make_unique<SkippingPolicy>(ExecutionManager::current(), mode);
        ExecutionManager::install(m_policy.get());
        BuiltinObjectCreators::instance().registerNativeClasses(
            &builtinlib::descriptor, builtinlib::nativeClasses);
        const BuiltinLibrary library { &builtinlib::descriptor, builtinlib::nativeMethods,
            builtinlib::nativeClasses, builtinlib::packageNames };
        m_core->initBuiltinPool(0, library);
    }
    ~LibraryBootFixture() override
    {
        m_core.reset();
        ObjectCreators::install(nullptr);
        ExecutionManager::install(nullptr);
    }

    // Sets up the toplevel: Object and Class, then the library's entry
    // script, which creates the core classes.
    Toplevel* boot()
    {
        m_toplevel = m_core->initToplevel(m_factory);
        // The fixture lives outside the collector's sight: a root keeps the
        // toplevel through collections that a test's allocations start.
        m_toplevelRoot = std::make_unique<VHgc::GCRoot>(m_core->gc(), &m_toplevel, sizeof m_toplevel);
        return m_toplevel;
    }

    LibraryHostCore* core() { return m_core.get(); }
    Toplevel* toplevel() { return m_toplevel; }
    const std::vector<std::string>& skippedInitialisers() const { return m_policy->skipped; }
    const std::vector<std::string>& classInitialisersRun() const { return m_policy->initialised; }
    Atom str(const char* text) { return m_core->internStringLatin1(text)->toAtom(); }
    static std::string textOf(String* s) { return tvmplus::textOf(s); }

private:
    CollectorForTests m_collector;
    std::unique_ptr<LibraryHostCore> m_core;
    std::unique_ptr<SkippingPolicy> m_policy;
    NoCodeContexts m_factory;
    Toplevel* m_toplevel = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_toplevelRoot;
};

} // namespace tvmplus::library_boot_test
