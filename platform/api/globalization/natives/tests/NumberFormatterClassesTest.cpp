// platform/api/globalization/natives/tests/NumberFormatterClassesTest.cpp:
// NumberFormatter, CurrencyFormatter and the parse results as script code
// meets them, on a platform offering a fixed list with a fixed current
// locale.
#include "platform/api/globalization/natives/CurrencyFormatterObject.h"
#include "platform/api/globalization/natives/CurrencyParseResultObject.h"
#include "platform/api/globalization/natives/NumberFormatterObject.h"
#include "platform/api/globalization/natives/NumberParseResultObject.h"
#include "platform/api/globalization/natives/tests/LocaleClassesFixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

// Checks number and currency formatters, and the result objects their parsing returns, through
// instances constructed as script would construct them. A failed setter or parse leaves a status
// on the formatter, while null arguments throw. Each formatter carries its settings and status
// from one step to the next, so the expectations depend on the order of the calls.
class NumberFormatterClassesTest : public LocaleClassesFixture {
protected:
    NumberFormatterClassesTest()
        : LocaleClassesFixture({ "en_US", "de_DE", "en_AQ" }, "en_US")
    {
    }
    NumberFormatterObject* numbers(const char* name)
    {
        return make<NumberFormatterObject>(platformlib::classes::NumberFormatter, { str(name)->toAtom() });
    }
    CurrencyFormatterObject* currencies(const char* name)
    {
        return make<CurrencyFormatterObject>(
            platformlib::classes::CurrencyFormatter, { str(name)->toAtom() });
    }
    // The error id and message a call raises; 0 when it returns.
    static int32_t raised(const std::function<void()>& call, std::string* message = nullptr)
    {
        try {
            call();
        } catch (const ScriptException& e) {
            // The message is written only on a throw; when the call returns, the caller's string
            // keeps its old text.
            if (message)
                *message = messageOf(e);
            return errorIdOf(e);
        }
        return 0;
    }
    static std::string s(String* value) { return value ? textOf(value) : "(null)"; }
};

TEST_F(NumberFormatterClassesTest, NumberFormatterKeepsItsStatusAcrossReads)
{
    NumberFormatterObject* german = numbers("de-DE");
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(s(german->formatNumber(1234567.891)), "1.234.567,891");
    EXPECT_EQ(s(german->getActualLocaleIDName()), "de-DE");
    // 5 is refused as a negative format. The status then survives formatting NaN, so a successful
    // format does not clear an earlier error.
    german->setNegativeNumberFormat(5);
    EXPECT_EQ(s(german->getLastOperationStatus()), "invalidAttrValue");
    EXPECT_EQ(s(german->formatNumber(NAN)), "NaN");
    EXPECT_EQ(s(german->getLastOperationStatus()), "invalidAttrValue");
    german->setFractionalDigits(-1);
    EXPECT_EQ(s(german->getLastOperationStatus()), "illegalArgumentError");
    // Format 0 puts negative numbers in parentheses, so -7 reads "(7)".
    german->setNegativeNumberFormat(0);
    EXPECT_EQ(s(german->formatInt(-7)), "(7)");
    // 4000000000 exceeds the largest int32_t, 2147483647, so it would come out wrong if it were
    // handled as signed.
    EXPECT_EQ(s(german->formatUint(4000000000u)), "4.000.000.000");
    // The digits are counted up from code 1632: 12 becomes 1633 and 1634, which are the UTF-8
    // bytes D9 A1 and D9 A2.
    german->setDigitsType(1632);
    EXPECT_EQ(s(german->formatInt(12)), "\xD9\xA1\xD9\xA2");
    EXPECT_EQ(s(german->getLastOperationStatus()), "noError");

    std::string message;
    EXPECT_EQ(raised([&] { german->setDecimalSeparator(nullptr); }, &message), 2007);
    EXPECT_NE(message.find("value"), std::string::npos) << message;
    int32_t error = 0;
    make<NumberFormatterObject>(platformlib::classes::NumberFormatter, { kNullStringAtom }, &error, &message);
    EXPECT_EQ(error, 2007);
    EXPECT_NE(message.find("requestedLocaleIDName"), std::string::npos) << message;
}

