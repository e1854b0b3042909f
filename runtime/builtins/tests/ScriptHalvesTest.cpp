// runtime/builtins/tests/ScriptHalvesTest.cpp: the written bodies of Object
// and the error classes, called as compiled code would call them.
#include <gtest/gtest.h>

#include "gen/builtin/EOFError.h"
#include "gen/builtin/Error.h"
#include "gen/builtin/IOError.h"
#include "gen/builtin/Object.h"
#include "gen/builtin/TypeError.h"
#include "gen/builtin/URIError.h"
#include "runtime/builtins/tests/BuiltinsFixture.h"

namespace tvmplus::builtins_test {
namespace {

// Calls the functions behind the constructors, class initialisers and static methods of Object and
// the error classes directly, passing the receiver by hand. For the constructors, allocate
// supplies an error instance, the construct function fills it in, and the test reads back its
// name, message, id and text. The other tests change a prototype or an object first and then check
// what the function made of it.
class ScriptHalvesTest : public BuiltinsFixture {
protected:
    template <class Obj> Obj* allocate(ClassClosure* cls)
    {
        // The cast is unchecked, so Obj has to be the instance type that belongs to cls.
        return static_cast<Obj*>(ErrorClass::createErrorInstance<Obj>(cls));
    }
};

TEST_F(ScriptHalvesTest, ErrorConstructorsNameTheirErrors)
{
    auto* e = allocate<ErrorObject>(errorClass);
    NativeError_construct(builtinlib::classes::Error, e, str("m"), intToAtom(7), nullptr);
    EXPECT_EQ(Error_get_errorID(e, nullptr), 7);
    EXPECT_EQ(text(e->toStringText()), "Error: m");

    auto* t = allocate<TypeErrorObject>(typeErrorClass);
    // With an empty message the text is the name alone, without the colon; compare the null
    // message below, which prints as "null".
    NativeError_construct(
        builtinlib::classes::TypeError, t, core()->emptyString()->toAtom(), intToAtom(0), nullptr);
    EXPECT_EQ(text(t->toStringText()), "TypeError");

    // The package errors keep Error's name; a null message stays null.
    auto* io = allocate<ErrorObject>(errorClass);
    PackageError_construct(builtinlib::classes::IOError, io, nullptr, 3, nullptr);
    EXPECT_EQ(text(io->name()), "Error");
    EXPECT_EQ(io->message(), kNullStringAtom);
    EXPECT_EQ(text(io->toStringText()), "Error: null");
    auto* eof = allocate<ErrorObject>(errorClass);
    // Message and id are passed as a String pointer and a plain integer here, where
    // NativeError_construct takes atoms.
    PackageError_construct(
        builtinlib::classes::EOFError, eof, core()->internStringLatin1("end"), 2030, nullptr);
    EXPECT_EQ(text(eof->toStringText()), "Error: end");
    EXPECT_EQ(eof->errorID(), 2030);
}

TEST_F(ScriptHalvesTest, SubclassInitialisersNameThePrototype)
{
    ClassClosure* uri = makeErrorSubclass<URIErrorClass>("URIError", builtinlib::classes::URIError);
    auto* cls = static_cast<URIErrorClass*>(uri);
    // The name is changed first, so the final check passes only if the initialiser writes it and
    // not because it was already there.
    cls->prototypePtr()->setAtomProperty(str("name"), str("renamed"));
    NativeError_cinit(builtinlib::classes::URIError, cls, nullptr);
    EXPECT_EQ(text(cls->prototypePtr()->getAtomProperty(str("name"))), "URIError");
}

TEST_F(ScriptHalvesTest, ScriptThrowErrorNeedsAClass)
{
    const Atom rest[1] = { intToAtom(1) };
    // A null class raises error 1009 in place of the requested 1125.
    EXPECT_EQ(caught([&] { Error_throwError(errorClass, nullptr, 1125, rest, 1, nullptr); }).id, 1009);
    // The class passed in decides the type of the error, not the receiver. The one value in rest
    // supplies the 1 in the message, and nothing follows "range" but a space.
    const Caught e = caught([&] { Error_throwError(errorClass, rangeErrorClass, 1125, rest, 1, nullptr); });
    EXPECT_EQ(e.className, "RangeError");
    EXPECT_EQ(e.message, "Error #1125: The index 1 is out of range .");
}

// Object's TX3 methods run in a booted library (CoreFunctionsTest).
TEST_F(ScriptHalvesTest, HiddenPrototypeFunctions)
{
    // _dontEnumPrototype hides every enumerable name, the delegates' too.
    ScriptObject* proto = objectClass->prototypePtr();
    // f is on Object.prototype and g on the object itself, so one enumeration covers an inherited
    // and an own name.
    proto->setAtomProperty(str("f"), intToAtom(3));
    ScriptObject* derived = objectClass->newPlainInstance();
    derived->setAtomProperty(str("g"), intToAtom(4));
    Object_dontEnumPrototype_(objectClass, derived->toAtom(), nullptr);
    EXPECT_FALSE(derived->getPropertyIsEnumerable(str("g")));
    // Hiding a name affects enumeration only; its value can still be read.
    EXPECT_EQ(derived->getAtomProperty(str("g")), intToAtom(4));
    // An index of 0 means enumeration finds no name to start with, f included.
    EXPECT_EQ(derived->nextNameIndex(0), 0);

    Object_cinit(objectClass, nullptr);
    EXPECT_EQ(objectClass->m_slots.m_length, 1);
}

} // namespace
} // namespace tvmplus::builtins_test
