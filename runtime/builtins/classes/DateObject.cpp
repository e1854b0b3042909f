// runtime/builtins/classes/DateObject.cpp: the Date instance.
#include "runtime/builtins/classes/DateObject.h"

#include <array>
#include <cmath>

#include "gen/builtin/Date.h"
#include "runtime/builtins/classes/DoubleTests.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// Implements the Date instance as a thin shell over one DateValue, and the free functions that
// script calls reach it through. Method calls and accessor assignments to single fields meet in
// setFields, which turns a signed field number into a starting position and a choice of local time
// or UTC. Reads go the other way, through an index into DateValue::getField, and the text methods
// pass a kind number to DateValue::format. The only state is m_value, so a setter's effect shows
// in the next read.
DateObject::DateObject(VTable* vtable, ScriptObject* delegate, double time)
    : ScriptObject(vtable, delegate)
    , m_value(time)
{
}

DateObject::~DateObject()
{
    m_value = DateValue(0.0);
}

String* DateObject::_toString(int32_t kind) const
{
    // The text is built on the stack and then handed over with its length. The length from format
    // leaves out the terminating NUL, so the new String does not contain it.
    std::array<char16_t, kDateTextCapacity> buffer;
    const int32_t length = m_value.format(kind, buffer);
    return core()->newStringUTF16(buffer.data(), length);
}

// Works for both script methods, which pass any number of arguments, and accessors, which pass
// one. With a count of 0 nothing is converted and the DateValue setter receives NaN, meaning not
// given, for all its fields.
double DateObject::setFields(int32_t field, const Atom* args, uint32_t count)
{
    // Positions 0..6: year, month, date, hours, minutes, seconds,
    // milliseconds; NaN is a field not given.
    double fields[7] = { NAN, NAN, NAN, NAN, NAN, NAN, NAN };
    // The sign picks the clock and the magnitude picks the first field: -4 gives utc = true and
    // first = 3, so arguments start at the UTC hours.
    const bool utc = field < 0;
    const int32_t first = (utc ? -field : field) - 1;
    // Field 0 gives first = -1 and 8 gives 7. Either returns the stored time unchanged, before any
    // argument is converted.
    if (first < 0 || first > 6)
        return m_value.time();
    TvmCore* c = core();
    uint32_t next = 0;
    // Arguments fill consecutive positions: field 4 with (5, 30) puts 5 in fields[3] and 30 in
    // fields[4]. Arguments that would land after position 6 are not converted.
    for (int32_t position = first; position < 7 && next < count; ++position) {
        const double value = c->atomToNumber(args[next++]);
        // A NaN argument must be caught here, because NaN in fields stands for not given and would
        // otherwise leave that field as it was. The return also means that later arguments are not
        // converted. Infinities are not NaN and go on to the DateValue setter.
        if (isNaNDouble(value))
            return m_value.setTime(NAN);
        fields[position] = value;
    }
    // Positions 3 to 6 are time of day, 0 to 2 are the date. When the first position is a date
    // one, arguments reaching past position 2 are still converted, and can still invalidate the
    // date, but their values are not passed on.
    if (first >= 3)
        m_value.setTimeFields(utc, fields[3], fields[4], fields[5], fields[6]);
    else
        m_value.setDateFields(utc, fields[0], fields[1], fields[2]);
    return m_value.time();
}

void DateObject::writeDebugName(TextWriter& writer) const
{
    // An invalid date also has a text, so it appears as "<Invalid Date>@" and the address.
    std::array<char16_t, kDateTextCapacity> buffer;
    const int32_t length = m_value.format(0, buffer);
    writer.writeChar('<')
        .writeUtf16(buffer.data(), size_t(length))
        .writeCString(">@")
        .writeHexAddress(toAtom());
}

// --- Script halves of Date's instance methods ----------------------------------------------
//
// Every receiver is exactly a DateObject (no script subclass of Date has instances), so these
// call the fixed methods directly: no override can come between. A fixed setter passes on
// exactly the arguments it was given (argv is receiver-first), so that no argument and an
// explicit undefined stay apart.

