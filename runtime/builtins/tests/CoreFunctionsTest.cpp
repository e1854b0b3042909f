// runtime/builtins/tests/CoreFunctionsTest.cpp: the functions the class
// initialisers of Object and Function put on their prototypes, in a
// toplevel booted from the builtin library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/builtin/Array.h"
#include "gen/builtin/Class.h"
#include "gen/builtin/Date.h"
#include "gen/builtin/Error.h"
#include "gen/builtin/Function.h"
#include "gen/builtin/MethodClosure.h"
#include "gen/builtin/Object.h"
#include "runtime/builtins/classes/CallableClasses.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/MethodClosure.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/builtins/tests/LibraryBootFixture.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/exec/FunctionObjects.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::core_functions_test {
namespace {

using library_boot_test::LibraryBootFixture;

// What an expected script error is reduced to, so that a test can compare class and id separately.
// A default Caught (empty name, id 0) is also what comes back when nothing was thrown, so it
// matches none of the errors expected here.
struct Caught {
    std::string className;
    int32_t id = 0;
};

class CoreFunctionsTest : public LibraryBootFixture {
protected:
    void SetUp() override
    {
        // Boot runs library code that can throw a script error. Catching it here reports the error
        // id, and because FAIL and ASSERT return from SetUp, the class lookups below never run on
        // a toplevel that did not boot. googletest then skips the test body as well.
        try {
            ASSERT_NE(boot(), nullptr);
        } catch (const ScriptException& e) {
            FAIL() << "the builtin library does not boot: error " << library_boot_test::errorIdOf(e);
        }
        objectClass = builtinlib::Object_class(toplevel());
        // The accessor is asked for a plain ClassClosure and the cast down is unchecked, so the
        // null check below cannot notice a wrong type.
        functionClass = static_cast<FunctionClass*>(builtinlib::Function_class<ClassClosure>(toplevel()));
        ASSERT_NE(objectClass, nullptr);
        ASSERT_NE(functionClass, nullptr);
    }

    Atom property(ScriptObject* o, const char* name) { return o->getAtomProperty(str(name)); }
    // Yields nullptr both for an atom that is no object and for the null object, so callers need a
    // single null test before using the result.
    ScriptObject* objectOf(Atom a)
    {
        return atomIsObject(a) && !atomIsNull(a) ? atomPointer<ScriptObject>(a) : nullptr;
    }

    // f called with receiver and args.
    Atom call(Atom f, Atom receiver, std::vector<Atom> args = {})
    {
        // Slot 0 of the argument array is the receiver, and the count passed on leaves it out:
        // call(f, o, { x }) hands over { o, x } with a count of 1. The vector is taken by value,
        // so the insertion never touches the caller's list. f must be a non-null object atom,
        // because the result of objectOf is used unchecked.
        args.insert(args.begin(), receiver);
        return objectOf(f)->call(int32_t(args.size() - 1), args.data());
    }

    // Runs body and expects a ScriptException; an exception of another type passes through to
    // googletest. If body returns normally the failure is recorded without ending the test, and
    // the caller's comparisons then fail too.
    template <class Body> Caught caught(Body&& body)
    {
        try {
            body();
        } catch (const ScriptException& e) {
            Caught c;
            c.id = library_boot_test::errorIdOf(e);
            // A script can throw a value that is not an object; className then stays empty instead
            // of a null pointer being followed.
            if (ScriptObject* error = objectOf(e.atom()))
                c.className = textOf(error->traits()->name());
            return c;
        }
        ADD_FAILURE() << "nothing was thrown";
        return {};
    }

