// player/core/tests/LegacyConversionsTest.cpp: legacy values to numbers,
// texts, booleans, objects and name values, the strict coercions and the
// legacy equality test.
#include "player/core/legacy/LegacyConversions.h"
#include "player/core/tests/LegacyPlayerFixture.h"

#include "legacy/objects/LegacyNativeCall.h"

#include <cmath>
#include <limits>

namespace {

// NaN compares unequal to everything, itself included, so a result that should be NaN has to go
// through std::isnan. An EXPECT_EQ against this constant would fail even for a correct conversion.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class LegacyConversionsTest : public LegacyPlayerFixture {
protected:
    // A global constructor "Number", "String" or "Boolean" that keeps its
    // argument as the new object's primitive value.
    void defineWrapper(const char* className, uint8_t kind)
    {
        // The lambda captures nothing, so one body serves every wrapper class. What tells the
        // classes apart travels on the function object as its native data and is read back when
        // the constructor runs.
        LegacyScriptObject* constructor = nativeFunction([](LegacyNativeCall& call) {
            LegacyScriptObject* self = call.thisValue.objectValue();
            self->setKind(uint8_t(reinterpret_cast<uintptr_t>(call.function->nativeData())));
            // Called without an argument, the constructor sets the kind and leaves the primitive
            // value as it was.
            if (call.argumentCount > 0)
                self->setPrimitiveValue(call.arguments[0]);
        });
        // The kind is widened to a pointer-sized integer before the cast to a pointer, and the
        // constructor undoes both steps. It fits in eight bits, so nothing is lost on the way
        // back.
        constructor->setNativeData(reinterpret_cast<void*>(uintptr_t(kind)));
        // The conversions find a wrapper class by its name on the global object, so a test decides
        // by this call whether wrapping can succeed.
        player()->getGlobalObject(true)->setMemberByName(className, object(constructor), 0);
    }
    // An object whose method returns value.
    LegacyScriptObject* objectAnswering(const char* method, ScriptAtom value)
    {
        LegacyScriptObject* o = newObject();
        LegacyScriptObject* function
            = nativeFunction([](LegacyNativeCall& call) { call.result = call.function->primitiveValue(); });
        // The function keeps its answer as its own primitive value. Each call of this helper makes
        // a new function, so two answering objects in one test don't disturb each other.
        function->setPrimitiveValue(value);
        o->setMemberByName(method, object(function), 0);
        return o;
    }
};

TEST_F(LegacyConversionsTest, TextsBecomeNumbersByTheRulesOfTheRunningVersion)
{
    struct Case {
        const char* text;
        int version;
        double expected;
    };
    // The prefix picks the base: "017" is 1 * 8 + 7 = 15 at version 6 but plain decimal 17 at
    // version 5. "019" holds a digit that octal lacks and falls back to decimal 19, while "0xG"
    // has no such fallback and is NaN. Leading blanks and a minus sign are accepted before a
    // hexadecimal prefix.
    const Case cases[] = {
        { "0x1F", 6, 31 },
        { "0X1f", 10, 31 },
        { "017", 6, 15 },
        { "-017", 6, -15 },
        { "019", 6, 19 },
        { " 0x10", 6, 16 },
        { "-0x10", 6, -16 },
        { "0xG", 6, kNaN },
        { "0x1F", 5, kNaN }, // no hexadecimal texts before version 6
        { "017", 5, 17 },
        { "1.5e3", 6, 1500 },
        { "12px", 6, kNaN },
        { "", 6, kNaN },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " v" + std::to_string(c.version));
        // Declared inside the loop, so the running version lasts for one case and the next case
        // starts with its own.
        RunningCode code(player(), c.version);
        const double got = player()->convertToNumber(string(c.text), false);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << got;
        else
            EXPECT_EQ(got, c.expected);
    }
}

