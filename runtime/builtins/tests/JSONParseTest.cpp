// runtime/builtins/tests/JSONParseTest.cpp: JSON.parse in a booted
// library: what the text parser accepts and builds, its one error, deep
// nesting, and the reviver walk.
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "gen/builtin/JSON.h"
#include "gen/builtin/String.h"
#include "gen/builtin/SyntaxError.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/builtins/tests/RecordingFunction.h"
#include "runtime/vm/core/NumberParse.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus::json_parse_test {
namespace {

using prototype_test::Outcome;
using prototype_test::PrototypeFixture;
using recording_function::RecordingFunction;

constexpr int32_t kInvalidJSONInput = 1132;
constexpr int32_t kStackOverflow = 1023;

class JSONParseTest : public PrototypeFixture {
protected:
    void SetUp() override
    {
        PrototypeFixture::SetUp();
        if (HasFatalFailure())
            return;
        json = builtinlib::JSON_class(toplevel());
        ASSERT_NE(json, nullptr);
    }

    // JSON.parse(text, reviver) through its compiled body: the value, or
    // the id of the error it raised (then value is undefined).
    struct Parsed {
        Atom value = kUndefinedAtom;
        int32_t errorId = 0;
        Atom thrown = kUndefinedAtom;
    };
    Parsed parse(Atom text, Atom reviver = kNullObjectAtom)
    {
        Parsed out;
        try {
            Atom argv[3] = { json->toAtom(), text, reviver };
            MethodEnv* env = json->vtable()->methodEnv(builtinlib::JSONDispatch::class_parse);
            out.value = ExecutionManager::current()->invoke(env, 2, argv);
        } catch (const ScriptException& e) {
            out.errorId = library_boot_test::errorIdOf(e);
            out.thrown = e.atom();
        }
        return out;
    }
    Parsed parse(const std::string& text) { return parse(utf8(text)); }
    Atom utf8(const std::string& text)
    {
        return core()
            ->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()))
            ->toAtom();
    }
    Atom property(Atom object, const char* name)
    {
        return atomPointer<ScriptObject>(object)->getAtomProperty(str(name));
    }
    Atom element(Atom object, uint32_t index)
    {
        return atomPointer<ScriptObject>(object)->getUintProperty(index);
    }
    std::u16string units(Atom s)
    {
        std::u16string out;
        String* text = String::fromAtom(s);
        for (int32_t i = 0; i < text->length(); ++i)
            out.push_back(char16_t(text->charCodeAt(i)));
        return out;
    }

    // JSON.parse's number atom for a text must be the one the general
    // string-to-number conversion gives: the same kind, the same value and,
    // for doubles, the same sign (so -0 stays -0).
    void expectGeneralConversion(Atom parsed, std::string_view text)
    {
        const Atom general
            = core()->doubleToAtom(convertStringToNumber(text, core()->currentCompatibilityFlags()));
        ASSERT_EQ(atomKind(parsed), atomKind(general));
        if (atomIsInt(general)) {
            EXPECT_EQ(parsed, general);
        } else {
            EXPECT_EQ(atomDoubleValue(parsed), atomDoubleValue(general));
            EXPECT_EQ(std::signbit(atomDoubleValue(parsed)), std::signbit(atomDoubleValue(general)));
        }
    }

    // A function of the library to model recording functions on.
    FunctionObject* modelFunction()
    {
        ScriptObject* proto = builtinlib::String_class<ClassClosure>(toplevel())->prototypePtr();
        return static_cast<FunctionObject*>(atomPointer<ScriptObject>(proto->getAtomProperty(str("concat"))));
    }

    JSONClass* json = nullptr;
};

TEST_F(JSONParseTest, ScalarsAndNumbers)
{
    EXPECT_EQ(parse("5").value, intToAtom(5)) << "an integral number is an int atom";
    EXPECT_EQ(parse(" 007 ").value, intToAtom(7)) << "leading zeros, white space around";
    EXPECT_EQ(parse("true").value, kTrueAtom);
    EXPECT_EQ(parse("null").value, kNullObjectAtom);
    EXPECT_EQ(textOf(String::fromAtom(parse("\"x\"").value)), "x");

    const Atom infinite = parse("1e400").value;
    ASSERT_EQ(atomKind(infinite), kNumberKind);
    EXPECT_EQ(atomDoubleValue(infinite), INFINITY);
    const Atom negativeZero = parse("-0").value;
    ASSERT_EQ(atomKind(negativeZero), kNumberKind) << "-0 stays a double";
    EXPECT_TRUE(std::signbit(atomDoubleValue(negativeZero)));
    EXPECT_EQ(atomDoubleValue(parse("-1.5e-1").value), -0.15);
}

// Digits alone are converted by the parser itself; every number must be
// the atom the general conversion of its text gives, on both sides of the
// digit count where exactness ends, with signs, zeros and fractions.
TEST_F(JSONParseTest, NumbersMatchTheGeneralConversion)
{
    const char* const kNumbers[] = { "0", "-0", "7", "-7", "007", "-000", "2147483647", "2147483648",
        "-2147483648", "-2147483649", "268435455", "268435456", "999999999999999", "-999999999999999",
        "1000000000000000", "9007199254740993", "18446744073709551617", "123456789012345678901234567890",
        "1.0", "-0.0", "1e2", "1E2", "0.5", "12.75e-1", "100000000000000.5" };
    for (const char* text : kNumbers) {
        SCOPED_TRACE(text);
        for (const std::string& source : { std::string(text), "[" + std::string(text) + "]" }) {
            Atom parsed = parse(source).value;
            if (source[0] == '[')
                parsed = element(parsed, 0);
            expectGeneralConversion(parsed, text);
        }
    }
}

