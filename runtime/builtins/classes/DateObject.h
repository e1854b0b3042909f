// runtime/builtins/classes/DateObject.h
//
// DateObject: an instance of Date, a script object holding one DateValue.
// It has no pointer fields of its own. Instances come only from DateClass
// (construction, the prototype) and from native users (DateClass::newDate):
// the class's instance hook is the impossible one, so a script subclass of
// Date has no instances and every receiver of Date's methods is exactly a
// DateObject.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/builtins/classes/DateValue.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class String;

class DateObject final : public ScriptObject {
public:
    DateObject(VTable* vtable, ScriptObject* delegate, double time = NAN);
    ~DateObject() override;

    const DateValue& value() const { return m_value; }
    DateValue& value() { return m_value; }
    double time() const { return m_value.time(); }

    // The fourteen private setters: field 1..7 (year, month, date, hours,
    // minutes, seconds, milliseconds) in local time, -1..-7 in UTC. The
    // arguments are converted with ToNumber in order from position |field|
    // - 1, stopping after milliseconds; the first NaN makes the date
    // invalid. Returns the stored time value.
    double setFields(int32_t field, const Atom* args, uint32_t count);

    // "<", the kind 0 text, ">@" and the object's atom in hexadecimal.
    void writeDebugName(TextWriter& writer) const override;

    // --- Natives, in declaration order ---------------------------------------

    double valueOf() const { return time(); }
    // Text form kind (0..6) as a new String.
    String* _toString(int32_t kind) const;
    double _setTime(double time) { return m_value.setTime(time); }
    double _get(int32_t index) const { return m_value.getField(index); }
    double getUTCFullYear() const { return _get(0); }
    double getUTCMonth() const { return _get(1); }
    double getUTCDate() const { return _get(2); }
    double getUTCDay() const { return _get(3); }
    double getUTCHours() const { return _get(4); }
    double getUTCMinutes() const { return _get(5); }
    double getUTCSeconds() const { return _get(6); }
    double getUTCMilliseconds() const { return _get(7); }
    double getFullYear() const { return _get(8); }
    double getMonth() const { return _get(9); }
    double getDate() const { return _get(10); }
    double getDay() const { return _get(11); }
    double getHours() const { return _get(12); }
    double getMinutes() const { return _get(13); }
    double getSeconds() const { return _get(14); }
    double getMilliseconds() const { return _get(15); }
    double getTimezoneOffset() const { return _get(16); }
    double getTime() const { return _get(17); }
    double _setFullYear(const Atom* argv, uint32_t argc) { return setFields(1, argv, argc); }
    double _setMonth(const Atom* argv, uint32_t argc) { return setFields(2, argv, argc); }
    double _setDate(const Atom* argv, uint32_t argc) { return setFields(3, argv, argc); }
    double _setHours(const Atom* argv, uint32_t argc) { return setFields(4, argv, argc); }
    double _setMinutes(const Atom* argv, uint32_t argc) { return setFields(5, argv, argc); }
    double _setSeconds(const Atom* argv, uint32_t argc) { return setFields(6, argv, argc); }
    double _setMilliseconds(const Atom* argv, uint32_t argc) { return setFields(7, argv, argc); }
    double _setUTCFullYear(const Atom* argv, uint32_t argc) { return setFields(-1, argv, argc); }
    double _setUTCMonth(const Atom* argv, uint32_t argc) { return setFields(-2, argv, argc); }
    double _setUTCDate(const Atom* argv, uint32_t argc) { return setFields(-3, argv, argc); }
    double _setUTCHours(const Atom* argv, uint32_t argc) { return setFields(-4, argv, argc); }
    double _setUTCMinutes(const Atom* argv, uint32_t argc) { return setFields(-5, argv, argc); }
    double _setUTCSeconds(const Atom* argv, uint32_t argc) { return setFields(-6, argv, argc); }
    double _setUTCMilliseconds(const Atom* argv, uint32_t argc) { return setFields(-7, argv, argc); }

private:
    DateValue m_value;
};

} // namespace tvmplus