    ObjectClass* objectClass = nullptr;
    FunctionClass* functionClass = nullptr;
};

// The prototype's own names as a for-in loop would yield them.
std::vector<Atom> enumerableNames(ScriptObject* o)
{
    std::vector<Atom> names;
    // Index 0 asks for the first name, each returned index is fed back to get the next, and a
    // result of 0 ends the walk. An object with nothing to enumerate therefore gives an empty
    // vector.
    for (int32_t index = o->nextNameIndex(0); index > 0; index = o->nextNameIndex(index))
        names.push_back(o->nextName(index));
    return names;
}

TEST_F(CoreFunctionsTest, PrototypesHoldHiddenFunctions)
{
    struct Case {
        ScriptObject* proto;
        std::vector<const char*> names;
    };
    const Case cases[] = {
        { objectClass->prototypePtr(),
            { "hasOwnProperty", "propertyIsEnumerable", "setPropertyIsEnumerable", "isPrototypeOf",
                "toLocaleString", "toString", "valueOf" } },
        { functionClass->prototypePtr(), { "toString", "toLocaleString", "call", "apply" } },
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.proto, nullptr);
        for (const char* name : c.names) {
            SCOPED_TRACE(name);
            const Atom f = property(c.proto, name);
            ASSERT_NE(objectOf(f), nullptr);
            EXPECT_NE(dynamic_cast<FunctionObject*>(objectOf(f)), nullptr);
            EXPECT_FALSE(c.proto->getPropertyIsEnumerable(str(name)));
        }
        // The loop above checks just the listed names; this also catches an enumerable one that
        // the table does not mention.
        EXPECT_TRUE(enumerableNames(c.proto).empty());
        // Compares atoms, so both names must hold the very same function object, not two functions
        // that behave alike.
        EXPECT_EQ(property(c.proto, "toString"), property(c.proto, "toLocaleString"));
    }
    // A new empty object enumerates nothing, delegates included.
    EXPECT_TRUE(enumerableNames(objectClass->newPlainInstance()).empty());
    EXPECT_EQ(functionClass->m_slots.m_length, 1);
    EXPECT_EQ(objectClass->m_slots.m_length, 1);
    EXPECT_EQ(
        static_cast<ClassClass*>(builtinlib::Class_class<ClassClosure>(toplevel()))->m_slots.m_length, 1);

    // Error: its class initialiser names the prototype and hides toString.
    auto* errorClass = static_cast<ErrorClass*>(builtinlib::Error_class<ClassClosure>(toplevel()));
    ScriptObject* errorPrototype = errorClass->prototypePtr();
    EXPECT_EQ(errorClass->m_slots.m_length, 1);
    // name and message are declared slots of Error's instances.
    auto* errorPrototypeObject = dynamic_cast<ErrorObject*>(errorPrototype);
    // The cast succeeds only if the prototype is itself an error instance, which is what gives it
    // the name, message and errorID read below.
    ASSERT_NE(errorPrototypeObject, nullptr);
    EXPECT_EQ(errorPrototypeObject->name(), str("Error"));
    EXPECT_EQ(errorPrototypeObject->message(), str("Error"));
    EXPECT_EQ(errorPrototypeObject->errorID(), 0);
    EXPECT_NE(dynamic_cast<FunctionObject*>(objectOf(property(errorPrototype, "toString"))), nullptr);
    EXPECT_FALSE(errorPrototype->getPropertyIsEnumerable(str("toString")));
}

