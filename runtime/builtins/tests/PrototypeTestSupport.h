// runtime/builtins/tests/PrototypeTestSupport.h
//
// For tests of the functions class initialisers install: a boot that tells
// why it stopped, and calling a function value of the booted library: what
// the call ended with, its value or the id of the error it raised and, for
// a method not written yet, the name that error gives.
#pragma once

#include <string>
#include <vector>

#include "runtime/builtins/tests/LibraryBootFixture.h"

namespace tvmplus::prototype_test_support {

struct CallOutcome {
    Atom value = kUndefinedAtom;
    int32_t errorId = 0;
    std::string unwritten;
};

// function.call(receiver, args...).
inline CallOutcome callFunction(Atom function, Atom receiver, const std::vector<Atom>& args = {})
{
    std::vector<Atom> argv{receiver};
    argv.insert(argv.end(), args.begin(), args.end());
    CallOutcome out;
    try {
        out.value = atomPointer<ScriptObject>(function)->call(int32_t(args.size()), argv.data());
    } catch (const ScriptErrorRaised& e) {
        out.errorId = e.errorId;
        out.unwritten = e.arg1;
    } catch (const ScriptException& e) {
        out.errorId = library_boot_test::errorIdOf(e);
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
