// runtime/builtins/tests/PrototypeTestSupport.h
//
// For tests of the functions class initialisers install: a booted library
// (a boot that stops fails the test and says why), its class objects by
// number, a prototype's own names, and a function called with any receiver
// that reports either its result or the error it raised, with the error's
// message text (a debugger is attached for the call, so messages carry
// their texts and an unwritten method's error names it).
#pragma once

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/builtins/tests/LibraryBootFixture.h"
#include "runtime/vm/core/Debugger.h"

namespace tvmplus::prototype_test {

using library_boot_test::errorIdOf;

// What a call ended with: a value, or an error of a class (its number when
// it travelled as a builtin error) with an id, the message the error
// carries and the text of the thrown value.
struct Outcome {
    Atom value = kUndefinedAtom;
    uint32_t errorClass = 0;
    int32_t errorId = 0;
    std::string message;
    std::string thrown;
};

// Attached for one call, so that error objects carry their message texts
// (without a debugger a message is only "Error #<id>").
class MessageTextDebugger final : public Debugger {
public:
    explicit MessageTextDebugger(TvmCore* core)
        : Debugger(core, 0)
        , m_previous(core->debugger())
    {
        core->setDebugger(this);
    }
    ~MessageTextDebugger() override { core()->setDebugger(m_previous); }
    void enterDebugger() override { }
    bool notifyException(Exception*, bool) override { return true; }
    bool breakRequested() override { return false; }

private:
    Debugger* m_previous;
};

class PrototypeFixture : public library_boot_test::LibraryBootFixture {
protected:
    void SetUp() override
    {
        std::string reason;
        try {
            if (boot())
                return;
            reason = "no toplevel";
        } catch (const BuiltinErrorThrown& e) {
            reason
                = "error " + std::to_string(e.errorId) + " of builtin class " + std::to_string(e.classNumber);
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

    // The own property name of holder (a class object, or a class's
    // prototype) as an object, null when it is none.
    static ScriptObject* functionOf(ScriptObject* holder, const char* name)
    {
        const Atom f = holder->getAtomProperty(holder->core()->internStringLatin1(name)->toAtom());
        return atomIsObject(f) && !atomIsNull(f) ? atomPointer<ScriptObject>(f) : nullptr;
    }
    ScriptObject* prototypeFunction(uint32_t classNumber, const char* name)
    {
        return functionOf(classOf(classNumber)->prototypePtr(), name);
    }

    // The names a for-in loop over o yields.
    std::vector<std::string> ownNames(ScriptObject* o)
    {
        std::vector<std::string> names;
        for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i))
            names.push_back(textOf(core()->atomToString(o->nextName(i))));
        return names;
    }

    Outcome call(ScriptObject* function, Atom receiver, std::vector<Atom> args = {})
    {
        std::vector<Atom> argv { receiver };
        argv.insert(argv.end(), args.begin(), args.end());
        Outcome out;
        MessageTextDebugger messages(core());
        try {
            out.value = function->call(int32_t(args.size()), argv.data());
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

    // Whether an error's message names text, or is the bare "Error #<id>".
    static bool namesOrBare(const Outcome& out, const std::string& text)
    {
        const std::string bare = "Error #" + std::to_string(out.errorId);
        return out.message == bare || out.message.find(text) != std::string::npos;
    }

    // The text of a value; "" for null and undefined.
    std::string text(Atom value)
    {
        return atomIsNullOrUndefined(value) ? "" : textOf(core()->atomToString(value));
    }

private:
    void record(Outcome& out, const ScriptException& e, uint32_t classNumber)
    {
        out.errorClass = classNumber;
        out.errorId = errorIdOf(e);
        out.thrown = text(e.atom());
        if (atomIsObject(e.atom())) {
            if (auto* error = dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(e.atom())))
                out.message = text(error->message());
        }
    }
};

} // namespace tvmplus::prototype_test
