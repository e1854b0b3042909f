// runtime/builtins/tests/DateClassTest.cpp: the Date class in a booted
// library: construction, the class called as a function, the statics, the
// prototype functions and the accessors, in a zone eight hours west of UTC
// with summer time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/Date.h"
#include "gen/builtin/Object.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/DateCalendar.h"
#include "runtime/builtins/classes/DateClass.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/builtins/tests/ScopedTimeZone.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"

namespace tvmplus::date_test {
namespace {

using namespace calendar;
using prototype_test::Outcome;

// Marks table rows whose date must come out invalid; the loops branch on std::isnan because an
// equality check against NaN cannot pass.
constexpr double kDateNaN = NAN;

// Builds the wall-clock value first and then converts it with UTC(), so the result depends on the
// zone the fixture holds: localTime(2000, 0, 2) is 08:00 UTC on 2 January. Nothing is clipped
// here, so years beyond the Date bound still give a finite number.
double localTime(double year, double month, double date, double hour = 0, double minute = 0)
{
    return UTC(MakeDate(MakeDay(year, month, date), MakeTime(hour, minute, 0, 0)));
}

double utcTime(double year, double month, double date, double hour = 0, double minute = 0)
{
    return MakeDate(MakeDay(year, month, date), MakeTime(hour, minute, 0, 0));
}

class DateClassTest : public prototype_test::PrototypeFixture {
protected:
    void SetUp() override
    {
        PrototypeFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before the library is used.
        if (HasFatalFailure())
            return;
        dateClass = builtinlib::Date_class(toplevel());
        ASSERT_NE(dateClass, nullptr);
    }

    Atom number(double value) { return core()->doubleToAtom(value); }

    DateObject* construct(std::vector<Atom> args)
    {
        // Slot 0 of argv is the receiver. The count passed to construct leaves it out, so it is
        // args.size() and not argv.size().
        std::vector<Atom> argv { kNullObjectAtom };
        argv.insert(argv.end(), args.begin(), args.end());
        const Atom made = dateClass->construct(int32_t(args.size()), argv.data());
        auto* date = dynamic_cast<DateObject*>(atomPointer<ScriptObject>(made));
        EXPECT_NE(date, nullptr);
        return date;
    }

    DateObject* dateAt(double time) { return construct({ number(time) }); }

    // A function of Date.prototype called on receiver.
    Outcome callPrototype(const char* name, Atom receiver, std::vector<Atom> args = {})
    {
        // The function is looked up by name on Date.prototype and the receiver is passed
        // separately, which lets a test call it on an object that is not a Date.
        ScriptObject* f = prototypeFunction(builtinlib::classes::Date, name);
        EXPECT_NE(f, nullptr) << name;
        return call(f, receiver, std::move(args));
    }

    // Named in the public namespace the library was bound with (Date's own).
    Multiname publicName(const char* name)
    {
        return Multiname(dateClass->traits()->ns(), core()->internStringLatin1(name));
    }

    // A public property of object, read and written as script code does.
    double get(ScriptObject* object, const char* name)
    {
        const Multiname m = publicName(name);
        // Goes through the ordinary property lookup with the object's vtable, so the accessors are
        // exercised and not the C++ methods directly.
        return core()->atomToNumber(toplevel()->getProperty(object->toAtom(), &m, object->vtable()));
    }

    void set(ScriptObject* object, const char* name, double value)
    {
        const Multiname m = publicName(name);
        toplevel()->setProperty(object->toAtom(), &m, number(value), object->vtable());
    }

    // A static of Date, called as script code calls it (argument count
    // checked, defaults filled in).
    Outcome callStatic(uint32_t dispatchId, std::vector<Atom> args)
    {
        // The class object is its own receiver for a static.
        return callMethod(dateClass->vtable(), dispatchId, dateClass->toAtom(), std::move(args));
    }

    double numberOf(const Outcome& out)
    {
        // The error id is checked before the conversion, so a test that expects NaN also needs the
        // call to have returned normally.
        EXPECT_EQ(out.errorId, 0) << out.message;
        return core()->atomToNumber(out.value);
    }