TEST_F(CoreFunctionsTest, ObjectPrototypeFunctionsServeEveryValue)
{
    ScriptObject* proto = objectClass->prototypePtr();
    ScriptObject* o = objectClass->newPlainInstance();
    // Gives the call without arguments something to find. Without this property the answer would
    // be false, the same as for a name that is missing.
    o->setAtomProperty(str("null"), intToAtom(1));
    // No argument tests the name "null".
    EXPECT_EQ(call(property(proto, "hasOwnProperty"), o->toAtom()), kTrueAtom);
    // Depends on order: o receives its "x" further down, so moving that assignment above this line
    // would turn the answer to true.
    EXPECT_EQ(call(property(proto, "hasOwnProperty"), o->toAtom(), { str("x") }), kFalseAtom);
    // The prototype is the receiver and the object being tested is the argument, the reverse of
    // the hasOwnProperty calls.
    EXPECT_EQ(call(property(proto, "isPrototypeOf"), proto->toAtom(), { o->toAtom() }), kTrueAtom);
    EXPECT_EQ(call(property(proto, "valueOf"), intToAtom(5)), intToAtom(5));
    // A primitive's own properties are its type's public members, named as
    // the calling code's version sees them.
    EXPECT_EQ(call(property(proto, "hasOwnProperty"), str("abc"), { str("length") }), kTrueAtom);
    EXPECT_EQ(call(property(proto, "hasOwnProperty"), intToAtom(5), { str("nothing") }), kFalseAtom);

    // One function serves all three receivers, and the text depends on the receiver's kind: 5
    // gives "[object int]", the class object gives "[class Object]", and a function gives its own
    // form.
    const Atom toText = property(proto, "toString");
    EXPECT_EQ(textOf(String::fromAtom(call(toText, intToAtom(5)))), "[object int]");
    EXPECT_EQ(textOf(String::fromAtom(call(toText, objectClass->toAtom()))), "[class Object]");
    const std::string functionText = textOf(String::fromAtom(call(toText, toText)));
    // rfind with position 0 can match only at the start, so this is a prefix test. The text
    // between the hyphen and the closing bracket is left unchecked.
    EXPECT_EQ(functionText.rfind("[object Function-", 0), 0u) << functionText;
    EXPECT_EQ(functionText.back(), ']');

    // setPropertyIsEnumerable hides a name; a primitive has no properties.
    o->setAtomProperty(str("x"), intToAtom(2));
    call(property(proto, "setPropertyIsEnumerable"), o->toAtom(), { str("x"), kFalseAtom });
    EXPECT_EQ(call(property(proto, "propertyIsEnumerable"), o->toAtom(), { str("x") }), kFalseAtom);
    const Caught primitive = caught([&] {
        call(property(proto, "setPropertyIsEnumerable"), intToAtom(5), { str("x"), kFalseAtom });
    });
    EXPECT_EQ(primitive.className, "ReferenceError");
    EXPECT_EQ(primitive.id, 1056);
}

TEST_F(CoreFunctionsTest, FunctionPrototypeFunctions)
{
    ScriptObject* proto = functionClass->prototypePtr();
    ScriptObject* objectProto = objectClass->prototypePtr();
    // hasOwnProperty makes a good target for call and apply because its answer shows both what
    // receiver and what argument arrived: on o it is true for no argument and false for "absent".
    const Atom hasOwn = property(objectProto, "hasOwnProperty");
    // The trailing underscore keeps this local from hiding the fixture's call helper, which the
    // lines below still use.
    const Atom call_ = property(proto, "call");
    const Atom apply = property(proto, "apply");
    ScriptObject* o = objectClass->newPlainInstance();
    o->setAtomProperty(str("null"), intToAtom(1));

    // Function.prototype is itself a function that returns undefined.
    EXPECT_EQ(call(proto->toAtom(), kUndefinedAtom), kUndefinedAtom);
    EXPECT_EQ(textOf(String::fromAtom(call(property(proto, "toString"), hasOwn))), "function Function() {}");

    // A null or undefined argument array passes no arguments: hasOwnProperty
    // then tests "null".
    EXPECT_EQ(call(apply, hasOwn, { o->toAtom(), kNullObjectAtom }), kTrueAtom);
    EXPECT_EQ(call(apply, hasOwn, { o->toAtom() }), kTrueAtom);
    EXPECT_EQ(call(call_, hasOwn, { o->toAtom(), str("absent") }), kFalseAtom);
    EXPECT_EQ(call(call_, hasOwn, { o->toAtom() }), kTrueAtom);

    // One call that must throw. An empty args list also selects the receiver in the loop below, so
    // a row without arguments is always run on the plain object o.
    struct Refusal {
        const char* what;
        Atom function;
        std::vector<Atom> args;
        const char* className;
        int32_t id;
    };
    // The first two rows have a valid function as receiver and fail on the argument array (1116);
    // the last two fail on the receiver, which is not a function (1034).
    const Refusal refusals[] = {
        { "apply with a number as arguments", apply, { o->toAtom(), intToAtom(5) }, "TypeError", 1116 },
        { "apply with an object as arguments", apply, { o->toAtom(), o->toAtom() }, "TypeError", 1116 },
        { "call on an object", call_, {}, "TypeError", 1034 },
        { "apply on an object", apply, {}, "TypeError", 1034 },
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        const Atom receiver = r.args.empty() ? o->toAtom() : hasOwn;
        const Caught e = caught([&] { call(r.function, receiver, r.args); });
        EXPECT_EQ(e.className, r.className);
        EXPECT_EQ(e.id, r.id);
    }

    // length counts declared parameters, optional ones included, not a rest.
    struct Length {
        Atom function;
        int32_t length;
    };
    // Traced by signature: apply counts its receiver and its array, 2; call counts the receiver
    // but not the rest that follows, 1; hasOwnProperty counts its name although it may be left
    // out, 1.
    for (const Length& l :
        { Length { apply, 2 }, Length { call_, 1 }, Length { hasOwn, 1 }, Length { proto->toAtom(), 0 } })
        EXPECT_EQ(static_cast<FunctionObject*>(objectOf(l.function))->getLength(), l.length);
}

