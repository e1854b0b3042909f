// runtime/vm/core/tests/AtomOperationsTest.cpp
#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/tests/CoreFixture.h"

namespace tvmplus {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Stand-in script object: converts to a fixed primitive.
class PrimitiveObject : public ScriptObject {
public:
    PrimitiveObject(const Traits* traits, Atom primitive, String* text)
        : ScriptObject(traits)
        , m_primitive(primitive)
        , m_text(text)
    {
    }
    Atom defaultValue() override { return m_primitive; }
    String* defaultStringValue() override { return m_text; }

private:
    Atom m_primitive;
    String* m_text;
};

class AtomOperationsTest : public CoreFixture {
protected:
    // Members are constructed in declaration order, so this root, which has no base, comes before
    // the traits that take its address as their base.
    Traits objectTraits { kBuiltinObject, nullptr };
    Traits functionTraits { kBuiltinFunction, &objectTraits };
    Traits xmlTraits { kBuiltinXML, &objectTraits };
    Traits intTraits { kBuiltinInt, &objectTraits };
    Traits uintTraits { kBuiltinUint, &objectTraits };
    Traits numberTraits { kBuiltinNumber, &objectTraits };
    Traits stringTraits { kBuiltinString, &objectTraits };

    // An object made without a primitive converts to undefined, so a test that needs a numeric or
    // comparable object has to pass one, as the equality test does with 4.
    Atom object(const Traits& traits, Atom primitive = kUndefinedAtom, const char* text = "[object]")
    {
        auto* o
            = new (gc(), VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocCounted)
                PrimitiveObject(&traits, primitive, latin1(text));
        return o->toAtom();
    }
    Atom str(const char* text) { return latin1(text)->toAtom(); }
    Atom num(double x) { return core()->doubleToAtom(x); }
};

TEST_F(AtomOperationsTest, DoubleToAtomBoxesExactlyTheNonInt32Values)
{
    EXPECT_TRUE(atomIsDouble(num(-0.0)));
    // -0.0 == 0.0 holds for doubles, so an equality check could not show that the sign survived
    // boxing; the sign bit has to be read.
    EXPECT_TRUE(std::signbit(atomDoubleValue(num(-0.0))));
    EXPECT_EQ(num(0.0), kZeroIntAtom);
    // 2147483648 is INT32_MAX + 1, the first whole number doubleToAtom boxes on the positive side,
    // while INT32_MIN below still becomes an integer atom. Integer atoms themselves can hold wider
    // values through int53ToAtom and uintToAtom, so one number may exist in both forms.
    EXPECT_TRUE(atomIsDouble(num(2147483648.0)));
    EXPECT_EQ(num(-2147483648.0), intToAtom(INT32_MIN));
    EXPECT_TRUE(atomIsDouble(num(kNaN)));
    EXPECT_TRUE(atomIsDouble(core()->nanAtom()));
    // NaN is unequal even to itself, so the shared NaN atom is checked by its bit pattern; memcpy
    // reads those bits without breaking the aliasing rules.
    uint64_t bits;
    const double nan = atomDoubleValue(core()->nanAtom());
    std::memcpy(&bits, &nan, sizeof bits);
    EXPECT_EQ(bits, kCanonicalNaNBits);
}

TEST_F(AtomOperationsTest, IncrementAndDecrement)
{
    // This is 9007199254740991, or 2^53 - 1. Adding 1 gives 2^53, which no longer comes back as an
    // integer atom but as a boxed double.
    const Atom max53 = int53ToAtom(kIntAtomMax - 1);
    const Atom boxed = core()->numberAtomAdd(max53, 1);
    ASSERT_TRUE(atomIsDouble(boxed));
    EXPECT_EQ(atomDoubleValue(boxed), 9007199254740992.0);
    EXPECT_EQ(atomDoubleValue(core()->numberAtomAdd(num(1.5), 1)), 2.5);
    // -1.0 + 1 is a whole number in range, so the result must be the integer atom for zero and not
    // a boxed 0.0.
    EXPECT_EQ(core()->numberAtomAdd(num(-1.0), 1), kZeroIntAtom) << "back to an integer atom";
    EXPECT_EQ(core()->intAtomAdd(intToAtom(INT32_MAX), 1), intToAtom(INT32_MIN)) << "int increments wrap";
    EXPECT_EQ(core()->intAtomAdd(kTrueAtom, 1), intToAtom(2));
    // intAtomAdd converts its operand to int32 before adding: 4294967296.5 truncates to 2^32,
    // which wraps to 0, and 0 - 1 gives -1. The true and "7" cases go through the same conversion,
    // to 1 and 7.
    EXPECT_EQ(core()->intAtomAdd(num(4294967296.5), -1), intToAtom(-1));
    EXPECT_EQ(core()->intAtomAdd(str("7"), 1), intToAtom(8));
}

TEST_F(AtomOperationsTest, ToInt32EdgeCases)
{
    struct Case {
        const char* name;
        Atom atom;
        int32_t expected;
    };
    // The expected values follow truncation towards zero and then reduction modulo 2^32 into the
    // signed range. For example, -2147483649 + 4294967296 = 2147483647, and 3000000000 -
    // 4294967296 = -1294967296. The string case parses past its spaces to -12.9 and truncates to
    // -12.
    const Case cases[] = {
        { "4294967296.5", num(4294967296.5), 0 },
        { "-2147483649", num(-2147483649.0), 2147483647 },
        { "2^31", num(2147483648.0), INT32_MIN },
        { "NaN", num(kNaN), 0 },
        { "integer atom 2^32 + 5 keeps its low bits", int53ToAtom((int64_t(1) << 32) + 5), 5 },
        { "3e9 from uint", uintToAtom(3000000000u), -1294967296 },
        { "true", kTrueAtom, 1 },
        { "undefined", kUndefinedAtom, 0 },
        { "null", kNullObjectAtom, 0 },
        { "string", str(" -12.9 "), -12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core()->atomToInt32(c.atom), c.expected);
    }
}

TEST_F(AtomOperationsTest, ToStringNumberBoolean)
{
    // 2^40 does not fit in 32 bits, so this fails if the integer path narrows its value before
    // formatting.
    EXPECT_EQ(textOf(core()->atomToString(int53ToAtom(int64_t(1) << 40))), "1099511627776");
    EXPECT_EQ(textOf(core()->atomToString(num(0.5))), "0.5");
    EXPECT_EQ(textOf(core()->atomToString(num(-0.0))), "0");
    // These compare String pointers and not text, so the conversion has to return the shared
    // constant itself; an equal copy would fail.
    EXPECT_EQ(core()->atomToString(kNullNamespaceAtom), core()->constant(ConstantString::null));
    EXPECT_EQ(core()->atomToString(kUndefinedAtom), core()->constant(ConstantString::undefined));
    EXPECT_EQ(core()->atomToString(kFalseAtom), core()->constant(ConstantString::false_));
    // Undefined gives a null pointer here, whereas atomToString above gives the text constant for
    // it.
    EXPECT_EQ(core()->atomToStringOrNull(kUndefinedAtom), nullptr);
    // The primitive is undefined and the text is "obj", so this passes only if string conversion
    // uses defaultStringValue().
    EXPECT_EQ(textOf(core()->atomToString(object(objectTraits, kUndefinedAtom, "obj"))), "obj");
    EXPECT_TRUE(std::isnan(core()->atomToNumber(kUndefinedAtom)));
    EXPECT_EQ(core()->atomToNumber(kNullObjectAtom), 0);
    EXPECT_EQ(core()->atomToNumber(object(objectTraits, intToAtom(4))), 4);
    // Atoms are compared, not doubles, so the result must be the core's shared NaN atom. A freshly
    // boxed NaN would be a different atom.
    EXPECT_EQ(core()->numberAtom(kUndefinedAtom), core()->nanAtom());
    EXPECT_EQ(core()->numberAtom(kTrueAtom), intToAtom(1));
    EXPECT_EQ(core()->numberAtom(str("12")), intToAtom(12));
    EXPECT_FALSE(core()->atomToBoolean(num(kNaN)));
    EXPECT_FALSE(core()->atomToBoolean(num(-0.0)));
    EXPECT_FALSE(core()->atomToBoolean(core()->emptyString()->toAtom()));
    // A string is true when it has characters, whatever number it spells, so "0" is true although
    // it converts to zero.
    EXPECT_TRUE(core()->atomToBoolean(str("0")));
    EXPECT_TRUE(core()->atomToBoolean(core()->publicNamespace()->toAtom()));
    EXPECT_EQ(core()->booleanAtom(intToAtom(2)), kTrueAtom);
}

// The text forms behind Number's methods: Latin-1 strings, null where the
// mode, precision or radix is out of range (the range errors are the
// Number class's).
TEST_F(AtomOperationsTest, NumberTextWrappers)
{
    struct Case {
        int32_t mode;
        int32_t precision;
        double x;
        const char* text; // nullptr: fails
    };
    // In these rows mode 1 takes digits after the point, mode 2 significant digits and mode 3
    // digits after the point in exponent form. That is why precision 0 works for mode 3 but fails
    // for mode 2. Mode 1 accepts 20 and rejects 21. NaN loses its sign, while infinity keeps it.
    const Case forms[] = {
        { 1, 2, 3.14159, "3.14" },
        { 2, 3, 123456, "1.23e+5" },
        { 3, 2, 12345, "1.23e+4" },
        { 0, 15, 1e21, "1e+21" },
        { 1, 20, -kNaN, "NaN" },
        { 3, 0, -INFINITY, "-Infinity" },
        { 1, 21, 1, nullptr },
        { 2, 0, 1, nullptr },
        { 3, -1, 1, nullptr },
        { 4, 1, 1, nullptr },
        { -1, 1, 1, nullptr },
    };
    for (const Case& c : forms) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.precision << " " << c.x);
        String* s = core()->numberToString(c.mode, c.precision, c.x);
        if (!c.text) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        // A null result must end the test here, before textOf is handed the pointer.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(textOf(s), c.text);
    }
    // The mode field holds the radix in this table and precision is unused. Fractions are dropped
    // towards zero, so 2.75 in radix 2 is "10", and -0.5 becomes "0" with no minus sign. Radix 1,
    // radix 37 and infinity give null.
    const Case radixForms[] = {
        { 16, 0, 255, "ff" },
        { 2, 0, -255, "-11111111" },
        { 2, 0, 2.75, "10" },
        { 16, 0, -0.5, "0" },
        { 36, 0, 35, "z" },
        { 1, 0, 5, nullptr },
        { 37, 0, 5, nullptr },
        { 16, 0, INFINITY, nullptr },
    };
    for (const Case& c : radixForms) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.x);
        String* s = core()->doubleToRadixString(c.mode, c.x);
        if (!c.text) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(textOf(s), c.text);
    }
}