    // As a member, the zone is in place before SetUp and the test body run, and it stays until the
    // fixture is destroyed.
    ScopedTimeZone zone { kZonePacific };
    DateClass* dateClass = nullptr;
};

TEST_F(DateClassTest, ConstructionFromOneValue)
{
    EXPECT_EQ(dateAt(0)->time(), 0.0);
    EXPECT_FALSE(std::signbit(dateAt(-0.0)->time())) << "-0 becomes +0";
    EXPECT_EQ(dateAt(12.9)->time(), 12.0);
    EXPECT_TRUE(std::isnan(dateAt(8.64e15 + 1)->time()));
    DateObject* invalid = dateAt(kDateNaN);
    EXPECT_TRUE(std::isnan(invalid->time()));
    EXPECT_EQ(text(invalid->_toString(0)->toAtom()), "Invalid Date");

    EXPECT_EQ(construct({ str("Jan 2 2000") })->time(), localTime(2000, 0, 2));
    // The parser takes the month-name form above but not the year-first form with hyphens; the
    // result is an invalid date, not an error.
    EXPECT_TRUE(std::isnan(construct({ str("2000-01-02") })->time()));
    EXPECT_EQ(construct({ dateAt(5)->toAtom() })->time(), 5.0) << "a Date converts through valueOf";
    // Converted to a number, "5" would be the valid time 5.
    EXPECT_TRUE(std::isnan(construct({ str("5") })->time())) << "a String is parsed, not converted";

    // Dates are dynamic: their properties lie beside the time value, not on it.
    DateObject* d = dateAt(5);
    d->setAtomProperty(str("note"), str("x"));
    EXPECT_EQ(d->time(), 5.0);
    EXPECT_EQ(text(d->getAtomProperty(str("note"))), "x");
}

TEST_F(DateClassTest, ConstructionFromComponentsIsLocal)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    // The text after 12:30 is 15 s and 250 ms, hence 15 * 1000 + 250 = 15250. The eighth argument
    // is NaN so that using it at all would spoil the result. In contrast, a NaN among the first
    // seven makes the date invalid.
    const Case cases[] = {
        { "two-digit year", { 99, 0 }, localTime(1999, 0, 1) },
        { "negative year", { -1, 0 }, localTime(1899, 0, 1) },
        { "all seven", { 2021, 6, 4, 12, 30, 15, 250 }, localTime(2021, 6, 4, 12, 30) + 15250 },
        { "an eighth is ignored", { 2021, 6, 4, 12, 30, 15, 250, kDateNaN },
            localTime(2021, 6, 4, 12, 30) + 15250 },
        { "month spills", { 2000, 12 }, localTime(2001, 0, 1) },
        { "beyond the bound", { 275761, 0 }, kDateNaN },
        { "a NaN field", { 2000, kDateNaN }, kDateNaN },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Atom> args;
        for (double v : c.args)
            args.push_back(number(v));
        const double time = construct(args)->time();
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(time));
        else
            EXPECT_EQ(time, c.expected);
    }
}

TEST_F(DateClassTest, NoArgumentsAndCallAsFunctionReadTheClock)
{
    // The new Date must lie between two readings of the same clock. The bounds are inclusive
    // because all three may fall in one millisecond.
    const double before = DateValue().time();
    const double now = construct({})->time();
    EXPECT_GE(now, before);
    EXPECT_LE(now, DateValue().time());

    // Slot 0 is the receiver, so the count of 2 covers the 0 and the string. Had the 0 been used
    // as a time, the text would be the epoch's, which the check below rules out.
    std::vector<Atom> argv { kUndefinedAtom, number(0), str("ignored") };
    const Atom text = dateClass->call(2, argv.data());
    ASSERT_TRUE(atomIsString(text));
    EXPECT_NE(this->text(text), "Thu Jan 1 00:00:00 GMT-0800 1970") << "the arguments are ignored";
    // Matches both GMT-0800 and GMT-0700, so the test holds in winter and in summer.
    EXPECT_NE(this->text(text).find(" GMT-0"), std::string::npos);

    // With jitter on, a reading may come later but must not go back before the earlier one. The
    // setting is put back to 0 at the end of the test.
    core()->setTimerJitterMicros(2000);
    const double jittered = construct({})->time();
    EXPECT_GE(jittered, now);
    EXPECT_TRUE(atomIsString(dateClass->call(0, argv.data())));
    core()->setTimerJitterMicros(0);
}

