// legacy/objects/tests/LegacyDateTest.cpp: the legacy Date class. Newer
// content's calendar is checked against a table Python's datetime with
// zoneinfo made (LegacyDateOracle.inc, from make_date_oracle.py); the
// older versions' quirks case by case.
#include "legacy/objects/tests/LegacyFixture.h"

#include "legacy/objects/LegacyDateCalendar.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "runtime/gc/platform/tests/ScopedTimeZone.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// One row gives an instant in milliseconds since 1970 and the fields it must read as in zone. The
// month counts from 0, since it is compared unchanged with getter 2, which reads 2 for March.
struct DateOracleFields {
    const char* zone;
    double time;
    int year, month, date, weekday, hours, minutes, seconds, milliseconds;
    double offset;
    const char* text;
};
// Only the first argumentCount entries of arguments are passed. One result serves twice: the
// setter must return it and the Date must hold it afterwards.
struct DateOracleSetter {
    const char* zone;
    double time;
    uint32_t method;
    int argumentCount;
    double arguments[4];
    double result;
};
struct DateOracleConstruction {
    const char* zone;
    int year, month, date, hours, minutes, seconds, milliseconds;
    double time;
};

#include "legacy/objects/tests/LegacyDateOracle.inc"

using ZoneScope = tvmplus::ScopedTimeZone;

// Calls dateNative directly with hand-built call records. The version under test comes from
// m_clip, so a test that never calls setVersion runs with TestClip's default of 10.
class LegacyDateTest : public LegacyFixture {
protected:
    // A Date of time value t.
    LegacyScriptObject* date(double t)
    {
        LegacyScriptObject* made = newObject();
        ScriptAtom argument = number(t);
        run(made, 256, { argument }, true);
        return made;
    }
    // A null self becomes an undefined this value, as Date.UTC and a plain call of Date need. The
    // vector is taken by value because the record only points into it, so that pointer is good
    // just until this method returns.
    ScriptAtom run(LegacyScriptObject* self, uint32_t method, std::vector<ScriptAtom> arguments,
        bool constructor = false)
    {
        LegacyNativeCall call;
        call.player = player();
        call.clip = &m_clip;
        call.argumentCount = int32_t(arguments.size());
        call.arguments = arguments.data();
        call.constructor = constructor;
        call.thisValue = self ? ScriptAtom::object(self) : ScriptAtom::undefined();
        call.methodId = method;
        dateNative(call);
        return call.result;
    }
    double numberOf(ScriptAtom value) { return player()->valueToNumber(value, false); }
    double timeOf(LegacyScriptObject* d)
    {
        double t = 0;
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void. On an object that is no Date the test is marked failed but carries on with the
        // returned t.
        EXPECT_TRUE(legacyDateTime(d, t));
        return t;
    }
    void setVersion(int version) { m_clip.version = version; }

private:
    TestClip m_clip;
};

TEST_F(LegacyDateTest, FieldsOffsetsAndTextEqualPythonsInThreeZones)
{
    for (const DateOracleFields& row : kDateOracleFields) {
        // Made before the Date and kept through the whole row, because the getters and the text
        // depend on the zone at the time they are called.
        ZoneScope zone(row.zone);
        LegacyScriptObject* d = date(row.time);
        const std::string where = std::string(row.zone) + " " + std::to_string(row.time);
        // Entry i is checked against the getter ids[i], so the two arrays must be reordered or
        // extended together, along with the loop's bound of 8.
        const int expected[] = { row.year, row.month, row.date, row.weekday, row.hours, row.minutes,
            row.seconds, row.milliseconds };
        // Local getters are ids 0, 2..8 (1 is the year minus 1900).
        const uint32_t ids[] = { 0, 2, 3, 4, 5, 6, 7, 8 };
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(numberOf(run(d, ids[i], {})), expected[i]) << where << " id " << ids[i];
        EXPECT_EQ(numberOf(run(d, 1, {})), row.year - 1900) << where;
        EXPECT_DOUBLE_EQ(numberOf(run(d, 18, {})), row.offset) << where;
        EXPECT_EQ(text(run(d, 19, {})), row.text) << where;
        EXPECT_EQ(text(run(d, 147, {})), row.text) << where;
        // Checks the calendar function on its own as well, so a wrong offset can be told apart
        // from a fault in the native getter.
        EXPECT_DOUBLE_EQ(legacydate::legacyTimezoneOffsetMinutes(row.time), row.offset) << where;
    }
}

