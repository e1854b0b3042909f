// runtime/vm/core/tests/BuiltinTypeCoercionTest.cpp: arguments coerced to
// their declared builtin types.
#include <cmath>
#include <limits>
#include <string>

#include "runtime/vm/core/BuiltinTypeCoercion.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/core/tests/ErrorToplevelFixture.h"

namespace tvmplus {
namespace {

// The atoms of the table, by label.
enum Value : uint8_t {
    Undef,
    Null,
    NullObj,
    True,
    False,
    Int0,
    IntM1,
    Int5,
    // The payload is 2^40, so its low 32 bits are all zero. Rows that narrow it to int or uint
    // therefore expect 0.
    Int2p40,
    D2_5,
    DM1_5,
    // The double 2^32 + 1, or 4294967297. It shows that int conversion keeps the value modulo
    // 2^32, giving 1, instead of clamping to the largest int.
    D2p32p1,
    NaN_,
    Str12,
    StrEmpty
};

// The expected result: the atom itself, a value of a kind, or TypeError.
struct Expect {
    // The kind decides which of the other members the test reads: number for Int, Double and Bool,
    // text for Text, exact for Exact. Same and TypeError read none of them.
    enum Kind : uint8_t { Same, Int, Double, Bool, Text, Exact, TypeError } kind;
    double number = 0;
    const char* text = nullptr;
    Atom exact = 0;
};
// These builders fill Expect by member order (kind, number, text, exact), so textOf and exactly
// pass placeholders for the members they skip. Reordering the struct means changing them too.
Expect same()
{
    return { Expect::Same };
}
// Expects an integer atom, not just a number of that value. The table uses it for Number as well,
// because "12", null and true come out as integer atoms there. The value is held as a double so
// that 4294967295 fits.
Expect intOf(double v)
{
    return { Expect::Int, v };
}
Expect doubleOf(double v)
{
    return { Expect::Double, v };
}
Expect boolOf(bool v)
{
    return { Expect::Bool, v ? 1.0 : 0.0 };
}
Expect textOf(const char* t)
{
    return { Expect::Text, 0, t };
}
Expect exactly(Atom a)
{
    return { Expect::Exact, 0, nullptr, a };
}
Expect typeError()
{
    return { Expect::TypeError };
}

// NaN compares unequal to itself, so the Double check tests for it with isnan before it tries
// equality.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
    BuiltinType type;
    Value value;
    Expect expect;
};

// Rows are independent of each other. Conversion to int and uint truncates toward zero and then
// wraps to 32 bits: -1.5 becomes -1, which as uint is 4294967295. Undefined gives 0 for int but
// NaN for Number, while null gives 0 for both uint and Number. The types that only check the kind
// turn undefined into a null atom and raise for a value of the wrong kind.
const Case kPrimitiveCases[] = {
    { kBuiltinAny, Undef, same() },
    { kBuiltinAny, Str12, same() },
    { kBuiltinBoolean, True, same() },
    { kBuiltinBoolean, Undef, boolOf(false) },
    { kBuiltinBoolean, Int0, boolOf(false) },
    { kBuiltinBoolean, Int5, boolOf(true) },
    { kBuiltinBoolean, NaN_, boolOf(false) },
    { kBuiltinBoolean, StrEmpty, boolOf(false) },
    { kBuiltinBoolean, Str12, boolOf(true) },
    { kBuiltinInt, IntM1, same() },
    { kBuiltinInt, D2_5, intOf(2) },
    { kBuiltinInt, DM1_5, intOf(-1) },
    { kBuiltinInt, D2p32p1, intOf(1) },
    { kBuiltinInt, Int2p40, intOf(0) }, // wider than 32 bits: wraps
    { kBuiltinInt, NaN_, intOf(0) },
    { kBuiltinInt, Undef, intOf(0) },
    { kBuiltinInt, True, intOf(1) },
    { kBuiltinInt, Str12, intOf(12) },
    { kBuiltinUint, Int5, same() },
    { kBuiltinUint, IntM1, intOf(4294967295.0) },
    { kBuiltinUint, DM1_5, intOf(4294967295.0) },
    { kBuiltinUint, Int2p40, intOf(0) },
    { kBuiltinUint, Str12, intOf(12) },
    { kBuiltinUint, Null, intOf(0) },
    { kBuiltinNumber, D2_5, same() },
    { kBuiltinNumber, Int5, same() },
    { kBuiltinNumber, Str12, intOf(12) },
    { kBuiltinNumber, Undef, doubleOf(kNaN) },
    { kBuiltinNumber, Null, intOf(0) },
    { kBuiltinNumber, True, intOf(1) },
    { kBuiltinObject, Undef, exactly(kNullObjectAtom) },
    { kBuiltinObject, Null, same() },
    { kBuiltinObject, Str12, same() },
    { kBuiltinObject, Int5, same() },
    { kBuiltinString, Str12, same() },
    { kBuiltinString, Undef, exactly(kNullStringAtom) },
    { kBuiltinString, NullObj, exactly(kNullStringAtom) },
    { kBuiltinString, Int5, textOf("5") },
    { kBuiltinString, True, textOf("true") },
    { kBuiltinString, D2_5, textOf("2.5") },
    { kBuiltinVoid, Undef, same() },
    { kBuiltinVoid, Null, exactly(kUndefinedAtom) },
    { kBuiltinVoid, Int5, typeError() },
    { kBuiltinNamespace, Str12, typeError() },
    { kBuiltinNamespace, Undef, exactly(kNullObjectAtom) },
    { kBuiltinArray, Int5, typeError() },
    { kBuiltinArray, NullObj, same() },
};

class BuiltinTypeCoercionTest : public CoreFixture {
protected:
    // Turns a label into an atom at run time. The static table can hold only labels, because the
    // double and string atoms need the fixture's core.
    Atom atomOf(Value v)
    {
        switch (v) {
        case Undef:
            return kUndefinedAtom;
        case Null:
            return kNullAtom;
        case NullObj:
            return kNullObjectAtom;
        case True:
            return kTrueAtom;
        case False:
            return kFalseAtom;
        case Int0:
            return TvmCore::intToAtom(0);
        case IntM1:
            return TvmCore::intToAtom(-1);
        case Int5:
            return TvmCore::intToAtom(5);
        case Int2p40:
            // The payload sits above three tag bits, so setting bit 43 stores 2^40.
            return (Atom(1) << 43) | kIntegerKind;
        case D2_5:
            return core()->doubleToAtom(2.5);
        case DM1_5:
            return core()->doubleToAtom(-1.5);
        case D2p32p1:
            return core()->doubleToAtom(4294967297.0);
        case NaN_:
            return core()->nanAtom();
        case Str12:
            return core()->internStringLatin1("12")->toAtom();
        case StrEmpty:
            return core()->emptyString()->toAtom();
        }
        // Every label returns inside the switch, so this line only gives the function a value on
        // its last path.
        return kUndefinedAtom;
    }
    // With a toplevel, errors are raised.
    Toplevel* toplevel() { return m_toplevel.get(); }

