// legacy/objects/tests/ScriptAtomTest.cpp: legacy values and their number
// conversions.
#include "legacy/objects/NamedValueHolder.h"
#include "legacy/objects/tests/LegacyFixture.h"
#include "player/core/base/VexaString.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Checks how legacy values store numbers, texts, objects and named holders, and how the player
// converts between them. Most tests build an atom, pass it through a setter or a conversion, and
// compare its type code, tag or raw word. Conversions depend on a movie version, given either as
// an argument or through the player's root movie version, so a test sets the version before the
// conversions that rely on it. The counted atom tests follow reference counts from the field to
// the holder and on to the object inside it.
class ScriptAtomTest : public LegacyFixture { };

TEST_F(ScriptAtomTest, SetIntKeepsThe29BitRangeAsIntegers)
{
    struct Case {
        int32_t value;
        uint32_t type;
    };
    // The integer form spans -2^28 to 2^28 - 1, that is -268435456 to 268435455. One step past
    // either end must switch to the number form with the value unchanged.
    const Case cases[] = {
        { 268435455, kAtomTypeInteger },
        { -268435456, kAtomTypeInteger },
        { 268435456, kAtomTypeNumber },
        { -268435457, kAtomTypeNumber },
        { 0, kAtomTypeInteger },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ScriptAtom value;
        value.setInt(c.value, player());
        EXPECT_EQ(value.typeCode(), c.type);
        EXPECT_EQ(value.numberValue(), double(c.value));
    }
}