// Fractions and exponents the parser converts itself (15 digits at most
// under a power of ten of at most 22) must be the atoms the general
// conversion gives: every digit string here is read with the point at each
// place and under exponents across that line, with both signs.
TEST_F(JSONParseTest, FractionsAndExponentsMatchTheGeneralConversion)
{
    const char* const kDigits[] = { "0", "1", "5", "17", "123", "4503599627370497", "999999999999999",
        "9999999999999999", "123456789012345", "1234567890123456", "000000000000000000001",
        "30000000000000003", "89255", "2225073858507201", "17976931348623157" };
    const char* const kExponents[] = { "", "e0", "e+1", "e-1", "E7", "e-7", "e21", "e22", "e23", "e-21",
        "e-22", "e-23", "e-24", "e-38", "e300", "e-300", "e-330", "e400", "e0000000000022", "e99999999999" };
    std::vector<std::string> numbers;
    for (const char* digits : kDigits) {
        const std::string d(digits);
        for (size_t point = 0; point < d.size(); ++point) {
            const std::string mantissa = point == 0 ? d : d.substr(0, point) + "." + d.substr(point);
            for (const char* exponent : kExponents)
                for (const char* sign : { "", "-" })
                    numbers.push_back(sign + mantissa + exponent);
        }
    }
    std::string text = "[";
    for (const std::string& number : numbers)
        text += (text.size() > 1 ? "," : "") + number;
    text += "]";
    const Atom parsed = parse(text).value;
    ASSERT_TRUE(atomIsObject(parsed));
    for (uint32_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE(numbers[i]);
        expectGeneralConversion(element(parsed, i), numbers[i]);
    }
}

TEST_F(JSONParseTest, EveryDeviationIsSyntaxError1132)
{
    const char* const bad[] = {
        "",
        " \t\r\n",
        "\f5",
        "[1,]",
        "[,1]",
        "{\"a\":1,}",
        "{,}",
        "nulla",
        "nul",
        "True",
        "-",
        ".5",
        "5.",
        "1e",
        "1e+",
        "\"a\tb\"",
        "\"\x01\"",
        "\"caf\xC3\xA9\x1F\"",
        "\"\\x\"",
        "\"\\u12G4\"",
        "\"\\u12",
        "\"open",
        "[1 2]",
        "{\"a\" 1}",
        "{1:2}",
        "\xC3\xA9",
        "5 5",
        "[",
        "{\"a\":}",
        "\"\\",
    };
    for (const char* text : bad)
        EXPECT_EQ(parse(text).errorId, kInvalidJSONInput) << "'" << text << "'";
    EXPECT_EQ(parse(kNullStringAtom).errorId, kInvalidJSONInput) << "a null text";
    EXPECT_TRUE(builtinlib::SyntaxError_class<ClassClosure>(toplevel())->isInstance(parse("nulla").thrown));
    const std::string withNul("\"a\0b\"", 5);
    EXPECT_EQ(parse(withNul).errorId, kInvalidJSONInput) << "a raw NUL in a string";
}

// Each value is told by its first byte and each separator read where it
// must stand: a text cut anywhere short of its end, or with a NUL put in or
// in place of any byte (the end reads as one), fails with the one error; the
// whole text parses. An 8-bit source and a 16-bit one (its UTF-8 copy) alike.
TEST_F(JSONParseTest, EveryCutOfATextAndEveryNulInItIsSyntaxError1132)
{
    const std::string body
        = " { \"a\" :[1, -2.5e3 ,\"x\\ny\", true,false , null,{}, [ ]],\"b\\u00e9\":{\"c\":\"caf\xC3\xA9\"}";
    for (const std::string& text : { body + " } ", body + ",\"w\":\"\xE4\xB8\xAD\"}" }) {
        SCOPED_TRACE(text);
        const Parsed whole = parse(text);
        ASSERT_EQ(whole.errorId, 0);
        EXPECT_EQ(units(element(property(whole.value, "a"), 2)), u"x\ny");
        EXPECT_EQ(units(property(property(whole.value, "b\xE9"), "c")), u"caf\u00e9"); // Latin-1 name
        for (size_t cut = 0; cut < text.size(); ++cut) {
            // Trailing white space may go.
            if (text.find_first_not_of(' ', cut) == std::string::npos)
                break;
            EXPECT_EQ(parse(text.substr(0, cut)).errorId, kInvalidJSONInput) << "cut at " << cut;
        }
        for (size_t at = 0; at <= text.size(); ++at) {
            std::string withNul = text;
            withNul.insert(at, 1, '\0');
            EXPECT_EQ(parse(withNul).errorId, kInvalidJSONInput) << "a NUL put in at " << at;
            if (at == text.size())
                break;
            withNul = text;
            withNul[at] = '\0';
            EXPECT_EQ(parse(withNul).errorId, kInvalidJSONInput) << "a NUL in place of byte " << at;
        }
    }
}

