// runtime/vm/exec/tests/AotArithmeticTest.cpp
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/vm/exec/AotArithmetic.h"
#include "runtime/vm/exec/tests/EntryPointFixture.h"

namespace tvmplus {
namespace {

// Runs the same operands through compiled code's addition (aotAdd) and the interpreter's
// (addAtoms) and compares the results as text. The text names the kind of the result as well as
// its value, so an int atom and a boxed double of equal value count as different. Where the two
// forms agree, a test loops over both through the AddForm pointer type; where they differ, it
// calls them by name. The probe objects count the requests for their primitive value and their
// string value, which shows the path an addition took and not just its outcome.
class AotArithmeticTest : public EntryPointFixture {
protected:
    using AddForm = Atom (*)(TvmCore*, Atom, Atom);

    // The result of an addition as text: strings quoted, numbers by value
    // with their kind, so one table serves both forms.
    std::string describe(Atom a)
    {
        if (atomIsString(a))
            return "\"" + text(a) + "\"";
        if (atomIsInt(a))
            return "int " + std::to_string(atomIntValue(a));
        if (atomIsDouble(a)) {
            const double x = atomDoubleValue(a);
            // NaN gets a fixed text here because what printf writes for it, sign included, varies
            // between C libraries.
            if (std::isnan(x))
                return "double NaN";
            // Seventeen significant digits tell any two doubles apart, while %g drops trailing
            // zeros, so 1.5 prints as "double 1.5". The longest text is 31 characters plus the
            // terminator, which fits the buffer.
            char buffer[40];
            std::snprintf(buffer, sizeof buffer, "double %.17g", x);
            return buffer;
        }
        // Other kinds, such as null or a boolean, come out as the raw atom, so an unexpected
        // result still shows in the failure message.
        return "atom " + std::to_string(a);
    }
};

struct AddRow {
    const char* name;
    Atom left;
    Atom right;
    const char* expected;
};

// Cases where the two forms agree.
TEST_F(AotArithmeticTest, BothFormsAgreeOnPrimitives)
{
    // Without a string operand the values add as numbers: null counts as 0, true as 1, undefined
    // as NaN, and the namespace "5" gives 5 + 1 = 6. A whole sum of two doubles comes back as an
    // int atom, as 0.5 + 0.5 does.
    const std::vector<AddRow> rows = {
        { "int + double", intToAtom(1), num(0.5), "double 1.5" },
        { "double + double", num(0.25), num(0.5), "double 0.75" },
        { "sum back to an int", num(0.5), num(0.5), "int 1" },
        { "string + int", str("a"), intToAtom(1), "\"a1\"" },
        { "int + string", intToAtom(1), str("a"), "\"1a\"" },
        { "double + string", num(0.5), str("x"), "\"0.5x\"" },
        { "string + string", str("ab"), str("cd"), "\"abcd\"" },
        { "string + null", str("a"), kNullAtom, "\"anull\"" },
        { "null string + string", kNullStringAtom, str("a"), "\"nulla\"" },
        { "string + undefined", str("a"), kUndefinedAtom, "\"aundefined\"" },
        { "null + int", kNullAtom, intToAtom(1), "int 1" },
        { "undefined + int", kUndefinedAtom, intToAtom(1), "double NaN" },
        { "true + true", kTrueAtom, kTrueAtom, "int 2" },
        { "boolean + string", kFalseAtom, str("!"), "\"false!\"" },
        { "namespace + int", ns("5"), intToAtom(1), "int 6" },
    };
    for (AddForm form : { AddForm(aotAdd), AddForm(addAtoms) }) {
        SCOPED_TRACE(form == AddForm(aotAdd) ? "aotAdd" : "addAtoms");
        for (const AddRow& r : rows) {
            SCOPED_TRACE(r.name);
            EXPECT_EQ(describe(form(core(), r.left, r.right)), r.expected);
        }
    }
}

// Compiled code's sum is a double made an atom, so a sum past 32 bits is
// boxed; the interpreter keeps int atoms up to 2^53.
TEST_F(AotArithmeticTest, IntSumsPast32BitsAreBoxedByCompiledCode)
{
    // The operands step just past either end of the int32 range. Both forms reach the same number,
    // so only the kind that describe prints separates them.
    EXPECT_EQ(describe(aotAdd(core(), intToAtom(INT32_MAX), intToAtom(1))), "double 2147483648");
    EXPECT_EQ(describe(aotAdd(core(), intToAtom(INT32_MIN), intToAtom(-1))), "double -2147483649");
    EXPECT_EQ(describe(addAtoms(core(), intToAtom(INT32_MAX), intToAtom(1))), "int 2147483648");
    EXPECT_EQ(describe(addAtoms(core(), intToAtom(INT32_MIN), intToAtom(-1))), "int -2147483649");
}

TEST_F(AotArithmeticTest, IntAtomSumsLeaveTheIntRangeAsBoxedDoubles)
{
    // The upper bound is exclusive and the lower one inclusive: kIntAtomMax - 1 and kIntAtomMin
    // are the outermost int atoms, and one step beyond either gives a double.
    const Atom max = int53ToAtom(kIntAtomMax - 1);
    const Atom min = int53ToAtom(kIntAtomMin);
    EXPECT_EQ(addAtoms(core(), max, intToAtom(-1)), int53ToAtom(kIntAtomMax - 2)) << "stays an int atom";
    EXPECT_EQ(addAtoms(core(), min, intToAtom(0)), min);
    const Atom up = addAtoms(core(), max, intToAtom(1));
    ASSERT_TRUE(atomIsDouble(up));
    EXPECT_EQ(atomDoubleValue(up), 9007199254740992.0);
    const Atom down = addAtoms(core(), min, intToAtom(-1));
    ASSERT_TRUE(atomIsDouble(down));
    // This literal has no double of its own and rounds to -9007199254740992, so the comparison is
    // with that rounded value.
    EXPECT_EQ(atomDoubleValue(down), -9007199254740993.0);
}

// An object meeting a string: the interpreter's form asks for the object's
// string at once, compiled code's form takes its primitive value first.
TEST_F(AotArithmeticTest, ObjectPlusStringDiffersBetweenTheForms)
{
    // A new probe for each addition keeps the call counts separate. Its primitive (7) and its
    // string ("[seven]") differ, so the text also shows which was used.
    ConversionProbeObject* o = object(objectTraits, intToAtom(7), "[seven]");
    EXPECT_EQ(describe(aotAdd(core(), o->toAtom(), str("!"))), "\"7!\"");
    EXPECT_EQ(o->defaultValueCalls, 1);
    EXPECT_EQ(o->defaultStringValueCalls, 0);

    ConversionProbeObject* p = object(objectTraits, intToAtom(7), "[seven]");
    EXPECT_EQ(describe(addAtoms(core(), p->toAtom(), str("!"))), "\"[seven]!\"");
    EXPECT_EQ(p->defaultValueCalls, 0);
    EXPECT_EQ(p->defaultStringValueCalls, 1);

    // A string on the left goes straight to concatenation in both forms.
    ConversionProbeObject* q = object(objectTraits, intToAtom(7), "[seven]");
    // In compiled code the side therefore matters: object first gives "7!", string first gives
    // "![seven]".
    EXPECT_EQ(describe(aotAdd(core(), str("!"), q->toAtom())), "\"![seven]\"");
    EXPECT_EQ(q->defaultValueCalls, 0);
}

// The bracketed strings would appear in a result if an addition used an object's string instead of
// its primitive.
TEST_F(AotArithmeticTest, ObjectsAddByTheirPrimitives)
{
    ConversionProbeObject* a = object(objectTraits, intToAtom(2), "[two]");
    ConversionProbeObject* b = object(objectTraits, num(0.5), "[half]");
    ConversionProbeObject* s = object(objectTraits, str("s"), "[s]");
    for (AddForm form : { AddForm(aotAdd), AddForm(addAtoms) }) {
        EXPECT_EQ(describe(form(core(), a->toAtom(), b->toAtom())), "double 2.5");
        EXPECT_EQ(describe(form(core(), a->toAtom(), kNullAtom)), "int 2");
        EXPECT_EQ(describe(form(core(), intToAtom(1), s->toAtom())), "\"1s\"") << "a primitive string joins";
    }
}

TEST_F(AotArithmeticTest, DateOperandsJoinAsStrings)
{
    // The last 1 in "Sun Sep 9 20011" is the joined operand. Adding by number would have given
    // 1000000000001 instead.
    ConversionProbeObject* date = object(dateTraits, num(1e12), "Sun Sep 9 2001");
    for (AddForm form : { AddForm(aotAdd), AddForm(addAtoms) }) {
        EXPECT_EQ(describe(form(core(), date->toAtom(), intToAtom(1))), "\"Sun Sep 9 20011\"");
        EXPECT_EQ(describe(form(core(), intToAtom(1), date->toAtom())), "\"1Sun Sep 9 2001\"");
    }
    EXPECT_EQ(date->defaultValueCalls, 0) << "a date is never asked for its number";
}

TEST_F(AotArithmeticTest, ConcatStringsCountsNullAsNull)
{
    EXPECT_EQ(textOf(aotConcatStrings(frame(), latin1("a"), latin1("b"))), "ab");
    EXPECT_EQ(textOf(aotConcatStrings(frame(), nullptr, latin1("b"))), "nullb");
    EXPECT_EQ(textOf(aotConcatStrings(frame(), latin1("a"), nullptr)), "anull");
    // The expected text is split in two because a hex escape takes in all the hex digits that
    // follow, and "b" is one. U+03B1 has the low byte 0xB1.
    EXPECT_EQ(textOf(aotConcatStrings(frame(), wide(u"\u03b1"), latin1("b"))),
        "\xb1"
        "b")
        << "widths mix (the low byte of each unit shown)";
}

} // namespace
} // namespace tvmplus
