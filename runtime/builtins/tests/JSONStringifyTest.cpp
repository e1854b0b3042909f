// runtime/builtins/tests/JSONStringifyTest.cpp: JSON.stringify through its
// compiled body: layout, replacers, the values it writes or leaves out,
// class instances of the reflection test block, errors passing through,
// and deep nesting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gen/builtin/Dictionary.h"
#include "gen/builtin/JSON.h"
#include "gen/builtin/Vector_int.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/JSONClass.h"
#include "runtime/builtins/tests/ReflectionProgramFixture.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus::json_stringify_test {
namespace {

using prototype_test::Outcome;

class JSONStringifyTest : public reflection_program::ReflectionProgramFixture {
protected:
    Outcome stringify(Atom value, Atom replacer = kNullObjectAtom, Atom space = kNullObjectAtom)
    {
        ClassClosure* json = builtinlib::JSON_class(toplevel());
        return callMethod(json->vtable(), builtinlib::JSONDispatch::class_stringify, json->toAtom(),
            { value, replacer, space });
    }
    std::string written(Atom value, Atom replacer = kNullObjectAtom, Atom space = kNullObjectAtom)
    {
        const Outcome out = stringify(value, replacer, space);
        EXPECT_EQ(out.errorId, 0) << out.message << out.thrown;
        return atomIsNull(out.value) ? "<null>" : text(out.value);
    }
    Atom parse(const char* text)
    {
        ClassClosure* json = builtinlib::JSON_class(toplevel());
        const Outcome out = callMethod(json->vtable(), builtinlib::JSONDispatch::class_parse, json->toAtom(),
            { str(text), kNullObjectAtom });
        EXPECT_EQ(out.errorId, 0) << text;
        return out.value;
    }
    Atom array(std::vector<Atom> values)
    {
        return arrayClassOf(toplevel())->newArrayFromValues(values.data(), uint32_t(values.size()))->toAtom();
    }
    ScriptObject* object() { return ObjectCreators::current()->newObject(toplevel()); }
    Atom num(double d) { return core()->doubleToAtom(d); }
};

TEST_F(JSONStringifyTest, Layout)
{
    const struct {
        const char* name;
        const char* json;
        Atom space;
        const char* expected;
    } cases[] = {
        { "gap of three", R"({"a":[1,2]})", intToAtom(3), "{\n   \"a\": [\n      1,\n      2\n   ]\n}" },
        { "20 is cut to ten spaces", "[1]", intToAtom(20), "[\n          1\n]" },
        { "a long String is cut to ten", "[1]", str("abcdefghijkl"), "[\nabcdefghij1\n]" },
        { "true is no space", R"({"a":1,"b":[]})", kTrueAtom, R"({"a":1,"b":[]})" },
        { "a negative count is none", "[1,2]", intToAtom(-4), "[1,2]" },
        { "empty containers", R"([{},[]])", intToAtom(1), "[\n {},\n []\n]" },
        { "escapes", R"(["\t\"\\\u001f/\u00e9\u20ac"])", kNullObjectAtom,
            "[\"\\t\\\"\\\\\\u001f/\xC3\xA9\xE2\x82\xAC\"]" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(parse(c.json), kNullObjectAtom, c.space), c.expected);
    }
}

TEST_F(JSONStringifyTest, ReplacerArraySelectsNamesInOrder)
{
    const Atom value = parse(R"({"a":1,"2":2,"b":3})");
    EXPECT_EQ(written(value, array({ intToAtom(2), str("a"), str("a"), kTrueAtom })), R"({"2":2,"a":1})");
    for (const Atom bad : { str("a"), intToAtom(5), object()->toAtom() }) {
        const Outcome out = stringify(value, bad);
        EXPECT_EQ(out.errorId, 1131);
        EXPECT_EQ(out.message,
            "Error #1131: Replacer argument to JSON stringifier must be an array or a two parameter "
            "function.");
    }
}