TEST_F(AtomOperationsTest, EqualityAndComparison)
{
    struct Case {
        const char* name;
        Atom a;
        Atom b;
        // The expected results are atoms, not C++ booleans, because less has three outcomes: true,
        // false, and undefined when an operand converts to NaN.
        Atom equals;
        Atom strictEquals;
        Atom less;
    };
    const Atom obj4 = object(objectTraits, intToAtom(4), "4");
    const Atom sharedString = str("same");
    const Atom otherEmpty = String::createDynamic(gc(), "", 0, String::kWidth8, false)->toAtom();
    // If createDynamic returned the shared empty string, the last case would compare an atom with
    // itself and prove nothing about comparing by content.
    ASSERT_NE(otherEmpty, core()->emptyString()->toAtom());
    // Two strings are ordered as text, so "2" is not less than "10", but a number against a string
    // is ordered numerically, so 2 is less than "10". Null counts as 0 when ordered yet does not
    // equal 0. Undefined converts to NaN, so ordering it gives undefined even against itself,
    // although it equals itself.
    const Case cases[] = {
        { "null, undefined", kNullObjectAtom, kUndefinedAtom, kTrueAtom, kFalseAtom, kUndefinedAtom },
        { "null object, null string", kNullObjectAtom, kNullStringAtom, kTrueAtom, kTrueAtom, kFalseAtom },
        { "undefined, undefined", kUndefinedAtom, kUndefinedAtom, kTrueAtom, kTrueAtom, kUndefinedAtom },
        { "string 1, true", str("1"), kTrueAtom, kTrueAtom, kFalseAtom, kFalseAtom },
        { "NaN, 1", num(kNaN), intToAtom(1), kFalseAtom, kFalseAtom, kUndefinedAtom },
        { "NaN, itself", core()->nanAtom(), core()->nanAtom(), kFalseAtom, kFalseAtom, kUndefinedAtom },
        { "a, ab", str("a"), str("ab"), kFalseAtom, kFalseAtom, kTrueAtom },
        { "distinct equal strings", str("same"), sharedString, kTrueAtom, kTrueAtom, kFalseAtom },
        { "int 3e9, boxed 3e9", uintToAtom(3000000000u), num(3e9), kTrueAtom, kTrueAtom, kFalseAtom },
        { "-0, 0", num(-0.0), kZeroIntAtom, kTrueAtom, kTrueAtom, kFalseAtom },
        { "2, string 10", intToAtom(2), str("10"), kFalseAtom, kFalseAtom, kTrueAtom },
        { "string 2, string 10", str("2"), str("10"), kFalseAtom, kFalseAtom, kFalseAtom },
        { "object, its primitive", obj4, intToAtom(4), kTrueAtom, kFalseAtom, kFalseAtom },
        { "object, itself", obj4, obj4, kTrueAtom, kTrueAtom, kFalseAtom },
        { "object, undefined", obj4, kUndefinedAtom, kFalseAtom, kFalseAtom, kUndefinedAtom },
        { "false, 0", kFalseAtom, kZeroIntAtom, kTrueAtom, kFalseAtom, kFalseAtom },
        { "false, empty string", kFalseAtom, core()->emptyString()->toAtom(), kTrueAtom, kFalseAtom,
            kFalseAtom },
        { "undefined, 0", kUndefinedAtom, kZeroIntAtom, kFalseAtom, kFalseAtom, kUndefinedAtom },
        { "null, 0", kNullObjectAtom, kZeroIntAtom, kFalseAtom, kFalseAtom, kFalseAtom },
        { "-1, 1 as integers", intToAtom(-1), intToAtom(1), kFalseAtom, kFalseAtom, kTrueAtom },
        { "distinct empty strings", otherEmpty, core()->emptyString()->toAtom(), kTrueAtom, kTrueAtom,
            kFalseAtom },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core()->equals(c.a, c.b), c.equals);
        EXPECT_EQ(core()->equals(c.b, c.a), c.equals) << "symmetric";
        EXPECT_EQ(core()->strictEquals(c.a, c.b), c.strictEquals);
        EXPECT_EQ(core()->compareAtoms(c.a, c.b), c.less);
    }
    // The loop orders each pair in one direction; this swaps the two empty strings to show that
    // neither is less than the other.
    EXPECT_EQ(core()->compareAtoms(core()->emptyString()->toAtom(), otherEmpty), kFalseAtom) << "nor greater";
}