TEST_F(ScriptAtomTest, SetNumberTakesTheIntegerFormForIntegralValues)
{
    ScriptAtom value;
    // Negative zero takes the word of integer 0, so its sign is lost.
    value.setNumber(player(), -0.0);
    EXPECT_EQ(value.word, ScriptAtom::integer(0).word);
    value.setNumber(player(), 3.0);
    EXPECT_EQ(value.word, ScriptAtom::integer(3).word);
    value.setNumber(player(), 0.5);
    EXPECT_EQ(value.typeCode(), kAtomTypeNumber);
    EXPECT_EQ(value.numberValue(), 0.5);
    // NaN equals no integer, so it must stay in the number form.
    value.setNumber(player(), std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(value.typeCode(), kAtomTypeNumber);
    // The empty number word reads as 0.
    EXPECT_EQ(player()->toNumber(ScriptAtom::fromWord(1), false), 0.0);
}

TEST_F(ScriptAtomTest, TypeCodesLookThroughHolders)
{
    EXPECT_EQ(ScriptAtom::boolean(true).typeCode(), kAtomTypeBoolean);
    EXPECT_EQ(ScriptAtom::boolean(false).typeCode(), kAtomTypeBoolean);
    EXPECT_EQ(ScriptAtom::null().typeCode(), kAtomTypeNull);
    ScriptAtom held = string("text");
    held.wrapWithName(player(), name("_level0:v"));
    // The tag names the outer word, a holder, while the type code answers for the value inside it.
    EXPECT_EQ(held.tag(), uint32_t(kAtomTagHolder));
    EXPECT_EQ(held.typeCode(), kAtomTypeString);
    EXPECT_EQ(held.getHolderName(), name("_level0:v"));
    // Wrapping with something that is not a name unwraps.
    held.wrapWithName(player(), ScriptAtom::undefined());
    EXPECT_EQ(held.tag(), uint32_t(kAtomTagString));
}

TEST_F(ScriptAtomTest, RoundedIntegersRoundHalfAwayFromZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Halves move away from zero, NaN and both infinities give 0, and values beyond 32 bits stop
    // at the nearest limit. The lowest limit is written as a difference because 2147483648 does
    // not fit an int literal.
    const struct {
        double in;
        int32_t out;
    } cases[] = { { 2.5, 3 }, { -2.5, -3 }, { 2.4, 2 }, { std::numeric_limits<double>::quiet_NaN(), 0 },
        { inf, 0 }, { -inf, 0 }, { 1e12, 2147483647 }, { -1e12, -2147483647 - 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(player()->toRoundedInteger(number(c.in)), c.out);
    }
}

TEST_F(ScriptAtomTest, CoercionInPlaceTouchesOnlyObjects)
{
    ScriptAtom digits = string("12");
    // A string is a primitive already, so it is left as text although a number was asked for.
    player()->coerceObjectToNumberInPlace(digits);
    EXPECT_EQ(digits.typeCode(), kAtomTypeString);
    ScriptAtom object = ScriptAtom::object(newObject());
    player()->coerceObjectToStringInPlace(object);
    EXPECT_EQ(object.typeCode(), kAtomTypeString);
    EXPECT_EQ(text(object), "[type Object]");
}

TEST_F(ScriptAtomTest, SetObjectOfAnInaccessibleObjectGivesUndefined)
{
    // The addresses of these two locals serve as two distinct domain identities.
    int domainA = 0, domainB = 0;
    SecurityContext* a = SecurityContext::create(gc(), &domainA, 10);
    SecurityContext* b = SecurityContext::create(gc(), &domainB, 10);
    // The object is made while a is current, which decides who may reach it later.
    player()->setCurrentSecurityContext(a);
    LegacyScriptObject* object = newObject();
    ScriptAtom value;
    value.setObject(object);
    EXPECT_EQ(value, ScriptAtom::object(object));
    player()->setCurrentSecurityContext(b);
    // The value still holds the object from the first call; the refused one must overwrite it with
    // undefined.
    value.setObject(object);
    EXPECT_TRUE(value.isUndefined());
}

TEST_F(ScriptAtomTest, CountedWordsCountTheHolderNotItsValue)
{
    LegacyScriptObject* inner = newObject();
    ScriptAtom held = ScriptAtom::object(inner);
    held.wrapWithName(player(), name("path"));
    NamedValueHolder* holder = held.holder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(inner->refCount(), 1u); // the holder's field
    RCScriptAtom counted;
    // A counted atom adds its reference to the word it stores, here the holder. The inner object
    // keeps the single count from the holder's field.
    counted.assign(held);
    EXPECT_EQ(holder->refCount(), 1u);
    counted.release();
    EXPECT_EQ(holder->refCount(), 0u);
    // At a count of zero the holder has not yet let go of its value, so the inner count is still
    // 1.
    EXPECT_EQ(inner->refCount(), 1u);
    EXPECT_TRUE(counted.isUndefined());
}

TEST_F(ScriptAtomTest, AssigningToAMemberThatHeldAHolderKeepsItsName)
{
    LegacyScriptObject* object = newObject();
    ScriptAtom held = string("old");
    held.wrapWithName(player(), name("_level0:v"));
    // A holder stored into a member without a name is stored unwrapped.
    LegacyMemberRecord* record = object->setMember(name("v"), held, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->value.tag(), uint32_t(kAtomTagString));
    // This gives the stored value a holder with a name; later plain assignments must then go
    // inside that holder.
    RCScriptAtom::assignFieldKeepingName(
        gc(), object->memberArray(), &record->value, player(), name("_level0:v"));
    EXPECT_EQ(record->value.getHolderName(), name("_level0:v"));
    // The number replaces the old text inside the holder: the name stays and the resolved value
    // becomes 7.
    record = object->setMember(name("v"), number(7), 0);
    EXPECT_EQ(record->value.getHolderName(), name("_level0:v"));
    EXPECT_EQ(record->value.resolved(), ScriptAtom::integer(7));
}

} // namespace

namespace {

TEST_F(ScriptAtomTest, PrimitivesConvertToNumbersAndTexts)
{
    // Version 6 reads undefined as 0 and as an empty text; from version 7 it is NaN and
    // "undefined", as checked further down.
    player()->setRootMovieVersion(6);
    // A leading zero means octal when the digits allow it: "017" is 1 x 8 + 7 = 15, but the 9 in
    // "019" makes it decimal 19.
    const struct {
        const char* text;
        double number;
    } texts[] = { { "0x1F", 31 }, { "017", 15 }, { "019", 19 }, { " 2.5", 2.5 }, { "1e3", 1000 } };
    for (const auto& c : texts)
        EXPECT_EQ(player()->valueToNumber(string(c.text), false), c.number) << c.text;
    // Characters left over after the digits make the whole text NaN instead of 12.
    EXPECT_TRUE(std::isnan(player()->valueToNumber(string("12x"), false)));
    EXPECT_EQ(player()->valueToNumber(ScriptAtom::undefined(), false), 0.0);
    EXPECT_EQ(player()->valueToNumber(ScriptAtom::boolean(true), false), 1.0);
    // 4294967295 is 2^32 - 1, which wraps to -1 in 32 bits instead of stopping at the limit.
    EXPECT_EQ(player()->valueToInteger(number(4294967295.0)), -1);
    EXPECT_EQ(text(ScriptAtom::undefined()), "");
    player()->setRootMovieVersion(7);
    EXPECT_TRUE(std::isnan(player()->valueToNumber(ScriptAtom::undefined(), false)));
    // Small numbers stay in plain decimals down to 0.00001 and take an exponent at 1e-6; on the
    // large side 1e21 has one.
    const struct {
        double number;
        const char* text;
    } numbers[] = { { 0.1, "0.1" }, { 1e-6, "1e-6" }, { 0.00001, "0.00001" }, { 1e21, "1e+21" }, { 5, "5" },
        { -2.5, "-2.5" } };
    for (const auto& c : numbers)
        EXPECT_EQ(text(number(c.number)), c.text) << c.number;
    EXPECT_EQ(text(ScriptAtom::undefined()), "undefined");
    EXPECT_EQ(text(ScriptAtom::null()), "null");
    EXPECT_EQ(text(ScriptAtom::boolean(false)), "false");
}

TEST_F(ScriptAtomTest, OldMovieTextsKeepTheirCodePageForm)
{
    ScriptAtom old;
    // The last argument is the movie version; 5 selects the code page form.
    old.setString(player(), "abc", 5);
    EXPECT_TRUE(old.stringValue()->isCodePage());
    char* bytes = old.copyNativeText();
    EXPECT_STREQ(bytes, "abc");
    // The copy belongs to the caller, who frees it with the C library's free.
    std::free(bytes);
    // A null text leaves the value of an old movie unchanged.
    old.setString(player(), nullptr, 5);
    EXPECT_EQ(old.typeCode(), kAtomTypeString);
    // From version 6 the same null text replaces the value with the shared empty string.
    old.setString(player(), nullptr, 6);
    EXPECT_EQ(old.stringValue(), player()->emptyString16());
}

TEST_F(ScriptAtomTest, VexaStringTextsAlwaysMakeAString)
{
    // Unlike a null C text, a player string without bytes still sets the value.
    ScriptAtom value = ScriptAtom::integer(3);
    value.setStringFromVexaString(player(), VexaString(), 5);
    EXPECT_EQ(value.stringValue(), player()->emptyString16());
    value.setStringFromVexaString(player(), VexaString("caf\xc3\xa9"), 6);
    // The five bytes are UTF-8: the last two form one character, which gives a length of 4.
    EXPECT_EQ(value.stringValue()->length(), 4);

    // The member setter releases the object the field held.
    LegacyScriptObject* object = newObject();
    RCScriptAtom field;
    field.setObject(object);
    ASSERT_EQ(object->refCount(), 1u);
    // Replacing the object with a text must drop the field's reference, taking the count from 1 to
    // 0.
    field.assignVexaString(player(), VexaString("x"), 10);
    EXPECT_EQ(object->refCount(), 0u);
    EXPECT_EQ(text(field), "x");
}

} // namespace
