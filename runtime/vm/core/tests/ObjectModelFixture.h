// runtime/vm/core/tests/ObjectModelFixture.h
//
// Script objects and a toplevel without the builtin classes or the
// execution subsystem: a host toplevel that keeps the base forms, a call
// path that answers by method id, a class source whose prototypes the test
// sets, and VTables made from the traits fixture's classes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/vm/core/BuiltinErrorRaise.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/tests/DebuggerFixture.h"
#include "runtime/vm/core/tests/TraitsFixture.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

class TestToplevel : public Toplevel {
public:
    using Toplevel::Toplevel;
    ClassClosure* workerClass() override { return nullptr; }
    ClassClosure* workerDomainClass() override { return nullptr; }
};

// Runs methods by dispatch id through a function the test sets.
class RecordingCallPath : public MethodCallPath {
public:
    struct Call {
        uint32_t methodId;
        int32_t argc;
        std::vector<Atom> argv;
    };
    Atom callMethod(VTable*, uint32_t methodId, int32_t argc, Atom* argv) override
    {
        calls.push_back({ methodId, argc, std::vector<Atom>(argv, argv + argc + 1) });
        return onCall ? onCall(methodId, argc, argv) : kUndefinedAtom;
    }
    Atom makeMethodClosure(VTable*, uint32_t methodId, Atom receiver) override
    {
        closures.push_back({ methodId, 0, { receiver } });
        return intToAtom(int32_t(1000 + methodId)); // stands for the closure
    }
    std::function<Atom(uint32_t, int32_t, Atom*)> onCall;
    std::vector<Call> calls;
    std::vector<Call> closures;
};

class TestClassSource : public BuiltinClassSource {
public:
    ClassClosure* resolveClassClosureByIndex(Toplevel*, uint32_t) override { return nullptr; }
    ScriptObject* builtinPrototype(Toplevel*, uint32_t n) override { return prototypes[n]; }
    ScriptObject* prototypeOfType(ScriptObject* type) override { return typePrototypes[type]; }
    std::map<uint32_t, ScriptObject*> prototypes;
    std::map<ScriptObject*, ScriptObject*> typePrototypes;
};

// What a raised error carried; class 0 when nothing was raised.
struct Raised {
    uint32_t classNumber = 0;
    int32_t id = 0;
    std::string message;
};

class ObjectModelFixture : public TraitsFixture {
protected:
    ObjectModelFixture()
    {
        // With a debugger attached, messages carry their text.
        m_debugger = std::make_unique<RecordingDebugger>(core(), 0);
        core()->setDebugger(m_debugger.get());
        top = new (gc(), Toplevel::kToplevelFlags) TestToplevel(core());
        top->setMethodCallPath(&callPath);
        top->setBuiltinClassSource(&classSource);
    }
    ~ObjectModelFixture() override { core()->setDebugger(nullptr); }

    // A class with the declarations; dynamic ones keep a table.
    Traits* newClass(
        const char* name, const std::vector<Decl>& decls = {}, bool dynamic = false, Traits* base = nullptr)
    {
        Traits* t = makeClass(name, base ? base : object, decls);
        if (dynamic)
            t->setFlag(Traits::kDynamic);
        t->resolveWithBases(top);
        return t;
    }
    VTable* vtableFor(Traits* t) { return VTable::create(gc(), t, nullptr, top); }
    ScriptObject* newObject(Traits* t, ScriptObject* delegate = nullptr)
    {
        return ScriptObject::create(vtableFor(t), delegate);
    }

    Atom str(const char* text) { return core()->internStringLatin1(text)->toAtom(); }
    Multiname publicName(const char* text)
    {
        return Multiname(core()->publicNamespace(), core()->internStringLatin1(text));
    }
    Binding bindingOf(Traits* t, const char* name)
    {
        const Multiname m = publicName(name);
        return top->getBinding(t, &m);
    }

    template <typename Body> static Raised raised(Body&& body)
    {
        try {
            body();
        } catch (const BuiltinErrorThrown& e) {
            return { e.classNumber, e.errorId, textOf(String::fromAtom(e.atom())) };
        }
        return {};
    }

    TestToplevel* top = nullptr;
    RecordingCallPath callPath;
    TestClassSource classSource;

private:
    std::unique_ptr<RecordingDebugger> m_debugger;
};

} // namespace tvmplus