TEST_F(AtomOperationsTest, TypeofAndTypeTests)
{
    core()->setFunctionTraits(&functionTraits);
    // Its base is functionTraits, so the cases below can check that a subclass of function still
    // answers "function" and passes the function type test.
    Traits closureTraits { kBuiltinMethodClosure, &functionTraits };
    struct Case {
        const char* name;
        Atom atom;
        const char* type;
    };
    const Case cases[] = {
        { "null string", kNullStringAtom, "object" },
        { "undefined", kUndefinedAtom, "undefined" },
        { "boolean", kTrueAtom, "boolean" },
        { "integer", intToAtom(3), "number" },
        { "number", num(0.5), "number" },
        { "string", str("s"), "string" },
        { "namespace", core()->publicNamespace()->toAtom(), "object" },
        { "function", object(functionTraits), "function" },
        { "function subclass", object(closureTraits), "function" },
        { "xml", object(xmlTraits), "xml" },
        { "plain object", object(objectTraits), "object" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String* t = core()->typeOf(c.atom);
        EXPECT_EQ(textOf(t), c.type);
        EXPECT_TRUE(t->isInterned()) << "typeof answers the constant strings";
    }

    // Integer type tests go by numeric value, not by how the atom is stored: 3000000000 fits uint
    // but not int, and -0.0 passes both although it is boxed.
    EXPECT_TRUE(core()->atomIsType(uintToAtom(3000000000u), &uintTraits));
    EXPECT_FALSE(core()->atomIsType(uintToAtom(3000000000u), &intTraits));
    EXPECT_TRUE(core()->atomIsType(num(-0.0), &intTraits));
    EXPECT_TRUE(core()->atomIsType(num(-0.0), &uintTraits));
    EXPECT_FALSE(core()->atomIsType(num(0.5), &intTraits));
    EXPECT_TRUE(core()->atomIsType(intToAtom(-1), &numberTraits));
    EXPECT_FALSE(core()->atomIsType(intToAtom(-1), &uintTraits));
    EXPECT_TRUE(core()->atomIsType(str("x"), &stringTraits));
    EXPECT_TRUE(core()->atomIsType(str("x"), &objectTraits));
    // Null has no type of its own to match, so it fails even against the root object traits;
    // passing no traits accepts it.
    EXPECT_FALSE(core()->atomIsType(kNullObjectAtom, &objectTraits));
    EXPECT_TRUE(core()->atomIsType(kNullObjectAtom, nullptr)) << "no traits is the any type";
    EXPECT_TRUE(core()->atomIsType(object(closureTraits), &functionTraits));
    EXPECT_FALSE(core()->atomIsType(object(objectTraits), &functionTraits));
    EXPECT_TRUE(core()->atomIsBuiltinType(object(xmlTraits), kBuiltinXML));
    EXPECT_FALSE(core()->atomIsBuiltinType(kNullObjectAtom, kBuiltinXML));
}

TEST_F(AtomOperationsTest, WriteBarriersStoreAndClear)
{
    String* s = latin1("held");
    Atom* slots = static_cast<Atom*>(gc()->alloc(4 * sizeof(Atom), VHgc::AllocHasPointers));
    TvmCore::atomWriteBarrier(gc(), slots, &slots[0], s->toAtom());
    EXPECT_EQ(slots[0], s->toAtom());
    TvmCore::atomWriteBarrier(gc(), slots, &slots[0], intToAtom(5));
    EXPECT_EQ(slots[0], intToAtom(5));
    // Nothing has been stored in slots[1] yet, so there is no earlier value that skipping the
    // release could leave behind.
    TvmCore::atomWriteBarrierNoRelease(gc(), slots, &slots[1], num(0.25));
    EXPECT_EQ(atomDoubleValue(slots[1]), 0.25);
    slots[2] = s->toAtom();
    slots[3] = kTrueAtom;
    TvmCore::releaseAtomRange(&slots[2], 2);
    EXPECT_EQ(slots[2], kNullObjectAtom);
    EXPECT_EQ(slots[3], kNullObjectAtom);
    // This variant leaves raw zero in the slots, where releaseAtomRange above leaves the null
    // object atom. The range mixes an integer atom and a boxed double, so both kinds must be
    // cleared.
    TvmCore::releaseAtomRangeToZero(slots, 2);
    EXPECT_EQ(slots[0], 0u);
    EXPECT_EQ(slots[1], 0u);
}

} // namespace
} // namespace tvmplus
