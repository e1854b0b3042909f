// runtime/builtins/tests/ArraySortTest.cpp: sort and sortOn: comparators,
// options, argument errors, the compatibility forms, and a quicksort that
// stays in bounds whatever the comparator answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "runtime/builtins/classes/ArraySort.h"
#include "runtime/builtins/tests/ArrayTestSupport.h"
#include "runtime/vm/core/String.h"

namespace tvmplus::array_sort_test {
namespace {

// Runs script's sort and sortOn through the functions found on the Array prototype, so receivers,
// options and comparators pass as atoms. Each test builds an array, calls one of the two, then
// reads the array back by index or as comma-joined text, where a hole shows as "_". The indexed
// form is read from the returned array instead, because it leaves its source in the old order.
// Refused arguments come back as an error id in the outcome. Compatibility bits are state on the
// core and outlast the call that sets them.
class ArraySortTest : public array_test::ArrayFixture {
protected:
    prototype_test::Outcome sort(ScriptObject* a, std::vector<Atom> args = {})
    {
        return call(function(arrayClass(), "sort"), a->toAtom(), std::move(args));
    }
    prototype_test::Outcome sortOn(ScriptObject* a, Atom names, Atom options = kZeroIntAtom)
    {
        return call(function(arrayClass(), "sortOn"), a->toAtom(), { names, options });
    }
    ArrayObject* strings(std::vector<const char*> texts)
    {
        std::vector<Atom> atoms;
        for (const char* t : texts)
            atoms.push_back(str(t));
        return array(atoms);
    }
    ScriptObject* record(std::vector<std::pair<const char*, Atom>> fields)
    {
        ScriptObject* o = plainObject();
        for (const auto& [name, value] : fields)
            o->setAtomProperty(str(name), value);
        return o;
    }
    // Changes only the given flag: the other bits are taken from the current flags and written
    // back. Nothing restores the former value, so a setting holds until the next call.
    void withCompatibility(uint32_t flag, bool set)
    {
        const uint32_t bits = core()->currentCompatibilityFlags();
        core()->setDefaultCompatibilityBits(set ? bits | flag : bits & ~flag);
    }
};

TEST_F(ArraySortTest, OptionsChooseTheComparator)
{
    struct Case {
        std::vector<int32_t> values;
        int32_t options; // -1: no argument
        const char* expected;
    };
    // Without options the values compare as text, so 10 sorts before 9 because "1" comes before
    // "9". The numeric option gives 1,9,10 for the same input, and negatives order by value, -20
    // before -5.
    const Case cases[] = {
        { { 10, 9, 1 }, -1, "1,10,9" },
        { { 10, 9, 1 }, ArraySort::kNumeric, "1,9,10" },
        { { 10, 9, 1 }, ArraySort::kNumeric | ArraySort::kDescending, "10,9,1" },
        { { -5, 3, -20 }, ArraySort::kNumeric, "-20,-5,3" },
    };
    for (const Case& c : cases) {
        ArrayObject* a = ints(c.values);
        // A negative options value becomes an empty argument list, which tests the default path
        // rather than an explicit zero.
        const auto out
            = sort(a, c.options < 0 ? std::vector<Atom> {} : std::vector<Atom> { intToAtom(c.options) });
        ASSERT_EQ(out.errorId, 0) << out.thrown;
        // A plain sort works in place and returns its receiver, hence the comparison of atoms and
        // not of contents.
        EXPECT_EQ(out.value, a->toAtom());
        EXPECT_EQ(elements(a), c.expected) << c.options;
    }
    ArrayObject* letters = strings({ "A", "b", "C" });
    // The expected order needs both flags: descending by code unit alone would give b,C,A, since
    // lower case lies above upper case.
    sort(letters, { intToAtom(ArraySort::kDescending | ArraySort::kCaseInsensitive) });
    EXPECT_EQ(elements(letters), "C,b,A");
    ArrayObject* numbersAsText = strings({ "10", "9" });
    // Numeric sorting converts texts to numbers, so "9" comes before "10"; text order would leave
    // the input as it is.
    sort(numbersAsText, { intToAtom(ArraySort::kNumeric) });
    EXPECT_EQ(elements(numbersAsText), "9,10");

    // Undefined values go after the sorted ones, holes after those.
    ArrayObject* withHole = array({ str("b"), kUndefinedAtom, str("a") });
    // Growing the length past the three stored values makes index 3 a hole, which is distinct from
    // the undefined stored at index 1.
    withHole->setLength(4);
    sort(withHole);
    EXPECT_EQ(elements(withHole), "a,b,undefined,_");
    EXPECT_EQ(withHole->getLength(), 4u);
}

TEST_F(ArraySortTest, UniqueIndexedAndRefusedSorts)
{
    ArrayObject* dup = ints({ 1, 2, 1 });
    // Two equal elements make a unique sort answer 0 instead of the array, and the elements keep
    // their former order.
    EXPECT_EQ(sort(dup, { intToAtom(ArraySort::kUniqueSort) }).value, kZeroIntAtom);
    EXPECT_EQ(elements(dup), "1,2,1");
    // Two undefined values count as duplicates too, although they take no part in the ordering of
    // the other values.
    ArrayObject* undefinedTwice = array({ kUndefinedAtom, intToAtom(1), kUndefinedAtom });
    EXPECT_EQ(sort(undefinedTwice, { intToAtom(ArraySort::kUniqueSort) }).value, kZeroIntAtom);

    ArrayObject* cab = strings({ "c", "a", "b" });
    // Position i of the result holds the old index of the i-th smallest element: "a" was at 1, "b"
    // at 2 and "c" at 0, which gives 1,2,0.
    const auto indexed = sort(cab, { intToAtom(ArraySort::kReturnIndexedArray) });
    ASSERT_TRUE(atomIsObject(indexed.value));
    EXPECT_EQ(elements(atomPointer<ScriptObject>(indexed.value)), "1,2,0");
    EXPECT_EQ(elements(cab), "c,a,b");

    ArrayObject* withUndefined = array({ intToAtom(1), kUndefinedAtom, intToAtom(2) });
    // A numeric sort refuses an undefined element with error 1034 and leaves the array as it was,
    // unlike the default sort, which moves undefined to the end.
    EXPECT_EQ(sort(withUndefined, { intToAtom(ArraySort::kNumeric) }).errorId, 1034);
    EXPECT_EQ(elements(withUndefined), "1,undefined,2");

    auto* compare = native([](Atom, const std::vector<Atom>&) { return intToAtom(0); });
    // Three refused argument lists: a comparator followed by undefined as its options, a text as
    // the only argument, and null. Each runs on a fresh array.
    for (std::vector<Atom> args : { std::vector<Atom> { compare->toAtom(), kUndefinedAtom },
             std::vector<Atom> { str("f") }, std::vector<Atom> { kNullObjectAtom } }) {
        EXPECT_EQ(sort(ints({ 2, 1 }), args).errorId, 1034);
    }
}

// Runs of plain numbers or texts sort their keys beside the indexes; the
// order of ties, which indexed results show, is the general form's.
TEST_F(ArraySortTest, TiesKeepTheirOrderInEveryForm)
{
    const double inf = INFINITY;
    const double nan = NAN;
    struct Case {
        std::vector<Atom> values;
        int32_t options;
        const char* expected;
    };
    const auto n = [this](double d) { return core()->doubleToAtom(d); };
    const int32_t numericIndexed = ArraySort::kNumeric | ArraySort::kReturnIndexedArray;
    // The expected indexes pin the exact order of ties, which is not simply first come, first
    // served. In the first input 3 stands at 0, 2 and 5: ascending gives 0,2,5 but descending
    // gives 2,5,0. NaN sorts above infinity, so it comes last ascending and first descending, and
    // the text "1" ties with the number 1. A change to pivot choice or partitioning can break
    // these rows while the values still come out sorted.
    const Case cases[] = {
        { { intToAtom(3), intToAtom(1), intToAtom(3), intToAtom(2), intToAtom(1), intToAtom(3), intToAtom(0),
              intToAtom(2) },
            numericIndexed, "6,1,4,3,7,0,2,5" },
        { { intToAtom(3), intToAtom(1), intToAtom(3), intToAtom(2), intToAtom(1), intToAtom(3), intToAtom(0),
              intToAtom(2) },
            numericIndexed | ArraySort::kDescending, "2,5,0,7,3,1,4,6" },
        { { n(inf), intToAtom(1), n(inf), n(nan), n(-inf), n(nan), n(1.5), n(1), str("1") }, numericIndexed,
            "4,8,7,1,6,0,2,3,5" },
        { { n(inf), intToAtom(1), n(inf), n(nan), n(-inf), n(nan), n(1.5), n(1), str("1") },
            numericIndexed | ArraySort::kDescending, "3,5,0,2,6,8,1,7,4" },
        { { str("b"), str("a"), str("b"), str("c"), str("a"), str("b"), intToAtom(1) },
            ArraySort::kReturnIndexedArray, "6,1,4,2,0,5,3" },
        { { str("B"), str("a"), str("b"), str("A"), str("c"), str("C") },
            ArraySort::kReturnIndexedArray | ArraySort::kCaseInsensitive, "3,1,2,0,4,5" },
    };
    for (const Case& c : cases) {
        const auto out = sort(array(c.values), { intToAtom(c.options) });
        ASSERT_EQ(out.errorId, 0) << out.thrown;
        ASSERT_TRUE(atomIsObject(out.value));
        EXPECT_EQ(elements(atomPointer<ScriptObject>(out.value)), c.expected) << c.options;
    }
    // Texts sharing their first four units, proper prefixes, the empty
    // text and a unit above the 8-bit range.
    ArrayObject* texts = strings({ "abcdX", "abcd", "abc", "", "abcdA", "abcd" });
    texts->push(core()->newStringUTF16(u"ab\u0100", 3)->toAtom());
    texts->push(core()->newStringUTF16(u"abcd\u0100", 5)->toAtom());
    sort(texts);
    // Comparison goes unit by unit, and a prefix sorts before its extensions. The text with unit
    // 0x100 in third place comes last, because that unit exceeds the "c" of the others, whatever
    // follows.
    EXPECT_EQ(elements(texts), ",abc,abcd,abcd,abcdA,abcdX,abcd\u0100,ab\u0100");

    // A long run of ties: the same order as when one key is an object of
    // the same number, which takes the general form.
    std::vector<Atom> many;
    // The keys run through 0 to 12, so each of the 13 values occurs 15 or 16 times among the 200
    // elements.
    for (int32_t i = 0; i < 200; ++i)
        many.push_back(intToAtom((i * 7919) % 13));
    const auto plain = sort(array(many), { intToAtom(numericIndexed) });
    // Element 0 was the number 0; an array holding 0 converts to the same number, so the keys stay
    // equal and only the form of the sort changes.
    many[0] = array({ intToAtom(0) })->toAtom();
    const auto general = sort(array(many), { intToAtom(numericIndexed) });
    ASSERT_TRUE(atomIsObject(plain.value) && atomIsObject(general.value));
    EXPECT_EQ(
        elements(atomPointer<ScriptObject>(plain.value)), elements(atomPointer<ScriptObject>(general.value)));
}

TEST_F(ArraySortTest, ScriptComparatorForms)
{
    int calls = 0;
    // Answers 0.5: counts as greater under flag 0x100, as equal without.
    auto* half = native([&, this](Atom receiver, const std::vector<Atom>& args) {
        ++calls;
        EXPECT_EQ(args.size(), 2u);
        EXPECT_TRUE(atomIsObject(receiver)) << "the comparator's receiver is the sorted object";
        return core()->doubleToAtom(0.5);
    });
    // With the flag set, 0.5 puts 2 after 1 and the pair is swapped; without it the pair ties and
    // stays. The last pass leaves the flag cleared for the rest of the test.
    for (bool flag : { true, false }) {
        withCompatibility(ArraySort::kScriptSignFlag, flag);
        ArrayObject* a = ints({ 2, 1 });
        ASSERT_EQ(sort(a, { half->toAtom() }).errorId, 0);
        EXPECT_EQ(elements(a), flag ? "1,2" : "2,1") << flag;
    }

    // Empty and one-element arrays never call the comparator.
    calls = 0;
    sort(array(), { half->toAtom() });
    sort(ints({ 1 }), { half->toAtom() });
    EXPECT_EQ(calls, 0);

    // A random comparator over 10^5 elements ends with a permutation.
    std::mt19937 random(7);
    // The cast comes before the subtraction so that a remainder of 0 gives a signed -1. The
    // answers are -1, 0 or 1 regardless of the arguments, so they contradict each other.
    auto* chaos
        = native([&random](Atom, const std::vector<Atom>&) { return intToAtom(int32_t(random() % 3) - 1); });
    std::vector<int32_t> values(100000);
    for (uint32_t i = 0; i < values.size(); ++i)
        values[i] = int32_t(i);
    ArrayObject* big = ints(values);
    const auto sorted = sort(big, { chaos->toAtom() });
    ASSERT_EQ(sorted.errorId, 0) << sorted.thrown;
    std::vector<int64_t> after;
    for (uint32_t i = 0; i < big->getLength(); ++i)
        after.push_back(atomIntValue(big->getUintProperty(i)));
    // The input was 0 to 99999 with no repeats, so after ordering, element i must equal i; a value
    // written twice over another would break that match.
    std::sort(after.begin(), after.end());
    for (uint32_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i], int64_t(i));
}

TEST_F(ArraySortTest, SortOnFields)
{
    // One field: objects by the field, then the values that are not
    // objects in their former order.
    ScriptObject* two = record({ { "n", intToAtom(2) } });
    ScriptObject* one = record({ { "n", intToAtom(1) } });
    ArrayObject* a = array({ two->toAtom(), intToAtom(5), one->toAtom(), intToAtom(7) });
    ASSERT_EQ(sortOn(a, str("n")).errorId, 0);
    EXPECT_EQ(a->getUintProperty(0), one->toAtom());
    EXPECT_EQ(a->getUintProperty(1), two->toAtom());
    // Only the last three characters are compared, because the objects before them have a text
    // form that does not matter here.
    EXPECT_EQ(elements(a).substr(elements(a).size() - 3), "5,7");

    ScriptObject* ten = record({ { "n", intToAtom(10) } });
    ArrayObject* numeric = array({ ten->toAtom(), two->toAtom() });
    sortOn(numeric, str("n"), intToAtom(ArraySort::kNumeric));
    EXPECT_EQ(numeric->getUintProperty(0), two->toAtom());
    // Sorts the array left by the numeric pass, now 2 then 10, so the default text order has to
    // move an element to pass.
    sortOn(numeric, str("n"));
    EXPECT_EQ(numeric->getUintProperty(0), ten->toAtom()) << "text order: \"10\" before \"2\"";

    // Several fields: the first difference decides; an object without
    // the fields sorts after those that have them.
    ScriptObject* a1b2 = record({ { "a", intToAtom(1) }, { "b", intToAtom(2) } });
    ScriptObject* a1b1 = record({ { "a", intToAtom(1) }, { "b", intToAtom(1) } });
    ScriptObject* none = plainObject();
    // The object without fields starts first and a1b2 stands before a1b1, so each element has to
    // move. Both records tie on "a", and "b" decides, 1 before 2.
    ArrayObject* several = array({ none->toAtom(), a1b2->toAtom(), a1b1->toAtom() });
    ASSERT_EQ(sortOn(several, array({ str("a"), str("b") })->toAtom()).errorId, 0);
    EXPECT_EQ(several->getUintProperty(0), a1b1->toAtom());
    EXPECT_EQ(several->getUintProperty(1), a1b2->toAtom());
    EXPECT_EQ(several->getUintProperty(2), none->toAtom());

    // Per-field options: the second field descending.
    sortOn(several, array({ str("a"), str("b") })->toAtom(),
        ints({ 0, ArraySort::kDescending | ArraySort::kNumeric })->toAtom());
    // The options array runs parallel to the names: 0 for "a", descending numeric for "b". The tie
    // on "a" remains, so the record with b = 2 now leads.
    EXPECT_EQ(several->getUintProperty(0), a1b2->toAtom());
}

} // namespace
} // namespace tvmplus::array_sort_test