TEST_F(DateClassTest, ParseAndUtcStatics)
{
    constexpr uint32_t kUtc = builtinlib::DateDispatch::class_UTC;
    constexpr uint32_t kParse = builtinlib::DateDispatch::class_parse;
    // 1 January 2000 is day 10957, and 10957 * 86400000 = 946684800000. The fixture's zone has no
    // part in it.
    EXPECT_EQ(numberOf(callStatic(kUtc, { number(2000), number(0) })), 946684800000.0);
    const std::vector<Atom> eight
        = { number(2000), number(0), number(1), number(0), number(0), number(0), number(0), number(99) };
    // The eighth argument, 99, would show up in the milliseconds if it were read.
    EXPECT_EQ(numberOf(callStatic(kUtc, eight)), 946684800000.0);
    EXPECT_EQ(numberOf(callStatic(kUtc, { number(99), number(11), number(31), number(23) })),
        utcTime(1999, 11, 31, 23));
    // UTC applies the Date bound and gives NaN, whereas parse, at the end of this test, returns a
    // time beyond it.
    EXPECT_TRUE(std::isnan(numberOf(callStatic(kUtc, { number(275761), number(0) }))));
    EXPECT_NE(callStatic(kUtc, { number(2000) }).errorId, 0) << "fewer than two arguments";

    // Midnight at GMT-0800 is 08:00 UTC, and 8 * 3600000 = 28800000.
    EXPECT_EQ(numberOf(callStatic(kParse, { str("Thu Jan 1 00:00:00 GMT-0800 1970") })), 28800000.0);
    // Month names are case-sensitive: "Jan 2 2000" is accepted elsewhere in these tests.
    EXPECT_TRUE(std::isnan(numberOf(callStatic(kParse, { str("jan 2 2000") }))));
    EXPECT_TRUE(std::isnan(numberOf(callStatic(kParse, { kNullObjectAtom }))));
    EXPECT_EQ(numberOf(callStatic(kParse, { str("Jan 2 275761") })), localTime(275761, 0, 2))
        << "not clipped";
}

TEST_F(DateClassTest, GettersAndTextForms)
{
    DateObject* d = dateAt(utcTime(2021, 6, 4, 19, 5) + 9250); // 12:05:09.250 local, summer time
    const Atom self = d->toAtom();
    struct Case {
        const char* name;
        double expected;
    };
    // Local time is seven hours behind UTC here, so 19 against 12 in the hours tells the two
    // families of getters apart. Months and weekdays count from 0: 6 is July, and day 0 is Sunday.
    const Case getters[] = {
        { "getUTCFullYear", 2021 },
        { "getUTCMonth", 6 },
        { "getUTCDate", 4 },
        { "getUTCDay", 0 },
        { "getUTCHours", 19 },
        { "getUTCMinutes", 5 },
        { "getUTCSeconds", 9 },
        { "getUTCMilliseconds", 250 },
        { "getFullYear", 2021 },
        { "getMonth", 6 },
        { "getDate", 4 },
        { "getDay", 0 },
        { "getHours", 12 },
        { "getMinutes", 5 },
        { "getSeconds", 9 },
        { "getMilliseconds", 250 },
        { "getTimezoneOffset", 420 },
        { "getTime", utcTime(2021, 6, 4, 19, 5) + 9250 },
        { "valueOf", d->time() },
    };
    for (const Case& c : getters)
        EXPECT_EQ(numberOf(callPrototype(c.name, self)), c.expected) << c.name;

    struct TextCase {
        const char* name;
        const char* expected;
    };
    // Hour 12 must read as 12 PM in the locale forms, not as 0 PM. toUTCString shows the hour 19
    // and puts the year before the zone.
    const TextCase texts[] = {
        { "toString", "Sun Jul 4 12:05:09 GMT-0700 2021" },
        { "toDateString", "Sun Jul 4 2021" },
        { "toTimeString", "12:05:09 GMT-0700" },
        { "toLocaleString", "Sun Jul 4 2021 12:05:09 PM" },
        { "toLocaleDateString", "Sun Jul 4 2021" },
        { "toLocaleTimeString", "12:05:09 PM" },
        { "toUTCString", "Sun Jul 4 19:05:09 2021 UTC" },
    };
    for (const TextCase& c : texts)
        EXPECT_EQ(text(callPrototype(c.name, self).value), c.expected) << c.name;
    // toJSON gives the text of toString; the key does not affect it.
    EXPECT_EQ(text(callPrototype("toJSON", self, { str("key") }).value), "Sun Jul 4 12:05:09 GMT-0700 2021");
}

