// runtime/builtins/tests/JSONStringifyTest.cpp: JSON.stringify through its
// compiled body: layout, replacers, the values it writes or leaves out,
// class instances of the reflection test block, errors passing through,
// and deep nesting.
#include <gtest/gtest.h>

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

} // namespace
} // namespace tvmplus::json_stringify_test