TEST_F(JSONParseTest, StringsAndEscapes)
{
    // An escaped tab, DEL and non-ASCII text as they are, every simple escape.
    EXPECT_EQ(
        units(parse("\"a\\tb\x7F\xC3\xA9\\\"\\/\\\\\\b\\f\\n\\r\"").value), u"a\tb\x7F\u00E9\"/\\\b\f\n\r");
    // Two escaped surrogates form one character; a lone one stays a unit.
    EXPECT_EQ(units(parse("\"\\uD83D\\uDE00!\"").value), std::u16string(u"\U0001F600!"));
    EXPECT_EQ(units(parse("\"x\\uDC00\"").value), std::u16string(u"x") + char16_t(0xDC00));
    // After non-ASCII text, later segments are decoded, not cut by position.
    const Atom pair = parse("[\"\xE2\x82\xAC\", \"ab\\ncd\"]").value;
    ASSERT_TRUE(atomIsObject(pair));
    EXPECT_EQ(units(element(pair, 1)), u"ab\ncd");

    // ASCII strings after characters of every UTF-8 length, a surrogate pair
    // and a lone surrogate of the source are cut at the right units.
    const struct {
        const char* name;
        std::u16string first;
    } sources[] = {
        { "two bytes", u"\u00E9\u00E9" },
        { "three bytes", u"\u20AC" },
        { "a surrogate pair", u"\U0001F600\U0001F601" },
        { "a lone surrogate", std::u16string(1, char16_t(0xD800)) + u"z" },
        { "mixed", u"a\u00E9\U0001F600\u20ACb" },
    };
    for (const auto& c : sources) {
        SCOPED_TRACE(c.name);
        const std::u16string text
            = u"[\"" + c.first + u"\", \"plain\", {\"key\": \"v" + c.first + u"w\"}, \"end\"]";
        const Atom parsed = parse(core()->newStringUTF16(text.data(), int32_t(text.size()))->toAtom()).value;
        ASSERT_TRUE(atomIsObject(parsed));
        EXPECT_EQ(units(element(parsed, 1)), u"plain");
        EXPECT_EQ(units(property(element(parsed, 2), "key")).back(), u'w');
        EXPECT_EQ(units(element(parsed, 3)), u"end");
    }
}

// A string with escapes is one String of its units, 16-bit exactly when a
// piece of it is: a 16-bit unit, decoded text that needs 16 bits, or a cut
// of more than one unit from a 16-bit source (a one-unit ASCII cut is the
// core's 8-bit string of it).
TEST_F(JSONParseTest, EscapedStringsTakeTheWidthOfTheirPieces)
{
    const std::u16string longRun(70, u'a');
    const struct {
        std::u16string body; // between the quotes
        std::u16string units;
        bool wideFrom8Bit; // from an 8-bit source (unused when it cannot hold the body)
        bool wideFrom16Bit;
    } cases[] = {
        { u"b\\n\\u00e9", u"b\n\u00E9", false, false },
        { u"ab\\n", u"ab\n", false, true },
        { u"x\\ty", u"x\ty", false, false },
        { u"\\u0041", u"A", false, false },
        { u"\\\\", u"\\", false, false },
        { u"\\u20AC", u"\u20AC", true, true },
        { u"\\uD83D\\uDE00!", u"\U0001F600!", true, true },
        { u"\u00E9\\n", u"\u00E9\n", false, false },
        { u"\u00E9\u00E9z\\n", u"\u00E9\u00E9z\n", false, false },
        { u"\u20AC\\n", u"\u20AC\n", true, true },
        { u"\\n" + longRun, u"\n" + longRun, false, true },
        { longRun + u"\\u00FF" + longRun, longRun + u"\u00FF" + longRun, false, true },
        // Non-ASCII text after an escape: a 16-bit source's copy decodes it.
        { u"\\n\u00E9", u"\n\u00E9", false, false },
        { u"ab\\t\u20ACcd\\n", u"ab\t\u20ACcd\n", true, true },
        { u"\\u0041\U0001F600", u"A\U0001F600", true, true },
        // Either side of the length an 8-bit string keeps in its own
        // allocation, one escape being one unit.
        { std::u16string(62, u'a') + u"\\n\\u00E9", std::u16string(62, u'a') + u"\n\u00E9", false, true },
        { std::u16string(63, u'a') + u"\\n", std::u16string(63, u'a') + u"\n", false, true },
        { std::u16string(64, u'a') + u"\\n", std::u16string(64, u'a') + u"\n", false, true },
        { u"\\n" + std::u16string(64, u'\u00E9'), u"\n" + std::u16string(64, u'\u00E9'), false, false },
    };
    for (const auto& c : cases) {
        for (bool wideSource : { false, true }) {
            SCOPED_TRACE(std::string(wideSource ? "16-bit source, " : "8-bit source, ")
                + textOf(String::createUTF16(core(), c.units.data(), int32_t(c.units.size()))));
            const std::u16string text = u"[\"" + c.body + u"\"]";
            String* source = String::createUTF16(
                core(), text.data(), int32_t(text.size()), wideSource ? String::kWidth16 : String::kWidth8);
            if (!source)
                continue; // the body needs 16 bits
            const Atom parsed = parse(source->toAtom()).value;
            ASSERT_TRUE(atomIsObject(parsed));
            const Atom value = element(parsed, 0);
            EXPECT_EQ(units(value), c.units);
            EXPECT_EQ(String::fromAtom(value)->isWide(), wideSource ? c.wideFrom16Bit : c.wideFrom8Bit);
        }
    }
}