TEST_F(LegacyDateTest, SettersOfNewerContentEqualPythonsInThreeZones)
{
    for (const DateOracleSetter& row : kDateOracleSetters) {
        ZoneScope zone(row.zone);
        LegacyScriptObject* d = date(row.time);
        std::vector<ScriptAtom> arguments;
        for (int i = 0; i < row.argumentCount; ++i)
            arguments.push_back(number(row.arguments[i]));
        // The comparison is exact and NaN equals nothing, so a table row cannot express a setter
        // that leaves an invalid date.
        EXPECT_EQ(numberOf(run(d, row.method, arguments)), row.result)
            << row.zone << " " << row.time << " id " << row.method;
        EXPECT_EQ(timeOf(d), row.result);
    }
}

TEST_F(LegacyDateTest, ConstructingFromFieldsTakesThemAsLocalTime)
{
    for (const DateOracleConstruction& row : kDateOracleConstructions) {
        ZoneScope zone(row.zone);
        LegacyScriptObject* d = newObject();
        run(d, 256,
            { number(row.year), number(row.month), number(row.date), number(row.hours), number(row.minutes),
                number(row.seconds), number(row.milliseconds) },
            true);
        EXPECT_EQ(d->kind(), kKindDate);
        EXPECT_EQ(timeOf(d), row.time) << row.zone << " " << row.year;
    }
}

TEST_F(LegacyDateTest, OlderContentKeepsItsQuirks)
{
    ZoneScope zone("UTC");
    // 31 January 2024 (a leap year), setMonth(1).
    const double january31 = 1706659200000.0;
    // Version 7 holds the day to the new month's last one: 31 January with the month set to 1
    // gives 29 February.
    setVersion(7);
    LegacyScriptObject* d = date(january31);
    run(d, 10, { number(1) });
    EXPECT_EQ(numberOf(run(d, 3, {})), 29);
    setVersion(6);
    // A fresh Date, as the setter above changed the first. Version 6 lets the day run over: 31
    // February is 2 days past the 29th, so it reads as 2 March.
    d = date(january31);
    run(d, 10, { number(1) });
    EXPECT_EQ(numberOf(run(d, 2, {})), 2);
    EXPECT_EQ(numberOf(run(d, 3, {})), 2);

    // Before 1970 the time of day survives setting the year only from
    // version 8 on.
    const double before = -86400000.0 + 3600000.0; // 31 December 1969, 01:00
    setVersion(8);
    d = date(before);
    run(d, 9, { number(1960) });
    EXPECT_EQ(numberOf(run(d, 5, {})), 1);
    setVersion(7);
    d = date(before);
    run(d, 9, { number(1960) });
    // Shows only that version 7 does not arrive at 31 December 1960, 01:00; the value it does give
    // is not pinned down.
    EXPECT_NE(timeOf(d), legacydate::makeDay(1960, 11, 31) * legacydate::kMsPerDay + 3600000.0);
}

TEST_F(LegacyDateTest, SetYearTakesTwoDigitsAsTheTwentiethCentury)
{
    ZoneScope zone("UTC");
    // The cases sit on both edges of the range 0..99 that has 1900 added: 0 and 99 are moved,
    // while -1 and 100 stand as given.
    const struct {
        double given;
        double year;
    } cases[] = { { 99, 1999 }, { 100, 100 }, { -1, -1 }, { 0, 1900 }, { 2024, 2024 } };
    for (const auto& c : cases) {
        LegacyScriptObject* d = date(0);
        run(d, 20, { number(c.given) });
        EXPECT_EQ(numberOf(run(d, 0, {})), c.year) << c.given;
        // date(0) is 1 January 1970, so month 0 and day 1 show that only the year has changed.
        EXPECT_EQ(numberOf(run(d, 2, {})), 0) << c.given;
        EXPECT_EQ(numberOf(run(d, 3, {})), 1) << c.given;
    }
}

