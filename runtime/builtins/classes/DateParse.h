// runtime/builtins/classes/DateParse.h
//
// parseDateString: one left-to-right scan that accepts the Date text forms
// (kinds 0, 1, 3, 4 and 6 of dates from 1970 on) and a few hand-written ones
// (month and day names, numeric dates with slashes, times with colons,
// AM/PM, GMT/UTC with a signed offset), and gives NaN for everything else.
// Nothing is range-checked (hour 25 or day 0 spill over) and the result is
// not clipped. Fields without an offset are local time.
#pragma once

#include "runtime/vm/core/TextView.h"

namespace tvmplus {

class String;

double parseDateString(TextView text);
double parseDateString(const String* text);

} // namespace tvmplus