// Non-ASCII text of a 16-bit source, decoded from its UTF-8 copy, is the
// text the general conversion of those bytes gives, of the same width, on
// either side of the length an 8-bit string keeps in its own allocation:
// as a plain value, after an escape, and as a member name.
TEST_F(JSONParseTest, DecodedTextIsWhatTheGeneralConversionGives)
{
    const std::u16string kTexts[] = { u"\u00E9", u"caf\u00E9", u"\u00FF\u0080x", u"\u00C0z\u00BF", u"\u00FE",
        std::u16string(63, u'a') + u"\u00E9", std::u16string(64, u'\u00E9'), std::u16string(65, u'\u00E9'),
        std::u16string(63, u'\u00E9') + u"ab", u"\u00E9\u20AC", u"\u0100", u"x\u00E9\U0001F600" };
    for (const std::u16string& body : kTexts) {
        String* expected = String::createUTF16(core(), body.data(), int32_t(body.size()));
        ASSERT_NE(expected, nullptr);
        SCOPED_TRACE(textOf(expected));
        const StringUtf8Copy bytes(expected);
        String* general
            = core()->newStringUTF8(reinterpret_cast<const uint8_t*>(bytes.c_str()), bytes.length());
        // The euro sign makes every source 16-bit.
        for (const std::u16string& prefix : { std::u16string(), std::u16string(u"\\n") }) {
            const std::u16string text = u"[\"" + prefix + body + u"\", \"\u20AC\"]";
            const Atom parsed
                = parse(String::createUTF16(core(), text.data(), int32_t(text.size()))->toAtom()).value;
            ASSERT_TRUE(atomIsObject(parsed));
            const std::u16string want = (prefix.empty() ? u"" : u"\n") + body;
            EXPECT_EQ(units(element(parsed, 0)), want);
            if (prefix.empty()) {
                EXPECT_EQ(String::fromAtom(element(parsed, 0))->isWide(), general->isWide());
            }
        }
        const std::u16string text = u"{\"" + body + u"\": 1, \"\u20AC\": 2}";
        const Atom parsed
            = parse(String::createUTF16(core(), text.data(), int32_t(text.size()))->toAtom()).value;
        ASSERT_TRUE(atomIsObject(parsed));
        EXPECT_EQ(
            atomPointer<ScriptObject>(parsed)->getAtomProperty(core()->internString(expected)->toAtom()),
            intToAtom(1));
    }
}

// An unpaired surrogate of a 16-bit source stays the unit it is, in a
// plain value, beside an escape and in a member name, short or long: the
// source's UTF-8 copy holds U+FFFD in its place, which must not reach the
// value.
TEST_F(JSONParseTest, UnpairedSurrogatesOfTheSourceAreKept)
{
    const std::u16string high(1, char16_t(0xD800));
    const std::u16string low(1, char16_t(0xDFFF));
    const std::u16string kTexts[] = { high, low + u"z", u"a" + high + u"\u00E9", low + high,
        u"\u00E9" + high + std::u16string(70, u'x'), u"\U0001F600" + low };
    for (const std::u16string& body : kTexts) {
        String* expected = String::createUTF16(core(), body.data(), int32_t(body.size()));
        ASSERT_NE(expected, nullptr);
        for (const std::u16string& prefix : { std::u16string(), std::u16string(u"\\n") }) {
            SCOPED_TRACE(testing::PrintToString(std::vector<int>(body.begin(), body.end()))
                + (prefix.empty() ? "" : " after an escape"));
            const std::u16string text = u"[\"" + prefix + body + u"\", \"after\"]";
            const Atom parsed = parse(
                String::createUTF16(core(), text.data(), int32_t(text.size()), String::kWidth16)->toAtom())
                                    .value;
            ASSERT_TRUE(atomIsObject(parsed));
            EXPECT_EQ(units(element(parsed, 0)), (prefix.empty() ? u"" : u"\n") + body);
            EXPECT_EQ(units(element(parsed, 1)), u"after");
        }
        const std::u16string text = u"{\"" + body + u"\": 1, \"k\": 2}";
        const Atom parsed = parse(
            String::createUTF16(core(), text.data(), int32_t(text.size()), String::kWidth16)->toAtom())
                                .value;
        ASSERT_TRUE(atomIsObject(parsed));
        EXPECT_EQ(
            atomPointer<ScriptObject>(parsed)->getAtomProperty(core()->internString(expected)->toAtom()),
            intToAtom(1));
        EXPECT_EQ(property(parsed, "k"), intToAtom(2));
    }
}

// A 16-bit source's text is the same wherever its characters of 0x80 and
// above fall among its ASCII ones (the copy reads ASCII a word at a time):
// each kind of character, lone surrogates and a pair among them, at every
// offset of a run, as a value and as a member name, with the values after
// it read at their places.
TEST_F(JSONParseTest, SixteenBitSourcesReadAlikeAtEveryOffset)
{
    const std::u16string kCharacters[] = { u"\u00E9", u"\u20AC", u"\U0001F600",
        std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDFFF)), u"\u00E9\u0100" };
    for (const std::u16string& character : kCharacters) {
        for (size_t offset = 0; offset < 20; ++offset) {
            SCOPED_TRACE(testing::PrintToString(std::vector<int>(character.begin(), character.end()))
                + " after " + std::to_string(offset) + " units");
            const std::u16string body
                = std::u16string(offset, u'a') + character + std::u16string(offset % 5, u'b');
            const std::u16string text = u"[\"" + body + u"\", {\"" + body + u"\": " + u"17}, \"after\", 250]";
            const Atom parsed = parse(
                String::createUTF16(core(), text.data(), int32_t(text.size()), String::kWidth16)->toAtom())
                                    .value;
            ASSERT_TRUE(atomIsObject(parsed));
            EXPECT_EQ(units(element(parsed, 0)), body);
            String* name = String::createUTF16(core(), body.data(), int32_t(body.size()), String::kWidth16);
            EXPECT_EQ(atomPointer<ScriptObject>(element(parsed, 1))
                          ->getAtomProperty(core()->internString(name)->toAtom()),
                intToAtom(17));
            EXPECT_EQ(units(element(parsed, 2)), u"after");
            EXPECT_EQ(element(parsed, 3), intToAtom(250));
        }
    }
}