TEST_F(LegacyDateTest, HalfAMillisecondBeforeTheHourReadsTheNextHour)
{
    ZoneScope zone("UTC");
    // The hour getter rounds up to 1 while the minute getter still reads 59, so the two together
    // do not name a real moment near this one.
    LegacyScriptObject* d = date(3600000.0 - 0.5); // 00:59:59.9995
    EXPECT_EQ(numberOf(run(d, 5, {})), 1);
    EXPECT_EQ(numberOf(run(d, 6, {})), 59);
    EXPECT_EQ(numberOf(run(d, 133, {})), 1);
}

TEST_F(LegacyDateTest, MissingAndInvalidArgumentsFollowTheirRules)
{
    ZoneScope zone("UTC");
    const double t = 1700000000123.0; // 22:13:20.123
    // Exactly one argument is kept as it stands, unclipped.
    EXPECT_EQ(timeOf(date(1.5)), 1.5);
    // Far beyond the 8.64e15 limit that setTime enforces further down; the constructor applies no
    // such limit.
    EXPECT_EQ(timeOf(date(1e300)), 1e300);
    // Constructing a Date again sets its time.
    LegacyScriptObject* again = date(5);
    run(again, 256, { number(9) }, true);
    EXPECT_EQ(timeOf(again), 9);
    // An undefined second argument makes a one-argument call.
    LegacyScriptObject* d = newObject();
    run(d, 256, { number(42), ScriptAtom::undefined() }, true);
    EXPECT_EQ(timeOf(d), 42);
    // Set minutes without an argument sets 0; set hours without one is
    // an invalid date, whose getters answer NaN and text "Invalid Date".
    d = date(t);
    // Takes 22:13:20.123 to 22:00:20.123. The same Date is carried through the steps that follow,
    // so their order matters.
    run(d, 13, {});
    EXPECT_EQ(numberOf(run(d, 6, {})), 0);
    EXPECT_EQ(numberOf(run(d, 5, {})), 22);
    run(d, 12, {});
    EXPECT_TRUE(std::isnan(timeOf(d)));
    EXPECT_TRUE(std::isnan(numberOf(run(d, 0, {}))));
    EXPECT_EQ(text(run(d, 19, {})), "Invalid Date");
    // A setter on an invalid date keeps it invalid; setTime mends it, -0
    // made +0 and fractions cut.
    run(d, 11, { number(3) });
    EXPECT_TRUE(std::isnan(timeOf(d)));
    // -0.7 is cut to -0, which compares equal to 0, so the sign needs its own check on the next
    // line.
    EXPECT_EQ(numberOf(run(d, 17, { number(-0.7) })), 0);
    EXPECT_FALSE(std::signbit(timeOf(d)));
    // ECMAScript's time values end at 8.64e15 ms, 100 million days either side of 1970; one more
    // millisecond gives NaN.
    EXPECT_TRUE(std::isnan(numberOf(run(d, 17, { number(8.64e15 + 1) }))));
    // Date.UTC needs two fields; years below 100 are the 1900s.
    EXPECT_EQ(run(nullptr, 257, { number(2000) }), ScriptAtom::undefined());
    // Year 70 becomes 1970, and 2 January is one day after the epoch: 86400000 ms.
    EXPECT_EQ(numberOf(run(nullptr, 257, { number(70), number(0), number(2) })), 86400000.0);
    // Not a Date: nothing happens.
    LegacyScriptObject* plain = newObject();
    EXPECT_EQ(run(plain, 0, {}), ScriptAtom::undefined());
    EXPECT_EQ(run(plain, 17, { number(5) }), ScriptAtom::undefined());
}

TEST_F(LegacyDateTest, TheTextFormEastOfGreenwich)
{
    ZoneScope zone("Asia/Kolkata");
    EXPECT_EQ(text(run(date(0), 19, {})), "Thu Jan 1 05:30:00 GMT+0530 1970");
    // A plain call gives the text of the current time.
    const std::string now = text(run(nullptr, 256, {}));
    EXPECT_NE(now.find("GMT+0530"), std::string::npos) << now;
}

} // namespace
