// runtime/builtins/tests/PrototypeCallSupport.h
//
// For tests of class initialisers: a booted library fixture that reads a
// class's prototype functions, calls them on any receiver and reports
// either the result or the error they raise.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "runtime/builtins/classes/ValuePrototypeSupport.h"
#include "runtime/builtins/tests/LibraryBootFixture.h"

namespace tvmplus::prototype_call_test {

using library_boot_test::errorIdOf;

// What a call ended with: a value, or an error of a class with an id and
// the message the error carries.
struct Outcome {
    Atom value = kUndefinedAtom;
    uint32_t errorClass = 0;
    int32_t errorId = 0;
    std::string message;
};

class PrototypeFixture : public library_boot_test::LibraryBootFixture {
protected:
    // The library boots whole: a boot that stops fails the test and says
    // why (the fatal failure keeps the test body from running).
    void SetUp() override
    {
        std::string reason;
        try {
            if (boot())
                return;
            reason = "no toplevel";
        } catch (const BuiltinErrorThrown& e) {
            reason = "error " + std::to_string(e.errorId) + " of builtin class " + std::to_string(e.classNumber);
        } catch (const ScriptException& e) {
            reason = "error " + std::to_string(errorIdOf(e));
        } catch (const ScriptErrorRaised& e) {
            reason = "error " + std::to_string(e.errorId) + " " + e.arg1;
        }
        FAIL() << "the builtin library does not boot: " << reason;
    }

    ClassClosure* classOf(uint32_t classNumber)
    {
        ClassClosure* cls = toplevel()->builtinClass(classNumber);
        EXPECT_NE(cls, nullptr);
        return cls;
    }

    // The own property name of cls's prototype as an object (null when it
    // is no object).
    ScriptObject* prototypeFunction(uint32_t classNumber, const char* name)
    {
        const Atom f = classOf(classNumber)->prototypePtr()->getAtomProperty(str(name));
        return atomIsObject(f) ? atomPointer<ScriptObject>(f) : nullptr;
    }

    // Each of names is a function on cls's prototype, and none of the
    // prototype's properties is enumerable.
    void expectHiddenFunctions(uint32_t classNumber, const std::set<std::string>& names)
    {
        ScriptObject* prototype = classOf(classNumber)->prototypePtr();
        for (const std::string& name : names) {
            const Atom f = prototype->getAtomProperty(str(name.c_str()));
            EXPECT_TRUE(atomIsObject(f)) << name;
            EXPECT_FALSE(prototype->getPropertyIsEnumerable(str(name.c_str()))) << name;
        }
        for (int32_t i = prototype->nextNameIndex(0); i > 0; i = prototype->nextNameIndex(i))
            ADD_FAILURE() << "enumerable: " << textOf(core()->atomToString(prototype->nextName(i)));
    }

    Outcome call(ScriptObject* function, Atom receiver, std::vector<Atom> args = {})
    {
        std::vector<Atom> argv;
        argv.push_back(receiver);
        argv.insert(argv.end(), args.begin(), args.end());
        return outcomeOf([&] { return function->call(int32_t(args.size()), argv.data()); });
    }

    // Method dispatchId of vtable called as a script call would, on
    // receiver with args.
    Outcome callMethod(VTable* vtable, uint32_t dispatchId, Atom receiver, std::vector<Atom> args = {})
    {
        std::vector<Atom> argv;
        argv.push_back(receiver);
        argv.insert(argv.end(), args.begin(), args.end());
        return outcomeOf([&] { return callDispatched(vtable, dispatchId, int32_t(args.size()), argv.data()); });
    }

    // What run returns, or the error it raises.
    template <class Run>
    Outcome outcomeOf(Run&& run)
    {
        Outcome out;
        try {
            out.value = run();
        } catch (const BuiltinErrorThrown& e) {
            record(out, e, e.classNumber);
        } catch (const ScriptException& e) {
            record(out, e, 0);
        } catch (const ScriptErrorRaised& e) {
            out.errorId = e.errorId;
            out.message = e.arg1;
        }
        return out;
    }

    // Whether an error's message names text: messages carry their
    // arguments only where message texts are on ("Error #1004" alone
    // otherwise), so a bare message passes.
    static bool namesOrBare(const Outcome& out, const std::string& text)
    {
        const std::string bare = "Error #" + std::to_string(out.errorId);
        return out.message == bare || out.message.find(text) != std::string::npos;
    }

    std::string text(Atom value) { return atomIsNullOrUndefined(value) ? "" : textOf(core()->atomToString(value)); }

private:
    void record(Outcome& out, const ScriptException& e, uint32_t classNumber)
    {
        out.errorClass = classNumber;
        out.errorId = errorIdOf(e);
        if (atomIsObject(e.atom())) {
            if (auto* error = dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(e.atom())))
                out.message = text(error->message());
        }
    }
};

} // namespace tvmplus::prototype_call_test