// Plain strings are cut from the source's own characters: from its master
// when the source is itself a cut (a cut of a cut points into the root),
// seven-bit when the source is, and a one-unit ASCII text is the core's
// string of it, escaped or not; an escaped text is a String of its own.
TEST_F(JSONParseTest, StringsAreCutFromTheSourcesMaster)
{
    const struct {
        const char* name;
        std::u16string master; // the source is master[7, length)
        bool sevenBit;
    } sources[] = {
        { "8-bit", u"prefix [\"alpha\", \"b\", \"\\u0063\", \"tab\\tbed\", \"omega\"]", true },
        { "Latin-1", u"pr\u00E9fix [\"alpha\", \"b\", \"\\u0063\", \"tab\\tbed\", \"omega\"]", false },
        { "16-bit", u"pr\u20ACfix [\"alpha\", \"b\", \"\\u0063\", \"tab\\tbed\", \"omega\"]", false },
    };
    for (const auto& c : sources) {
        SCOPED_TRACE(c.name);
        String* master = String::createUTF16(core(), c.master.data(), int32_t(c.master.size()));
        ASSERT_NE(master, nullptr);
        ASSERT_EQ(master->isSevenBit(), c.sevenBit);
        String* source = master->substring(7, master->length());
        ASSERT_TRUE(source->isDependent());
        const Atom parsed = parse(source->toAtom()).value;
        ASSERT_TRUE(atomIsObject(parsed));
        for (uint32_t i : { 0u, 4u }) {
            String* cut = String::fromAtom(element(parsed, i));
            EXPECT_EQ(textOf(cut), i == 0 ? "alpha" : "omega");
            ASSERT_TRUE(cut->isDependent()) << i;
            EXPECT_EQ(cut->master(), master) << i;
            EXPECT_EQ(cut->isWide(), master->isWide()) << i;
            EXPECT_EQ(cut->isSevenBit(), source->isSevenBit()) << i;
        }
        EXPECT_EQ(String::fromAtom(element(parsed, 1)), core()->charString('b'));
        EXPECT_EQ(String::fromAtom(element(parsed, 2)), core()->charString('c'));
        String* escaped = String::fromAtom(element(parsed, 3));
        EXPECT_EQ(textOf(escaped), "tab\tbed");
        EXPECT_FALSE(escaped->isDependent());
        EXPECT_EQ(escaped->isWide(), master->isWide()) << "its cuts of two units are the source's width";
        EXPECT_EQ(escaped->isSevenBit(), !master->isWide());
    }
}

// An 8-bit source is read in place: its characters from 0x80 to 0xFF are
// one unit each, in values and keys alike, and a key cut from it is the
// interned string of its text, whatever other keys and escapes surround it.
TEST_F(JSONParseTest, EightBitSourcesReadInPlace)
{
    const char16_t eAcute = 0xE9, yDiaeresis = 0xFF;
    const std::u16string kTexts[] = {
        u"[{\"caf" + std::u16string(1, eAcute) + u"\": \"x" + std::u16string(1, yDiaeresis)
            + u"y\", \"k\\u0065y\": 1, \"key\": 2, \"7\": \"seven\"}, {\"key\": \""
            + std::u16string(1, eAcute) + u"\\n\"}]",
    };
    for (const std::u16string& text : kTexts) {
        for (bool wide : { false, true }) {
            SCOPED_TRACE(wide ? "16-bit source" : "8-bit source");
            String* source = String::createUTF16(
                core(), text.data(), int32_t(text.size()), wide ? String::kWidth16 : String::kWidth8);
            ASSERT_NE(source, nullptr);
            ASSERT_EQ(source->isWide(), wide);
            const Atom parsed = parse(source->toAtom()).value;
            ASSERT_TRUE(atomIsObject(parsed));
            ScriptObject* first = atomPointer<ScriptObject>(element(parsed, 0));
            const char16_t cafe[] = { u'c', u'a', u'f', eAcute };
            String* cafeKey = core()->internStringUTF16(cafe, 4);
            EXPECT_EQ(units(first->getAtomProperty(cafeKey->toAtom())),
                u"x" + std::u16string(1, yDiaeresis) + u"y");
            EXPECT_EQ(property(element(parsed, 0), "key"), intToAtom(2)) << "the escaped key is the same key";
            EXPECT_EQ(textOf(String::fromAtom(first->getUintProperty(7))), "seven");
            EXPECT_EQ(units(property(element(parsed, 1), "key")), std::u16string(1, eAcute) + u"\n");
            for (int32_t i = first->nextNameIndex(0); i > 0; i = first->nextNameIndex(i)) {
                const Atom name = first->nextName(i);
                if (atomIsString(name)) {
                    EXPECT_TRUE(String::fromAtom(name)->isInterned()) << textOf(String::fromAtom(name));
                }
            }
        }
    }
}