namespace {

using FieldSetter = double (DateObject::*)(const Atom*, uint32_t);

// An accessor's setter: the fixed setter with the one value.
void setOneField(DateObject* self, FieldSetter setter, double value)
{
    // Boxed into an atom so that assignments take the same path as method calls. setFields
    // converts it back to a number, and a NaN value makes the date invalid. The atom is a local,
    // so a setter must not keep the pointer.
    const Atom argument = self->core()->doubleToAtom(value);
    (self->*setter)(&argument, 1);
}

} // namespace

double Date_setTime(DateObject* self, Atom t, MethodEnv*)
{
    // The conversion comes first and may run script code; the stored time is replaced only
    // afterwards.
    return self->_setTime(self->core()->atomToNumber(t));
}

String* Date_toString(DateObject* self, MethodEnv*)
{
    // The numbers 0 to 6 in these functions are the kinds in the switch of DateValue::format and
    // must stay in step with it.
    return self->_toString(0);
}
String* Date_toDateString(DateObject* self, MethodEnv*)
{
    return self->_toString(1);
}
String* Date_toTimeString(DateObject* self, MethodEnv*)
{
    return self->_toString(2);
}
String* Date_toLocaleString(DateObject* self, MethodEnv*)
{
    return self->_toString(3);
}
String* Date_toLocaleDateString(DateObject* self, MethodEnv*)
{
    // Kinds 4 and 1 share one layout, so this text equals that of toDateString.
    return self->_toString(4);
}
String* Date_toLocaleTimeString(DateObject* self, MethodEnv*)
{
    return self->_toString(5);
}
String* Date_toUTCString(DateObject* self, MethodEnv*)
{
    return self->_toString(6);
}

// The unnamed Atom parameters hold the declared arguments but cannot show how many were given, so
// argc and argv are used instead. argv[0] is the receiver and argc does not count it, hence argv +
// 1 with argc unchanged. The other field setters below follow the same pattern.
double Date_setFullYear(DateObject* self, Atom, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return self->_setFullYear(argv + 1, argc);
}

double Date_setMonth(DateObject* self, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return self->_setMonth(argv + 1, argc);
}

double Date_setDate(DateObject* self, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return self->_setDate(argv + 1, argc);
}

double Date_setHours(DateObject* self, Atom, Atom, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    // With no argument the hours count as not given; with an explicit undefined, ToNumber gives
    // NaN and the date becomes invalid.
    return self->_setHours(argv + 1, argc);
}

double Date_setMinutes(DateObject* self, Atom, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return self->_setMinutes(argv + 1, argc);
}

double Date_setSeconds(DateObject* self, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return self->_setSeconds(argv + 1, argc);
}

double Date_setMilliseconds(DateObject* self, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return self->_setMilliseconds(argv + 1, argc);
}

double Date_setUTCFullYear(DateObject* self, Atom, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return self->_setUTCFullYear(argv + 1, argc);
}

double Date_setUTCMonth(DateObject* self, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return self->_setUTCMonth(argv + 1, argc);
}

double Date_setUTCDate(DateObject* self, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return self->_setUTCDate(argv + 1, argc);
}

double Date_setUTCHours(DateObject* self, Atom, Atom, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return self->_setUTCHours(argv + 1, argc);
}

double Date_setUTCMinutes(DateObject* self, Atom, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return self->_setUTCMinutes(argv + 1, argc);
}

double Date_setUTCSeconds(DateObject* self, Atom, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return self->_setUTCSeconds(argv + 1, argc);
}

double Date_setUTCMilliseconds(DateObject* self, Atom, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return self->_setUTCMilliseconds(argv + 1, argc);
}

