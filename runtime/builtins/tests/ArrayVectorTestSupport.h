// runtime/builtins/tests/ArrayVectorTestSupport.h
//
// What the tests of class initialisers share: a booted toplevel, its
// class objects by number, the own names of a prototype in order, and a
// prototype function called with a receiver, its error caught.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/tests/LibraryBootFixture.h"

namespace tvmplus::prototype_test {

// The outcome of a call: its result, or the error id and the text of the
// thrown value.
struct Outcome {
    Atom result = kUndefinedAtom;
    int32_t errorId = 0;
    std::string thrown;
};

class PrototypeFixture : public library_boot_test::LibraryBootFixture {
protected:
    // A boot that stops early fails the test with the error that stopped
    // it, rather than letting it run against a half-made toplevel.
    void SetUp() override
    {
        try {
            ASSERT_NE(boot(), nullptr);
        } catch (const ScriptException& e) {
            FAIL() << "the builtin library did not boot: " << textOf(core()->atomToString(e.atom()));
        } catch (const ScriptErrorRaised& e) {
            FAIL() << "the builtin library did not boot: error " << e.errorId;
        }
    }

    ClassClosure* cls(uint32_t number) { return toplevel()->builtinClass(number); }

    // The prototype's names a for-in loop would yield, and every own name
    // with whether it is enumerable, in table order.
    std::vector<std::string> ownNames(ScriptObject* o)
    {
        std::vector<std::string> names;
        for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i))
            names.push_back(textOf(core()->atomToString(o->nextName(i))));
        return names;
    }

    ScriptObject* function(ClassClosure* c, const char* name)
    {
        const Atom f = c->prototypePtr()->getAtomProperty(str(name));
        return atomIsObject(f) ? atomPointer<ScriptObject>(f) : nullptr;
    }

    Outcome call(ScriptObject* f, Atom receiver, std::vector<Atom> args = {})
    {
        std::vector<Atom> argv{receiver};
        argv.insert(argv.end(), args.begin(), args.end());
        Outcome out;
        try {
            out.result = f->call(int32_t(args.size()), argv.data());
        } catch (const ScriptException& e) {
            out.errorId = library_boot_test::errorIdOf(e);
            out.thrown = textOf(core()->atomToString(e.atom()));
        }
        return out;
    }
};

} // namespace tvmplus::prototype_test
