// runtime/builtins/tests/LibraryHost.h
//
// A process heap, a collector, a host core and a toplevel booted from the
// builtin library, for programs outside the unit tests (benchmarks, fuzz
// targets). The host raises error 1023 on a stack overflow, with the limit
// set 256 KB below the stack at construction.
#pragma once

#include <memory>

#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/BuiltinClassTable.h"
#include "runtime/builtins/classes/BuiltinObjectCreators.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/CodeContextFactory.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/ExecutionPolicy.h"

namespace tvmplus::library_host {

class HostToplevel final : public Toplevel {
public:
    using Toplevel::Toplevel;
    ClassClosure* workerClass() override { return nullptr; }
    ClassClosure* workerDomainClass() override { return nullptr; }
};

class HostCore final : public TvmCore {
public:
    explicit HostCore(VHgc::GC* gc)
        : TvmCore(gc, 0)
    {
        setMemory(this, sizeof(*this)); // the core's root, widened to m_toplevel
    }
    int32_t getDefaultApiVersion() override { return 0; }
    void interrupt(MethodEnv*, int32_t) override { }
    void stackOverflow(MethodEnv*) override
    {
        if (m_toplevel)
            m_toplevel->throwError(1023);
    }
    Toplevel* createToplevel(PoolEnv*) override
    {
        auto* toplevel = new (gc(), Toplevel::kToplevelFlags) HostToplevel(this);
        toplevel->setBuiltinClassSource(&m_classes);
        toplevel->setMethodCallPath(vtableMethodCallPath());
        m_toplevel = toplevel;
        return toplevel;
    }

private:
    BuiltinClassTable m_classes;
    Toplevel* m_toplevel = nullptr;
};

class NoCodeContexts final : public CodeContextFactory {
public:
    CodeContext* createCodeContext(DomainEnv*, CompatibilityFlags*) override { return nullptr; }
};

class LibraryHost {
public:
    LibraryHost()
    {
        VHgc::GCHeap::create(VHgc::GCHeapSettings());
        m_frame = std::make_unique<VHgc::EnterFrame>();
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::NonIncremental;
        m_gc = std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), settings);
        m_core = std::make_unique<HostCore>(m_gc.get());
        installBuiltinClasses(m_core.get());
        BuiltinObjectCreators::instance().registerNativeClasses(
            &builtinlib::descriptor, builtinlib::nativeClasses);
        const BuiltinLibrary library { &builtinlib::descriptor, builtinlib::nativeMethods,
            builtinlib::nativeClasses, builtinlib::packageNames };
        m_core->initBuiltinPool(0, library);
        char here = 0;
        m_core->setStackLimit(uintptr_t(&here) - 256 * 1024);
        m_toplevel = m_core->initToplevel(m_factory);
    }
    ~LibraryHost()
    {
        m_core.reset();
        ObjectCreators::install(nullptr);
        ExecutionManager::install(nullptr);
        m_gc.reset();
        m_frame.reset();
        VHgc::GCHeap::destroy();
    }
    LibraryHost(const LibraryHost&) = delete;
    LibraryHost& operator=(const LibraryHost&) = delete;

    TvmCore* core() { return m_core.get(); }
    Toplevel* toplevel() { return m_toplevel; }

private:
    std::unique_ptr<VHgc::EnterFrame> m_frame;
    std::unique_ptr<VHgc::GC> m_gc;
    std::unique_ptr<HostCore> m_core;
    NoCodeContexts m_factory;
    Toplevel* m_toplevel = nullptr;
};

// Runs one fuzz input's work on the booted library; a script error it raises
// is the expected end of a bad input, caught here.
template <class Work> void runCatchingScriptErrors(LibraryHost& host, Work&& work)
{
    ExceptionFrame frame;
    frame.beginTry(host.core(), ExceptionFrame::kInternalCatch);
    try {
        work();
        frame.endTry();
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
}

} // namespace tvmplus::library_host
