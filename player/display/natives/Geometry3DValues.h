// player/display/natives/Geometry3DValues.h
//
// The script values the 3D natives exchange: Vector3D objects read and made
// through their slots, Vector.<Number> read and made element by element,
// the orientation style names, and the compatibility switches of the
// running content that the 3D math follows.
#pragma once

#include <cstdint>

#include "player/display/Matrix3D.h"

namespace tvmplus {

class PlayerToplevel;
class ScriptObject;
class String;
class Toplevel;

struct Vector3DValue {
    double x = 0;
    double y = 0;
    double z = 0;
    double w = 0;
};

Vector3DValue readVector3D(ScriptObject* v);
void writeVector3D(ScriptObject* v, const Vector3DValue& value);
ScriptObject* newVector3D(Toplevel* toplevel, const Vector3DValue& value);

// The length of a Vector.<Number>; its elements read and stored.
uint32_t numberVectorLength(ScriptObject* vector);
double numberVectorAt(ScriptObject* vector, uint32_t index);
void setNumberVectorAt(ScriptObject* vector, uint32_t index, double value);
// Lengthens the vector to length when it is shorter.
void lengthenNumberVector(ScriptObject* vector, uint32_t length);
ScriptObject* newNumberVector(Toplevel* toplevel, uint32_t length);

// The orientation style: 1 Euler angles, 2 axis-angle, 3 quaternion. Null
// raises TypeError 2007 naming "orientationStyle", any other string Error
// 2187 quoting it.
enum OrientationStyle : int32_t { kEulerAngles = 1, kAxisAngle = 2, kQuaternion = 3 };
OrientationStyle orientationStyleOf(PlayerToplevel* toplevel, String* style);

// The running content's switches: the current determinant rule, whether
// appended and prepended rotation axes are normalised, and the clamped
// cosine of Vector3D.angleBetween (the package query of fix 3109405).
bool currentDeterminantRule(Toplevel* toplevel);
bool normalisesRotationAxes(Toplevel* toplevel);
bool clampsAngleCosine(Toplevel* toplevel);

// acos of the cosine c, clamped to -1..1 first when clamp is set (so two
// non-zero vectors never give NaN).
double angleFromCosine(double c, bool clamp);

} // namespace tvmplus
