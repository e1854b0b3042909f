// player/display/natives/Vector3DBodies.cpp: the compiled members of
// vexa.geom.Vector3D. Plain Number arithmetic on the four fields; reads of
// length and the subtract of distance go through the method table, as the
// script's own calls would, so a subclass's overrides are reached.
#include "runtime/vm/core/ScriptObject.h"

#include "gen/platform/Vector3D.h"
#include "player/display/natives/Geometry3DValues.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/AotArithmetic.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>

namespace tvmplus {

using platformlib::Vector3DDispatch;
using platformlib::Vector3DSlotsAccess;

namespace {

// A null object argument is the script's null reference error.
void requireObject(ScriptObject* object, MethodEnv* env)
{
    // Callers run this before they read the argument's fields or call on it, and rely on the throw
    // not returning.
    if (!object)
        aotThrowNullReference(env);
}

ScriptObject* make(BodyScope& s, double x, double y, double z, double w)
{
    return newVector3D(s.toplevel(), { x, y, z, w });
}

double lengthOf(BodyScope& s, ScriptObject* v)
{
    return s.to<double>(callByDispatchId(s.toplevel(), v, Vector3DDispatch::length_get));
}

} // namespace

void Vector3D_construct(ScriptObject* self, double p_x, double p_y, double p_z, double p_w, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    writeVector3D(self, { p_x, p_y, p_z, p_w });
}

void Vector3D_cinit(ClassClosure* self, MethodEnv* env)
{
    BodyScope s(env);
    // The class is still being made: its axes are constructed through it
    // directly, not looked up by number.
    const auto axis = [&](double x, double y, double z) {
        // The first atom is the receiver, which the count leaves out: five atoms, four arguments.
        Atom argv[5] = { self->toAtom(), s.atom(x), s.atom(y), s.atom(z), s.atom(0.0) };
        return atomPointer<ScriptObject>(self->construct(4, argv));
    };
    platformlib::Vector3DClassSlotsAccess<> axes(self);
    axes.setX_AXIS(axis(1, 0, 0));
    axes.setY_AXIS(axis(0, 1, 0));
    axes.setZ_AXIS(axis(0, 0, 1));
}

// Carries w over as well, unlike copyFrom. The copy comes from newVector3D, not from the class of
// self.
ScriptObject* Vector3D_clone(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Vector3DSlotsAccess<> v(self);
    return make(s, v.x(), v.y(), v.z(), v.w());
}

double Vector3D_dotProduct(ScriptObject* self, ScriptObject* p_a, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_a, env);
    Vector3DSlotsAccess<> v(self);
    Vector3DSlotsAccess<> a(p_a);
    return v.x() * a.x() + v.y() * a.y() + v.z() * a.z();
}

// The order of the operands sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapped
// it gives (0, 0, -1). The result's w is 1, where add and subtract write 0.
ScriptObject* Vector3D_crossProduct(ScriptObject* self, ScriptObject* p_a, MethodEnv* env)
{
    BodyScope s(env);
    requireObject(p_a, env);
    Vector3DSlotsAccess<> v(self);
    Vector3DSlotsAccess<> a(p_a);
    return make(
        s, v.y() * a.z() - v.z() * a.y(), v.z() * a.x() - v.x() * a.z(), v.x() * a.y() - v.y() * a.x(), 1);
}

double Vector3D_get_length(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    Vector3DSlotsAccess<> v(self);
    const double squared = v.x() * v.x() + v.y() * v.y() + v.z() * v.z();
    // A NaN field fails the comparison and comes out of the square root as NaN; only a zero sum
    // takes the first branch.
    return squared <= 0 ? 0 : std::sqrt(squared);
}

// Computed from the fields, so a subclass that overrides length does not change it.
double Vector3D_get_lengthSquared(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    Vector3DSlotsAccess<> v(self);
    return v.x() * v.x() + v.y() * v.y() + v.z() * v.z();
}

// Returns the length from before the scaling: (3, 4, 0) becomes (0.6, 0.8, 0) and the result is 5.
// The divisor comes from the length getter, so an override decides the scale. The w field is left
// alone.
double Vector3D_normalize(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    const double length = lengthOf(s, self);
    // A zero length gives the factor 0 rather than a division by zero, so a zero vector stays zero
    // and 0 is returned.
    const double k = length != 0 ? 1 / length : 0;
    Vector3DSlotsAccess<> v(self);
    v.setX(v.x() * k);
    v.setY(v.y() * k);
    v.setZ(v.z() * k);
    return length;
}

void Vector3D_scaleBy(ScriptObject* self, double p_s, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    Vector3DSlotsAccess<> v(self);
    v.setX(v.x() * p_s);
    v.setY(v.y() * p_s);
    v.setZ(v.z() * p_s);
}

// Works in place and leaves w alone. Each field is read and written by itself, so adding a vector
// to itself doubles it correctly.
void Vector3D_incrementBy(ScriptObject* self, ScriptObject* p_a, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_a, env);
    Vector3DSlotsAccess<> v(self);
    Vector3DSlotsAccess<> a(p_a);
    v.setX(v.x() + a.x());
    v.setY(v.y() + a.y());
    v.setZ(v.z() + a.z());
}

void Vector3D_decrementBy(ScriptObject* self, ScriptObject* p_a, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_a, env);
    Vector3DSlotsAccess<> v(self);
    Vector3DSlotsAccess<> a(p_a);
    v.setX(v.x() - a.x());
    v.setY(v.y() - a.y());
    v.setZ(v.z() - a.z());
}

