// platform/api/globalization/tests/NumberFormatterEngineTest.cpp: number and
// currency properties, formatting through the platform, and the engine's
// own parser.
#include "platform/api/globalization/NumberFormatterEngine.h"
#include "platform/api/globalization/tests/LocaleFixture.h"

#include <cmath>
#include <string>

namespace globalization::test {
namespace {

// Tests open an engine for an offered locale, change its properties through the set helpers, and
// check what it then formats, parses or reports. Properties stay in the engine from one call to
// the next, so the order of statements within a test matters, and a case that needs untouched
// properties opens another engine. The helpers hide the status and buffer handling of the static
// engine calls; the setters return the status so that refusals can be checked. Engines from open()
// belong to the fixture, which closes them at the end of the test.
class NumberFormatterEngineTest : public LocaleFixture {
protected:
    void SetUp() override
    {
        // The base comes first because it makes the heap and offers its own list, which the next
        // line replaces with the locales opened here.
        LocaleFixture::SetUp();
        offer({ "en_US", "de_DE", "hi_IN", "en_AQ" }, "en_US");
    }
    void TearDown() override
    {
        // Engines are closed before the base releases the offered locales and takes the heap down.
        for (NumberFormatterEngine* engine : m_engines)
            NumberFormatterEngine::close(engine);
        LocaleFixture::TearDown();
    }
    NumberFormatterEngine* open(const char* locale, int32_t kind = kNumberKind)
    {
        LocaleStatus status = kNoError;
        // The parsed record is a temporary released at the end of this statement, while the engine
        // is used long after it.
        NumberFormatterEngine* engine = NumberFormatterEngine::open(kind, parsed(locale).get(), &status);
        EXPECT_NE(engine, nullptr) << locale;
        // Warnings pass: only a status that isLocaleError reports fails the test.
        EXPECT_FALSE(isLocaleError(status)) << locale << " " << status;
        m_engines.push_back(engine);
        return engine;
    }
    // Formatted as the script classes do: a short buffer first, then the size.
    static std::u16string format(NumberFormatterEngine* engine, double value, bool isInteger = false,
        int32_t mode = kWithCurrencySymbol, LocaleStatus* status = nullptr)
    {
        LocaleStatus local = kNoError;
        LocaleStatus* used = status ? status : &local;
        // Four units hold three characters and the terminator: "-42" is returned from here, while
        // "1.50" needs five and goes through the second call. Both paths are therefore exercised
        // by ordinary cases.
        char16_t small[4];
        const int32_t size = NumberFormatterEngine::format(engine, small, 4, value, isInteger, mode, used);
        // Only kNoError means that the short buffer holds the whole text. Otherwise the status
        // must be an overflow, and the returned size is what the second buffer is made from.
        if (*used == kNoError)
            return small;
        EXPECT_EQ(*used, kBufferOverflowError);
        std::u16string buffer(size_t(size), u'\0');
        // The status still holds the overflow when this call starts, and the call has to replace
        // it for the check below to pass.
        NumberFormatterEngine::format(engine, buffer.data(), size, value, isInteger, mode, used);
        EXPECT_FALSE(isLocaleError(*used));
        // Going through c_str() ends the string at the first null, so the terminator counted in
        // the size does not become part of the compared text.
        return buffer.c_str();
    }
    static std::u16string text(
        const NumberFormatterEngine* engine, int32_t index, LocaleStatus* status = nullptr)
    {
        LocaleStatus local = kNoError;
        LocaleStatus* used = status ? status : &local;
        // A null buffer of size 0 asks for the size. An error yields the empty text, so a caller
        // that must tell it from an empty attribute has to pass a status.
        const int32_t size = NumberFormatterEngine::getTextAttribute(engine, index, nullptr, 0, used);
        if (isLocaleError(*used))
            return u"";
        std::u16string buffer(size_t(size), u'\0');
        NumberFormatterEngine::getTextAttribute(engine, index, buffer.data(), size, used);
        return buffer.c_str();
    }
    static LocaleStatus set(NumberFormatterEngine* engine, int32_t index, int32_t value)
    {
        LocaleStatus status = kNoError;
        NumberFormatterEngine::setAttribute(engine, index, value, &status);
        return status;
    }
    static LocaleStatus setText(NumberFormatterEngine* engine, int32_t index, const std::u16string& value)
    {
        LocaleStatus status = kNoError;
        // The length is passed explicitly, so an empty value arrives as length 0 and not as a null
        // pointer.
        NumberFormatterEngine::setTextAttribute(engine, index, value.data(), int32_t(value.size()), &status);
        return status;
    }
    static LocaleStatus setGrouping(NumberFormatterEngine* engine, const std::u16string& pattern)
    {
        LocaleStatus status = kNoError;
        NumberFormatterEngine::setGroupingPattern(engine, pattern.data(), int32_t(pattern.size()), &status);
        return status;
    }
    static int32_t get(const NumberFormatterEngine* engine, int32_t index)
    {
        LocaleStatus status = kNoError;
        return NumberFormatterEngine::getAttribute(engine, index, &status);
    }