double Date_get_fullYear(DateObject* self, MethodEnv*)
{
    // Local fields are read from indexes 8 to 15 of getField, UTC fields from 0 to 7.
    return self->getFullYear();
}
void Date_set_fullYear(DateObject* self, double value, MethodEnv*)
{
    // One argument is passed, so month and date reach the DateValue setter as not given. The
    // returned time is dropped, as an assignment has no use for it.
    setOneField(self, &DateObject::_setFullYear, value);
}
double Date_get_month(DateObject* self, MethodEnv*)
{
    return self->getMonth();
}
void Date_set_month(DateObject* self, double value, MethodEnv*)
{
    setOneField(self, &DateObject::_setMonth, value);
}
double Date_get_date(DateObject* self, MethodEnv*)
{
    return self->getDate();
}
void Date_set_date(DateObject* self, double value, MethodEnv*)
{
    setOneField(self, &DateObject::_setDate, value);
}
double Date_get_hours(DateObject* self, MethodEnv*)
{
    return self->getHours();
}
void Date_set_hours(DateObject* self, double value, MethodEnv*)
{
    setOneField(self, &DateObject::_setHours, value);
}
double Date_get_minutes(DateObject* self, MethodEnv*)
{
    return self->getMinutes();
}
void Date_set_minutes(DateObject* self, double value, MethodEnv*)
{
    setOneField(self, &DateObject::_setMinutes, value);
}
double Date_get_seconds(DateObject* self, MethodEnv*)
{
    return self->getSeconds();
}
void Date_set_seconds(DateObject* self, double value, MethodEnv*)
{
    setOneField(self, &DateObject::_setSeconds, value);
}
double Date_get_milliseconds(DateObject* self, MethodEnv*)
{
    return self->getMilliseconds();
}
void Date_set_milliseconds(DateObject* self, double value, MethodEnv*)
{
    setOneField(self, &DateObject::_setMilliseconds, value);
}

double Date_get_fullYearUTC(DateObject* self, MethodEnv*)
{
    return self->getUTCFullYear();
}
void Date_set_fullYearUTC(DateObject* self, double value, MethodEnv*)
{
    // Differs from the local accessor only in the sign of the field number, -1 instead of 1.
    setOneField(self, &DateObject::_setUTCFullYear, value);
}
double Date_get_monthUTC(DateObject* self, MethodEnv*)
{
    return self->getUTCMonth();
}
void Date_set_monthUTC(DateObject* self, double value, MethodEnv*)
{
    setOneField(self, &DateObject::_setUTCMonth, value);
}
double Date_get_dateUTC(DateObject* self, MethodEnv*)
{
    return self->getUTCDate();
}
void Date_set_dateUTC(DateObject* self, double value, MethodEnv*)
{
    setOneField(self, &DateObject::_setUTCDate, value);
}
double Date_get_hoursUTC(DateObject* self, MethodEnv*)
{
    return self->getUTCHours();
}
void Date_set_hoursUTC(DateObject* self, double value, MethodEnv*)
{
    setOneField(self, &DateObject::_setUTCHours, value);
}
double Date_get_minutesUTC(DateObject* self, MethodEnv*)
{
    return self->getUTCMinutes();
}
void Date_set_minutesUTC(DateObject* self, double value, MethodEnv*)
{
    setOneField(self, &DateObject::_setUTCMinutes, value);
}
double Date_get_secondsUTC(DateObject* self, MethodEnv*)
{
    return self->getUTCSeconds();
}
void Date_set_secondsUTC(DateObject* self, double value, MethodEnv*)
{
    setOneField(self, &DateObject::_setUTCSeconds, value);
}
double Date_get_millisecondsUTC(DateObject* self, MethodEnv*)
{
    return self->getUTCMilliseconds();
}
void Date_set_millisecondsUTC(DateObject* self, double value, MethodEnv*)
{
    setOneField(self, &DateObject::_setUTCMilliseconds, value);
}

double Date_get_time(DateObject* self, MethodEnv*)
{
    return self->getTime();
}
void Date_set_time(DateObject* self, double value, MethodEnv*)
{
    // The value is already a number and replaces the whole time, so neither boxing nor setFields
    // is involved.
    self->_setTime(value);
}
double Date_get_timezoneOffset(DateObject* self, MethodEnv*)
{
    return self->getTimezoneOffset();
}
// The weekday follows from the date, so it has getters here but no setter.
double Date_get_day(DateObject* self, MethodEnv*)
{
    return self->getDay();
}
double Date_get_dayUTC(DateObject* self, MethodEnv*)
{
    return self->getUTCDay();
}

} // namespace tvmplus
