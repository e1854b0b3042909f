// runtime/builtins/classes/DateClass.h
//
// DateClass: the class object of Date. It constructs for itself (new Date
// with none, one or several arguments) and, called as a function, answers
// the text of the current time whatever its arguments. Its prototype is a
// Date holding NaN. The instance hook is the impossible one: Date objects
// come only from construct and newDate, never from a script subclass.
#pragma once

#include <cstdint>

#include "gen/builtin/Date.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class DateObject;

class DateClass final : public ClassClosure {
public:
    explicit DateClass(VTable* cvtable);
    static ClassClosure* createClassObject(VTable* cvtable);

    // A new Date holding TimeClip(time), for construct and native users.
    DateObject* newDate(double time);

    Atom call(int32_t argc, Atom* argv) override;
    Atom construct(int32_t argc, Atom* argv) override;

    // --- Natives ------------------------------------------------------------------

    // ToString of s, parsed; NaN when not accepted. Not clipped.
    double parse(Atom s);
    // The seven components (defaults filled in: date 1, the rest 0) in UTC,
    // clipped; arguments after the seventh are ignored.
    double UTC(Atom year, Atom month, Atom date, Atom hours, Atom minutes, Atom seconds, Atom ms,
        const Atom* argv, uint32_t argc);

    using InstanceType = DateObject;
    builtinlib::DateClassSlots m_slots {};
};

} // namespace tvmplus