// Keys repeat from object to object and are found again without
// interning them anew; keys of one length and the same first, middle and
// last characters share where they are kept, so each must still be itself.
TEST_F(JSONParseTest, RepeatedKeysAreTheirOwnInternedStrings)
{
    const char* const kKeys[] = { "axb", "ayb", "azb", "a", "ab", "abab", "b", "7", "caf\xE9", "x", "name",
        "none", "pxqxr", "pyqyr", "pzqzr", "17", "1x7" };
    std::string text = "[";
    for (int round = 0; round < 5; ++round) {
        text += round ? ", {" : "{";
        for (size_t k = 0; k < std::size(kKeys); ++k) {
            // Turn by turn, so each key meets the others in between.
            const size_t at = (k + size_t(round)) % std::size(kKeys);
            text += std::string(k ? ", \"" : "\"") + kKeys[at] + "\": " + std::to_string(at);
        }
        text += "}";
    }
    text += "]";
    // Latin-1 bytes: the source is 8-bit, its 0xE9 one unit.
    String* source = core()->newStringLatin1Len(text.data(), int32_t(text.size()));
    const Atom parsed = parse(source->toAtom()).value;
    ASSERT_TRUE(atomIsObject(parsed));
    for (uint32_t round = 0; round < 5; ++round) {
        ScriptObject* object = atomPointer<ScriptObject>(element(parsed, round));
        uint32_t members = 0;
        for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i))
            ++members;
        EXPECT_EQ(members, std::size(kKeys)) << "round " << round;
        for (size_t k = 0; k < std::size(kKeys); ++k) {
            String* key = core()->internStringLatin1(kKeys[k]);
            uint32_t index = 0;
            const Atom value = key->toArrayIndex(index) ? object->getUintProperty(index)
                                                        : object->getAtomProperty(key->toAtom());
            EXPECT_EQ(value, intToAtom(int32_t(k))) << kKeys[k] << ", round " << round;
        }
        for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i)) {
            const Atom name = object->nextName(i);
            if (atomIsString(name)) {
                String* key = String::fromAtom(name);
                EXPECT_EQ(key, core()->internString(key)) << textOf(key);
            }
        }
    }
}

// A key is looked for first as the one that followed the last key before:
// only its bytes and closing quote decide. Objects in one text, each after
// keys that lead to the wrong expectation (a longer, shorter or other key of
// the same length, the same text escaped, an empty or an index key), hold
// the members each holds when parsed alone, where no key is expected.
TEST_F(JSONParseTest, KeysFoundAfterTheirPredecessorAreTheKeysOfTheirBytes)
{
    const char* const kObjects[] = {
        "{\"name\":1,\"names\":2}",
        "{\"name\":3,\"nam\":4}",
        "{\"name\":5,\"name\":6}",
        "{\"name\":7,\"n\\u0061me\":8}",
        "{\"name\":9,\"nbme\":10}",
        "{\"name\":11,\"\":12}",
        "{\"name\":13,\"7\":14}",
        "{\"name\":15,\"names\":16}",
        "{\"names\":17,\"name\":18}",
        "{\"name\":19,\"names\" :20}",
    };
    auto members = [&](Atom object) {
        std::vector<std::pair<Atom, Atom>> out;
        ScriptObject* o = atomPointer<ScriptObject>(object);
        for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i))
            out.emplace_back(o->nextName(i), o->nextValue(i));
        std::sort(out.begin(), out.end());
        return out;
    };
    std::string text = "[";
    for (const char* object : kObjects)
        text += std::string(text.size() > 1 ? "," : "") + object;
    text += "]";
    const Parsed all = parse(text);
    ASSERT_EQ(all.errorId, 0);
    for (size_t i = 0; i < std::size(kObjects); ++i) {
        const Parsed alone = parse(kObjects[i]);
        ASSERT_EQ(alone.errorId, 0) << kObjects[i];
        EXPECT_EQ(members(element(all.value, uint32_t(i))), members(alone.value)) << kObjects[i];
    }
}

TEST_F(JSONParseTest, ArraysAndObjects)
{
    const Atom value = parse("{\"1\": \"one\", \"k\": [1, {\"n\": null}], \"k\": [true], \"\": 0}").value;
    ASSERT_TRUE(atomIsObject(value));
    ScriptObject* object = atomPointer<ScriptObject>(value);
    Atom stored = kUndefinedAtom;
    EXPECT_TRUE(object->getOwnDynamicProperty(intToAtom(1), stored)) << "the key 1 is the index 1";
    EXPECT_EQ(textOf(String::fromAtom(object->getUintProperty(1))), "one");
    const Atom k = property(value, "k");
    EXPECT_EQ(element(k, 0), kTrueAtom) << "a repeated key keeps its last value";
    EXPECT_EQ(property(value, ""), intToAtom(0));

    const Atom nested = parse("[[], {}, [1, [2]]]").value;
    ASSERT_TRUE(atomIsObject(nested));
    EXPECT_EQ(atomPointer<ScriptObject>(nested)->getLengthProperty(), 3u);
    EXPECT_EQ(element(element(element(nested, 2), 1), 0), intToAtom(2));
}