TEST_F(JSONStringifyTest, ValuesWrittenAndLeftOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ScriptObject* holder = object();
    holder->setAtomProperty(str("gone"), kUndefinedAtom);
    holder->setAtomProperty(str("kept"), intToAtom(1));
    Atom ints[2] = { kNullObjectAtom, intToAtom(2) };
    const Atom vector = builtinlib::Vector_int_new(toplevel(), 1, ints);
    atomPointer<ScriptObject>(vector)->setUintProperty(0, intToAtom(7));
    atomPointer<ScriptObject>(vector)->setUintProperty(1, intToAtom(8));
    Atom noArgs[1] = { kNullObjectAtom };
    auto* dictionary = atomPointer<ScriptObject>(builtinlib::Dictionary_new(toplevel(), 0, noArgs));
    dictionary->setAtomProperty(object()->toAtom(), intToAtom(1));
    dictionary->setAtomProperty(str("k"), intToAtom(2));
    ScriptObject* shared = object();
    const struct {
        const char* name;
        Atom value;
        const char* expected;
    } cases[] = {
        { "a function at the top", read(make("WithToJSON"), "replace"), "<null>" },
        { "undefined in an array", array({ kUndefinedAtom, intToAtom(1) }), "[null,1]" },
        { "undefined member left out", holder->toAtom(), R"({"kept":1})" },
        { "NaN, infinities, -0", array({ num(nan), num(inf), num(-inf), num(-0.0), num(1.5) }),
            "[null,null,null,0,1.5]" },
        { "null, booleans", array({ kNullObjectAtom, kTrueAtom, kFalseAtom }), "[null,true,false]" },
        { "integers", array({ intToAtom(-123456789), intToAtom(0), num(4294967296.0) }),
            "[-123456789,0,4294967296]" },
        { "one character at the top", intToAtom(5), "5" },
        { "a Vector.<int> is an array", vector, "[7,8]" },
        { "a Dictionary writes its prototype's toJSON", dictionary->toAtom(), R"("Dictionary")" },
        { "a repeated object is written twice", array({ shared->toAtom(), shared->toAtom() }), "[{},{}]" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.value), c.expected);
    }

    // Without its toJSON, a Dictionary's object keys are skipped.
    dictionary->setAtomProperty(str("toJSON"), kNullObjectAtom);
    const std::string keys = written(dictionary->toAtom());
    EXPECT_TRUE(keys == R"({"toJSON":null,"k":2})" || keys == R"({"k":2,"toJSON":null})") << keys;

    // An undefined value at the top writes nothing: the result is null,
    // not the text "null".
    JSONClass* json = builtinlib::JSON_class<JSONClass>(toplevel());
    EXPECT_EQ(
        json->stringifySpecializedToString(kUndefinedAtom, nullptr, nullptr, core()->emptyString()), nullptr);
    EXPECT_EQ(written(kUndefinedAtom), "<null>");
    EXPECT_EQ(written(kNullObjectAtom), "null");

    ScriptObject* self = object();
    self->setAtomProperty(str("self"), self->toAtom());
    for (const Atom cyclic : { self->toAtom(), array({ self->toAtom() }) }) {
        const Outcome out = stringify(cyclic);
        EXPECT_EQ(out.errorId, 1129);
        EXPECT_EQ(out.message, "Error #1129: Cyclic structure cannot be converted to JSON string.");
    }
}

// Every finite number is written as ToString writes it: short decimals
// (which the writer takes from their digits), the numbers around the
// bounds of that way, and numbers that are none (long, tiny, huge).
TEST_F(JSONStringifyTest, ShortDecimalsAndTheirNeighboursAsToStringWritesThem)
{
    std::vector<double> values = { 0.1, 0.2, 0.1 + 0.2, 0.3, 1.5, -1.5, 123.45, -123.45, 12.3455, 0.0125,
        1.0 / 3, 2.0 / 3, 100.0, -7.0, 4294967296.5, 1e10 + 0.5, 1e-5, 1.234e-5, 9.99999e-6, 1e-6, 1e-7,
        0.5e-4, 562949953421311.5, 562949953421312.0, 562949953421313.0, 281474976710655.75,
        9007199254740993.0, 1e15, 1e21, 1e22, 1.7976931348623157e308, 2.2250738585072014e-308, 5e-324,
        0.000123456789012345, 123456789012.345, 99999999999999.9, 0.99999999999999989, 1.0000000000000002,
        2147483648.0, -2147483649.25, 1e16 / 3 };
    // Decimals of 0 to 17 places and their neighbours a unit in the last
    // place away, which are not short.
    uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 4000; ++i) {
        const int places = int(next() % 18);
        const double decimal = double(next() % 100000000000ull) / std::pow(10.0, places);
        values.push_back(decimal);
        values.push_back(-std::nextafter(decimal, 1e300));
        values.push_back(std::nextafter(decimal, 0.0));
        values.push_back(double(i) / 100);
        values.push_back(double(i) + 0.5e-3 * double(i % 7));
    }
    // Doubles of any bits over the range the decimals cover and past it.
    for (int i = 0; i < 4000; ++i) {
        const double any = std::ldexp(double(next() >> 11) / 9007199254740992.0, int(next() % 90) - 30);
        values.push_back(any);
    }
    ArrayObject* list = arrayClassOf(toplevel())->newArray();
    for (const double v : values)
        list->push(num(v));
    const std::string out = written(list->toAtom());
    ASSERT_GE(out.size(), 2u);
    std::vector<std::string> texts;
    size_t from = 1;
    for (size_t comma; (comma = out.find(',', from)) != std::string::npos; from = comma + 1)
        texts.push_back(out.substr(from, comma - from));
    texts.push_back(out.substr(from, out.size() - 1 - from));
    ASSERT_EQ(texts.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(texts[i], text(core()->numberToString(values[i])->toAtom())) << i << ": " << values[i];
}

