// player/display/natives/Geometry3DValues.cpp
#include "player/display/natives/Geometry3DValues.h"

#include <algorithm>
#include <cmath>

#include "gen/builtin/Vector_double.h"
#include "gen/platform/Vector3D.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/TypedVectorClasses.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Script objects come in as plain ScriptObject pointers and are read or written through generated
// slot accessors or a cast to the number vector, while new ones are built by the generated
// constructors. The switch queries all go through one lookup of a compatibility bit in the player
// core.
constexpr int32_t kInvalidOrientationStyle = 2187;

// The player bits of each switch: byte 5 bits 0x02 and 0x20 and byte 8 bit
// 0x02 of the content's compatibility record.
constexpr int32_t kCurrentDeterminantBit = 5 * 8 + 1;
// A bit's index is byte * 8 plus its position in the byte: 0x20 is 1 << 5, so byte 5 gives 45.
constexpr int32_t kNormaliseRotationAxisBit = 5 * 8 + 5;
constexpr int32_t kClampAngleCosineBit = 8 * 8 + 1;

// The downcast is unchecked, so toplevel must be a PlayerToplevel. Without a player core every
// switch reads as off.
bool hasSwitch(Toplevel* toplevel, int32_t bit)
{
    PlayerTvmCore* core = static_cast<PlayerToplevel*>(toplevel)->playerCore();
    return core && core->hasPlayerBit(bit);
}

// Unchecked as well: each vector helper below relies on its caller having passed a
// Vector.<Number>.
DoubleVectorObject* numbers(ScriptObject* vector)
{
    return static_cast<DoubleVectorObject*>(vector);
}

} // namespace

Vector3DValue readVector3D(ScriptObject* v)
{
    platformlib::Vector3DSlotsAccess<> s(v);
    return { s.x(), s.y(), s.z(), s.w() };
}

void writeVector3D(ScriptObject* v, const Vector3DValue& value)
{
    platformlib::Vector3DSlotsAccess<> s(v);
    s.setX(value.x);
    s.setY(value.y);
    s.setZ(value.z);
    s.setW(value.w);
}

ScriptObject* newVector3D(Toplevel* toplevel, const Vector3DValue& value)
{
    TvmCore* core = toplevel->core();
    // Slot 0 is the receiver and is left out of the count, hence five atoms but an argument count
    // of 4.
    Atom argv[5] = { kNullObjectAtom, core->doubleToAtom(value.x), core->doubleToAtom(value.y),
        core->doubleToAtom(value.z), core->doubleToAtom(value.w) };
    return atomPointer<ScriptObject>(platformlib::Vector3D_new(toplevel, 4, argv));
}

uint32_t numberVectorLength(ScriptObject* vector)
{
    return numbers(vector)->getLength();
}

double numberVectorAt(ScriptObject* vector, uint32_t index)
{
    return numbers(vector)->element(index);
}

void setNumberVectorAt(ScriptObject* vector, uint32_t index, double value)
{
    numbers(vector)->store(index, value);
}

void lengthenNumberVector(ScriptObject* vector, uint32_t length)
{
    // Never shortens: a vector of 16 asked for 3 keeps its 16 elements.
    if (numbers(vector)->getLength() < length)
        numbers(vector)->setLength(length);
}

ScriptObject* newNumberVector(Toplevel* toplevel, uint32_t length)
{
    Atom argv[2] = { kNullObjectAtom, toplevel->core()->doubleToAtom(double(length)) };
    return atomPointer<ScriptObject>(builtinlib::Vector_double_new(toplevel, 1, argv));
}

OrientationStyle orientationStyleOf(PlayerToplevel* toplevel, String* style)
{
    // Must come before the loop, which calls a method on style.
    toplevel->checkNull(style, "orientationStyle");
    static constexpr struct {
        const char* name;
        OrientationStyle style;
    } kStyles[] = {
        { "eulerAngles", kEulerAngles },
        { "axisAngle", kAxisAngle },
        { "quaternion", kQuaternion },
    };
    for (const auto& row : kStyles)
        if (style->equalsLatin1(row.name))
            return row.style;
    // No return follows, so this relies on throwError not coming back.
    toplevel->throwError(kInvalidOrientationStyle, style);
}

bool currentDeterminantRule(Toplevel* toplevel)
{
    return hasSwitch(toplevel, kCurrentDeterminantBit);
}

bool normalisesRotationAxes(Toplevel* toplevel)
{
    return hasSwitch(toplevel, kNormaliseRotationAxisBit);
}

bool clampsAngleCosine(Toplevel* toplevel)
{
    return hasSwitch(toplevel, kClampAngleCosineBit);
}

double angleFromCosine(double c, bool clamp)
{
    // Rounding can push a cosine to 1.0000000000000002, where acos gives NaN; clamped to 1 it
    // gives 0.
    if (clamp)
        c = std::clamp(c, -1.0, 1.0);
    return std::acos(c);
}

} // namespace tvmplus