TEST_F(DateClassTest, SettersTakeExactlyTheArgumentsGiven)
{
    const double start = utcTime(2021, 0, 15, 12, 30); // 04:30 local
    struct Case {
        const char* name;
        const char* setter;
        std::vector<Atom> args;
        double expected;
    };
    const Atom undefined = kUndefinedAtom;
    // An absent argument keeps the field, but an explicit undefined becomes NaN and makes the date
    // invalid. setFullYear converts even a fourth argument, so undefined there spoils the date,
    // while setHours stops after four and "x" does no harm. setMonth keeps 04:30 on the local
    // clock, so in July the UTC time is 11:30 and not 12:30.
    const Case cases[] = {
        { "no argument leaves a UTC field", "setUTCMinutes", {}, start },
        { "no argument recomputes a local field", "setMinutes", {}, start },
        { "undefined makes the date invalid", "setUTCMinutes", { undefined }, kDateNaN },
        { "a fourth argument is converted", "setFullYear", { number(2000), number(0), number(1), undefined },
            kDateNaN },
        { "a fifth argument is not converted", "setHours",
            { number(1), number(2), number(3), number(4), str("x") }, localTime(2021, 0, 15, 1, 2) + 3004 },
        { "local date fields", "setMonth", { number(6), number(4) }, utcTime(2021, 6, 4, 11, 30) },
        { "UTC time fields", "setUTCHours", { number(25) }, utcTime(2021, 0, 16, 1, 30) },
        { "milliseconds", "setUTCMilliseconds", { number(7) }, start + 7 },
        { "a year", "setUTCFullYear", { number(1999) }, utcTime(1999, 0, 15, 12, 30) },
        { "a day", "setDate", { number(31) }, utcTime(2021, 0, 31, 12, 30) },
        { "seconds", "setSeconds", { number(75) }, start + 75000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new Date, since setters change the object in place.
        DateObject* d = dateAt(start);
        const double result = numberOf(callPrototype(c.setter, d->toAtom(), c.args));
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(result));
            // The returned value and the stored one are checked separately; a setter has to
            // deliver both.
            EXPECT_TRUE(std::isnan(d->time()));
        } else {
            EXPECT_EQ(result, c.expected);
            EXPECT_EQ(d->time(), c.expected);
        }
    }
    DateObject* d = dateAt(start);
    // setTime converts a string to a number, unlike the constructor, which parses it as a date.
    EXPECT_EQ(numberOf(callPrototype("setTime", d->toAtom(), { str("12") })), 12.0);
    EXPECT_TRUE(std::isnan(numberOf(callPrototype("setTime", d->toAtom()))));
}