// Every Object and Array of a parse, at any depth, is made as `new Object()`
// and `new Array()` make theirs: the same VTable, delegate and allocation
// size; an object's table is the one its member count reserves.
TEST_F(JSONParseTest, ContainersAreMadeAsTheirClassesMakeThem)
{
    Atom noArguments[1] = { kUndefinedAtom };
    ScriptObject* plain = atomPointer<ScriptObject>(
        builtinlib::Object_class<ClassClosure>(toplevel())->construct(0, noArguments));
    ScriptObject* array = atomPointer<ScriptObject>(arrayClassOf(toplevel())->construct(0, noArguments));
    const Atom parsed = parse("[{}, {\"a\": 1}, [], [[2], {\"b\": {\"c\": [3, 4, 5, 6, 7]}}], "
                              "{\"0\": 0, \"1\": 1, \"2\": 2, \"3\": 3, \"4\": 4, \"5\": 5}]")
                            .value;
    ASSERT_TRUE(atomIsObject(parsed));
    std::vector<ScriptObject*> open = { atomPointer<ScriptObject>(parsed) };
    int32_t objects = 0;
    int32_t arrays = 0;
    while (!open.empty()) {
        ScriptObject* o = open.back();
        open.pop_back();
        const bool isArray = o->asArray() != nullptr;
        ScriptObject* model = isArray ? array : plain;
        ++(isArray ? arrays : objects);
        EXPECT_EQ(o->vtable(), model->vtable());
        EXPECT_EQ(o->getDelegate(), model->getDelegate());
        EXPECT_EQ(VHgc::GC::size(o), VHgc::GC::size(model));
        // Before the enumeration below adds its cache to the table.
        const uint64_t parsedSize = o->memorySize();
        uint32_t members = 0;
        for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i)) {
            ++members;
            const Atom value = o->nextValue(i);
            if (atomIsObject(value))
                open.push_back(atomPointer<ScriptObject>(value));
        }
        if (!isArray) {
            ScriptObject* reserved = atomPointer<ScriptObject>(
                builtinlib::Object_class<ClassClosure>(toplevel())->construct(0, noArguments));
            reserved->reserveDynamicMembers(members);
            reserved->getTable();
            EXPECT_EQ(parsedSize, reserved->memorySize()) << members << " members";
        }
    }
    EXPECT_EQ(objects, 5);
    EXPECT_EQ(arrays, 5);
}

// A parsed object's members land under the keys a script store of the same
// names would use: int atoms for indexes below the int key limit, interned
// strings for the rest (indexes past the limit, non-canonical digits,
// escaped and non-ASCII names), a repeated name keeping its last value.
// Each source is read at both widths.
TEST_F(JSONParseTest, ObjectMembersTakeTheKeysOfAScriptStore)
{
    const char* const kNames[] = { "0", "1", "9", "007", "-1", "1e3", "268435455", "268435456", "4294967294",
        "4294967295", "", "a", "length", "\\u0031", "\\u00e9t\\u00e9", "caf\xC3\xA9", "\\uD800", "x\\ny" };
    for (const char* name : kNames) {
        for (const bool wide : { false, true }) {
            SCOPED_TRACE(std::string(name) + (wide ? " (16-bit source)" : " (8-bit source)"));
            // \u0100 as raw UTF-8 makes the source 16-bit.
            const std::string pad = wide ? "\xC4\x80" : "p";
            const std::string quoted = std::string("\"") + name + "\"";
            const Parsed parsed
                = parse("{" + quoted + ": 5, \"z\": \"" + pad + "\", " + quoted + ": 6, \"9\": 7}");
            ASSERT_TRUE(atomIsObject(parsed.value));
            ScriptObject* object = atomPointer<ScriptObject>(parsed.value);
            // The same names stored one by one through the general store.
            ScriptObject* expected = ObjectCreators::current()->newObject(toplevel());
            const Atom nameText = parse(quoted).value;
            const Atom zText = parse("\"z\"").value;
            ASSERT_TRUE(atomIsString(nameText));
            expected->setAtomProperty(nameText, intToAtom(5));
            expected->setAtomProperty(zText, parse("\"" + pad + "\"").value);
            expected->setAtomProperty(nameText, intToAtom(6));
            expected->setAtomProperty(str("9"), intToAtom(7));
            std::vector<Atom> names;
            for (int32_t i = expected->nextNameIndex(0); i > 0; i = expected->nextNameIndex(i))
                names.push_back(expected->nextName(i));
            std::vector<Atom> parsedNames;
            for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i))
                parsedNames.push_back(object->nextName(i));
            ASSERT_EQ(parsedNames.size(), names.size());
            for (size_t n = 0; n < names.size(); ++n) {
                const Atom key = expected->canonicalKey(names[n], false);
                ASSERT_NE(key, Atom(0));
                Atom want = kUndefinedAtom;
                Atom got = kUndefinedAtom;
                ASSERT_TRUE(expected->getOwnDynamicProperty(key, want));
                ASSERT_TRUE(object->getOwnDynamicProperty(key, got)) << "key " << n << " is stored otherwise";
                EXPECT_EQ(core()->equals(got, want), kTrueAtom) << "key " << n;
            }
        }
    }
}