TEST_F(JSONStringifyTest, ClassInstanceWritesReadableMembersThenDynamicOnes)
{
    const Atom sample = make("Sample");
    atomPointer<ScriptObject>(sample)->setAtomProperty(str("extra"), intToAtom(5));
    const std::string text = written(sample);
    for (const char* member : { R"("x":1)", R"("kind":"sample")", R"("label":"L")", R"("extra":5)" })
        EXPECT_NE(text.find(member), std::string::npos) << member << " in " << text;
    EXPECT_EQ(text.find("cache"), std::string::npos) << text; // Transient
    EXPECT_EQ(text.find("sink"), std::string::npos) << text; // write-only
    EXPECT_GT(text.find("extra"), text.find("label")) << text;
    EXPECT_GT(text.find("extra"), text.find("kind")) << text;
}

TEST_F(JSONStringifyTest, ToJSONAndReplacersAsMethodClosures)
{
    // The TX3 toJSON wins over the public one; its key is the property's.
    const Atom withToJSON = make("WithToJSON");
    EXPECT_EQ(written(array({ withToJSON })), R"(["tx3:0"])");
    EXPECT_EQ(written(withToJSON), R"("tx3:")");

    // A method read as a value is a method closure and serves as replacer.
    const Atom replace = read(withToJSON, "replace");
    EXPECT_EQ(written(parse(R"({"keep":1,"drop":2})"), replace), R"({"keep":1})");
}

TEST_F(JSONStringifyTest, ErrorsPassThroughUnchanged)
{
    // toJSON answers the object itself, whose getter throws.
    const Atom thrower = make("Thrower");
    EXPECT_EQ(stringify(thrower).thrown, "getter");
    write(thrower, "armed", kTrueAtom);
    EXPECT_EQ(stringify(array({ thrower })).thrown, "toJSON");
    EXPECT_EQ(stringify(intToAtom(1), read(thrower, "fail")).thrown, "replacer");
}

TEST_F(JSONStringifyTest, DeepNestingIsAStackOverflowNotACrash)
{
    Atom nested = array({});
    for (int i = 0; i < 100000; ++i)
        nested = array({ nested });
    char here = 0;
    core()->setStackLimit(uintptr_t(&here) - 512 * 1024);
    const Outcome out = stringify(nested);
    core()->setStackLimit(0);
    EXPECT_EQ(out.errorId, 1023);
    EXPECT_EQ(out.message, "Error #1023: Stack overflow occurred.");
    // The stack is usable again afterwards.
    EXPECT_EQ(written(array({ intToAtom(1) })), "[1]");
}

TEST_F(JSONStringifyTest, CyclesAtEveryDepthAndRepeatsOffThePath)
{
    // A chain of nested arrays, 80 levels deep (deeper than the levels the
    // writer searches in place), whose innermost level holds `back`.
    const auto chain = [&](Atom back, ArrayObject** levelAt, int at) {
        ArrayObject* outer = arrayClassOf(toplevel())->newArray();
        ArrayObject* level = outer;
        for (int depth = 0; depth < 80; ++depth) {
            if (depth == at)
                *levelAt = level;
            ArrayObject* inner = arrayClassOf(toplevel())->newArray();
            level->push(inner->toAtom());
            level = inner;
        }
        level->push(back);
        return outer;
    };
    for (const int at : { 0, 5, 31, 32, 33, 60, 79 }) {
        SCOPED_TRACE(at);
        ArrayObject* level = nullptr;
        ArrayObject* outer = chain(kNullObjectAtom, &level, at);
        level->push(outer->toAtom()); // a level beside the chain points back out
        EXPECT_EQ(stringify(outer->toAtom()).errorId, 1129);
        // Back to the level itself from the innermost one.
        ArrayObject* again = nullptr;
        ArrayObject* self = chain(kNullObjectAtom, &again, at);
        ArrayObject* innermost = again;
        while (innermost->getLength() > 0 && atomIsObject(innermost->getUintProperty(0))
            && !atomIsNull(innermost->getUintProperty(0)))
            innermost = atomPointer<ArrayObject>(innermost->getUintProperty(0));
        innermost->push(again->toAtom());
        EXPECT_EQ(stringify(self->toAtom()).errorId, 1129);
    }
    // The same deep chain twice side by side is no cycle: each copy leaves
    // the path before the next enters it.
    ArrayObject* unused = nullptr;
    ArrayObject* deep = chain(intToAtom(7), &unused, -1);
    std::string once = "7";
    for (int depth = 0; depth < 80; ++depth)
        once = "[" + once + "]";
    once = "[" + once + "]";
    EXPECT_EQ(written(array({ deep->toAtom(), deep->toAtom() })), "[" + once + "," + once + "]");
}