    // Runs the coercion for its error and answers the error id, which the caller compares. The
    // class is checked here, and only when something was raised.
    int32_t typeErrorOf(Atom atom, const Traits* traits)
    {
        const error_test::RaisedScriptError e
            = error_test::raisedErrorOf([&] { coerceToBuiltinType(core(), atom, traits, toplevel()); });
        if (e.raised) {
            EXPECT_EQ(e.classNumber, kClassTypeError) << e.message;
        }
        return e.id;
    }

private:
    error_test::ErrorToplevel m_toplevel { core() };
};

TEST_F(BuiltinTypeCoercionTest, PrimitiveTypesConvertOtherTypesCheckTheKind)
{
    for (const Case& c : kPrimitiveCases) {
        SCOPED_TRACE("type " + std::to_string(int(c.type)) + ", value " + std::to_string(int(c.value)));
        // A type with no base: these rows depend on the builtin type alone.
        Traits traits(c.type, nullptr);
        const Atom in = atomOf(c.value);
        // Raising rows leave the loop here because they produce no atom to inspect. The TypeError
        // case at the end of the switch only completes it.
        if (c.expect.kind == Expect::TypeError) {
            EXPECT_EQ(typeErrorOf(in, &traits), 1034);
            continue;
        }
        const Atom out = coerceToBuiltinType(core(), in, &traits, toplevel());
        switch (c.expect.kind) {
        case Expect::Same:
            // Compares the atom words, so a double or string must come back as the very same atom
            // and not as an equal copy.
            EXPECT_EQ(out, in);
            break;
        case Expect::Int:
            // An assertion, because reading an integer payload from another kind of atom would
            // make the next comparison meaningless.
            ASSERT_TRUE(atomIsInt(out));
            EXPECT_EQ(double(atomIntValue(out)), c.expect.number);
            break;
        case Expect::Double:
            ASSERT_TRUE(atomIsDouble(out));
            if (std::isnan(c.expect.number))
                EXPECT_TRUE(std::isnan(atomDoubleValue(out)));
            else
                EXPECT_EQ(atomDoubleValue(out), c.expect.number);
            break;
        case Expect::Bool:
            EXPECT_EQ(out, c.expect.number != 0 ? kTrueAtom : kFalseAtom);
            break;
        case Expect::Text:
            ASSERT_TRUE(atomIsString(out));
            // Qualified to mean the function that reads a String, not the helper above that builds
            // an Expect.
            EXPECT_EQ(tvmplus::textOf(String::fromAtom(out)), c.expect.text);
            break;
        case Expect::Exact:
            EXPECT_EQ(out, c.expect.exact);
            break;
        case Expect::TypeError:
            break;
        }
    }
}

TEST_F(BuiltinTypeCoercionTest, NoTraitsLeavesTheAtomAlone)
{
    // The 2^40 integer shows that no narrowing happens without a type, and the string and the
    // double that neither is converted.
    for (Value v : { Undef, Int2p40, Str12, D2_5 }) {
        const Atom in = atomOf(v);
        EXPECT_EQ(coerceToBuiltinType(core(), in, nullptr, toplevel()), in);
    }
}

// The smallest concrete ScriptObject. The test needs an instance only for the traits it is
// constructed with.
class PlainObject : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    Atom defaultValue() override { return kUndefinedAtom; }
    String* defaultStringValue() override { return nullptr; }
};

