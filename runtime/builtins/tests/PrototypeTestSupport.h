// runtime/builtins/tests/PrototypeTestSupport.h
//
// For tests of the functions class initialisers install: a boot that tells
// why it stopped, and calling a function value of the booted library: what
// the call ended with, its value or the id of the error it raised and, for
// a method not written yet, the text that names it (the raw name, or the
// message of the error object that carries it).
#pragma once

#include <string>
#include <vector>

#include "runtime/builtins/tests/LibraryBootFixture.h"
#include "runtime/vm/core/Debugger.h"

namespace tvmplus::prototype_test_support {

struct CallOutcome {
    Atom value = kUndefinedAtom;
    int32_t errorId = 0;
    std::string unwritten;
};

// Attached for one call, so that error objects carry their message texts
// (without a debugger a message is only "Error #<id>") and an unwritten
// method's error names the method.
class MessageTextDebugger final : public Debugger {
public:
    explicit MessageTextDebugger(TvmCore* core) : Debugger(core, 0), m_previous(core->debugger())
    {
        core->setDebugger(this);
    }
    ~MessageTextDebugger() override { core()->setDebugger(m_previous); }
    void enterDebugger() override {}
    bool notifyException(Exception*, bool) override { return true; }
    bool breakRequested() override { return false; }

private:
    Debugger* m_previous;
};

// function.call(receiver, args...).
inline CallOutcome callFunction(Atom function, Atom receiver, const std::vector<Atom>& args = {})
{
    std::vector<Atom> argv{receiver};
    argv.insert(argv.end(), args.begin(), args.end());
    CallOutcome out;
    MessageTextDebugger messages(atomPointer<ScriptObject>(function)->core());
    try {
        out.value = atomPointer<ScriptObject>(function)->call(int32_t(args.size()), argv.data());
    } catch (const ScriptErrorRaised& e) {
        out.errorId = e.errorId;
        out.unwritten = e.arg1;
    } catch (const ScriptException& e) {
        // With a toplevel the error arrives as an error object; the name of
        // an unwritten method is then in its message.
        out.errorId = library_boot_test::errorIdOf(e);
        if (atomIsObject(e.atom()))
            if (auto* error = dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(e.atom())))
                if (atomIsString(error->message()))
                    out.unwritten = textOf(String::fromAtom(error->message()));
    }
    return out;
}

// Boots the library; answers why the boot stopped, or nothing when it
// finished. While classes the boot needs outside the one under test are
// not built, a test skips with that reason rather than fail for them.
class PrototypeFixture : public library_boot_test::LibraryBootFixture {
protected:
    std::string bootFailure()
    {
        try {
            return boot() ? std::string() : std::string("no toplevel");
        } catch (const ScriptErrorRaised& e) {
            return "the boot raised error " + std::to_string(e.errorId) + " " + e.arg1;
        } catch (const BuiltinErrorThrown& e) {
            return "the boot raised error " + std::to_string(e.errorId) + " of class " + std::to_string(e.classNumber);
        } catch (const ScriptException& e) {
            return "the boot raised error " + std::to_string(library_boot_test::errorIdOf(e));
        }
    }
};

// The text of a String value, or a marker that it is none.
inline std::string textOfValue(Atom a)
{
    return atomIsString(a) ? textOf(String::fromAtom(a)) : std::string("<not a String>");
}

} // namespace tvmplus::prototype_test_support
