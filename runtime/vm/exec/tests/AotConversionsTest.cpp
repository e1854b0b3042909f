// runtime/vm/exec/tests/AotConversionsTest.cpp
#include <cmath>
#include <limits>
#include <vector>

#include "runtime/vm/exec/AotConversions.h"
#include "runtime/vm/exec/tests/EntryPointFixture.h"

namespace tvmplus {
namespace {

// Checks the conversions that compiled code calls between atoms and native values: numbers,
// booleans, strings, namespaces, pointers and escaped XML text. Most tests run a table of inputs
// with one expected column per conversion, so a row shows how related conversions treat the same
// value. The integer conversions come in two sorts, one that wraps modulo 2^32 and one that clamps
// to the uint range, and the tables use values on which they part. Probe objects have separate
// primitive and string values, which reveals the one a conversion asked for.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class AotConversionsTest : public EntryPointFixture { };

// The int32 and uint32 columns hold the same 32 bits read as signed and unsigned, so -1 stands
// beside 4294967295.
struct NumericRow {
    const char* name;
    Atom atom;
    double number; // NaN compares as NaN
    int32_t int32;
    uint32_t uint32;
    bool boolean;
};

// Every kind through the numeric and boolean conversions, reached through
// the method frame as compiled code calls them.
TEST_F(AotConversionsTest, NumericAndBooleanConversionsOfEveryKind)
{
    // Integers come from dropping the fraction and wrapping: -2147483649 + 2^32 = 2147483647. The
    // boolean is taken from the value itself, not from its integer: 4294967296.5 and infinity give
    // 0 as integers but are true, and "abc" is true although its number is NaN.
    const std::vector<NumericRow> rows = {
        { "null", kNullAtom, 0, 0, 0, false },
        { "null string", kNullStringAtom, 0, 0, 0, false },
        { "undefined", kUndefinedAtom, kNaN, 0, 0, false },
        { "true", kTrueAtom, 1, 1, 1, true },
        { "false", kFalseAtom, 0, 0, 0, false },
        { "int -1", intToAtom(-1), -1, -1, 4294967295u, true },
        { "int 2^31 (uint)", uintToAtom(2147483648u), 2147483648.0, INT32_MIN, 2147483648u, true },
        { "-1.5", num(-1.5), -1.5, -1, 4294967295u, true },
        { "-0", num(-0.0), -0.0, 0, 0, false },
        { "NaN", core()->nanAtom(), kNaN, 0, 0, false },
        { "4294967296.5", num(4294967296.5), 4294967296.5, 0, 0, true },
        { "-2147483649", num(-2147483649.0), -2147483649.0, INT32_MAX, 2147483647u, true },
        { "infinity", num(kInf), kInf, 0, 0, true },
        { "string 12", str(" 12 "), 12, 12, 12, true },
        { "string empty", str(""), 0, 0, 0, false },
        { "string abc", str("abc"), kNaN, 0, 0, true },
        { "namespace", ns("7"), 7, 7, 7, true },
        { "object valueOf 3.5", object(objectTraits, num(3.5))->toAtom(), 3.5, 3, 3, true },
    };
    for (const NumericRow& r : rows) {
        SCOPED_TRACE(r.name);
        const double x = aotToNumber(frame(), r.atom);
        // NaN is unequal to itself, so it needs its own test.
        if (std::isnan(r.number))
            EXPECT_TRUE(std::isnan(x));
        else {
            EXPECT_EQ(x, r.number);
            // 0.0 == -0.0 holds, so only the sign bit shows that -0 was kept.
            EXPECT_EQ(std::signbit(x), std::signbit(r.number));
        }
        EXPECT_EQ(aotToInt32(frame(), r.atom), r.int32);
        EXPECT_EQ(aotToUint32(frame(), r.atom), r.uint32);
        EXPECT_EQ(aotToBoolean(frame(), r.atom), r.boolean);
    }
}

TEST_F(AotConversionsTest, StringConversionsKeepNullAndUndefinedApart)
{
    // The primitive is undefined, so a conversion that went through it would give "undefined" and
    // not "[fixture]".
    ConversionProbeObject* o = object(objectTraits, kUndefinedAtom, "[fixture]");
    struct Row {
        const char* name;
        Atom atom;
        const char* toString;
        const char* coerceString; // null: a null String
    };
    // The two conversions differ only for null and undefined, which one turns into text and the
    // other into a null String.
    const Row rows[] = {
        { "null", kNullAtom, "null", nullptr },
        { "undefined", kUndefinedAtom, "undefined", nullptr },
        { "true", kTrueAtom, "true", "true" },
        { "int", intToAtom(-42), "-42", "-42" },
        { "double", num(0.5), "0.5", "0.5" },
        { "string", str("s"), "s", "s" },
        { "namespace", ns("urn:x"), "urn:x", "urn:x" },
        { "object", o->toAtom(), "[fixture]", "[fixture]" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(textOf(aotToString(frame(), r.atom)), r.toString);
        String* coerced = aotCoerceString(frame(), r.atom);
        // A null expectation is checked as a pointer, because comparing a std::string with a null
        // C string is undefined behaviour. An unexpected null result is shown as "<null>" rather
        // than passed to textOf.
        if (r.coerceString)
            EXPECT_EQ(coerced ? textOf(coerced) : "<null>", r.coerceString);
        else
            EXPECT_EQ(coerced, nullptr);
    }
    EXPECT_EQ(o->defaultValueCalls, 0) << "ToString of an object asks for its string value only";
}

TEST_F(AotConversionsTest, PrimitiveAndObjectCoercions)
{
    ConversionProbeObject* o = object(objectTraits, intToAtom(9));
    EXPECT_EQ(aotToPrimitive(frame(), o->toAtom()), intToAtom(9));
    EXPECT_EQ(o->defaultValueCalls, 1);
    const Atom s = str("x");
    // A value that is already primitive comes back as the same atom.
    EXPECT_EQ(aotToPrimitive(frame(), s), s);
    EXPECT_EQ(aotToPrimitive(frame(), kUndefinedAtom), kUndefinedAtom);

    // Only undefined is replaced; a null string atom stays as it is and does not become the null
    // object.
    EXPECT_EQ(aotUndefinedToNull(frame(), kUndefinedAtom), kNullObjectAtom);
    EXPECT_EQ(aotUndefinedToNull(frame(), kNullStringAtom), kNullStringAtom);
    EXPECT_EQ(aotUndefinedToNull(frame(), kFalseAtom), kFalseAtom);

    EXPECT_TRUE(aotIsTrue(frame(), kTrueAtom));
    EXPECT_FALSE(aotIsTrue(frame(), intToAtom(1))) << "no conversion: only the true atom";
    EXPECT_FALSE(aotIsTrue(frame(), str("true")));

    for (double x : { 0.0, -0.0, kNaN })
        EXPECT_FALSE(aotDoubleToBoolean(x)) << x;
    // 1e-300 is true although it would become 0 if narrowed to an int or a float on the way.
    for (double x : { 1e-300, -1.0, kInf })
        EXPECT_TRUE(aotDoubleToBoolean(x)) << x;
}

TEST_F(AotConversionsTest, CoerceNamespaceAcceptsOnlyNamespacesAndNulls)
{
    const Atom n = ns("urn:a");
    EXPECT_EQ(aotCoerceNamespace(frame(), n), atomPointer<Namespace>(n));
    // Undefined gives a null pointer too, without an error.
    for (Atom nullish : { kNullAtom, kNullObjectAtom, kNullNamespaceAtom, kUndefinedAtom })
        EXPECT_EQ(aotCoerceNamespace(frame(), nullish), nullptr) << nullish;
    // The string has the same text as the namespace above and is still refused: nothing is
    // converted, and the error's second argument names the type wanted.
    for (Atom other : { str("urn:a"), intToAtom(1), object(objectTraits)->toAtom() }) {
        const RaisedError e = errorOf([&] { aotCoerceNamespace(frame(), other); });
        EXPECT_TRUE(e.raised);
        EXPECT_EQ(e.errorClass, ScriptErrorClass::TypeError);
        EXPECT_EQ(e.errorId, 1034);
        EXPECT_EQ(e.arg2, "Namespace");
    }
}

TEST_F(AotConversionsTest, NativeNumbersToAtoms)
{
    EXPECT_EQ(aotNumberToAtom(core(), 5.0), intToAtom(5));
    EXPECT_EQ(aotNumberToAtom(core(), -2147483648.0), intToAtom(INT32_MIN));
    // -0.0 is boxed because an int atom could not keep its sign. 2147483648.0 is boxed because it
    // is past the int32 range, though an int atom can hold such a value, as the uint case below
    // shows.
    for (double x : { -0.0, 0.5, 2147483648.0, kInf }) {
        const Atom a = aotNumberToAtom(core(), x);
        ASSERT_TRUE(atomIsDouble(a)) << x;
        EXPECT_EQ(atomDoubleValue(a), x);
        EXPECT_EQ(std::signbit(atomDoubleValue(a)), std::signbit(x));
    }
    EXPECT_EQ(aotUintToAtom(frame(), 4294967295u), uintToAtom(4294967295u));
    // Had the 32 bits been sign-extended, the value read back would be -1.
    EXPECT_EQ(atomIntValue(aotUintToAtom(frame(), 4294967295u)), 4294967295) << "zero-extended";
}

TEST_F(AotConversionsTest, DoublesToIntegers)
{
    struct Row {
        double x;
        int32_t toInt32;
        uint32_t truncate;
    };
    // toInt32 wraps and truncate clamps: 4294967296.5 gives 0 in the first and 4294967295 in the
    // second. 1e300 wraps to 0 because a double that large is a multiple of 2^32. NaN is 0 in
    // both.
    const Row rows[] = {
        { -1.5, -1, 0 },
        { -0.0, 0, 0 },
        { 0.99, 0, 0 },
        { 1.99, 1, 1 },
        { 4294967295.0, -1, 4294967295u },
        { 4294967296.5, 0, 4294967295u },
        { 2147483648.0, INT32_MIN, 2147483648u },
        { -2147483649.0, INT32_MAX, 0 },
        { kNaN, 0, 0 },
        { kInf, 0, 4294967295u },
        { -kInf, 0, 0 },
        { 1e300, 0, 4294967295u },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        // The first argument is null, so this conversion must work without a frame.
        EXPECT_EQ(aotDoubleToInt32(nullptr, r.x), r.toInt32);
        EXPECT_EQ(aotDoubleToUint32Truncate(r.x), r.truncate);
    }
}

// Of the conversions of atoms the verifier proved numeric, one clamps a
// double to the uint range and the other wraps it modulo 2^32; both keep
// every uint value, including those from 2^31 up, which are boxed doubles.
TEST_F(AotConversionsTest, NumberAtomsToNativeNumbers)
{
    struct Row {
        const char* name;
        Atom atom;
        double toDouble;
        uint32_t numberToUint32;
        uint32_t atomToUint32;
    };
    // The clamp applies to doubles only: the int atom -1 gives 4294967295 in both uint columns,
    // while -1.5 gives 0 when clamped and 4294967295 when wrapped. For -3e9 the wrapped result is
    // 4294967296 - 3000000000 = 1294967296.
    const Row rows[] = {
        { "int 7", intToAtom(7), 7, 7, 7 },
        { "int -1", intToAtom(-1), -1, 4294967295u, 4294967295u },
        { "uint 2^32-1", uintToAtom(4294967295u), 4294967295.0, 4294967295u, 4294967295u },
        { "boxed 7", boxed(7), 7, 7, 7 },
        { "-1.5", num(-1.5), -1.5, 0, 4294967295u },
        { "3e9 (a uint)", num(3e9), 3e9, 3000000000u, 3000000000u },
        { "2^32 - 1", num(4294967295.0), 4294967295.0, 4294967295u, 4294967295u },
        { "4294967296.5", num(4294967296.5), 4294967296.5, 4294967295u, 0 },
        { "-3e9", num(-3e9), -3e9, 0, 1294967296u },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(aotNumberAtomToDouble(frame(), r.atom), r.toDouble);
        EXPECT_EQ(aotNumberAtomToUint32(frame(), r.atom), r.numberToUint32);
        EXPECT_EQ(aotAtomToUint32(frame(), r.atom), r.atomToUint32);
    }
    // NaN stays out of the table, whose equality check on the double would fail for it.
    EXPECT_TRUE(std::isnan(aotNumberAtomToDouble(frame(), core()->nanAtom())));
    EXPECT_EQ(aotNumberAtomToUint32(frame(), core()->nanAtom()), 0u);
    EXPECT_EQ(aotAtomToUint32(frame(), core()->nanAtom()), 0u);
    for (Atom nullish : { kNullAtom, kNullObjectAtom, kNullStringAtom, kNullNamespaceAtom })
        EXPECT_EQ(aotAtomToUint32(frame(), nullish), 0u);
}

TEST_F(AotConversionsTest, PointersAndRemainder)
{
    ConversionProbeObject* o = object(objectTraits);
    EXPECT_EQ(aotAtomToPointer(frame(), o->toAtom()), o);
    String* s = latin1("p");
    EXPECT_EQ(aotAtomToPointerBuiltin(frame(), s->toAtom()), s);
    EXPECT_EQ(aotAtomToPointer(frame(), kNullObjectAtom), nullptr);

    EXPECT_EQ(aotFmod(7.5, 2), 1.5);
    EXPECT_EQ(aotFmod(-7, 2), -1) << "the sign of the dividend";
    // The remainder of -4 by 2 is -0, which compares equal to 0, so the sign bit is tested.
    EXPECT_TRUE(std::signbit(aotFmod(-4, 2)));
    EXPECT_TRUE(std::isnan(aotFmod(1, 0)));
}

TEST_F(AotConversionsTest, EscapeXmlOfEachKind)
{
    struct Row {
        const char* name;
        Atom atom;
        const char* expected;
    };
    // White space at both ends is dropped, inner spaces stay, and &, < and > become entities. The
    // object is escaped by its string value; its undefined primitive would have given "undefined".
    const Row rows[] = {
        { "null", kNullAtom, "null" },
        { "undefined", kUndefinedAtom, "undefined" },
        { "boolean", kFalseAtom, "false" },
        { "number", num(2.5), "2.5" },
        { "string", str("\t a<b & c>d \r\n"), "a&lt;b &amp; c&gt;d" },
        { "object", object(objectTraits, kUndefinedAtom, " <o> ")->toAtom(), "&lt;o&gt;" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(textOf(aotEscapeXml(frame(), r.atom)), r.expected);
    }
}

} // namespace
} // namespace tvmplus
