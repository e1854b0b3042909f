// runtime/builtins/tests/ErrorClassTest.cpp: constructing, printing and
// raising errors; the single native error path.
#include <gtest/gtest.h>

#include "runtime/builtins/tests/BuiltinsFixture.h"

namespace tvmplus::builtins_test {
namespace {

// Checks error objects from both ends: make builds them through a class object's construct or
// call, and caught records the class name, id and message of what native code raises. The base
// fixture supplies the class objects and a core with a debugger. Whether a native message has its
// text or just its number depends on that debugger, so tests of the short form clear it before
// anything is raised.
class ErrorClassTest : public BuiltinsFixture {
protected:
    ErrorObject* make(ClassClosure* cls, std::vector<Atom> args, bool asCall = false)
    {
        // Slot 0 of the argument array is the receiver, so a null is put in front and argc leaves
        // it out: {"bad", 5} becomes three atoms with argc 2. The vector is taken by value, which
        // keeps the caller's list unchanged.
        args.insert(args.begin(), kNullObjectAtom);
        const int32_t argc = int32_t(args.size() - 1);
        const Atom made = asCall ? cls->call(argc, args.data()) : cls->construct(argc, args.data());
        // The result is null when the class returned something other than an error object, so
        // tests assert on it before use.
        return dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(made));
    }
};

TEST_F(ErrorClassTest, ConstructionAndText)
{
    struct Case {
        const char* what;
        std::vector<Atom> args;
        int32_t id;
        const char* toString;
    };
    // An absent message and a null one differ: the first is empty and prints as the bare name
    // without a colon, the second is converted to the text "null". Ids are converted to a 32-bit
    // integer, so "12" gives 12 and 4294967299, which is 2^32 + 3, wraps to 3.
    const Case cases[] = {
        { "no arguments", {}, 0, "Error" },
        { "message and id", { str("bad"), intToAtom(5) }, 5, "Error: bad" },
        { "null message", { kNullObjectAtom }, 0, "Error: null" },
        { "id as digits", { str("m"), str("12") }, 12, "Error: m" },
        { "id beyond 32 bits", { str("m"), core()->doubleToAtom(4294967296.0 + 3) }, 3, "Error: m" },
    };
    for (const Case& c : cases) {
        ErrorObject* e = make(errorClass, c.args);
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_EQ(e->errorID(), c.id) << c.what;
        EXPECT_EQ(text(e->name()), "Error") << c.what;
        EXPECT_EQ(text(e->toStringText()), c.toString) << c.what;
    }
    EXPECT_EQ(text(make(errorClass, {})->message()), "");
}

TEST_F(ErrorClassTest, SubclassesNameThemselvesAndAnswerCallsAsNew)
{
    // Calling the class as a function makes a new error from the arguments, just as new does; it
    // does not convert the argument to the class.
    ErrorObject* e = make(typeErrorClass, { str("oops") }, /*asCall=*/true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(textOf(e->traits()->name()), "TypeError");
    EXPECT_EQ(text(e->name()), "TypeError");
    EXPECT_EQ(text(e->toStringText()), "TypeError: oops");
    EXPECT_EQ(e->getDelegate(), typeErrorClass->prototypePtr());

    // Error.prototype is an Error: message "Error", errorID 0.
    auto* proto = dynamic_cast<ErrorObject*>(errorClass->prototypePtr());
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(text(proto->message()), "Error");
    EXPECT_EQ(proto->errorID(), 0);
    // The prototype is an error itself, yet its own delegate is Object.prototype and not
    // Error.prototype, which ends the chain properly.
    EXPECT_EQ(proto->getDelegate(), objectClass->prototypePtr());
}

TEST_F(ErrorClassTest, NativeErrorsCarryClassIdAndMessage)
{
    // Without a debugger the message is "Error #" and the id.
    core()->setDebugger(nullptr);
    const Caught thrown = caught([&] { ErrorClass::throwError(typeErrorClass, 1009); });
    EXPECT_EQ(thrown.className, "TypeError");
    EXPECT_EQ(thrown.id, 1009);
    EXPECT_EQ(thrown.message, "Error #1009");

    // The toplevel's raising operations take the same path.
    const Caught viaToplevel
        = caught([&] { top->throwRangeError(1125, core()->internInt(9), core()->internInt(3)); });
    // The class and id arrive as before, but the arguments 9 and 3 leave no trace, because without
    // the debugger there is no text to put them in.
    EXPECT_EQ(viaToplevel.className, "RangeError");
    EXPECT_EQ(viaToplevel.id, 1125);
    EXPECT_EQ(viaToplevel.message, "Error #1125");
}

TEST_F(ErrorClassTest, ScriptThrowErrorFillsPlaceholders)
{
    // The fixture has a debugger: messages carry their text.
    struct Case {
        std::vector<Atom> rest;
        const char* message;
    };
    // Arguments fill the placeholders in order. When one is missing its placeholder becomes empty
    // and the text around it stays, which is why the second message ends in a space and a full
    // stop.
    const Case cases[] = {
        { { intToAtom(9), intToAtom(3) }, "Error #1125: The index 9 is out of range 3." },
        { { intToAtom(9) }, "Error #1125: The index 9 is out of range ." },
    };
    for (const Case& c : cases) {
        const Caught e = caught([&] {
            // The arguments go in as a pointer and a count with no receiver slot, unlike the
            // arrays that make builds for construct and call.
            errorClass->throwScriptError(rangeErrorClass, 1125, c.rest.data(), uint32_t(c.rest.size()));
        });
        EXPECT_EQ(e.className, "RangeError");
        EXPECT_EQ(e.id, 1125);
        EXPECT_EQ(e.message, c.message);
    }
}

TEST_F(ErrorClassTest, StackTraceOnlyWhenEnabled)
{
    // With no debugger on the core the error has no stack trace, and the answer is null, not an
    // empty string.
    core()->setDebugger(nullptr);
    ErrorObject* e = make(errorClass, { str("m") });
    EXPECT_EQ(e->getStackTrace(), nullptr);
}

} // namespace
} // namespace tvmplus::builtins_test