TEST_F(NumberFormatterClassesTest, ParsingMakesResultObjects)
{
    NumberFormatterObject* english = numbers("en-US");
    // The end index is exclusive: two blanks put the start at 2, and two digits put the end at 4.
    auto* found = english->parse(str("  12"));
    EXPECT_EQ(found->getStartIndex(), 2);
    EXPECT_EQ(found->getEndIndex(), 4);
    EXPECT_EQ(found->getValue(), 12);
    auto* none = english->parse(str("no digits"));
    // NaN is unequal to itself, so isnan is needed. A failed parse still returns an object, with
    // the largest int32_t as its start index.
    EXPECT_TRUE(std::isnan(none->getValue()));
    EXPECT_EQ(none->getStartIndex(), 2147483647);
    EXPECT_EQ(s(english->getLastOperationStatus()), "parseError");
    // Blanks after the number are accepted, but a letter before it is a parse error.
    EXPECT_EQ(english->parseNumber(str("12  ")), 12);
    EXPECT_TRUE(std::isnan(english->parseNumber(str("x12"))));
    EXPECT_EQ(s(english->getLastOperationStatus()), "parseError");
    EXPECT_EQ(raised([&] { english->parseNumber(nullptr); }), 2007);

    CurrencyFormatterObject* dollars = currencies("en-US");
    auto* amount = dollars->parse(str("$ 1,234.50"));
    EXPECT_EQ(amount->getValue(), 1234.5);
    EXPECT_EQ(s(amount->getCurrencyString()), "$");
    // In en-US the symbol must come before the number, so "12$" is refused: the value is NaN and
    // the currency string is empty, not null.
    auto* refused = dollars->parse(str("12$"));
    EXPECT_TRUE(std::isnan(refused->getValue()));
    EXPECT_EQ(s(refused->getCurrencyString()), "");
    EXPECT_EQ(s(dollars->getLastOperationStatus()), "parseError");
}

TEST_F(NumberFormatterClassesTest, CurrencyFormatterSymbolCodeAndSafety)
{
    CurrencyFormatterObject* euros = currencies("de-DE");
    ASSERT_NE(euros, nullptr);
    // One code is in lower case and the other has four letters. Both are refused before anything
    // is stored, so code and symbol stay as they were.
    for (const char* bad : { "eur", "EURO" }) {
        euros->setCurrency(str(bad), str("x"));
        EXPECT_EQ(s(euros->getLastOperationStatus()), "illegalArgumentError");
        EXPECT_EQ(s(euros->getCurrencyISOCode()), "EUR");
        EXPECT_EQ(s(euros->getCurrencySymbol()), "\xE2\x82\xAC");
    }
    // The code is valid but the symbol is too long, so the call is applied in part: the code
    // becomes CHF while the euro symbol stays, and the status reports the error.
    euros->setCurrency(str("CHF"), str(std::string(200, 'x').c_str()));
    EXPECT_EQ(s(euros->getLastOperationStatus()), "illegalArgumentError");
    EXPECT_EQ(s(euros->getCurrencyISOCode()), "CHF");
    EXPECT_EQ(s(euros->getCurrencySymbol()), "\xE2\x82\xAC");
    // Code and symbol are set back to a matching pair, since the formatting below prints one or
    // the other.
    euros->setCurrency(str("EUR"), m_toplevel->core()->newStringUTF8OrEmpty("\xE2\x82\xAC"));
    EXPECT_EQ(s(euros->formatImplementation(5, true)), "5,00\xC2\xA0\xE2\x82\xAC");
    // False prints the code in place of the symbol. The literal is split because E is a
    // hexadecimal digit and would otherwise be read as part of the \xA0 escape.
    EXPECT_EQ(s(euros->formatImplementation(5, false)),
        "5,00\xC2\xA0"
        "EUR");
    EXPECT_TRUE(euros->formattingWithCurrencySymbolIsSafe(str("EUR")));
    // The code must match with its case. A mismatch is an ordinary false answer, so the status
    // stays noError.
    EXPECT_FALSE(euros->formattingWithCurrencySymbolIsSafe(str("eur")));
    EXPECT_EQ(s(euros->getLastOperationStatus()), "noError");
    EXPECT_EQ(s(currencies("en-AQ")->getCurrencyISOCode()), "XXX");
}

} // namespace
} // namespace tvmplus::player_vm_test