TEST_F(DateClassTest, InvalidDatesNeedAYear)
{
    DateObject* d = dateAt(kDateNaN);
    EXPECT_TRUE(std::isnan(numberOf(callPrototype("setMonth", d->toAtom(), { number(0) }))));
    EXPECT_TRUE(std::isnan(numberOf(callPrototype("setHours", d->toAtom(), { number(1) }))));
    // The two calls before this left the date invalid. A year revives it, with the missing parts
    // taken as 1 January, local midnight.
    EXPECT_EQ(numberOf(callPrototype("setFullYear", d->toAtom(), { number(2000) })), localTime(2000, 0, 1));
}

TEST_F(DateClassTest, AccessorsAreTheFixedMethods)
{
    DateObject* d = dateAt(utcTime(2021, 0, 15, 12, 30));
    struct Case {
        const char* name;
        double expected;
    };
    // 15 January 2021 is a Friday (5) in both zones, and the hours differ by the 480 minutes of
    // timezoneOffset.
    const Case getters[] = {
        { "fullYear", 2021 },
        { "month", 0 },
        { "date", 15 },
        { "hours", 4 },
        { "minutes", 30 },
        { "seconds", 0 },
        { "milliseconds", 0 },
        { "fullYearUTC", 2021 },
        { "monthUTC", 0 },
        { "dateUTC", 15 },
        { "hoursUTC", 12 },
        { "minutesUTC", 30 },
        { "secondsUTC", 0 },
        { "millisecondsUTC", 0 },
        { "time", d->time() },
        { "timezoneOffset", 480 },
        { "day", 5 },
        { "dayUTC", 5 },
    };
    for (const Case& c : getters)
        EXPECT_EQ(get(d, c.name), c.expected) << c.name;

    set(d, "fullYear", 2001);
    // The assignments build on each other, so their order matters: each expected time starts from
    // the one before. January is standard time in both years, so the UTC hour stays 12.
    EXPECT_EQ(d->time(), utcTime(2001, 0, 15, 12, 30));
    set(d, "minutesUTC", 45);
    EXPECT_EQ(d->time(), utcTime(2001, 0, 15, 12, 45));
    set(d, "hours", 20); // 20:45 local is 04:45 UTC the next day
    EXPECT_EQ(d->time(), utcTime(2001, 0, 16, 4, 45));
    set(d, "time", 0);
    EXPECT_EQ(d->time(), 0.0);
    set(d, "month", kDateNaN);
    // NaN assigned through an accessor makes the date invalid, although DateValue's own setters
    // read NaN as a field not given.
    EXPECT_TRUE(std::isnan(d->time()));
}

TEST_F(DateClassTest, ThePrototypeIsAnInvalidDate)
{
    // The prototype is itself a Date object, so it passes the receiver check that the plain object
    // below fails with error 1034.
    auto* proto = dynamic_cast<DateObject*>(dateClass->prototypePtr());
    ASSERT_NE(proto, nullptr);
    EXPECT_TRUE(std::isnan(proto->time()));
    EXPECT_TRUE(std::isnan(numberOf(callPrototype("getTime", proto->toAtom()))));
    EXPECT_EQ(text(callPrototype("toJSON", proto->toAtom(), { str("anything") }).value), "Invalid Date");
    EXPECT_EQ(
        callPrototype("getTime", builtinlib::Object_class(toplevel())->newPlainInstance()->toAtom()).errorId,
        1034);
}

TEST_F(DateClassTest, DebugNameShowsTheText)
{
    DateObject* d = dateAt(0);
    StringBuffer buffer(core()->gc());
    {
        // The inner block ends the writer's life before the buffer's bytes are read.
        TextWriter writer(&buffer, core());
        d->writeDebugName(writer);
    }
    const std::string name(reinterpret_cast<const char*>(buffer.bytes()), size_t(buffer.length()));
    // rfind with position 0 tests for a prefix only; what follows the @ is left open. Time 0 is
    // 16:00 on the day before in this zone.
    EXPECT_EQ(name.rfind("<Wed Dec 31 16:00:00 GMT-0800 1969>@", 0), 0u) << name;
}

} // namespace
} // namespace tvmplus::date_test