// A parsed array holds what setting its elements one index after another
// gives: the same length, elements and count of dense elements, across the
// sizes where the dense list fills and grows (a long one grown by the
// parser, its spare room cut back at the end to a quarter of its length or
// a page of entries).
TEST_F(JSONParseTest, ArraysHoldWhatIndexedStoresGive)
{
    for (const uint32_t length : { 0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 16u, 17u, 63u, 64u, 65u, 100u, 128u,
             129u, 1000u, 4097u, 20000u }) {
        SCOPED_TRACE(length);
        std::string text = "[";
        for (uint32_t i = 0; i < length; ++i)
            text += (i ? ", " : "") + (i % 3 == 2 ? "\"s" + std::to_string(i) + "\"" : std::to_string(i));
        text += "]";
        const Atom parsed = parse(text).value;
        ASSERT_TRUE(atomIsObject(parsed));
        ArrayObject* array = atomPointer<ScriptObject>(parsed)->asArray();
        ASSERT_NE(array, nullptr);
        ArrayObject* expected = ObjectCreators::current()->newArray(toplevel(), nullptr, 0)->asArray();
        for (uint32_t i = 0; i < length; ++i)
            expected->setUintProperty(i, element(parsed, i));
        EXPECT_EQ(array->getLength(), expected->getLength());
        EXPECT_EQ(array->denseUsed(), expected->denseUsed());
        for (uint32_t i = 0; i <= length; ++i) {
            EXPECT_EQ(array->hasUintProperty(i), expected->hasUintProperty(i)) << i;
            EXPECT_EQ(array->getUintProperty(i), expected->getUintProperty(i)) << i;
        }
        EXPECT_LE(array->denseCapacity() - length, std::max(length / 4, 512u));
        // Appending after the parse continues from the parsed length.
        EXPECT_EQ(array->push(intToAtom(-1)), length + 1);
        EXPECT_EQ(array->getUintProperty(length), intToAtom(-1));
    }
}

// Values wait, rooted only by the parser, until their array or object
// closes: a wide object with a long array inside keeps hundreds of them
// open at once, across collections, and every one arrives whole.
TEST_F(JSONParseTest, OpenContainersKeepTheirValuesThroughCollections)
{
    std::string text = "{";
    for (int m = 0; m < 300; ++m) {
        text += (m ? ", \"" : "\"") + std::string("key") + std::to_string(m) + "\": ";
        if (m == 150) {
            text += "[";
            for (int i = 0; i < 20000; ++i)
                text += (i ? ", \"" : "\"") + std::string(40, char('a' + i % 26)) + std::to_string(i) + "\"";
            text += "]";
        } else {
            text += "{\"n\": " + std::to_string(m) + ", \"s\": \"text " + std::to_string(m) + "\"}";
        }
    }
    text += "}";
    const uint32_t sweepsBefore = core()->gc()->sweepCount();
    const Atom value = parse(text).value;
    ASSERT_TRUE(atomIsObject(value));
    EXPECT_GT(core()->gc()->sweepCount(), sweepsBefore) << "the parse was meant to run through a collection";
    for (int m = 0; m < 300; ++m) {
        const std::string key = "key" + std::to_string(m);
        const Atom member = property(value, key.c_str());
        ASSERT_TRUE(atomIsObject(member)) << key;
        if (m == 150) {
            ASSERT_EQ(atomPointer<ScriptObject>(member)->getLengthProperty(), 20000u);
            for (uint32_t i = 0; i < 20000; i += 997)
                EXPECT_EQ(textOf(String::fromAtom(element(member, i))),
                    std::string(40, char('a' + i % 26)) + std::to_string(i));
        } else {
            EXPECT_EQ(property(member, "n"), intToAtom(m));
            EXPECT_EQ(textOf(String::fromAtom(property(member, "s"))), "text " + std::to_string(m));
        }
    }
}

TEST_F(JSONParseTest, DeepNestingIsStackOverflowNotACrash)
{
    char here = 0;
    core()->setStackLimit(uintptr_t(&here) - 512 * 1024);
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "{\"a\":";
    const Parsed out = parse(deep);
    core()->setStackLimit(0);
    EXPECT_EQ(out.errorId, kStackOverflow);
    EXPECT_GE(core()->stackOverflows, 1);
}

TEST_F(JSONParseTest, ReviverDeletesUndefinedAndNullsTheRoot)
{
    RecordingFunction reviver(modelFunction());
    // Undefined for "drop", else the value: arguments (holder; name, value).
    reviver.answer = [&](const std::vector<Atom>& argv) {
        return textOf(core()->atomToString(argv[1])) == "drop" ? kUndefinedAtom : argv[2];
    };
    const Parsed parsed = parse(utf8("{\"keep\": [1, 2], \"drop\": 3}"), reviver.toAtom());
    ASSERT_EQ(parsed.errorId, 0) << textOf(core()->atomToString(parsed.thrown));
    const Atom value = parsed.value;
    ASSERT_TRUE(atomIsObject(value));
    Atom stored = kUndefinedAtom;
    EXPECT_FALSE(atomPointer<ScriptObject>(value)->getOwnDynamicProperty(str("drop"), stored));
    EXPECT_EQ(element(property(value, "keep"), 1), intToAtom(2));
    // Leaves first, then their holders, the root last. The holder's own
    // names come in its table's order, which follows addresses.
    std::vector<std::string> names;
    for (const auto& call : reviver.calls)
        names.push_back(call.at(0));
    const auto at
        = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    ASSERT_EQ(names.size(), 5u);
    EXPECT_LT(at("0"), at("1"));
    EXPECT_LT(at("1"), at("keep"));
    EXPECT_LT(at("drop"), 4);
    EXPECT_EQ(names.back(), "");
    EXPECT_EQ(reviver.calls.back().at(1), "[object Object]") << "the root value";

    reviver.answer = [](const std::vector<Atom>&) { return kUndefinedAtom; };
    EXPECT_EQ(parse(utf8("[1]"), reviver.toAtom()).value, kNullObjectAtom);
}

} // namespace
} // namespace tvmplus::json_parse_test
