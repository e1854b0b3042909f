// runtime/vm/core/tests/ErrorToplevelFixture.h
//
// A real toplevel for tests that only need script errors raised: no
// builtin classes, so every error leaves Toplevel::raiseBuiltinError as a
// BuiltinErrorThrown (a ScriptException) carrying the builtin class number,
// the id and the formatted message. A debugger is attached while it lives,
// because only then does the message hold its text with the arguments
// filled in ("Error #1053: Illegal override of ...") for tests to compare.
#pragma once

#include <memory>
#include <string>

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/BuiltinErrorRaise.h"
#include "runtime/vm/core/Debugger.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus::error_test {

class StandInToplevel : public Toplevel {
public:
    using Toplevel::Toplevel;
    ClassClosure* workerClass() override { return nullptr; }
    ClassClosure* workerDomainClass() override { return nullptr; }
};

// Present only so that messages carry their text; it never stops.
class MessageTextDebugger : public Debugger {
public:
    using Debugger::Debugger;
    void enterDebugger() override { }
    bool notifyException(Exception*, bool) override { return true; }
    bool breakRequested() override { return false; }
};

// A stand-in toplevel of core, rooted, with the debugger attached until
// destroyed. Destroy it before the core.
class ErrorToplevel {
public:
    explicit ErrorToplevel(TvmCore* core)
        : m_core(core)
        , m_debugger(core, 0)
    {
        core->setDebugger(&m_debugger);
        m_toplevel = new (core->gc(), Toplevel::kToplevelFlags) StandInToplevel(core);
        m_root = std::make_unique<VHgc::GCRoot>(core->gc(), &m_toplevel, sizeof m_toplevel);
    }
    ~ErrorToplevel()
    {
        if (m_core->debugger() == &m_debugger)
            m_core->setDebugger(nullptr);
    }
    ErrorToplevel(const ErrorToplevel&) = delete;
    ErrorToplevel& operator=(const ErrorToplevel&) = delete;

    Toplevel* get() const { return m_toplevel; }

private:
    TvmCore* m_core;
    MessageTextDebugger m_debugger;
    Toplevel* m_toplevel = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_root;
};

// What a body raised through a toplevel; raised is false when it raised
// nothing.
struct RaisedScriptError {
    bool raised = false;
    uint32_t classNumber = 0;
    int32_t id = 0;
    std::string message;
};

template <class Body> RaisedScriptError raisedErrorOf(Body&& body)
{
    try {
        body();
    } catch (const BuiltinErrorThrown& e) {
        const Atom value = e.atom();
        return { true, e.classNumber, e.errorId,
            atomIsString(value) ? textOf(String::fromAtom(value)) : std::string() };
    }
    return {};
}

// The small error class of a builtin class number; Error for any other.
inline ScriptErrorClass scriptErrorClassOf(uint32_t classNumber)
{
    for (ScriptErrorClass c :
        { ScriptErrorClass::TypeError, ScriptErrorClass::VerifyError, ScriptErrorClass::ReferenceError,
            ScriptErrorClass::RangeError, ScriptErrorClass::ArgumentError })
        if (builtinClassNumberOf(c) == classNumber)
            return c;
    return ScriptErrorClass::Error;
}

// What a body raised, by error class, id and the texts of the message's
// arguments: for code that raises where no error class object exists (no
// toplevel, or one without builtin classes).
struct RaisedArguments {
    bool raised = false;
    ScriptErrorClass errorClass = ScriptErrorClass::Error;
    int32_t errorId = 0;
    std::string arg1;
    std::string arg2;
    std::string arg3;
};

inline RaisedArguments argumentsOf(const BuiltinErrorThrown& e)
{
    return { true, scriptErrorClassOf(e.classNumber), e.errorId, e.arg1, e.arg2, e.arg3 };
}

} // namespace tvmplus::error_test
