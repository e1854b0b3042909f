// runtime/vm/core/tests/ErrorMessagesTest.cpp: the message table, the core's
// message operations and the throwing path.
#include <gtest/gtest.h>

#include <set>

#include "runtime/vm/core/ErrorMessages.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/StackTrace.h"
#include "runtime/vm/core/tests/DebuggerFixture.h"

namespace tvmplus {
namespace {

TEST(ErrorMessageTableTest, HoldsEveryNumberOnceInOrder)
{
    std::set<int32_t> expected;
    // Both ends are included, so 1000 to 1035 adds 36 ids.
    const auto range = [&](int32_t from, int32_t to) {
        for (int32_t id = from; id <= to; ++id)
            expected.insert(id);
    };
    range(1000, 1035), range(1037, 1047), range(1049, 1054), range(1056, 1061), range(1063, 1098);
    range(1100, 1104), range(1107, 1129), range(1131, 1132), range(1500, 1508), range(1510, 1521);
    for (int32_t id : { 2004, 2006, 2007, 2008, 2012, 2030, 2058, 2085, 2173, 3735, 3806, 3807 })
        expected.insert(id);
    range(2088, 2093), range(2105, 2108);
    // The ranges and single ids come to 168 distinct numbers. The set drops repeats, so an id
    // listed twice above would show here as a smaller count.
    ASSERT_EQ(expected.size(), size_t(kErrorMessageCount));

    std::set<int32_t> present;
    for (const ErrorMessage& m : kErrorMessages) {
        present.insert(m.id);
        // Compares pointers, not characters: the search has to return this very row's text, so two
        // rows with one id and separate texts could not both pass.
        EXPECT_EQ(findErrorMessage(m.id), m.text) << m.id;
    }
    EXPECT_EQ(present, expected);
    // 1036, 1048, 1130 and 1509 are one-number gaps between ranges, 999 and 3808 lie just outside
    // the two ends, and the last two values are the limits of the id's type.
    for (int32_t absent : { 0, 999, 1036, 1048, 1130, 1509, 2000, 3808, -1, INT32_MAX, INT32_MIN })
        EXPECT_EQ(findErrorMessage(absent), nullptr) << absent;
}

TEST(ErrorMessageTableTest, Texts)
{
    struct Case {
        int32_t id;
        const char* text;
    };
    // The table's texts are raw, with %1 and %2 still in place; formatErrorMessageV fills them in.
    const Case kCases[] = {
        { 1000, "The system is out of memory." },
        { 1006, "%1 is not a function." },
        { 1009, "Cannot access a property or method of a null object reference." },
        { 1023, "Stack overflow occurred." },
        { 1047, "No entry point was found." },
        { 1050, "Cannot convert %1 to primitive." },
        { 1065, "Variable %1 is not defined." },
        { 1502, "A script has executed for longer than the default timeout period of 15 seconds." },
        { 1503, "A script failed to exit after 30 seconds and was terminated." },
        { 2012, "%1 class cannot be instantiated." },
        { 2108, "The value %1 is not a valid Array length." },
        { 1085, "The element type \"%1\" must be terminated by the matching end-tag \"</%2>\"." },
    };
    // EXPECT_STREQ treats a null result as a mismatch, so a missing id is reported as a failure
    // instead of being read.
    for (const Case& c : kCases)
        EXPECT_STREQ(findErrorMessage(c.id), c.text) << c.id;
}

class CoreErrorsTest : public DebuggerFixture { };

TEST_F(CoreErrorsTest, GetErrorMessageShowsTextsOnlyToADebugger)
{
    // These two checks must come before attachDebugger: without a debugger, a number that has a
    // text and one that has none look alike.
    EXPECT_EQ(textOf(core()->getErrorMessage(1009)), "Error #1009");
    EXPECT_EQ(textOf(core()->getErrorMessage(9999)), "Error #9999");
    attachDebugger();
    EXPECT_EQ(textOf(core()->getErrorMessage(1009)),
        "Error #1009: Cannot access a property or method of a null object reference.");
    EXPECT_EQ(textOf(core()->getErrorMessage(9999)), "Error #9999");
    // Unlike 9999, 1028 is an id of the table, inside the range 1000 to 1035, and still gives the
    // bare number with no colon after it.
    EXPECT_EQ(textOf(core()->getErrorMessage(1028)), "Error #1028"); // a number without a known text
    EXPECT_EQ(textOf(core()->getErrorMessage(-7)), "Error #-7");
}

TEST_F(CoreErrorsTest, FormatErrorMessageFillsPlaceholders)
{
    EXPECT_EQ(textOf(core()->formatErrorMessageV(1063, latin1("f"))), "Error #1063");
    attachDebugger();
    EXPECT_EQ(textOf(core()->formatErrorMessageV(1063, latin1("f"), latin1("2"), latin1("3"))),
        "Error #1063: Argument count mismatch on f. Expected 2, got 3.");
    // The message takes two arguments and gets one. The missing one becomes empty text, which
    // leaves "to ." at the end.
    EXPECT_EQ(textOf(core()->formatErrorMessageV(1034, latin1("x"))),
        "Error #1034: Type Coercion failed: cannot convert x to .");
    // Wide arguments keep their characters.
    String* name = core()->formatErrorMessageV(1065, wide(u"\u4E2D\u00E9"));
    EXPECT_EQ(unitsOf(name), u"Error #1065: Variable \u4E2D\u00E9 is not defined.");
}

TEST_F(CoreErrorsTest, FormatAtom)
{
    // The quotes let a reader tell the string "undefined" from the value undefined, which is shown
    // bare below.
    EXPECT_EQ(textOf(core()->formatAtom(latin1("s")->toAtom())), "\"s\"");
    EXPECT_EQ(textOf(core()->formatAtom(intToAtom(-5))), "-5");
    EXPECT_EQ(textOf(core()->formatAtom(kUndefinedAtom)), "undefined");
}

TEST_F(CoreErrorsTest, ThrowAtomCarriesTheValue)
{
    const Atom thrown = latin1("boom")->toAtom();
    try {
        core()->throwAtom(thrown);
        FAIL() << "throwAtom returned";
    } catch (const ScriptException& e) {
        EXPECT_EQ(e.atom(), thrown);
        EXPECT_FALSE(e.isUncatchable());
        EXPECT_EQ(e.exception(), core()->exceptionInFlight());
        EXPECT_EQ(e.exception()->stackTrace(), nullptr); // no call-stack entries
    }
}

// An uncatchable exception passes a body's handler and reaches the host's.
TEST_F(CoreErrorsTest, UncatchableExceptionPassesScriptHandlers)
{
    Exception* exception = Exception::create(core(), intToAtom(1502));
    // Set before the throw, because the handlers learn of it through isUncatchable on the
    // ScriptException.
    exception->setFlag(Exception::kUncatchable);
    int scriptHandlerRan = 0;
    // Plays the part of script code with a handler of its own. The handler tests isUncatchable
    // before doing anything else and rethrows with a bare throw, which passes the same exception
    // on; without that test scriptHandlerRan would end at 1.
    const auto scriptBody = [&] {
        try {
            core()->throwException(exception);
        } catch (const ScriptException& e) {
            if (e.isUncatchable())
                throw;
            ++scriptHandlerRan;
        }
    };
    try {
        scriptBody();
        FAIL();
    } catch (const ScriptException& e) {
        EXPECT_EQ(e.exception(), exception);
        EXPECT_EQ(e.atom(), intToAtom(1502));
    }
    EXPECT_EQ(scriptHandlerRan, 0);
}

TEST_F(CoreErrorsTest, ThrowErrorBuildsTheErrorThroughTheConstructorHook)
{
    // The hook receives the finished message, which holds its text only while a debugger is
    // attached.
    attachDebugger();
    struct Seen {
        ClassClosure* errorClass;
        std::string message;
        int32_t errorId;
    };
    // Static, because the hook below captures nothing and so can reach only variables with static
    // storage.
    static Seen seen;
    core()->setErrorObjectConstructor(
        [](TvmCore*, ClassClosure* errorClass, String* message, int32_t errorId) {
            seen = { errorClass, CoreFixture::textOf(message), errorId };
            return intToAtom(errorId); // the stand-in error object
        });
    // A made-up address that serves as an identity: the hook stores it and the test compares it,
    // and neither reads through it.
    ClassClosure* referenceError = reinterpret_cast<ClassClosure*>(uintptr_t(0x1000));
    try {
        core()->throwErrorV(referenceError, 1065, latin1("foo"));
        FAIL();
    } catch (const ScriptException& e) {
        // What is thrown is the hook's return value, here the integer 1065, not the message.
        EXPECT_EQ(e.atom(), intToAtom(1065));
    }
    EXPECT_EQ(seen.errorClass, referenceError);
    EXPECT_EQ(seen.message, "Error #1065: Variable foo is not defined.");
    EXPECT_EQ(seen.errorId, 1065);
}

TEST_F(CoreErrorsTest, ThrowErrorWithoutConstructorThrowsTheMessage)
{
    try {
        // With no hook installed there is no error object to build, so the null class does no harm
        // and the message string itself is thrown. No debugger is attached, hence the bare number.
        core()->throwErrorV(nullptr, 1009);
        FAIL();
    } catch (const ScriptException& e) {
        ASSERT_TRUE(atomIsString(e.atom()));
        EXPECT_EQ(textOf(String::fromAtom(e.atom())), "Error #1009");
    }
}

TEST_F(CoreErrorsTest, DebuggerHearsOfEachExceptionOnce)
{
    RecordingDebugger& debugger = attachDebugger();
    Exception* exception = Exception::create(core(), kTrueAtom);
    EXPECT_THROW(core()->throwException(exception), ScriptException);
    // An assertion, so that the test stops before indexing an empty list.
    ASSERT_EQ(debugger.notified.size(), 1u);
    EXPECT_EQ(debugger.notified[0].exception, exception);
    EXPECT_FALSE(debugger.notified[0].willBeCaught);
    EXPECT_TRUE(exception->hasFlag(Exception::kDebuggerNotified));
    // Rethrown through further handlers: told once only.
    EXPECT_THROW(core()->throwException(exception), ScriptException);
    EXPECT_EQ(debugger.notified.size(), 1u);

    // A debugger that does not keep it is asked again at the next throw.
    debugger.keepExceptions = false;
    Exception* other = Exception::create(core(), kFalseAtom);
    EXPECT_THROW(core()->throwException(other), ScriptException);
    // The flag stays clear when the debugger declines the exception, and that is what makes the
    // next throw notify it again.
    EXPECT_FALSE(other->hasFlag(Exception::kDebuggerNotified));
    EXPECT_THROW(core()->throwException(other), ScriptException);
    // One notification for the first exception and two for this one.
    EXPECT_EQ(debugger.notified.size(), 3u);
}

TEST_F(CoreErrorsTest, ExceptionTakesTheTraceOfTheCallStack)
{
    attachDebugger();
    ScriptFrame frame(core(), env(method("Main/run")));
    // A line is set but no file name, and the trace text below then shows neither; the next test
    // sets both and gets [src/Main.as:3].
    frame.entry.setLine(7);
    try {
        core()->throwAtom(kNullObjectAtom);
    } catch (const ScriptException& e) {
        StackTrace* trace = e.exception()->stackTrace();
        ASSERT_NE(trace, nullptr);
        EXPECT_EQ(textOf(StackTrace::format(trace, core())), "\tat Main/run()");
    }
}

// Collections here scan no stack: only the core reaches the exception in
// flight, and only counted references keep its value and the trace's file
// name from the reap that starts the collection.
TEST_F(CoreErrorsTest, ExceptionInFlightKeepsValueAndTraceThroughACollection)
{
    attachDebugger();
    {
        // The frame ends with this block, before the collection, so it cannot be what keeps the
        // file name alive.
        ScriptFrame frame(core(), env(method("Main/run")));
        frame.entry.setLine(3);
        // The semicolon separates directory and file; the formatted trace shows a slash in its
        // place.
        frame.entry.setFileName(latin1("src;Main.as"));
        try {
            core()->throwAtom(latin1("thrown value")->toAtom());
        } catch (const ScriptException&) {
        }
    }
    collect();
    // Catching does not clear the exception in flight: the core still returns it after the handler
    // has finished.
    Exception* exception = core()->exceptionInFlight();
    ASSERT_TRUE(atomIsString(exception->atom()));
    EXPECT_EQ(textOf(String::fromAtom(exception->atom())), "thrown value");
    ASSERT_NE(exception->stackTrace(), nullptr);
    EXPECT_EQ(textOf(StackTrace::format(exception->stackTrace(), core())), "\tat Main/run()[src/Main.as:3]");
}

} // namespace
} // namespace tvmplus
