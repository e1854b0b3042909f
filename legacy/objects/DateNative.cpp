// legacy/objects/DateNative.cpp: the Date class (103). A Date is an object
// of kind 8 whose native data is a double, the time value (milliseconds
// since 1970 UTC, NaN for an invalid date). Each getter and setter has a
// UTC form at its id + 128. Several details follow the QMV version of the
// calling movie, so that older content keeps the results it was made with.
#include "legacy/objects/LegacyDateCalendar.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/platform/MonotonicClock.h"
#include "runtime/gc/platform/WallClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace legacydate;

namespace {

// Keeps a script date as one heap-allocated double and serves its constructor, its class-level UTC
// function and its instance methods from one entry, dateNative. Instance calls go to dateMethod,
// which takes the stored time, shifts it to local time unless the id is a UTC form, and hands it
// to getterValue or applySetter. A setter's result is shifted back if needed, clipped, stored and
// returned. Arguments pass through readFields, and the caller's version is worked out once per
// call and handed down.
enum : uint32_t {
    kDateFullYear = 0,
    kDateYear = 1,
    kDateMonth = 2,
    kDateDate = 3,
    kDateDay = 4,
    kDateHours = 5,
    kDateMinutes = 6,
    kDateSeconds = 7,
    kDateMilliseconds = 8,
    kDateSetFullYear = 9,
    kDateSetMonth = 10,
    kDateSetDate = 11,
    kDateSetHours = 12,
    kDateSetMinutes = 13,
    kDateSetSeconds = 14,
    kDateSetMilliseconds = 15,
    kDateGetTime = 16,
    kDateSetTime = 17,
    kDateTimezoneOffset = 18,
    kDateToString = 19,
    kDateSetYear = 20,
    kDateUtcForm = 128,
    kDateClassUtc = 257,
};

constexpr double kDateNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kDateMaxFields = 7;

// Installed by construct as the object's release function; the delete matches the new made there.
void releaseDateValue(LegacyScriptObject*, void* nativeData)
{
    delete static_cast<double*>(nativeData);
}

// Up to seven arguments as numbers, stopping at the first undefined one;
// the rest are NaN.
struct Fields {
    double value[kDateMaxFields];
    int count = 0;
    // Tells an omitted argument from one passed as NaN, since both read as NaN through operator[].
    bool given(int i) const { return i < count; }
    double operator[](int i) const { return value[i]; }
};

Fields readFields(LegacyNativeCall& call)
{
    Fields fields;
    for (double& v : fields.value)
        v = kDateNaN;
    const int32_t n = std::min(call.argumentCount, int32_t(kDateMaxFields));
    // Arguments after an undefined one are ignored even when they hold numbers: (2020, undefined,
    // 5) gives a count of 1.
    while (fields.count < n && !call.arguments[fields.count].resolved().isUndefined()) {
        fields.value[fields.count] = call.player->toNumber(call.arguments[fields.count], false);
        ++fields.count;
    }
    return fields;
}

// The QMV version the date rules follow.
int callVersion(LegacyNativeCall& call)
{
    return call.clip ? call.player->clipMovieVersion(call.clip) : call.player->currentQMVVersion();
}

// A headless run reads the virtual clock, so that dates follow the frames.
double currentTime(CorePlayer* player, int version)
{
    const auto read = [player] {
        return player->hasVirtualClock() ? double(player->clock()) : tvmplus::currentTimeMillisDouble();
    };
    // With jitter on, the clock is read between two waits whose lengths come from
    // randomJitterTicks, and the time is rounded whatever the version.
    if (const uint32_t jitter = player->timerJitter()) {
        uint64_t randomTicks = 0;
        uint64_t restTicks = 0;
        tvmplus::randomJitterTicks(jitter, randomTicks, restTicks);
        tvmplus::spinWaitTicks(randomTicks);
        const double now = std::floor(read() + 0.5);
        tvmplus::spinWaitTicks(restTicks);
        return now;
    }
    const double now = read();
    // From version 8 the time is rounded to a whole millisecond, 1000.5 to 1001; older callers
    // receive the fraction.
    return version >= 8 ? std::floor(now + 0.5) : now;
}

void setText(LegacyNativeCall& call, double time, int version)
{
    call.result.setString(call.player, formatLegacyDate(time).c_str(), version);
}

void construct(LegacyNativeCall& call, int version)
{
    // Called as a plain function, it returns the current time as text and ignores its arguments.
    if (!call.constructor) {
        setText(call, currentTime(call.player, version), version);
        return;
    }
    LegacyScriptObject* self = call.player->toLegacyObject(call.thisValue);
    // An object already bound to another native kind is left alone, so its native data is not
    // replaced.
    if (!self || !(self->isUnboundPlainObject() || self->kind() == kKindDate))
        return;
    const Fields f = readFields(call);
    double time;
    // One argument is a time value, stored as given. Two or more are local calendar fields, where
    // a missing date is 1 and the other missing fields are 0. No argument, or an undefined first
    // one, means now.
    if (f.count == 1)
        time = f[0];
    else if (f.count >= 2)
        time = localToUtc(makeDate(f[0], f[1], f.given(2) ? f[2] : 1, f.given(3) ? f[3] : 0,
            f.given(4) ? f[4] : 0, f.given(5) ? f[5] : 0, f.given(6) ? f[6] : 0));
    else
        time = currentTime(call.player, version);
    // A Date constructed again takes the new time into its own block, so
    // that no block is left behind unreleased.
    if (self->kind() == kKindDate && self->nativeData()) {
        *static_cast<double*>(self->nativeData()) = time;
        return;
    }
    self->setNativeData(new double(time));
    self->setKind(kKindDate);
    self->setNativeReleaseFunction(&releaseDateValue);
}

bool isGetter(uint32_t id)
{
    const uint32_t base = id >= kDateUtcForm ? id - kDateUtcForm : id;
    // 144 and 146 are the UTC forms of kDateGetTime and kDateTimezoneOffset. Their plain forms are
    // answered by the switch in dateMethod before this test is reached.
    return base <= kDateMilliseconds || id == 144 || id == 146;
}

// The new value of f (local or UTC as the id says) for a setter; f itself
// for the ids without an operation.
double applySetter(uint32_t base, const Fields& a, double f, int version)
{
    // floor rather than truncation keeps times before 1970 in the right day: -1 belongs to day -1,
    // not day 0.
    const double day = std::floor(f / kMsPerDay);
    const double hours = hoursOf(f);
    const double minutes = minutesOf(f);
    const double seconds = secondsOf(f);
    const double milliseconds = millisecondsOf(f);
    // Changes the calendar day and keeps the time of day. For f = -1 the remainder is -1, which
    // version 8 and later turn into 86399999, the last millisecond of the day. Older versions keep
    // the negative remainder, so their result lies one day earlier.
    const auto withDay = [&](double year, double month, double date) {
        double r = std::fmod(f, kMsPerDay);
        if (r < 0 && version >= 8)
            r += kMsPerDay;
        return makeDay(year, month, date) * kMsPerDay + r;
    };
    switch (base) {
    case kDateSetFullYear:
    case kDateSetYear: {
        double year = a[0];
        // Only kDateSetYear reads a two-digit year as 19xx: 95 becomes 1995, while
        // kDateSetFullYear keeps 95.
        if (base == kDateSetYear && year >= 0 && year <= 99)
            year += 1900;
        return withDay(year, a.given(1) ? a[1] : monthFromTime(f), a.given(2) ? a[2] : dateFromTime(f));
    }
    case kDateSetMonth: {
        const double month = std::isnan(a[0]) ? 0 : a[0];
        const double year = yearFromTime(f);
        double date = a.given(1) ? a[1] : dateFromTime(f);
        // Newer content keeps the date inside the new month.
        const double whole = std::trunc(month);
        // Applies only when the script gave no date: 31 January 2023 moved to month 1 becomes 28
        // February. A date that was given, or a month outside 0 to 11, goes to makeDay as it is.
        if (!a.given(1) && version >= 7 && whole >= 0 && whole <= 11 && date >= 1 && date <= 31)
            date = std::min(date, double(daysInMonth(year, int32_t(whole))));
        return withDay(year, month, date);
    }
    case kDateSetDate:
        return withDay(yearFromTime(f), monthFromTime(f), a[0]);
    case kDateSetHours:
        // The day stays and the omitted smaller units keep their present values; the seconds
        // setter below works the same way.
        return day * kMsPerDay
            + makeTime(a[0], a.given(1) ? a[1] : minutes, a.given(2) ? a[2] : seconds,
                a.given(3) ? a[3] : milliseconds);
    case kDateSetMinutes: {
        // Each becomes a 32-bit integer first: a missing minute is 0.
        const auto whole = [](double v) {
            // The clamp comes before the truncation, so huge values stop at the 32-bit limits; 1.9
            // becomes 1 and -1.9 becomes -1.
            return std::isnan(v) ? 0.0 : std::trunc(std::clamp(v, -2147483648.0, 2147483647.0));
        };
        return day * kMsPerDay
            + makeTime(hours, whole(a[0]), whole(a.given(1) ? a[1] : seconds),
                whole(a.given(2) ? a[2] : milliseconds));
    }
    case kDateSetSeconds:
        return day * kMsPerDay + makeTime(hours, minutes, a[0], a.given(1) ? a[1] : milliseconds);
    case kDateSetMilliseconds:
        return day * kMsPerDay + makeTime(hours, minutes, seconds, a[0]);
    default:
        return f;
    }
}

// f is already local or UTC as the id asked. An invalid date does not get this far, because
// dateMethod answers NaN first; base is at most kDateMilliseconds, which the default case serves.
double getterValue(uint32_t base, double f)
{
    switch (base) {
    case kDateFullYear:
        return yearFromTime(f);
    case kDateYear:
        return yearFromTime(f) - 1900.0;
    case kDateMonth:
        return monthFromTime(f);
    case kDateDate:
        return dateFromTime(f);
    case kDateDay:
        return weekdayOf(f);
    case kDateHours:
        return hoursOf(f);
    case kDateMinutes:
        return minutesOf(f);
    case kDateSeconds:
        return secondsOf(f);
    default:
        return millisecondsOf(f);
    }
}

void dateMethod(LegacyNativeCall& call, int version)
{
    CorePlayer* player = call.player;
    LegacyScriptObject* self = player->toLegacyObject(call.thisValue);
    // An object that is not a date, or has no value block, ends the call with the result
    // untouched.
    double* stored = self && self->kind() == kKindDate ? static_cast<double*>(self->nativeData()) : nullptr;
    if (!stored)
        return;
    const uint32_t id = uint32_t(call.methodId);
    const double h = *stored;
    const Fields a = readFields(call);
    switch (id) {
    case kDateGetTime:
        call.result = player->newNumberAtom(h);
        return;
    case kDateTimezoneOffset:
        call.result = player->newNumberAtom(legacyTimezoneOffsetMinutes(h));
        return;
    case kDateSetTime:
        *stored = timeClip(a[0]);
        call.result = player->newNumberAtom(*stored);
        return;
    case kDateToString:
    case kDateToString + kDateUtcForm:
        setText(call, h, version);
        return;
    default:
        break;
    }
    // Must come before the calendar functions, so that no getter tries to split NaN into fields.
    // Setters go on, since a new value may still be worked out.
    if (isGetter(id) && std::isnan(h)) {
        call.result = player->newNumberAtom(kDateNaN);
        return;
    }
    const bool utc = id >= kDateUtcForm;
    const uint32_t base = utc ? id - kDateUtcForm : id;
    double f = utc ? h : localTime(h);
    if (base <= kDateMilliseconds) {
        call.result = player->newNumberAtom(getterValue(base, f));
        return;
    }
    // The setter works in the same time frame as f, so a local result must go back to UTC before
    // it is stored. In a zone two hours ahead, time 0 is 7200000 locally; setting the hour to 5
    // gives 18000000, stored as 10800000.
    f = applySetter(base, a, f, version);
    if (!utc)
        f = localToUtc(f);
    *stored = timeClip(f);
    call.result = player->newNumberAtom(*stored);
}

} // namespace

// Gives other native code the raw time value; on false, time is not written.
bool legacyDateTime(const LegacyScriptObject* date, double& time)
{
    if (!date || date->kind() != kKindDate || !date->nativeData())
        return false;
    time = *static_cast<const double*>(date->nativeData());
    return true;
}

void dateNative(LegacyNativeCall& call)
{
    const int version = callVersion(call);
    if (call.methodId == kDateConstructor) {
        construct(call, version);
        return;
    }
    // Unlike the constructor, the fields are taken as UTC and nothing is stored. With fewer than
    // two of them the result is left untouched.
    if (call.methodId == kDateClassUtc) {
        const Fields f = readFields(call);
        if (f.count >= 2)
            call.result = call.player->newNumberAtom(makeDate(f[0], f[1], f.given(2) ? f[2] : 1,
                f.given(3) ? f[3] : 0, f.given(4) ? f[4] : 0, f.given(5) ? f[5] : 0, f.given(6) ? f[6] : 0));
        return;
    }
    if (call.methodId < kDateConstructor)
        dateMethod(call, version);
}
