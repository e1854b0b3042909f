// player/core/vm/RectangleConversion.h
//
// The integer rectangle of a script Rectangle, as native code of many
// subsystems takes rectangles from script code.
#pragma once

#include "player/display/DisplayGeometry.h"

namespace tvmplus {

class ScriptObject;

// {x, x + width, y, y + height} of a Rectangle object (not null): each value
// clamped to -1073741823..1073741823, NaN counting as 0, then rounded in the
// current rounding mode (to nearest, ties to even).
SRECT rectangleToIntegerRect(ScriptObject* rectangle);
// The same of a Rectangle's four values, for a caller that has no object.
SRECT integerRect(double x, double y, double width, double height);

} // namespace tvmplus
