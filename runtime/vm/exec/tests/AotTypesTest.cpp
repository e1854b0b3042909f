// runtime/vm/exec/tests/AotTypesTest.cpp
#include <vector>

#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/tests/EntryPointFixture.h"

namespace tvmplus {
namespace {

// Checks coercion to a class, coercion to any kind of type, the typeof names and the verify error,
// each by calling the runtime helper directly. Atoms come from the fixture's makers, and a call
// that may raise runs inside errorOf, which hands back the error's class, id and arguments for
// checking. The two coercions differ on null and undefined: coerceToClassType returns such an atom
// unchanged, while coerceAtomToType with a class target turns it into kNullObjectAtom. Results are
// mostly compared as atoms, so a passing value must come back with the very same bits.
class AotTypesTest : public EntryPointFixture { };

TEST_F(AotTypesTest, CoerceToClassTypePassesInstancesAndNulls)
{
    const Atom gadget = object(gadgetTraits)->toAtom();
    const Atom widget = object(widgetTraits)->toAtom();
    EXPECT_EQ(coerceToClassType(core(), gadget, &widgetTraits), gadget) << "a subclass instance";
    EXPECT_EQ(coerceToClassType(core(), widget, &widgetTraits), widget);
    EXPECT_EQ(coerceToClassType(core(), widget, &objectTraits), widget);
    // Undefined passes too and stays undefined, so a caller can't expect one single null atom
    // back. What the four share is a null pointer part, checked below.
    for (Atom nullish : { kNullAtom, kNullObjectAtom, kNullStringAtom, kUndefinedAtom }) {
        EXPECT_EQ(coerceToClassType(core(), nullish, &widgetTraits), nullish) << nullish;
        EXPECT_EQ(atomPointer<void>(nullish), nullptr) << "whose pointer is null";
    }
}

TEST_F(AotTypesTest, CoerceToClassTypeRefusesOthersWithTypeError1034)
{
    // The first entry is a real widget, the one value that must pass; the loop recognises it by
    // its traits and expects no error.
    for (Atom other : { object(widgetTraits)->toAtom(), object(sprocketTraits)->toAtom(), str("w"),
             intToAtom(1), kTrueAtom }) {
        const RaisedError e = errorOf([&] { coerceToClassType(core(), other, &widgetTraits); });
        // The kind is tested before the pointer is read, since the string, int and boolean atoms
        // in the list hold no ScriptObject.
        if (atomIsObject(other) && atomPointer<ScriptObject>(other)->traits() == &widgetTraits) {
            EXPECT_FALSE(e.raised);
            continue;
        }
        EXPECT_TRUE(e.raised) << other;
        EXPECT_EQ(e.errorClass, ScriptErrorClass::TypeError);
        EXPECT_EQ(e.errorId, 1034);
    }
    const RaisedError e
        = errorOf([&] { coerceToClassType(core(), object(widgetTraits)->toAtom(), &gadgetTraits); });
    EXPECT_EQ(e.errorId, 1034) << "a base instance is not a subclass instance";
}

TEST_F(AotTypesTest, CoercionErrorNamesTheValueAndTheType)
{
    // The name is set on a Traits made here, which leaves the fixture's shared ones unchanged.
    Traits* named = Traits::newTraits(gc(), pool(), &objectTraits, 16, 0, nullptr, TraitsKind::Instance);
    named->setNames(core()->publicNamespace(), core()->internStringLatin1("Widget"), nullptr);
    const RaisedError e = errorOf([&] { coerceToClassType(core(), intToAtom(12), named); });
    EXPECT_EQ(e.errorId, 1034);
    // The refused value appears as its text, so the int atom 12 gives "12", and the type by its
    // plain name.
    EXPECT_EQ(e.arg1, "12");
    EXPECT_EQ(e.arg2, "Widget");
}

// The coercion to each kind of target, for each kind of value. Rows give
// the expected atom, or kRaises for TypeError 1034.
TEST_F(AotTypesTest, CoerceAtomToTypeByTargetKind)
{
    // Marks a row that must raise; it has every bit set and must stay different from any atom a
    // row expects as a result.
    constexpr Atom kRaises = ~Atom(0);
    const Atom widget = object(widgetTraits)->toAtom();
    const Atom n = ns("urn:n");
    const Atom s = str("7");
    struct Row {
        const char* name;
        Atom value;
        const Traits* target;
        Atom expected;
    };
    // A null target means any type. The int conversion wraps modulo 2^32, so 2147483648 becomes
    // -2147483648, and uint turns -1 into 4294967295. A whole Number comes back as an int atom, as
    // "7" gives 7. An Object target replaces undefined only and keeps a null string atom as it is,
    // whereas void accepts null and answers undefined.
    const std::vector<Row> rows = {
        { "any type", kUndefinedAtom, nullptr, kUndefinedAtom },
        { "Boolean of string", s, &booleanTraits, kTrueAtom },
        { "Boolean of null", kNullAtom, &booleanTraits, kFalseAtom },
        { "int of string", s, &intTraits, intToAtom(7) },
        { "int of 2^31", num(2147483648.0), &intTraits, intToAtom(INT32_MIN) },
        { "uint of -1", intToAtom(-1), &uintTraits, uintToAtom(4294967295u) },
        { "Number of null", kNullAtom, &numberTraits, intToAtom(0) },
        { "Number of undefined", kUndefinedAtom, &numberTraits, core()->nanAtom() },
        { "Number of string", s, &numberTraits, intToAtom(7) },
        { "Object of undefined", kUndefinedAtom, &objectTraits, kNullObjectAtom },
        { "Object of null", kNullStringAtom, &objectTraits, kNullStringAtom },
        { "Object of string", s, &objectTraits, s },
        { "String of undefined", kUndefinedAtom, &stringTraits, kNullStringAtom },
        { "String of string", s, &stringTraits, s },
        { "void of undefined", kUndefinedAtom, &voidTraits, kUndefinedAtom },
        { "void of null", kNullAtom, &voidTraits, kUndefinedAtom },
        { "void of a value", intToAtom(1), &voidTraits, kRaises },
        { "class of undefined", kUndefinedAtom, &widgetTraits, kNullObjectAtom },
        { "class of null", kNullStringAtom, &widgetTraits, kNullObjectAtom },
        { "class of instance", widget, &widgetTraits, widget },
        { "class of string", s, &widgetTraits, kRaises },
        { "Namespace of ns", n, &namespaceTraits, n },
        { "Namespace of string", s, &namespaceTraits, kRaises },
        { "Function of widget", widget, &functionTraits, kRaises },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Keeps this value if the coercion raises, so it is compared only in the branch without an
        // error.
        Atom result = 0;
        const RaisedError e = errorOf([&] { result = coerceAtomToType(core(), r.value, r.target); });
        if (r.expected == kRaises) {
            EXPECT_TRUE(e.raised);
            EXPECT_EQ(e.errorId, 1034);
        } else {
            EXPECT_FALSE(e.raised);
            EXPECT_EQ(result, r.expected);
        }
    }
    // Compared by text, because the string for -3 comes from the conversion and the test has no
    // atom to match it with.
    EXPECT_EQ(text(coerceAtomToType(core(), intToAtom(-3), &stringTraits)), "-3");
}

TEST_F(AotTypesTest, TypeofOfEachKind)
{
    struct Row {
        const char* name;
        Atom atom;
        const char* expected;
    };
    // A null string answers "object", not "string", and a class object answers "object" although
    // functions and method closures answer "function".
    const Row rows[] = {
        { "null", kNullAtom, "object" },
        { "null string", kNullStringAtom, "object" },
        { "undefined", kUndefinedAtom, "undefined" },
        { "string", str("s"), "string" },
        { "boolean", kFalseAtom, "boolean" },
        { "int", intToAtom(1), "number" },
        { "double", num(0.5), "number" },
        { "namespace", ns("urn:t"), "object" },
        { "XML", object(xmlTraits)->toAtom(), "xml" },
        { "XMLList", object(xmlListTraits)->toAtom(), "xml" },
        { "function", object(functionTraits)->toAtom(), "function" },
        { "method closure", object(methodClosureTraits)->toAtom(), "function" },
        { "class object", object(classTraits)->toAtom(), "object" },
        { "object", object(widgetTraits)->toAtom(), "object" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        String* result = aotTypeof(frame(), r.atom);
        EXPECT_EQ(textOf(result), r.expected);
        // Equal text would also hold for a fresh copy; getting the same pointer back from
        // interning shows that the result is itself the interned string.
        EXPECT_EQ(core()->internString(result), result) << "the core's interned constant";
    }
}

TEST_F(AotTypesTest, ThrowVerifyErrorRaises1107)
{
    const RaisedError e = errorOf([&] { aotThrowVerifyError(env()); });
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.errorClass, ScriptErrorClass::VerifyError);
    EXPECT_EQ(e.errorId, 1107);
}

} // namespace
} // namespace tvmplus