// The w of both operands is dropped: (1, 2, 3, 1) plus (4, 5, 6, 1) is (5, 7, 9, 0).
ScriptObject* Vector3D_add(ScriptObject* self, ScriptObject* p_a, MethodEnv* env)
{
    BodyScope s(env);
    requireObject(p_a, env);
    Vector3DSlotsAccess<> v(self);
    Vector3DSlotsAccess<> a(p_a);
    return make(s, v.x() + a.x(), v.y() + a.y(), v.z() + a.z(), 0);
}

// Vector3D_distance reaches this through the method table, so a change to the result here changes
// distances too.
ScriptObject* Vector3D_subtract(ScriptObject* self, ScriptObject* p_a, MethodEnv* env)
{
    BodyScope s(env);
    requireObject(p_a, env);
    Vector3DSlotsAccess<> v(self);
    Vector3DSlotsAccess<> a(p_a);
    return make(s, v.x() - a.x(), v.y() - a.y(), v.z() - a.z(), 0);
}

void Vector3D_negate(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    Vector3DSlotsAccess<> v(self);
    v.setX(-v.x());
    v.setY(-v.y());
    v.setZ(-v.z());
}

// The comparison is exact, and a NaN field makes a vector unequal even to itself. The w fields
// count only with p_allFour.
bool Vector3D_equals(ScriptObject* self, ScriptObject* p_toCompare, bool p_allFour, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_toCompare, env);
    Vector3DSlotsAccess<> v(self);
    Vector3DSlotsAccess<> a(p_toCompare);
    return v.x() == a.x() && v.y() == a.y() && v.z() == a.z() && (!p_allFour || v.w() == a.w());
}

// The comparison is strict: with a tolerance of 0 even identical vectors are not near, and a
// difference of 0.5 fails a tolerance of 0.5.
bool Vector3D_nearEquals(
    ScriptObject* self, ScriptObject* p_toCompare, double p_tolerance, bool p_allFour, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_toCompare, env);
    Vector3DSlotsAccess<> v(self);
    Vector3DSlotsAccess<> a(p_toCompare);
    return std::fabs(v.x() - a.x()) < p_tolerance && std::fabs(v.y() - a.y()) < p_tolerance
        && std::fabs(v.z() - a.z()) < p_tolerance && (!p_allFour || std::fabs(v.w() - a.w()) < p_tolerance);
}

// Keeps w, so a second call divides again: (4, 2, 6) with w = 2 becomes (2, 1, 3), then (1, 0.5,
// 1.5). With w = 0 the factor is infinite, and a zero field turns into NaN.
void Vector3D_project(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    Vector3DSlotsAccess<> v(self);
    const double k = 1 / v.w();
    v.setX(v.x() * k);
    v.setY(v.y() * k);
    v.setZ(v.z() * k);
}

String* Vector3D_toString(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Vector3DSlotsAccess<> v(self);
    // Joined by the script's + operator, so each number reads as script
    // writes it; w is not shown.
    Atom text = s.atom("Vector3D(");
    const double parts[3] = { v.x(), v.y(), v.z() };
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            text = aotAdd(s.core(), text, s.atom(", "));
        text = aotAdd(s.core(), text, s.atom(parts[i]));
    }
    return s.to<String*>(aotAdd(s.core(), text, s.atom(")")));
}

// The target keeps its own w; clone is the member that carries w over.
void Vector3D_copyFrom(ScriptObject* self, ScriptObject* p_sourceVector3D, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_sourceVector3D, env);
    Vector3DSlotsAccess<> v(self);
    Vector3DSlotsAccess<> a(p_sourceVector3D);
    v.setX(a.x());
    v.setY(a.y());
    v.setZ(a.z());
}

void Vector3D_setTo(ScriptObject* self, double p_xa, double p_ya, double p_za, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    Vector3DSlotsAccess<> v(self);
    v.setX(p_xa);
    v.setY(p_ya);
    v.setZ(p_za);
}

double Vector3D_angleBetween(ClassClosure*, ScriptObject* p_a, ScriptObject* p_b, MethodEnv* env)
{
    BodyScope s(env);
    requireObject(p_a, env);
    requireObject(p_b, env);
    Vector3DSlotsAccess<> a(p_a);
    Vector3DSlotsAccess<> b(p_b);
    const double dot = a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
    // A zero vector makes this 0 / 0, which is NaN.
    const double c = dot / (lengthOf(s, p_a) * lengthOf(s, p_b));
    // Rounding can carry the quotient of two parallel vectors just past 1, outside the range of a
    // cosine; the toplevel decides whether angleFromCosine is told to clamp.
    return angleFromCosine(c, clampsAngleCosine(s.toplevel()));
}

double Vector3D_distance(ClassClosure*, ScriptObject* p_pt1, ScriptObject* p_pt2, MethodEnv* env)
{
    BodyScope s(env);
    requireObject(p_pt1, env);
    // Only the first point is checked here, as the receiver of the call. A null second point is
    // passed on as null, and Vector3D_subtract raises the error. From (1, 2, 3) to (4, 6, 3) the
    // difference is (-3, -4, 0) and the distance 5.
    const Atom difference = callByDispatchId(
        s.toplevel(), p_pt1, Vector3DDispatch::subtract, p_pt2 ? p_pt2->toAtom() : kNullObjectAtom);
    return lengthOf(s, atomPointer<ScriptObject>(difference));
}

} // namespace tvmplus
