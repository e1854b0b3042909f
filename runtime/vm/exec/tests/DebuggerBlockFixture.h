// runtime/vm/exec/tests/DebuggerBlockFixture.h
//
// The debugger's test block (debugger_library in interpreter_blocks.py) as
// the builtin library, with a debugger attached that records where it
// stopped and which exceptions it heard of, and the block registered with
// it; calls go to the block's functions on the global object.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/Debugger.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/exec/DebugBlockInfo.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/SourceFile.h"
#include "runtime/vm/exec/tests/VerifierFixture.h"

namespace tvmplus::verifier_test {

class StoppingDebugger final : public Debugger {
public:
    using Debugger::Debugger;
    void enterDebugger() override
    {
        CallStackEntry* top = core()->callStackTop();
        stops.push_back(top ? top->line() : 0);
        if (onStop)
            onStop();
    }
    bool notifyException(Exception*, bool willBeCaught) override
    {
        notified.push_back(willBeCaught);
        return true;
    }
    bool breakRequested() override { return stopAtEveryLine; }

    std::vector<int32_t> stops;
    std::vector<bool> notified; // willBeCaught per exception told
    std::function<void()> onStop;
    bool stopAtEveryLine = false;
};

class DebuggerBlockFixture : public VerifierFixture {
protected:
    DebuggerBlockFixture()
        : VerifierFixture("debugger_library")
    {
        core()->setDebugger(&debugger);
        debugger.processPool(pool, size_t(pool->dataEnd() - pool->dataStart()), nullptr);
        // The global object: descend calls itself on it.
        receiver = ScriptObject::create(scriptVTable, nullptr)->toAtom();
    }
    ~DebuggerBlockFixture() override { core()->setDebugger(nullptr); }

    Atom call(const std::string& name, std::vector<Atom> args = {})
    {
        args.insert(args.begin(), receiver);
        return callAtoms(envOf(name), int32_t(args.size() - 1), args.data());
    }
    DebugBlockInfo* block() { return debugger.tqbFileAt(0); }
    SourceFile* file(const char* name) { return block()->sourceNamed(latin1(name)); }
    std::vector<std::string> functionsOf(SourceFile* f)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < f->functionCount(); ++i)
            names.push_back(textOf(f->functionAt(i)->getMethodName()));
        return names;
    }
    std::string text(Atom a) { return textOf(core()->formatAtom(a)); }
    std::vector<std::string> texts(const Atom* values, int32_t count)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(text(values[i]));
        return out;
    }

    StoppingDebugger debugger { core(), 0 };
    Atom receiver = kUndefinedAtom;
};

} // namespace tvmplus::verifier_test