TEST_F(LegacyConversionsTest, UndefinedIsZeroBelowACaseSensitiveRootMovie)
{
    player()->setRootMovieVersion(6);
    EXPECT_EQ(player()->convertToNumber(ScriptAtom::undefined(), false), 0);
    // The second argument set to true suppresses the zero: undefined is NaN here although the root
    // movie is still at version 6.
    EXPECT_TRUE(std::isnan(player()->convertToNumber(ScriptAtom::undefined(), true)));
    player()->setRootMovieVersion(7);
    EXPECT_TRUE(std::isnan(player()->convertToNumber(ScriptAtom::undefined(), false)));
    EXPECT_TRUE(std::isnan(player()->convertToNumber(ScriptAtom::null(), false)));
    // The old zero rule of the running code starts from 0.
    RunningCode code(player(), 5, ActionContext::kOldZeroRule);
    // The root movie is still at version 7, where undefined was NaN a moment ago, so the 0 comes
    // from the flag on the running code. Under the same flag a text without a leading number is 0
    // instead of NaN.
    EXPECT_EQ(player()->convertToNumber(ScriptAtom::undefined(), false), 0);
    EXPECT_EQ(player()->convertToNumber(string("abc"), false), 0);
    EXPECT_EQ(player()->convertToNumber(string("7x"), false), 7) << "lenient under the zero rule";
}

TEST_F(LegacyConversionsTest, ObjectsConvertThroughTheirOwnMethods)
{
    EXPECT_EQ(player()->convertToNumber(object(objectAnswering("valueOf", number(42))), false), 42);
    // A plain object with no valueOf of its own has no number to offer, and the result is NaN
    // rather than 0.
    EXPECT_TRUE(std::isnan(player()->convertToNumber(object(newObject()), false)));
    EXPECT_EQ(text(object(objectAnswering("toString", string("hello")))), "hello");
    // A toString that answers something other than a text is not converted a second time. The 3 is
    // dropped and the fixed text for objects is used, and functions have a fixed text of their
    // own.
    EXPECT_EQ(text(object(objectAnswering("toString", number(3)))), "[type Object]");
    EXPECT_EQ(text(object(nativeFunction([](LegacyNativeCall&) {}))), "[type Function]");
}

TEST_F(LegacyConversionsTest, PrimitivesAreWrappedByTheirGlobalConstructors)
{
    ScriptAtom out;
    // This has to come before defineWrapper: the failure depends on the global object having no
    // Number constructor yet.
    EXPECT_FALSE(player()->toObject(number(5), &out)) << "no Number constructor yet";
    defineWrapper("Number", kKindNumber);
    defineWrapper("String", kKindString);
    ASSERT_TRUE(player()->toObject(number(5), &out));
    ASSERT_TRUE(out.isObject());
    EXPECT_EQ(out.objectValue()->kind(), kKindNumber);
    // The strict conversion takes a Number wrapper and reads the primitive inside it, whereas a
    // plain object would be refused.
    EXPECT_EQ(player()->toNumberStrict(out), 5);
    const ScriptAtom interned = name("wrapped");
    ASSERT_TRUE(player()->toObject(interned, &out));
    // The wrapper keeps the very atom it was given, so an interned name stays a name and is not
    // turned into an ordinary string.
    EXPECT_EQ(out.objectValue()->primitiveValue(), interned);
    EXPECT_EQ(text(out), "wrapped") << "a String wrapper gives its own text";
    EXPECT_FALSE(player()->toObject(ScriptAtom::null(), &out));
    // A failed conversion still writes the result. The String wrapper from the previous step is
    // gone and null stands in its place, so a caller can't rely on the old value after false.
    EXPECT_TRUE(out == ScriptAtom::null());
    EXPECT_FALSE(player()->toObject(ScriptAtom::undefined(), &out));
    EXPECT_EQ(player()->toLegacyObject(ScriptAtom::undefined()), nullptr);
}

TEST_F(LegacyConversionsTest, StrictCoercionsRefuseWithTheirNotices)
{
    defineWrapper("String", kKindString);
    LegacyScriptObject* plain = newObject();
    // A refusal still gives a usable value: 0 for a number, an empty text for a string and a null
    // pointer for an object. The notice is the only other sign of it.
    EXPECT_EQ(player()->toNumberStrict(object(plain)), 0);
    EXPECT_EQ(player()->valueToString16Strict(object(plain))->length(), 0);
    char* strict = player()->valueToStringStrict(object(plain));
    EXPECT_STREQ(strict, "");
    // The returned characters belong to the caller and go back through VHgc::systemFree. This
    // holds for the empty text of a refusal too.
    VHgc::systemFree(strict);
    EXPECT_EQ(player()->valueToObjectStrict(number(1)), nullptr);
    EXPECT_EQ(player()->valueToObjectStrict(object(plain)), plain);
    const std::vector<std::string> expected = {
        "Parameters of type Object are no longer coerced into the required primitive type - number.\n",
        "Parameters of type Object are no longer coerced into the required primitive type - string.\n",
        "Parameters of type Object are no longer coerced into the required type - String.\n",
        "Parameters of primitive types are no longer coerced into the required type - Object.\n",
    };
    // The whole list is compared, so the order of the calls above matters. It also shows that
    // valueToObjectStrict accepted the plain object without a notice, since five calls left four
    // entries.
    EXPECT_EQ(player()->notices, expected);
    // A String wrapper is not refused.
    ScriptAtom wrapper;
    ASSERT_TRUE(player()->toObject(string("w"), &wrapper));
    char* allowed = player()->valueToStringStrict(wrapper);
    EXPECT_STREQ(allowed, "w");
    VHgc::systemFree(allowed);
    // The count is unchanged, so reading the wrapper added no notice.
    EXPECT_EQ(player()->notices.size(), expected.size());
}

