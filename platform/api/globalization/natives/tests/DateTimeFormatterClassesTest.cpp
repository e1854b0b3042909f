// platform/api/globalization/natives/tests/DateTimeFormatterClassesTest.cpp:
// DateTimeFormatter as script code meets it: styles by their strings, the
// checked pattern, Dates formatted in UTC, names and the first weekday.
#include "gen/builtin/BuiltinBlock.h"
#include "platform/api/globalization/natives/DateTimeFormatterObject.h"
#include "platform/api/globalization/natives/tests/LocaleClassesFixture.h"
#include "runtime/builtins/classes/DateClass.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"

#include <functional>
#include <string>

namespace tvmplus::player_vm_test {
namespace {

// Checks DateTimeFormatter by constructing it through the script class and then calling its native
// methods directly. The platform offers en_US and de_DE with en_US current, so both locales used
// here are offered ones. Bad input shows up in two ways: constructors and name lists throw, while
// setters and formatting only change the last status. Steps on one formatter build on each other,
// so their order matters.
class DateTimeFormatterClassesTest : public LocaleClassesFixture {
protected:
    DateTimeFormatterClassesTest()
        : LocaleClassesFixture({ "en_US", "de_DE" }, "en_US")
    {
    }
    DateTimeFormatterObject* formatter(const char* name, const char* dateStyle = "long",
        const char* timeStyle = "long", int32_t* errorId = nullptr, std::string* message = nullptr)
    {
        return make<DateTimeFormatterObject>(platformlib::classes::DateTimeFormatter,
            { str(name)->toAtom(), str(dateStyle)->toAtom(), str(timeStyle)->toAtom() }, errorId, message);
    }
    // newDate() returns a bare native pointer, so the Date is passed to keep(), as make() does
    // with the objects it constructs.
    DateObject* date(double time)
    {
        auto* type = static_cast<DateClass*>(m_toplevel->builtinClass(builtinlib::classes::Date));
        DateObject* made = type->newDate(time);
        keep(made);
        return made;
    }
    // A null String becomes "(null)", so it fails a comparison with readable text and can't pass
    // for the empty string.
    static std::string s(String* value) { return value ? textOf(value) : "(null)"; }
};

TEST_F(DateTimeFormatterClassesTest, StylesPatternsAndTheirStatus)
{
    DateTimeFormatterObject* english = formatter("en-US");
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(s(english->getDateStyle()), "long");
    EXPECT_EQ(s(english->getTimeStyle()), "long");
    // Six letters are more than a field takes, so both runs are cut to four: EEEEEE becomes EEEE
    // and MMMMMM becomes MMMM. The pattern is still applied, which is why the status is a warning,
    // and both the date style and the pattern read back changed.
    english->setDateTimePattern(str("EEEEEE, d MMMMMM yyyy"));
    EXPECT_EQ(s(english->getLastOperationStatus()), "usingFallbackWarning");
    EXPECT_EQ(s(english->getDateTimePattern()), "EEEE, d MMMM yyyy");
    EXPECT_EQ(s(english->getDateStyle()), "custom");
    // A refused pattern leaves the former one in force, so the getter still returns the shortened
    // pattern from the step before.
    english->setDateTimePattern(str("x"));
    EXPECT_EQ(s(english->getLastOperationStatus()), "patternSyntaxError");
    EXPECT_EQ(s(english->getDateTimePattern()), "EEEE, d MMMM yyyy");
    // "custom" is what a style reads as after a pattern was set; it can't be requested. The setter
    // reports this through the status and does not throw.
    english->setDateTimeStyles(str("custom"), str("short"));
    EXPECT_EQ(s(english->getLastOperationStatus()), "illegalArgumentError");
    english->setDateTimeStyles(str("medium"), str("none"));
    EXPECT_EQ(s(english->getTimeStyle()), "none");

    int32_t error = 0;
    std::string message;
    EXPECT_EQ(formatter("en-US", "bogus", "long", &error, &message), nullptr);
    EXPECT_EQ(error, 2008);
    EXPECT_NE(message.find("DateTimeFormatterStyle"), std::string::npos) << message;
    // "custom" is a known style string, so it passes the check that stops "bogus" with 2008, but
    // construction then fails with 2007.
    EXPECT_EQ(formatter("en-US", "custom", "long", &error, &message), nullptr);
    EXPECT_EQ(error, 2007);
    EXPECT_NE(message.find("Constructor Failed"), std::string::npos) << message;
}

TEST_F(DateTimeFormatterClassesTest, DatesNamesAndWeeks)
{
    DateTimeFormatterObject* german = formatter("de-DE", "long", "none");
    ASSERT_NE(german, nullptr);
    // 2027-01-01 12:00:00 UTC.
    EXPECT_EQ(s(german->formatImplementation(date(1798804800000.0), true)), "1. Januar 2027");
    EXPECT_EQ(s(german->getLastOperationStatus()), "noError");
    // An invalid Date gives the empty string and an error status; no exception reaches the caller.
    EXPECT_EQ(s(german->formatImplementation(date(NAN), true)), "");
    EXPECT_EQ(s(german->getLastOperationStatus()), "illegalArgumentError");
    // Weekdays count from 0 for Sunday, so 1 is Monday. The name list below starts at Sunday even
    // for German, whose week starts on Monday.
    EXPECT_EQ(german->getFirstWeekday(), 1);
    EXPECT_EQ(formatter("en-US")->getFirstWeekday(), 0);

    auto* months = static_cast<ObjectVectorObject*>(german->getMonthNames(str("full"), str("standalone")));
    ASSERT_EQ(months->getLengthProperty(), 12u);
    EXPECT_EQ(text(months->getUintProperty(0)), "Januar");
    auto* days = static_cast<ObjectVectorObject*>(german->getWeekdayNames(str("full"), str("format")));
    ASSERT_EQ(days->getLengthProperty(), 7u);
    EXPECT_EQ(text(days->getUintProperty(0)), "Sonntag");
    try {
        // An unknown name style throws 2008, so the failure line after it is reached only if the
        // call wrongly returns.
        german->getMonthNames(str("tiny"), str("format"));
        ADD_FAILURE() << "no error";
    } catch (const ScriptException& e) {
        EXPECT_EQ(errorIdOf(e), 2008);
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
