// runtime/builtins/classes/DateClass.cpp: the Date class object and the
// statics Date.parse and Date.UTC.
#include "runtime/builtins/classes/DateClass.h"

#include <array>
#include <cmath>

#include "gen/builtin/Object.h"
#include "runtime/builtins/classes/DateCalendar.h"
#include "runtime/builtins/classes/DateClockJitter.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/builtins/classes/DateParse.h"
#include "runtime/builtins/classes/DateValue.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

DateObject* allocateDate(VTable* ivtable, ScriptObject* delegate, double time)
{
    const uint32_t size = ivtable->traits()->totalSize();
    const size_t extra = size > sizeof(DateObject) ? size - sizeof(DateObject) : 0;
    return new (ivtable->traits()->core()->gc(), ScriptObject::kObjectFlags, extra)
        DateObject(ivtable, delegate, time);
}

} // namespace

DateClass::DateClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    // Date.prototype is itself a Date, invalid, delegating to
    // Object.prototype. The entry names the work for the sampler.
    CallStackEntry entry(core(), core()->internStringLatin1("Date"));
    ClassClosure* objectClass = builtinlib::Object_class<ClassClosure>(toplevel());
    if (VTable* iv = ivtable())
        setPrototype(allocateDate(iv, objectClass ? objectClass->prototypePtr() : nullptr, NAN));
}

ClassClosure* DateClass::createClassObject(VTable* cvtable)
{
    return ClassClosure::createNative<DateClass>(cvtable, impossibleCreateInstance);
}

DateObject* DateClass::newDate(double time)
{
    return allocateDate(ivtable(), prototypePtr(), calendar::TimeClip(time));
}

Atom DateClass::construct(int32_t argc, Atom* argv)
{
    TvmCore* c = core();
    if (argc == 0) {
        // The clock is read, and the Date made, inside the jitter budget.
        DateObject* now
            = readWithClockJitter(c->timerJitterMicros(), [&] { return newDate(DateValue().time()); });
        return now->toAtom();
    }
    if (argc == 1) {
        const Atom value = argv[1];
        const double time
            = atomIsString(value) ? parseDateString(atomPointer<String>(value)) : c->atomToNumber(value);
        return newDate(time)->toAtom();
    }
    // Year, month, date, hours, minutes, seconds, milliseconds; arguments
    // after the seventh are neither converted nor used.
    double fields[7] = { NAN, NAN, 1, 0, 0, 0, 0 };
    const int32_t given = argc < 7 ? argc : 7;
    for (int32_t i = 0; i < given; ++i)
        fields[i] = c->atomToNumber(argv[i + 1]);
    const DateValue local = DateValue::fromComponents(
        fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], false);
    return newDate(local.time())->toAtom();
}

Atom DateClass::call(int32_t, Atom*)
{
    // The arguments are ignored: the text of now, read inside the jitter
    // budget.
    TvmCore* c = core();
    String* text = readWithClockJitter(c->timerJitterMicros(), [&] {
        std::array<char16_t, kDateTextCapacity> buffer;
        const int32_t length = DateValue().format(0, buffer);
        return c->newStringUTF16(buffer.data(), length);
    });
    return text->toAtom();
}

double DateClass::parse(Atom s)
{
    return parseDateString(core()->atomToString(s));
}

double DateClass::UTC(
    Atom year, Atom month, Atom date, Atom hours, Atom minutes, Atom seconds, Atom ms, const Atom*, uint32_t)
{
    TvmCore* c = core();
    // Converted in order: each conversion may run script code.
    const double y = c->atomToNumber(year);
    const double mo = c->atomToNumber(month);
    const double d = c->atomToNumber(date);
    const double h = c->atomToNumber(hours);
    const double mi = c->atomToNumber(minutes);
    const double s = c->atomToNumber(seconds);
    const double milli = c->atomToNumber(ms);
    return calendar::TimeClip(DateValue::fromComponents(y, mo, d, h, mi, s, milli, true).time());
}

} // namespace tvmplus