TEST_F(LegacyConversionsTest, BooleansAndTexts)
{
    player()->setRootMovieVersion(6);
    // No code is running here, so the root movie's version 6 decides and undefined is an empty
    // text. In the block below, the running code's version 7 takes precedence.
    EXPECT_EQ(text(ScriptAtom::undefined()), "");
    {
        RunningCode code(player(), 7);
        EXPECT_EQ(text(ScriptAtom::undefined()), "undefined");
        // From version 7 a text is true when it isn't empty, even "0". At version 6, below, it
        // counts by its number: "0" is 0 and "abc" is no number, so both are false, while "2" is
        // true.
        EXPECT_TRUE(player()->valueToBoolean(string("0")));
        EXPECT_FALSE(player()->valueToBoolean(string("")));
    }
    {
        RunningCode code(player(), 6);
        EXPECT_FALSE(player()->valueToBoolean(string("0")));
        EXPECT_FALSE(player()->valueToBoolean(string("abc")));
        EXPECT_TRUE(player()->valueToBoolean(string("2")));
    }
    {
        RunningCode code(player(), 4, ActionContext::kOldestRules);
        EXPECT_EQ(text(ScriptAtom::boolean(true)), "1");
    }
    // With the block closed the oldest rules no longer apply, and true is spelled out again
    // instead of giving "1".
    EXPECT_EQ(text(ScriptAtom::boolean(true)), "true");
    EXPECT_TRUE(player()->valueToBoolean(object(newObject())));
    EXPECT_FALSE(player()->valueToBoolean(number(kNaN)));

    struct Case {
        const char* text;
        bool expected;
    };
    // textToBoolean takes neither a player nor a version. A word is matched without regard to
    // case, as "YES" shows, a number counts when it isn't zero, and an unknown word is false.
    for (const Case& c : { Case { "YES", true }, Case { "1", true }, Case { "true", true },
             Case { "no", false }, Case { "0", false }, Case { "0.0", false }, Case { "maybe", false } })
        EXPECT_EQ(textToBoolean(c.text), c.expected) << c.text;
}

TEST_F(LegacyConversionsTest, NumbersAndUnsignedIntegers)
{
    // Integer atoms reach up to 2^28 - 1 = 268435455, and one more is stored as a floating number.
    // Negative zero becomes an integer atom, which can't hold its sign.
    EXPECT_EQ(player()->numberAtom(268435455).tag(), kAtomTagInteger);
    EXPECT_EQ(player()->numberAtom(268435456).tag(), kAtomTagNumber);
    EXPECT_EQ(player()->numberAtom(-0.0).tag(), kAtomTagInteger);
    struct Case {
        double value;
        uint32_t expected;
    };
    // The fraction is dropped first and the rest is taken modulo 2^32. So 4294967297.9 becomes
    // 4294967297 and then 1, and -4294967297 becomes -1 and then 4294967295. NaN and infinity have
    // no remainder and give 0.
    for (const Case& c : { Case { -1, 4294967295u }, Case { 4294967296.5, 0 }, Case { 4294967297.9, 1 },
             Case { -4294967297.0, 4294967295u }, Case { kNaN, 0 },
             Case { std::numeric_limits<double>::infinity(), 0 }, Case { 3.9, 3 } })
        EXPECT_EQ(toUint32(c.value), c.expected) << c.value;
}