TEST_F(CoreFunctionsTest, MethodClosurePrototypeIsReadOnlyNull)
{
    // The accessors take a method environment, and the one of Function.prototype is at hand. The
    // receiver is passed as nullptr, so neither result checked here comes from a particular
    // closure.
    MethodEnv* env = static_cast<FunctionObject*>(functionClass->prototypePtr())->env();
    EXPECT_EQ(MethodClosure_get_prototype(nullptr, env), kNullObjectAtom);
    const Caught e = caught([&] { MethodClosure_set_prototype(nullptr, kUndefinedAtom, env); });
    EXPECT_EQ(e.className, "ReferenceError");
    EXPECT_EQ(e.id, 1074);
}

// A method read as a value is one function object per receiver: typeof
// "function", refused by new, known to the VM as a function.
TEST_F(CoreFunctionsTest, MethodReadAsAValueIsOneFunctionObject)
{
    // Slot 0 is there for the receiver even when the count is 0, hence an array of one for a call
    // without arguments.
    Atom noArgs[1] = { kNullObjectAtom };
    ScriptObject* e = objectOf(builtinlib::Error_new(toplevel(), 0, noArgs));
    ASSERT_NE(e, nullptr);
    // The name is qualified with the namespace of the error's own traits.
    const Multiname getStackTrace(e->traits()->ns(), core()->internStringLatin1("getStackTrace"));
    const Atom first = toplevel()->getProperty(e->toAtom(), &getStackTrace, e->vtable());
    // Reading the method twice must give an equal atom, so script code that compares the two reads
    // sees one function.
    EXPECT_EQ(toplevel()->getProperty(e->toAtom(), &getStackTrace, e->vtable()), first);
    // The inner test keeps a read that gave no object from being dereferenced; the assertion below
    // then reports it as a failure.
    MethodClosure* closure = objectOf(first) ? objectOf(first)->asMethodClosure() : nullptr;
    ASSERT_NE(closure, nullptr);
    EXPECT_EQ(closure->receiverForCall(), e->toAtom());
    EXPECT_EQ(textOf(core()->typeOf(first)), "function");

    EXPECT_TRUE(isFunctionObject(closure));
    EXPECT_TRUE(isFunctionObject(functionClass->prototypePtr()));
    // A class object does not count as a function object, and nullptr is accepted and answered
    // with false. For the class, functionCodeContext likewise answers nullptr.
    EXPECT_FALSE(isFunctionObject(objectClass));
    EXPECT_FALSE(isFunctionObject(nullptr));
    EXPECT_EQ(functionCodeContext(closure), closure->callEnv()->codeContext());
    EXPECT_EQ(functionCodeContext(objectClass), nullptr);

    const Caught made = caught([&] { closure->construct(0, noArgs); });
    EXPECT_EQ(made.className, "TypeError");
    EXPECT_EQ(made.id, 1064);
}