    // start and end go both ways: the range to read on the way in, the range taken by the number
    // on the way out.
    struct Parsed {
        double value;
        int32_t start;
        int32_t end;
        LocaleStatus status;
    };
    static Parsed parse(const NumberFormatterEngine* engine, const std::u16string& text, int32_t mode)
    {
        Parsed parsed { 0, 0, int32_t(text.size()), kNoError };
        parsed.value = NumberFormatterEngine::parse(
            engine, text.data(), &parsed.start, &parsed.end, mode, &parsed.status);
        return parsed;
    }
    // As parseNumber: the number must fill the text but for spaces.
    static double parseNumber(
        const NumberFormatterEngine* engine, const std::u16string& text, LocaleStatus* status)
    {
        const Parsed parsed = parse(engine, text, kParseWholeText);
        *status = parsed.status;
        if (isLocaleError(parsed.status))
            return NAN;
        // Surrounding spaces count into the range in this mode: "12  " is accepted, so it must
        // come back as 0 to 4. A narrower range means that something else was left over.
        if (parsed.start != 0 || parsed.end != int32_t(text.size())) {
            *status = kParseError;
            return NAN;
        }
        return parsed.value;
    }

    // Filled by open() and closed in TearDown; a test that closed one of these itself would have
    // it closed twice.
    std::vector<NumberFormatterEngine*> m_engines;
};

TEST_F(NumberFormatterEngineTest, FormatsByTheLocaleUntilAPropertyIsSet)
{
    NumberFormatterEngine* german = open("de-DE");
    EXPECT_EQ(format(german, 1234567.891), u"1.234.567,891");
    EXPECT_EQ(format(german, -42, true), u"-42");
    EXPECT_EQ(text(german, kDecimalSeparator), u",");

    NumberFormatterEngine* english = open("en-US");
    EXPECT_EQ(get(english, kNegativeNumberFormat), 1);
    // A refused value leaves the old one in place, which the next line checks.
    EXPECT_EQ(set(english, kNegativeNumberFormat, 5), kInvalidAttrValue);
    EXPECT_EQ(get(english, kNegativeNumberFormat), 1);
    EXPECT_EQ(set(english, kNegativeNumberFormat, 0), kNoError);
    EXPECT_EQ(format(english, -5, true), u"(5)");
    // A negative count is an illegal argument, whereas a pattern number outside the table gave
    // kInvalidAttrValue above.
    EXPECT_EQ(set(english, kFractionalDigits, -1), kIllegalArgumentError);
    EXPECT_EQ(set(english, kFractionalDigits, 2), kNoError);
    EXPECT_EQ(set(english, kTrailingZeros, 1), kNoError);
    EXPECT_EQ(format(english, 1.5), u"1.50");
    EXPECT_EQ(setText(english, kNegativeSymbol, u"minus"), kIllegalArgumentError);
    // An empty decimal separator is refused but an empty grouping separator is accepted, and it
    // simply joins the groups.
    EXPECT_EQ(setText(english, kDecimalSeparator, u""), kIllegalArgumentError);
    EXPECT_EQ(setText(english, kGroupingSeparator, u""), kNoError);
    // The two fraction digits and trailing zeros set earlier still apply, even to a value passed
    // as an integer: 1234 becomes "1234.00".
    EXPECT_EQ(format(english, 1234, true), u"1234.00");
}

TEST_F(NumberFormatterEngineTest, GroupingPatternsSetBothSizes)
{
    // formatted is null for refused patterns, and the formatting check is then skipped.
    struct Case {
        const char16_t* pattern;
        LocaleStatus status;
        const char16_t* formatted;
    };
    // Sizes are read from the right end of the number. For 1234567890, "3;2;*" takes 890 and then
    // pairs, giving 1,23,45,67,890. A lone "3" groups once and leaves 1234567 whole, whereas "3;2"
    // repeats its second size even without the star.
    const Case cases[] = {
        { u"3;2;*", kNoError, u"1,23,45,67,890" },
        { u"3;*", kNoError, u"1,234,567,890" },
        { u"3", kNoError, u"1234567,890" },
        { u"3;2", kNoError, u"1,23,45,67,890" },
        { u"0;3", kIllegalArgumentError, nullptr },
        { u"33", kIllegalArgumentError, nullptr },
        { u"3;", kIllegalArgumentError, nullptr },
        { u"*;3", kIllegalArgumentError, nullptr },
    };
    for (const Case& c : cases) {
        // A new engine for each row, so that no pattern carries over from the row before.
        NumberFormatterEngine* engine = open("en-US");
        EXPECT_EQ(setGrouping(engine, c.pattern), c.status);
        if (c.formatted) {
            EXPECT_EQ(format(engine, 1234567890, true), c.formatted);
        }
    }
    EXPECT_EQ(text(open("en-US"), -1), u"");
    char16_t buffer[16];
    LocaleStatus status = kNoError;
    // The other direction: grouping that came from the locale is written out in the same pattern
    // syntax the setter reads.
    NumberFormatterEngine::getGroupingPattern(open("hi-IN"), buffer, 16, &status);
    EXPECT_EQ(std::u16string(buffer), u"3;2;*");
}

TEST_F(NumberFormatterEngineTest, DigitsTypeTurnsEveryDigit)
{
    NumberFormatterEngine* engine = open("en-US");
    // The property is the code point of the set's zero; 0x30 is the ASCII "0".
    EXPECT_EQ(get(engine, kDigitsType), 0x30);
    EXPECT_EQ(set(engine, kDigitsType, 0x660), kNoError);
    // A digit is the zero plus its value, so 1 becomes 0x660 + 1 = U+0661. The separators stay
    // those of en-US.
    EXPECT_EQ(format(engine, 1234.5), u"\u0661,\u0662\u0663\u0664.\u0665");
    // These digits lie above U+FFFF and take two UTF-16 units each, so "12" needs four units and a
    // terminator.
    EXPECT_EQ(set(engine, kDigitsType, 0x104A0), kNoError);
    EXPECT_EQ(format(engine, 12, true), u"\U000104A1\U000104A2");
    // 0xD800 is a surrogate and so no character by itself.
    EXPECT_EQ(set(engine, kDigitsType, 0xD800), kInvalidAttrValue);
}

TEST_F(NumberFormatterEngineTest, CurrencyCodeSymbolAndMode)
{
    NumberFormatterEngine* engine = open("de-DE", kCurrencyKind);
    EXPECT_EQ(text(engine, kCurrencyISOCode), u"EUR");
    EXPECT_EQ(text(engine, kCurrencySymbol), u"\u20AC");
    // A code has to be three capital letters; these break the case or the length, and the old code
    // must survive them all.
    for (const char16_t* bad : { u"eur", u"EURO", u"EU" })
        EXPECT_EQ(setText(engine, kCurrencyISOCode, bad), kIllegalArgumentError);
    EXPECT_EQ(text(engine, kCurrencyISOCode), u"EUR");
    EXPECT_EQ(setText(engine, kCurrencySymbol, std::u16string(200, u'x')), kIllegalArgumentError);
    EXPECT_EQ(text(engine, kCurrencySymbol), u"\u20AC");

    EXPECT_EQ(format(engine, 1234.5, false, kWithCurrencySymbol), u"1.234,50\u00A0\u20AC");
    // The mode belongs to the call: the symbol asked for again on the next line comes back, so the
    // ISO code does not stick.
    EXPECT_EQ(format(engine, 1234.5, false, kWithISOCode), u"1.234,50\u00A0EUR");
    EXPECT_EQ(format(engine, 1234.5, false, kWithCurrencySymbol), u"1.234,50\u00A0\u20AC");
    EXPECT_EQ(get(engine, kPositiveCurrencyFormat), 3);
    EXPECT_EQ(set(engine, kNegativeCurrencyFormat, 16), kInvalidAttrValue);
    EXPECT_EQ(set(engine, kNegativeCurrencyFormat, 14), kNoError);
    EXPECT_EQ(format(engine, -3, false, kWithCurrencySymbol), u"(\u20AC 3,00)");

    // XXX is the ISO 4217 code for no currency.
    EXPECT_EQ(text(open("en-AQ", kCurrencyKind), kCurrencyISOCode), u"XXX");
}

TEST_F(NumberFormatterEngineTest, ParsesNumbersItself)
{
    NumberFormatterEngine* engine = open("en-US");
    Parsed first = parse(engine, u"  12", kParseFirstNumber);
    // start moves past the two leading spaces to the first digit.
    EXPECT_EQ(first.start, 2);
    EXPECT_EQ(first.value, 12);
    first = parse(engine, u"abc", kParseFirstNumber);
    EXPECT_EQ(first.status, kParseError);

    struct Case {
        int32_t negativeFormat;
        const char16_t* text;
        double value;
        LocaleStatus status;
    };
    // A grouping separator must have a digit after it, so "1,234," and "12,.5" fail. Digits of
    // several scripts and the U+2212 minus are read without any property being set. Format 0 needs
    // both parentheses, and format 3 reads a minus after the number.
    const Case cases[] = {
        { 1, u"12  ", 12, kNoError },
        { 1, u"x12", NAN, kParseError },
        { 1, u"1,234.5", 1234.5, kNoError },
        { 1, u"1,234,", NAN, kParseError },
        { 1, u"12,.5", NAN, kParseError },
        { 1, u"- 5", -5, kNoError },
        { 1,
            u"\u2212"
            "5",
            -5, kNoError },
        { 1, u"\u0661\u0662", 12, kNoError },
        { 1, u"\u0967\u0968.\u0969", 12.3, kNoError },
        { 1, u"\uFF11\uFF10", 10, kNoError },
        { 1, u"", NAN, kIllegalArgumentError },
        { 0, u"(5)", -5, kNoError },
        { 0, u"(5", NAN, kParseError },
        { 0, u"5)", NAN, kParseError },
        { 3, u"5 -", -5, kNoError },
    };
    for (const Case& c : cases) {
        // One engine serves all rows, so each row sets its own format instead of inheriting the
        // last one.
        EXPECT_EQ(set(engine, kNegativeNumberFormat, c.negativeFormat), kNoError);
        LocaleStatus status = kNoError;
        const double value = parseNumber(engine, c.text, &status);
        EXPECT_EQ(status, c.status) << int(c.text[0]);
        // NaN is unequal to itself, so rows that must fail are checked with isnan.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(value)) << value;
        } else {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
    // The digit set chosen by digitsType reads too.
    EXPECT_EQ(set(engine, kDigitsType, 0x1D7CE), kNoError);
    LocaleStatus status = kNoError;
    // The text holds 0x1D7CE + 1 and 0x1D7CE + 2, the digits 1 and 2, each as a surrogate pair.
    EXPECT_EQ(parseNumber(engine, u"\U0001D7CF\U0001D7D0", &status), 12);
}

TEST_F(NumberFormatterEngineTest, ParsesCurrencyAmountsOfTheConfiguredLayout)
{
    NumberFormatterEngine* engine = open("en-US", kCurrencyKind);
    struct Case {
        const char16_t* text;
        double value;
        const char16_t* currency;
        LocaleStatus status;
    };
    // The en-US layout puts the symbol first, so "12.50$" fails. The symbol may be missing, which
    // leaves the currency text empty, but the number may not.
    const Case cases[] = {
        { u"$12.50", 12.5, u"$", kNoError },
        // Another spacing of the same layout.
        { u" $ 12.50 ", 12.5, u"$", kNoError },
        { u"-$3", -3, u"$", kNoError },
        { u"7", 7, u"", kNoError },
        { u"12.50$", NAN, u"", kParseError },
        { u"$", NAN, u"", kParseError },
    };
    for (const Case& c : cases) {
        const std::u16string amount = c.text;
        char16_t currency[16];
        LocaleStatus status = kNoError;
        const double value = NumberFormatterEngine::parseCurrency(
            engine, amount.data(), int32_t(amount.size()), currency, 16, &status);
        EXPECT_EQ(status, c.status) << int(c.text[0]);
        // After an error neither value nor currency is looked at, so the NAN and empty text in
        // those rows merely fill the columns. The currency buffer is uninitialised before the
        // call.
        if (isLocaleError(status))
            continue;
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_EQ(std::u16string(currency), c.currency);
    }
}

} // namespace
} // namespace globalization::test
