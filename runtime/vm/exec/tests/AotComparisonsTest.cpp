// runtime/vm/exec/tests/AotComparisonsTest.cpp
#include <limits>
#include <vector>

#include "runtime/vm/exec/AotComparisons.h"
#include "runtime/vm/exec/tests/EntryPointFixture.h"

namespace tvmplus {
namespace {

// Checks the equality and relational entry points that compiled code calls on atoms, and the
// equality of String pointers. The atom tests are driven by tables built inside the test, since
// their operands come from the fixture's core. An equality row runs through loose and strict
// equality in both operand orders, while an order row runs through three relational tests in the
// order given. The string test instead varies how equal text is stored.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class AotComparisonsTest : public EntryPointFixture { };

// The two results are separate columns because loose equality converts between kinds and strict
// equality does not. No row is strictly equal without being loosely equal.
struct EqualityRow {
    const char* name;
    Atom a;
    Atom b;
    bool equals;
    bool strictEquals;
};

TEST_F(AotComparisonsTest, EqualityOverTheKinds)
{
    // Two objects with the same primitive and string: they must differ from each other, as objects
    // compare by identity, yet each has a primitive that loosely equals 1.
    ConversionProbeObject* o = object(objectTraits, intToAtom(1), "1");
    ConversionProbeObject* p = object(objectTraits, intToAtom(1), "1");
    const Atom s = str("abc");
    const Atom n = ns("urn:a");
    // Int atoms and boxed doubles count as one number type, so 3 equals a boxed 3 even strictly.
    // NaN is compared with the very same atom, which a shortcut on identical atoms would wrongly
    // call equal. Null does not turn into 0 here, so it differs from false.
    const std::vector<EqualityRow> rows = {
        { "null kinds", kNullAtom, kNullStringAtom, true, true },
        { "null and undefined", kNullObjectAtom, kUndefinedAtom, true, false },
        { "undefined", kUndefinedAtom, kUndefinedAtom, true, true },
        { "int and boxed double", intToAtom(3), boxed(3), true, true },
        { "int and double 3.5", intToAtom(3), num(3.5), false, false },
        { "NaN and itself", core()->nanAtom(), core()->nanAtom(), false, false },
        { "NaN boxes", num(kNaN), num(kNaN), false, false },
        { "zero and -0", intToAtom(0), num(-0.0), true, true },
        { "same string", s, s, true, true },
        { "equal strings", str("abc"), str("abc"), true, true },
        { "widths of one text", str("ab"), wide(u"ab")->toAtom(), true, true },
        { "different strings", str("abc"), str("abd"), false, false },
        { "string and number", str("1"), intToAtom(1), true, false },
        { "string and true", str("1"), kTrueAtom, true, false },
        { "booleans", kTrueAtom, kTrueAtom, true, true },
        { "true and false", kTrueAtom, kFalseAtom, false, false },
        { "null and false", kNullAtom, kFalseAtom, false, false },
        { "undefined and 0", kUndefinedAtom, intToAtom(0), false, false },
        { "same object", o->toAtom(), o->toAtom(), true, true },
        { "alike objects", o->toAtom(), p->toAtom(), false, false },
        { "object and its primitive", o->toAtom(), intToAtom(1), true, false },
        { "string and object", str("1"), o->toAtom(), true, false },
        { "same namespace", n, n, true, true },
        { "namespaces of one URI", n, ns("urn:a"), true, false },
        { "object and null", o->toAtom(), kNullAtom, false, false },
    };
    for (const EqualityRow& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(aotEquals(frame(), r.a, r.b), r.equals);
        // Swapping the operands covers code that picks its path by the kind of the left one.
        EXPECT_EQ(aotEquals(frame(), r.b, r.a), r.equals) << "symmetric";
        EXPECT_EQ(aotStrictEquals(frame(), r.a, r.b), r.strictEquals);
        EXPECT_EQ(aotStrictEquals(frame(), r.b, r.a), r.strictEquals) << "symmetric";
    }
}

TEST_F(AotComparisonsTest, StringEqualsByValueAcrossStorage)
{
    String* narrow = latin1("hello world");
    // Takes units 6 to 10, "world", so its text starts partway into another string's.
    String* slice = narrow->substring(6, 11); // dependent on narrow
    EXPECT_TRUE(aotStringEquals(frame(), slice, latin1("world")));
    EXPECT_TRUE(aotStringEquals(frame(), wide(u"world"), slice));
    EXPECT_TRUE(aotStringEquals(frame(), narrow, narrow));
    EXPECT_TRUE(aotStringEquals(frame(), nullptr, nullptr));
    // A null String equals only another null, neither the text "null" nor an empty string.
    EXPECT_FALSE(aotStringEquals(frame(), nullptr, latin1("null")));
    EXPECT_FALSE(aotStringEquals(frame(), latin1(""), nullptr));
    // "worle" has the right length and differs in the last unit; "worl" matches as far as it goes
    // and differs only in length.
    EXPECT_FALSE(aotStringEquals(frame(), latin1("worle"), slice));
    EXPECT_FALSE(aotStringEquals(frame(), latin1("worl"), slice));
}

// The columns can't be derived from one another: with NaN, both less and greaterEquals are false,
// so a >= b is not the negation of a < b.
struct OrderRow {
    const char* name;
    Atom a;
    Atom b;
    bool less;
    bool lessEquals;
    bool greaterEquals;
};

// a < b, a <= b and a >= b; a NaN operand makes all three false.
TEST_F(AotComparisonsTest, RelationalTestsAndNaN)
{
    ConversionProbeObject* two = object(objectTraits, intToAtom(2));
    // Two strings compare by their units, so "B" (66) comes before "a" (97) and "10" before "9".
    // If one side is a number the other is converted: "10" against 9 compares 10 with 9, and "x"
    // becomes NaN. Null counts as 0 here, unlike in the equality table.
    const std::vector<OrderRow> rows = {
        { "ints", intToAtom(1), intToAtom(2), true, true, false },
        { "equal ints", intToAtom(2), intToAtom(2), false, true, true },
        { "int payloads past 32 bits", int53ToAtom(int64_t(1) << 40), intToAtom(-1), false, false, true },
        { "int and double", intToAtom(1), num(1.5), true, true, false },
        { "equal mixed", intToAtom(1), boxed(1), false, true, true },
        { "NaN left", core()->nanAtom(), intToAtom(1), false, false, false },
        { "NaN right", intToAtom(1), core()->nanAtom(), false, false, false },
        { "undefined", kUndefinedAtom, intToAtom(0), false, false, false },
        { "NaN string", str("x"), intToAtom(0), false, false, false },
        { "equal strings", str("ab"), str("ab"), false, true, true },
        { "prefix string", str("a"), str("ab"), true, true, false },
        { "strings by units", str("B"), str("a"), true, true, false },
        { "numeric strings", str("10"), str("9"), true, true, false },
        { "string and number", str("10"), intToAtom(9), false, false, true },
        { "null and zero", kNullAtom, intToAtom(0), false, true, true },
        { "object by valueOf", two->toAtom(), intToAtom(3), true, true, false },
    };
    // Pairs run in one order only, as swapping them changes the answers; NaN therefore has a row
    // for either side.
    for (const OrderRow& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(aotLessThan(frame(), r.a, r.b), r.less);
        EXPECT_EQ(aotLessEquals(frame(), r.a, r.b), r.lessEquals);
        EXPECT_EQ(aotGreaterEquals(frame(), r.a, r.b), r.greaterEquals);
    }
}

} // namespace
} // namespace tvmplus