// The text as units, and whether it was made 16-bit: the writer keeps a
// result 8-bit while every unit fits, whatever the width of its sources.
struct WrittenUnits {
    std::u16string units;
    bool wide;
};

class JSONStringifyUnitsTest : public JSONStringifyTest {
protected:
    Atom wide(const std::u16string& units)
    {
        return String::createUTF16(core(), units.data(), int32_t(units.size()), String::kWidth16)->toAtom();
    }
    Atom narrow(const std::string& latin1)
    {
        return String::createLatin1(core(), latin1.data(), int32_t(latin1.size()), String::kWidth8)->toAtom();
    }
    WrittenUnits units(Atom value, Atom space = kNullObjectAtom)
    {
        const Outcome out = stringify(value, kNullObjectAtom, space);
        EXPECT_EQ(out.errorId, 0) << out.message;
        String* s = core()->atomToString(out.value);
        std::u16string u;
        for (int32_t i = 0; i < s->length(); ++i)
            u += char16_t(s->charCodeAt(i));
        return { u, s->isWide() };
    }
};

TEST_F(JSONStringifyUnitsTest, UnitsAndWidthOfTheText)
{
    const struct {
        const char* name;
        Atom value;
        Atom space;
        std::u16string expected;
        bool wide;
    } cases[] = {
        { "Latin-1 text stays 8-bit", narrow("caf\xE9\xFF"), kNullObjectAtom, u"\"caf\u00e9\u00ff\"", false },
        { "16-bit source of Latin-1 units", wide(u"ab\u00e9\x01"), kNullObjectAtom, u"\"ab\u00e9\\u0001\"",
            false },
        { "escapes inside 16-bit text", wide(u"\u20ac\"\\\n\x1f"), kNullObjectAtom,
            u"\"\u20ac\\\"\\\\\\n\\u001f\"", true },
        { "a surrogate pair is kept", wide(u"x\U0001F600y"), kNullObjectAtom, u"\"x\U0001F600y\"", true },
        { "lone surrogates become U+FFFD", wide(u"\xD800 a\xDC00\xDBFF"), kNullObjectAtom,
            u"\"\uFFFD a\uFFFD\uFFFD\"", true },
        { "a 16-bit gap", array({ intToAtom(1), intToAtom(2) }), wide(u"\u2192"), u"[\n\u21921,\n\u21922\n]",
            true },
        { "a Latin-1 gap", array({ intToAtom(1) }), narrow("\xB7"), u"[\n\u00b71\n]", false },
        { "a lone surrogate in the gap", array({ intToAtom(1) }), wide(u"\xDC01"), u"[\n\uFFFD1\n]", true },
        { "a 16-bit key", parse("{\"\\u0100\":true}"), kNullObjectAtom, u"{\"\u0100\":true}", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WrittenUnits out = units(c.value, c.space);
        EXPECT_TRUE(out.units == c.expected);
        EXPECT_EQ(out.wide, c.wide);
    }
}

TEST_F(JSONStringifyUnitsTest, LongTextTurningWideLateKeepsEveryUnit)
{
    // Several thousand 8-bit values first, so the text is long before the
    // first unit that needs 16 bits, then more 8-bit values after it.
    // Held by an array as they are made: a std::vector is not seen by the
    // collector.
    ArrayObject* values = arrayClassOf(toplevel())->newArray();
    std::u16string expected = u"[";
    for (int i = 0; i < 6000; ++i) {
        const std::string piece = "v" + std::to_string(i) + (i % 7 ? "" : "\xE9");
        values->push(narrow(piece));
        expected += i ? u",\"" : u"\"";
        for (const char c : piece)
            expected += char16_t(uint8_t(c));
        expected += u"\"";
        if (i == 4000) {
            values->push(wide(u"\u4e2d"));
            expected += u",\"\u4e2d\"";
        }
    }
    expected += u"]";
    const WrittenUnits out = units(values->toAtom());
    EXPECT_TRUE(out.wide);
    ASSERT_EQ(out.units.size(), expected.size());
    EXPECT_TRUE(out.units == expected);
}

// Keys repeat over many objects, as in most texts: each key part must be
// written whole every time, whatever its length (around the longest a key
// part may be copied whole), its units (escaped, Latin-1, 16-bit), the gap,
// and wherever the output's blocks end. More keys than the writer keeps
// apart, so later ones take the places of earlier ones.
TEST_F(JSONStringifyUnitsTest, RepeatedKeysAreWrittenWholeEveryTime)
{
    std::vector<std::u16string> keys = { u"", u"a", u"id", u"a\"q", u"tab\t", u"caf\u00e9", u"\u0100x" };
    for (const size_t length : { 26, 27, 28, 29, 30, 31, 40 })
        keys.push_back(std::u16string(length, u'k'));
    for (int i = 0; i < 150; ++i)
        keys.push_back(u"key" + std::u16string(1, char16_t(u'a' + i % 26)) + char16_t(u'0' + i / 26));
    // The key as written: escapes as the writer spells them.
    auto quoted = [](const std::u16string& key) {
        std::u16string q = u"\"";
        for (const char16_t u : key)
            q += u == u'"' ? u"\\\"" : u == u'\t' ? u"\\t" : std::u16string(1, u);
        return q + u"\"";
    };
    for (const bool gap : { false, true }) {
        SCOPED_TRACE(gap ? "with a gap" : "without a gap");
        // Held by an array as they are made: a std::vector is not seen by
        // the collector.
        ArrayObject* records = arrayClassOf(toplevel())->newArray();
        std::u16string expected = u"[";
        // One member a record (a table's order is its own), the keys in
        // turn, over and over: the records' lengths differ, so the blocks
        // end at every point of a key part.
        for (int r = 0; r < 700; ++r) {
            const std::u16string& key = keys[size_t(r) % keys.size()];
            // 8-bit where every unit fits, as a parsed or literal key is.
            const bool wideKey = std::any_of(key.begin(), key.end(), [](char16_t u) { return u > 0xFF; });
            String* name = core()->internString(String::createUTF16(
                core(), key.data(), int32_t(key.size()), wideKey ? String::kWidth16 : String::kWidth8));
            ScriptObject* record = object();
            record->setAtomProperty(name->toAtom(), intToAtom(r));
            records->push(record->toAtom());
            expected += r ? u"," : u"";
            expected += gap ? u"\n {\n  " : u"{";
            expected += quoted(key) + (gap ? u": " : u":");
            for (const char c : std::to_string(r))
                expected += char16_t(c);
            expected += gap ? u"\n }" : u"}";
        }
        expected += gap ? u"\n]" : u"]";
        const WrittenUnits out = units(records->toAtom(), gap ? intToAtom(1) : kNullObjectAtom);
        EXPECT_TRUE(out.wide);
        ASSERT_EQ(out.units.size(), expected.size());
        EXPECT_TRUE(out.units == expected);
    }
}

// A text whose only unit of 0x80 and above is in a key is 8-bit but not
// ASCII; one of ASCII keys alone is ASCII.
TEST_F(JSONStringifyUnitsTest, ALatin1KeyMakesTheTextNotASCII)
{
    for (const bool latin1 : { false, true }) {
        ScriptObject* record = object();
        String* name = core()->internString(core()->newStringLatin1(latin1 ? "caf\xE9" : "cafe"));
        ArrayObject* records = arrayClassOf(toplevel())->newArray();
        for (int i = 0; i < 3; ++i) {
            ScriptObject* copy = object();
            copy->setAtomProperty(name->toAtom(), intToAtom(i));
            records->push(copy->toAtom());
        }
        record->setAtomProperty(str("all"), records->toAtom());
        const Outcome out = stringify(record->toAtom());
        ASSERT_EQ(out.errorId, 0) << out.message;
        String* text = core()->atomToString(out.value);
        EXPECT_FALSE(text->isWide());
        EXPECT_EQ(text->isSevenBit(), !latin1);
    }
}

} // namespace
} // namespace tvmplus::json_stringify_test
