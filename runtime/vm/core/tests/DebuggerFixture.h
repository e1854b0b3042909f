// runtime/vm/core/tests/DebuggerFixture.h
//
// A core with a recording debugger and a console captured in a buffer, and
// script frames made of call-stack entries over stand-in methods.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/Debugger.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

// Logs what the debugger under test reports and lets a test answer back: the overridden hooks
// append breaks, exceptions and method entries in order, while requestBreak and onBreak steer what
// happens at a line event. DebuggerFixture connects this recorder and a text-capturing console to
// the core, and its ScriptFrame puts call-stack entries under them. Frames are nested in C++
// scopes, so the depth falls again when a callee's scope ends.
class RecordingDebugger : public Debugger {
public:
    using Debugger::Debugger;

    void enterDebugger() override
    {
        // With no call-stack entry the break is logged as { 0, 0 }.
        CallStackEntry* top = core()->callStackTop();
        breaks.push_back({ top ? top->depth() : 0, top ? top->line() : 0 });
        // The handler runs after the break is logged, so it can already read its own break as the
        // last element of breaks.
        if (onBreak)
            onBreak(*this);
    }
    bool notifyException(Exception* exception, bool willBeCaught) override
    {
        notified.push_back({ exception, willBeCaught });
        return keepExceptions;
    }
    void methodEntered(MethodEnv* env) override { entered.push_back(env); }
    bool breakRequested() override
    {
        ++breakQueries;
        return requestBreak;
    }

    struct Break {
        int32_t depth;
        int32_t line;
        bool operator==(const Break&) const = default;
    };
    struct Notice {
        Exception* exception;
        bool willBeCaught;
    };
    std::vector<Break> breaks;
    std::vector<Notice> notified;
    std::vector<MethodEnv*> entered;
    std::function<void(RecordingDebugger&)> onBreak;
    // Stays in force until it is reset: a handler clears it, or the next query would ask for a
    // break again.
    bool requestBreak = false;
    bool keepExceptions = true;
    int breakQueries = 0;
};

class ConsoleCapture : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

class DebuggerFixture : public CoreFixture {
protected:
    // Disconnects both while they still exist: m_debugger and console are destroyed after this
    // body, and the base fixture after them.
    ~DebuggerFixture() override
    {
        core()->setDebugger(nullptr);
        core()->setConsoleStream(nullptr);
    }

    RecordingDebugger& attachDebugger(int32_t consoleTraceLevel = 0)
    {
        // A second call destroys the debugger made by the first, so a reference returned earlier
        // must not be used afterwards. Text already captured in console stays.
        m_debugger = std::make_unique<RecordingDebugger>(core(), consoleTraceLevel);
        core()->setDebugger(m_debugger.get());
        core()->setConsoleStream(&console);
        return *m_debugger;
    }

    MethodInfo* method(const char* name, uint32_t flags = MethodInfo::kMayRunAsBytecode, uint8_t further = 0)
    {
        return MethodInfo::create(gc(), name ? latin1(name) : nullptr, flags, further);
    }
    MethodEnv* env(MethodInfo* m) { return new (gc(), VHgc::AllocHasPointers) MethodEnv(m); }

    // A script method's frame: its call-stack entry, linked while it lives.
    struct ScriptFrame {
        ScriptFrame(TvmCore* core, MethodEnv* env)
            : entry(core, nullptr)
        {
            entry.enterMethod(env, nullptr, nullptr, nullptr);
        }
        CallStackEntry entry;
    };

    ConsoleCapture console;

private:
    std::unique_ptr<RecordingDebugger> m_debugger;
};

} // namespace tvmplus