// Class types: an object of the class or a subclass passes unchanged,
// anything else is TypeError 1034; undefined and null become null.
TEST_F(BuiltinTypeCoercionTest, ClassTypesTakeInstancesOfTheClassAndItsSubclasses)
{
    // The base chain is circle, shape, object, while other hangs directly below object. This gives
    // an exact class, a superclass and an unrelated sibling to coerce to.
    Traits object(kBuiltinObject, nullptr);
    Traits shape(kBuiltinNone, &object);
    Traits circle(kBuiltinNone, &shape);
    Traits other(kBuiltinNone, &object);
    auto* aCircle = new (gc(), kCountedObjectFlags) PlainObject(&circle);
    const Atom circleAtom = aCircle->toAtom();

    EXPECT_EQ(coerceToBuiltinType(core(), circleAtom, &shape, toplevel()), circleAtom);
    EXPECT_EQ(coerceToBuiltinType(core(), circleAtom, &circle, toplevel()), circleAtom);
    EXPECT_EQ(coerceToBuiltinType(core(), kUndefinedAtom, &shape, toplevel()), kNullObjectAtom);
    EXPECT_EQ(coerceToBuiltinType(core(), kNullAtom, &shape, toplevel()), kNullObjectAtom);
    // A shared base is not enough: going up from circle meets shape and object, never other.
    EXPECT_EQ(typeErrorOf(circleAtom, &other), 1034);
    EXPECT_EQ(typeErrorOf(TvmCore::intToAtom(1), &shape), 1034);
    EXPECT_EQ(typeErrorOf(core()->internStringLatin1("s")->toAtom(), &shape), 1034);
}

} // namespace
} // namespace tvmplus