TEST_F(LegacyConversionsTest, NameValuesOfIntegersAreCachedUpToALimit)
{
    const ScriptAtom five = player()->intToStringAtom(5);
    EXPECT_EQ(player()->intToStringAtom(5), five);
    EXPECT_TRUE(five.isName());
    EXPECT_EQ(text(five), "5");
    // This compares string pointers, not characters: the integer's text is the string already held
    // by the cached name.
    EXPECT_EQ(player()->valueToString16(ScriptAtom::integer(5)), five.stringValue()) << "the cached string";
    EXPECT_EQ(text(player()->intToStringAtom(-3)), "-3");
    EXPECT_EQ(text(player()->valueToStringAtom(number(0.1))), "0.1");
    EXPECT_EQ(text(player()->valueToStringAtom(ScriptAtom::null())), "null");

    // 1000000 is interned each time without a cache entry; the string
    // table keeps one atom while anything holds it.
    const ScriptAtom million = player()->intToStringAtom(1000000);
    EXPECT_EQ(text(million), "1000000");
    // Beyond the cache the conversion makes a string of its own. The characters match those of the
    // name but the pointers differ, so pointer comparison can't stand in for comparing texts here.
    EXPECT_EQ(player()->valueToString16(ScriptAtom::integer(1000000)) == million.stringValue(), false);
}

TEST_F(LegacyConversionsTest, LegacyEquality)
{
    LegacyScriptObject* o = newObject();
    SObject* first = addClip(level0(), "a");
    // The second clip takes the same name under the same parent on purpose, so that two distinct
    // nodes share one path.
    SObject* second = addClip(level0(), "a");
    ScriptAtom one;
    one.makeClipReference(player(), first->thread());
    ScriptAtom other;
    other.makeClipReference(player(), second->thread());
    // The two references differ as atoms. Without this check the equality below could pass by
    // plain atom comparison and say nothing about paths.
    ASSERT_NE(one, other);
    struct Case {
        const char* what;
        ScriptAtom a;
        ScriptAtom b;
        bool expected;
    };
    // Null and undefined equal each other, but undefined doesn't equal 0. A boolean or a text
    // meets a number by its numeric value, so false and "0" are both 0. Two objects are equal by
    // identity, while an object facing a number is asked through valueOf.
    const Case cases[] = {
        { "null and undefined", ScriptAtom::null(), ScriptAtom::undefined(), true },
        { "'5' and 5", string("5"), ScriptAtom::integer(5), true },
        { "true and 1", ScriptAtom::boolean(true), ScriptAtom::integer(1), true },
        { "false and '0'", ScriptAtom::boolean(false), string("0"), true },
        { "clips of one path", one, other, true },
        { "string and name", string("x"), name("x"), true },
        { "NaN and NaN", number(kNaN), number(kNaN), false },
        { "undefined and 0", ScriptAtom::undefined(), ScriptAtom::integer(0), false },
        { "object and itself", object(o), object(o), true },
        { "two objects", object(o), object(newObject()), false },
        { "valueOf and number", object(objectAnswering("valueOf", number(9))), ScriptAtom::integer(9), true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(player()->legacyEquals(c.a, c.b), c.expected) << c.what;
}

TEST_F(LegacyConversionsTest, LevelReferencesAndInPlaceObjects)
{
    // Level 2 has to exist before it is referred to. Level 9 is not created, which is why the text
    // "_level9" ends as null further down.
    player()->getOrCreateLevel(2, false);
    ScriptAtom value = ScriptAtom::integer(2);
    // The atom is replaced in place: the integer 2 goes in and a clip reference comes out.
    player()->levelReference(player()->rootMovie(), value);
    ASSERT_EQ(value.typeCode(), kAtomTypeClip);
    EXPECT_EQ(text(value), "_level2");
    value = string("_level9");
    player()->levelReference(player()->rootMovie(), value);
    EXPECT_EQ(value, ScriptAtom::null());

    ScriptAtom inPlace = ScriptAtom::undefined();
    player()->toLegacyObjectInPlace(inPlace);
    // Undefined passes through untouched, whereas the number below, which can't be wrapped, is
    // overwritten with null. A caller has to expect both outcomes.
    EXPECT_TRUE(inPlace.isUndefined());
    inPlace = number(1);
    player()->toLegacyObjectInPlace(inPlace);
    EXPECT_EQ(inPlace, ScriptAtom::null()) << "no Number constructor";

    const char* kept = player()->keepString("kept");
    EXPECT_STREQ(kept, "kept");
}

} // namespace