// Whatever receiver a call, Function's call or apply passes, a closure runs
// its method on the receiver it was read from.
TEST_F(CoreFunctionsTest, MethodClosureRunsOnItsOwnReceiver)
{
    ClassClosure* dateClass = builtinlib::Date_class<ClassClosure>(toplevel());
    const auto dateAt = [&](double time) {
        Atom argv[2] = { kNullObjectAtom, core()->doubleToAtom(time) };
        return dateClass->construct(1, argv);
    };
    // The two times tell the receivers apart: 5000 means the closure ran on the date it was made
    // from, 7000 would mean that the receiver passed in had replaced it.
    const Atom d = dateAt(5000);
    const Atom other = dateAt(7000);
    ScriptObject* date = objectOf(d);
    MethodEnv* valueOf = date->vtable()->methodEnv(builtinlib::DateDispatch::valueOf);
    const Atom closure = ObjectCreators::current()->makeMethodClosure(valueOf, d);
    // The same method and receiver give back the same closure, here through the creator directly
    // instead of a property read.
    EXPECT_EQ(ObjectCreators::current()->makeMethodClosure(valueOf, d), closure);

    ScriptObject* proto = functionClass->prototypePtr();
    const Atom callFunction = property(proto, "call");
    const Atom applyFunction = property(proto, "apply");
    Atom arrayArgs[1] = { kNullObjectAtom };
    const Atom emptyArray = builtinlib::Array_new(toplevel(), 0, arrayArgs);
    // Covers the ways a foreign receiver can arrive: a direct call, call, apply with an empty
    // array, and apply with a null receiver and no array. The answer is 5000 each time.
    EXPECT_EQ(core()->atomToNumber(call(closure, other)), 5000);
    EXPECT_EQ(core()->atomToNumber(call(callFunction, closure, { other })), 5000);
    EXPECT_EQ(core()->atomToNumber(call(applyFunction, closure, { other, emptyArray })), 5000);
    EXPECT_EQ(core()->atomToNumber(call(applyFunction, closure, { kNullObjectAtom })), 5000);
}

TEST_F(CoreFunctionsTest, ErrorToStringJoinsNameAndMessage)
{
    auto* errorClass = static_cast<ErrorClass*>(builtinlib::Error_class<ClassClosure>(toplevel()));
    const Atom toText = property(errorClass->prototypePtr(), "toString");
    // Constructs an Error from script arguments, with a null atom placed in the receiver slot;
    // make({}) therefore passes a count of 0.
    auto make = [&](std::vector<Atom> args) {
        args.insert(args.begin(), kNullObjectAtom);
        return errorClass->construct(int32_t(args.size() - 1), args.data());
    };
    struct Case {
        const char* what;
        Atom error;
        const char* text;
    };
    // A missing message leaves the name alone without a colon, while an explicit null is joined as
    // the text "null". The id 5 does not show up in the text. The prototype has "Error" as both
    // name and message, which gives "Error: Error".
    const Case cases[] = {
        { "no arguments", make({}), "Error" },
        { "a message and an id", make({ str("boom"), intToAtom(5) }), "Error: boom" },
        { "a null message", make({ kNullObjectAtom }), "Error: null" },
        { "the prototype itself", errorClass->prototypePtr()->toAtom(), "Error: Error" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textOf(String::fromAtom(call(toText, c.error))), c.text);
    }
    // A plain object is refused as receiver, so toString here works on errors only, unlike the
    // functions of Object's prototype that also accept numbers and strings.
    const Caught e = caught([&] { call(toText, objectClass->newPlainInstance()->toAtom()); });
    EXPECT_EQ(e.className, "TypeError");
    EXPECT_EQ(e.id, 1034);
}

} // namespace
} // namespace tvmplus::core_functions_test
