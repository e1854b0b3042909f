// player/core/vm/GeometryBodies.cpp: the geometry values' constructors and
// methods. Everything is plain Number arithmetic on the fields; calls that a
// subclass may override (length, clone, isEmpty, right, bottom, subtract,
// createBox, identity) go through the method table, and new values are made
// through the base classes themselves, never the receiver's class.
// The slot accessors need the whole ScriptObject.
#include "runtime/vm/core/ScriptObject.h"

#include "gen/platform/ColorTransform.h"
#include "gen/platform/Matrix.h"
#include "gen/platform/Point.h"
#include "gen/platform/Rectangle.h"
#include "gen/platform/Vector3D.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/AotArithmetic.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace tvmplus {

using platformlib::ColorTransformSlotsAccess;
using platformlib::MatrixDispatch;
using platformlib::MatrixSlotsAccess;
using platformlib::PointDispatch;
using platformlib::PointSlotsAccess;
using platformlib::RectangleDispatch;
using platformlib::RectangleSlotsAccess;
using platformlib::Vector3DSlotsAccess;

namespace {

// A null object argument is the script's null reference error, raised
// before anything changes.
void requireObject(ScriptObject* object, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    // Callers use the object on their next lines without testing it again, so they rely on this
    // throw to leave the method.
    if (!object)
        aotThrowNullReference(env);
}

// Constructs through the class closure rather than filling fields directly. argv[0] holds the
// class in the receiver's place and is not counted, hence three atoms but a count of 2.
ScriptObject* newPoint(BodyScope& s, double x, double y)
{
    ClassClosure* type = platformlib::Point_class(s.toplevel());
    Atom argv[3] = { type->toAtom(), s.atom(x), s.atom(y) };
    return atomPointer<ScriptObject>(type->construct(2, argv));
}

// Same calling convention as newPoint: the class first, then four uncounted-for-type atoms in the
// order Rectangle_construct takes them. A swapped pair would still compile.
ScriptObject* newRectangle(BodyScope& s, double x, double y, double width, double height)
{
    ClassClosure* type = platformlib::Rectangle_class(s.toplevel());
    Atom argv[5] = { type->toAtom(), s.atom(x), s.atom(y), s.atom(width), s.atom(height) };
    return atomPointer<ScriptObject>(type->construct(4, argv));
}

// callByDispatchId hands back an atom, so the result of a dispatched getter passes through here
// before it can enter double arithmetic.
double numberOf(BodyScope& s, Atom value)
{
    return s.to<double>(value);
}

// The counterpart of numberOf for the dispatched isEmpty calls, whose answer also arrives as an
// atom.
bool booleanOf(BodyScope& s, Atom value)
{
    return s.to<bool>(value);
}

// The labels (each with its "(" or ", " and "=") and values joined by the
// script's + operator, so that each number is written as script writes it.
String* describe(BodyScope& s, std::initializer_list<std::pair<const char*, double>> fields)
{
    // Only a placeholder: the first label replaces it. The list must hold at least one field, or
    // this undefined value would end up in the text.
    Atom text = kUndefinedAtom;
    bool first = true;
    for (const auto& [label, value] : fields) {
        const Atom labelAtom = s.atom(label);
        // The label goes on before its value, so the left operand is a string at every step and
        // numbers are appended as text, never summed. The fields x = 1 and y = 2 come out as
        // "(x=1, y=2)".
        text = first ? labelAtom : aotAdd(s.core(), text, labelAtom);
        text = aotAdd(s.core(), text, s.atom(value));
        first = false;
    }
    return s.to<String*>(aotAdd(s.core(), text, s.atom(")")));
}

// Shared by the methods that take the same values as numbers or as a
// Point; each body pushes its own frame and calls these directly.
void setMatrixFields(ScriptObject* self, double a, double b, double c, double d, double tx, double ty)
{
    MatrixSlotsAccess<> fields(self);
    fields.setA(a);
    fields.setB(b);
    fields.setC(c);
    fields.setD(d);
    fields.setTx(tx);
    fields.setTy(ty);
}

void setRectangleFields(ScriptObject* self, double x, double y, double width, double height)
{
    RectangleSlotsAccess<> fields(self);
    fields.setX(x);
    fields.setY(y);
    fields.setWidth(width);
    fields.setHeight(height);
}

// Moves each edge outwards by dx or dy, so the centre stays put: x = 10 and width = 20 inflated by
// 3 give x = 7 and width = 26. Negative amounts shrink the rectangle, and nothing stops the size
// from going below zero.
void inflateRectangle(ScriptObject* self, double dx, double dy)
{
    RectangleSlotsAccess<> r(self);
    r.setX(r.x() - dx);
    r.setWidth(r.width() + (dx + dx));
    r.setY(r.y() - dy);
    r.setHeight(r.height() + (dy + dy));
}

// Only the position moves; the right and bottom edges follow because they are derived from x +
// width and y + height.
void offsetRectangle(ScriptObject* self, double dx, double dy)
{
    RectangleSlotsAccess<> r(self);
    r.setX(r.x() + dx);
    r.setY(r.y() + dy);
}

// The left and top edges are inside, the right and bottom edges are not.
bool rectangleContains(ScriptObject* self, double x, double y)
{
    RectangleSlotsAccess<> r(self);
    // With x = 10 and width = 20, the value 10 is inside and 30 is not. A zero or negative size
    // contains no point, and a NaN on either side makes a comparison false and so the whole
    // answer.
    return x >= r.x() && x < r.x() + r.width() && y >= r.y() && y < r.y() + r.height();
}

} // namespace

// --- ColorTransform --------------------------------------------------------------------------

void ColorTransform_construct(ScriptObject* self, double p_redMultiplier, double p_greenMultiplier,
    double p_blueMultiplier, double p_alphaMultiplier, double p_redOffset, double p_greenOffset,
    double p_blueOffset, double p_alphaOffset, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    ColorTransformSlotsAccess<> fields(self);
    fields.setRedMultiplier(p_redMultiplier);
    fields.setGreenMultiplier(p_greenMultiplier);
    fields.setBlueMultiplier(p_blueMultiplier);
    fields.setAlphaMultiplier(p_alphaMultiplier);
    fields.setRedOffset(p_redOffset);
    fields.setGreenOffset(p_greenOffset);
    fields.setBlueOffset(p_blueOffset);
    fields.setAlphaOffset(p_alphaOffset);
}

// The offsets are not masked: values outside 0..255 spill into the
// neighbouring channel's bits.
uint32_t ColorTransform_get_color(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    ColorTransformSlotsAccess<> fields(self);
    // The conversion goes through an atom because a plain C++ cast from double is undefined for
    // NaN and for values beyond int32_t. The cast to unsigned then lets a negative offset be
    // shifted as a bit pattern.
    const uint32_t red = uint32_t(s.to<int32_t>(s.atom(fields.redOffset())));
    const uint32_t green = uint32_t(s.to<int32_t>(s.atom(fields.greenOffset())));
    const uint32_t blue = uint32_t(s.to<int32_t>(s.atom(fields.blueOffset())));
    // Offsets of 255, 128 and 0 give 0xFF8000. A blue offset of -1 has all its bits set and
    // therefore fills the whole result.
    return red << 16 | green << 8 | blue;
}

// Zero multipliers drop the source colour, so the offsets alone decide the result: 0x336699 gives
// 51, 102 and 153. The alpha multiplier and offset keep their values, and bits above the lowest 24
// are ignored.
void ColorTransform_set_color(ScriptObject* self, uint32_t p_newColor, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    ColorTransformSlotsAccess<> fields(self);
    fields.setRedMultiplier(0);
    fields.setGreenMultiplier(0);
    fields.setBlueMultiplier(0);
    fields.setRedOffset(double((p_newColor >> 16) & 0xFF));
    fields.setGreenOffset(double((p_newColor >> 8) & 0xFF));
    fields.setBlueOffset(double(p_newColor & 0xFF));
}

// The result applies second first, then this transform.
void ColorTransform_concat(ScriptObject* self, ScriptObject* p_second, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_second, env);
    ColorTransformSlotsAccess<> t(self);
    ColorTransformSlotsAccess<> u(p_second);
    // In each channel the offset is set before the multiplier, because it needs the old
    // multiplier. Multiplier 0.5 and offset 10, joined with a second of 2 and 20, give offset 10 +
    // 0.5 * 20 = 20 and multiplier 1. This order also keeps the result right when p_second is this
    // same object.
    t.setRedOffset(t.redOffset() + t.redMultiplier() * u.redOffset());
    t.setRedMultiplier(t.redMultiplier() * u.redMultiplier());
    t.setGreenOffset(t.greenOffset() + t.greenMultiplier() * u.greenOffset());
    t.setGreenMultiplier(t.greenMultiplier() * u.greenMultiplier());
    t.setBlueOffset(t.blueOffset() + t.blueMultiplier() * u.blueOffset());
    t.setBlueMultiplier(t.blueMultiplier() * u.blueMultiplier());
    t.setAlphaOffset(t.alphaOffset() + t.alphaMultiplier() * u.alphaOffset());
    t.setAlphaMultiplier(t.alphaMultiplier() * u.alphaMultiplier());
}

String* ColorTransform_toString(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    ColorTransformSlotsAccess<> t(self);
    return describe(s,
        { { "(redMultiplier=", t.redMultiplier() }, { ", greenMultiplier=", t.greenMultiplier() },
            { ", blueMultiplier=", t.blueMultiplier() }, { ", alphaMultiplier=", t.alphaMultiplier() },
            { ", redOffset=", t.redOffset() }, { ", greenOffset=", t.greenOffset() },
            { ", blueOffset=", t.blueOffset() }, { ", alphaOffset=", t.alphaOffset() } });
}

// --- Matrix ----------------------------------------------------------------------------------

void Matrix_construct(ScriptObject* self, double p_a, double p_b, double p_c, double p_d, double p_tx,
    double p_ty, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    setMatrixFields(self, p_a, p_b, p_c, p_d, p_tx, p_ty);
}

ScriptObject* Matrix_clone(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    MatrixSlotsAccess<> m(self);
    ClassClosure* type = platformlib::Matrix_class(s.toplevel());
    // The order must match the parameters of Matrix_construct. The count passed below is 6, as the
    // class in argv[0] is left out of it.
    Atom argv[7] = { type->toAtom(), s.atom(m.a()), s.atom(m.b()), s.atom(m.c()), s.atom(m.d()),
        s.atom(m.tx()), s.atom(m.ty()) };
    return atomPointer<ScriptObject>(type->construct(6, argv));
}

// This matrix first, then m.
void Matrix_concat(ScriptObject* self, ScriptObject* p_m, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_m, env);
    MatrixSlotsAccess<> t(self);
    MatrixSlotsAccess<> m(p_m);
    // All twelve values are read before the first write, since each result mixes several old
    // fields and p_m may be this same matrix.
    const double a1 = t.a(), b1 = t.b(), c1 = t.c(), d1 = t.d(), tx1 = t.tx(), ty1 = t.ty();
    const double a2 = m.a(), b2 = m.b(), c2 = m.c(), d2 = m.d(), tx2 = m.tx(), ty2 = m.ty();
    // Without rotation or skew the cross terms are left out, not just skipped for speed: an
    // infinite a1, which Matrix_invert can produce, times a zero b2 would be NaN, while this path
    // stores a plain 0.
    if (b1 == 0 && c1 == 0 && b2 == 0 && c2 == 0) {
        t.setA(a1 * a2);
        t.setB(0);
        t.setC(0);
        t.setD(d1 * d2);
        // The old translation is scaled by m before m's own is added: tx1 = 5, a2 = 2 and tx2 = 3
        // give 13.
        t.setTx(a2 * tx1 + tx2);
        t.setTy(d2 * ty1 + ty2);
        return;
    }
    t.setA(a1 * a2 + b1 * c2);
    t.setB(a1 * b2 + b1 * d2);
    t.setC(c1 * a2 + d1 * c2);
    t.setD(c1 * b2 + d1 * d2);
    // The grouping fixes the order in which the sums are rounded, so rearranging the terms can
    // change the last bits of the result.
    t.setTx((a2 * tx1 + tx2) + c2 * ty1);
    t.setTy((d2 * ty1 + ty2) + b2 * tx1);
}

// No guard on the scale-only path: a zero scale gives infinities. A zero
// determinant otherwise gives the identity.
void Matrix_invert(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    MatrixSlotsAccess<> t(self);
    // Local copies are needed because the new translation is computed from the old tx and ty after
    // other fields have been overwritten.
    const double a = t.a(), b = t.b(), c = t.c(), d = t.d(), tx = t.tx(), ty = t.ty();
    if (b == 0 && c == 0) {
        // The two axes are independent here, so each is inverted alone: a = 2 and tx = 10 give a =
        // 0.5 and tx = -5.
        const double na = 1 / a;
        const double nd = 1 / d;
        t.setA(na);
        t.setD(nd);
        t.setB(0);
        t.setC(0);
        t.setTx(-(na * tx));
        t.setTy(-(nd * ty));
        return;
    }
    const double det = a * d - b * c;
    // Only an exact zero is caught. A tiny determinant still goes on to the division and gives
    // very large entries, and a NaN determinant is not equal to 0 and spreads into the fields.
    if (det == 0) {
        // Goes through the method table, so a subclass that overrides identity decides what a
        // matrix without an inverse becomes.
        callByDispatchId(s.toplevel(), self, MatrixDispatch::identity);
        return;
    }
    const double k = 1 / det;
    // The diagonal entries change places and the other two change sign, all divided by the
    // determinant. For a = 0, b = 1, c = -1, d = 0 the determinant is 1 and the result is 0, -1,
    // 1, 0.
    const double na = d * k, nb = -(b * k), nc = -(c * k), nd = a * k;
    t.setA(na);
    t.setB(nb);
    t.setC(nc);
    t.setD(nd);
    // Uses the inverted entries, not the old ones, so that the old translation maps back to the
    // origin. With the quarter turn above, tx = 3 and ty = 4 become tx = -4 and ty = 3.
    t.setTx(-(na * tx + nc * ty));
    t.setTy(-(nd * ty + nb * tx));
}

// Writes all six fields, so it needs nothing of the old state. Matrix_invert also reaches it
// through the method table when there is no inverse.
void Matrix_identity(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    MatrixSlotsAccess<> t(self);
    t.setA(1);
    t.setB(0);
    t.setC(0);
    t.setD(1);
    t.setTx(0);
    t.setTy(0);
}

// Replaces the whole matrix instead of adding to it, so earlier transforms are lost. p_rotation is
// in radians, as std::cos and std::sin take it. With rotation 0, scales 2 and 3 end up in a and d,
// and b and c are zero.
void Matrix_createBox(ScriptObject* self, double p_scaleX, double p_scaleY, double p_rotation, double p_tx,
    double p_ty, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    MatrixSlotsAccess<> t(self);
    const double cs = std::cos(p_rotation);
    const double sn = std::sin(p_rotation);
    t.setA(cs * p_scaleX);
    t.setB(sn * p_scaleY);
    t.setC(-(sn * p_scaleX));
    t.setD(cs * p_scaleY);
    t.setTx(p_tx);
    t.setTy(p_ty);
}

void Matrix_createGradientBox(ScriptObject* self, double p_width, double p_height, double p_rotation,
    double p_tx, double p_ty, MethodEnv* env)
{
    BodyScope s(env);
    // Everything is handed to createBox through the method table, so an override sees the derived
    // arguments. A width of 1638.4 becomes a scale of 1. The translation gains half the size:
    // width 200 with p_tx = 10 gives 110.
    callByDispatchId(s.toplevel(), self, MatrixDispatch::createBox, s.atom(p_width / 1638.4),
        s.atom(p_height / 1638.4), s.atom(p_rotation), s.atom(p_width * 0.5 + p_tx),
        s.atom(p_height * 0.5 + p_ty));
}

// The turn is applied after the existing transform, so the translation turns as well: a quarter
// turn takes tx = 10, ty = 0 to about tx = 0, ty = 10. The angle is in radians.
void Matrix_rotate(ScriptObject* self, double p_angle, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    MatrixSlotsAccess<> t(self);
    const double cs = std::cos(p_angle);
    const double sn = std::sin(p_angle);
    // Each new pair needs both old values, for example b is computed from the a that has already
    // been replaced, so all are copied first.
    const double a = t.a(), b = t.b(), c = t.c(), d = t.d(), tx = t.tx(), ty = t.ty();
    t.setA(cs * a - sn * b);
    t.setB(sn * a + cs * b);
    t.setC(cs * c - sn * d);
    t.setD(sn * c + cs * d);
    t.setTx(cs * tx - sn * ty);
    t.setTy(sn * tx + cs * ty);
}

// Added after the existing transform, so the distances are not scaled or turned by a, b, c and d.
void Matrix_translate(ScriptObject* self, double p_dx, double p_dy, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    MatrixSlotsAccess<> t(self);
    t.setTx(t.tx() + p_dx);
    t.setTy(t.ty() + p_dy);
}

// Also applied after the existing transform: p_sx multiplies the three entries that produce x, and
// p_sy the three that produce y. The translation is scaled too, so tx = 10 with p_sx = 2 becomes
// 20.
void Matrix_scale(ScriptObject* self, double p_sx, double p_sy, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    MatrixSlotsAccess<> t(self);
    t.setA(t.a() * p_sx);
    t.setC(t.c() * p_sx);
    t.setTx(t.tx() * p_sx);
    t.setB(t.b() * p_sy);
    t.setD(t.d() * p_sy);
    t.setTy(t.ty() * p_sy);
}

// Leaves out tx and ty, which suits a distance or direction rather than a position. With a = 2, d
// = 3 and no skew, (4, 5) gives (8, 15) whatever the translation is. The argument itself is not
// changed.
ScriptObject* Matrix_deltaTransformPoint(ScriptObject* self, ScriptObject* p_point, MethodEnv* env)
{
    BodyScope s(env);
    requireObject(p_point, env);
    MatrixSlotsAccess<> t(self);
    PointSlotsAccess<> p(p_point);
    return newPoint(s, t.a() * p.x() + t.c() * p.y(), t.b() * p.x() + t.d() * p.y());
}

// The same products as in Matrix_deltaTransformPoint with the translation added: a = 2, d = 3, tx
// = 10 and ty = 20 take (4, 5) to (18, 35).
ScriptObject* Matrix_transformPoint(ScriptObject* self, ScriptObject* p_point, MethodEnv* env)
{
    BodyScope s(env);
    requireObject(p_point, env);
    MatrixSlotsAccess<> t(self);
    PointSlotsAccess<> p(p_point);
    return newPoint(s, t.tx() + (t.a() * p.x() + t.c() * p.y()), t.ty() + (t.b() * p.x() + t.d() * p.y()));
}

String* Matrix_toString(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    MatrixSlotsAccess<> t(self);
    return describe(s,
        { { "(a=", t.a() }, { ", b=", t.b() }, { ", c=", t.c() }, { ", d=", t.d() }, { ", tx=", t.tx() },
            { ", ty=", t.ty() } });
}

void Matrix_copyFrom(ScriptObject* self, ScriptObject* p_sourceMatrix, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_sourceMatrix, env);
    MatrixSlotsAccess<> t(self);
    MatrixSlotsAccess<> m(p_sourceMatrix);
    // Each field depends only on its own counterpart, so no local copies are needed and copying a
    // matrix onto itself leaves it as it was.
    t.setA(m.a());
    t.setB(m.b());
    t.setC(m.c());
    t.setD(m.d());
    t.setTx(m.tx());
    t.setTy(m.ty());
}

void Matrix_setTo(ScriptObject* self, double p_aa, double p_ba, double p_ca, double p_da, double p_txa,
    double p_tya, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    setMatrixFields(self, p_aa, p_ba, p_ca, p_da, p_txa, p_tya);
}

// The row and column copies treat the matrix as the 3 x 3 affine matrix
// (a c tx / b d ty / 0 0 1). An index outside it changes nothing and never
// looks at the vector; a null vector raises 1009 only where it is used.
namespace {

using AffineSetter = void (MatrixSlotsAccess<>::*)(double);
// The writable entries: the first two rows (row 2 is fixed).
constexpr AffineSetter kAffineSetters[2][3] = {
    { &MatrixSlotsAccess<>::setA, &MatrixSlotsAccess<>::setC, &MatrixSlotsAccess<>::setTx },
    { &MatrixSlotsAccess<>::setB, &MatrixSlotsAccess<>::setD, &MatrixSlotsAccess<>::setTy },
};

// Row and column are not checked here, so callers must keep both within 0 to 2. The table is
// rebuilt from the fields on each call and therefore shows their current values.
double affineAt(MatrixSlotsAccess<>& m, uint32_t row, uint32_t column)
{
    const double rows[3][3] = { { m.a(), m.c(), m.tx() }, { m.b(), m.d(), m.ty() }, { 0, 0, 1 } };
    return rows[row][column];
}

// Vector components 0 to 2 (x, y, z).
double componentOf(Vector3DSlotsAccess<>& v, uint32_t i)
{
    // Any index above 1 answers z, so callers must stay within 0 to 2.
    return i == 0 ? v.x() : i == 1 ? v.y() : v.z();
}

// v.x, v.y, v.z from entries (row, column) of a row (byRow) or a column.
void copyLineTo(ScriptObject* self, uint32_t index, bool byRow, ScriptObject* vector, MethodEnv* env)
{
    // Tested before the vector, which gives the order described above. The index is unsigned, so a
    // single comparison bounds it.
    if (index > 2)
        return;
    requireObject(vector, env);
    MatrixSlotsAccess<> m(self);
    Vector3DSlotsAccess<> v(vector);
    // The fixed index picks the line and i runs along it. Row 0 gives (a, c, tx), row 2 gives (0,
    // 0, 1), and column 2 gives (tx, ty, 1).
    auto at = [&](uint32_t i) { return byRow ? affineAt(m, index, i) : affineAt(m, i, index); };
    v.setX(at(0));
    v.setY(at(1));
    v.setZ(at(2));
}

} // namespace

void Matrix_copyRowTo(ScriptObject* self, uint32_t p_row, ScriptObject* p_vector3D, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    copyLineTo(self, p_row, true, p_vector3D, env);
}

void Matrix_copyColumnTo(ScriptObject* self, uint32_t p_column, ScriptObject* p_vector3D, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    copyLineTo(self, p_column, false, p_vector3D, env);
}

void Matrix_copyRowFrom(ScriptObject* self, uint32_t p_row, ScriptObject* p_vector3D, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    // The limit is 1 here, against 2 in copyLineTo, because kAffineSetters has only two rows and a
    // larger index would read past it.
    if (p_row > 1)
        return; // the fixed row 2 included
    requireObject(p_vector3D, env);
    MatrixSlotsAccess<> m(self);
    Vector3DSlotsAccess<> v(p_vector3D);
    // Each component goes through the setter for its column, so row 0 stores x in a, y in c and z
    // in tx.
    for (uint32_t column = 0; column < 3; ++column)
        (m.*kAffineSetters[p_row][column])(componentOf(v, column));
}

void Matrix_copyColumnFrom(ScriptObject* self, uint32_t p_column, ScriptObject* p_vector3D, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    // All three columns can be written, unlike the rows, since each of them has two entries that
    // are stored in fields.
    if (p_column > 2)
        return;
    requireObject(p_vector3D, env);
    MatrixSlotsAccess<> m(self);
    Vector3DSlotsAccess<> v(p_vector3D);
    // Stops after two rows, so the vector's z is ignored. Column 2 stores x in tx and y in ty.
    for (uint32_t row = 0; row < 2; ++row)
        (m.*kAffineSetters[row][p_column])(componentOf(v, row));
}

// --- Point -----------------------------------------------------------------------------------

void Point_construct(ScriptObject* self, double p_x, double p_y, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    PointSlotsAccess<> fields(self);
    fields.setX(p_x);
    fields.setY(p_y);
}

double Point_get_length(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    PointSlotsAccess<> p(self);
    // (3, 4) gives 5. The squares are formed directly, so components too large to be squared in a
    // double give infinity.
    return std::sqrt(p.x() * p.x() + p.y() * p.y());
}

ScriptObject* Point_clone(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    PointSlotsAccess<> p(self);
    return newPoint(s, p.x(), p.y());
}

void Point_offset(ScriptObject* self, double p_dx, double p_dy, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    PointSlotsAccess<> p(self);
    p.setX(p.x() + p_dx);
    p.setY(p.y() + p_dy);
}

bool Point_equals(ScriptObject* self, ScriptObject* p_toCompare, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_toCompare, env);
    PointSlotsAccess<> p(self);
    PointSlotsAccess<> q(p_toCompare);
    // Exact comparison without a tolerance. A point with a NaN coordinate is not equal even to
    // itself, while 0 and -0 count as equal.
    return p.x() == q.x() && p.y() == q.y();
}

ScriptObject* Point_subtract(ScriptObject* self, ScriptObject* p_v, MethodEnv* env)
{
    BodyScope s(env);
    requireObject(p_v, env);
    PointSlotsAccess<> p(self);
    PointSlotsAccess<> q(p_v);
    return newPoint(s, p.x() - q.x(), p.y() - q.y());
}

ScriptObject* Point_add(ScriptObject* self, ScriptObject* p_v, MethodEnv* env)
{
    BodyScope s(env);
    requireObject(p_v, env);
    PointSlotsAccess<> p(self);
    PointSlotsAccess<> q(p_v);
    return newPoint(s, p.x() + q.x(), p.y() + q.y());
}

// A length of 0 or NaN leaves the point as it is.
void Point_normalize(ScriptObject* self, double p_thickness, MethodEnv* env)
{
    BodyScope s(env);
    // The length comes through the method table, so an overriding getter decides the scale. The
    // fields are read only afterwards and include whatever such a getter changed.
    const double length = numberOf(s, callByDispatchId(s.toplevel(), self, PointDispatch::length_get));
    // Written as a negated test because NaN fails every ordered comparison: length <= 0 would let
    // it through to the division.
    if (!(length > 0))
        return;
    PointSlotsAccess<> p(self);
    // One factor for both coordinates keeps the direction: (3, 4) has length 5, so a thickness of
    // 10 gives a factor of 2 and the point (6, 8). A negative thickness turns the point round.
    const double k = p_thickness / length;
    p.setX(p.x() * k);
    p.setY(p.y() * k);
}

String* Point_toString(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    PointSlotsAccess<> p(self);
    return describe(s, { { "(x=", p.x() }, { ", y=", p.y() } });
}

void Point_copyFrom(ScriptObject* self, ScriptObject* p_sourcePoint, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_sourcePoint, env);
    PointSlotsAccess<> p(self);
    PointSlotsAccess<> q(p_sourcePoint);
    p.setX(q.x());
    p.setY(q.y());
}

void Point_setTo(ScriptObject* self, double p_xa, double p_ya, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    PointSlotsAccess<> p(self);
    p.setX(p_xa);
    p.setY(p_ya);
}

// f = 1 gives pt1, f = 0 gives pt2.
ScriptObject* Point_interpolate(
    ClassClosure*, ScriptObject* p_pt1, ScriptObject* p_pt2, double p_f, MethodEnv* env)
{
    BodyScope s(env);
    requireObject(p_pt1, env);
    requireObject(p_pt2, env);
    PointSlotsAccess<> a(p_pt1);
    PointSlotsAccess<> b(p_pt2);
    // p_f is not limited to 0..1, so values outside it give points on the line beyond the two
    // ends. With x = 10 in p_pt1 and x = 0 in p_pt2, 0.25 gives 2.5.
    return newPoint(s, b.x() + (a.x() - b.x()) * p_f, b.y() + (a.y() - b.y()) * p_f);
}

double Point_distance(ClassClosure*, ScriptObject* p_pt1, ScriptObject* p_pt2, MethodEnv* env)
{
    BodyScope s(env);
    // A null p_pt2 is passed on as the script's null, which Point_subtract answers with the null
    // reference error. Going through the table lets an override in p_pt1's class take part.
    const Atom difference = callByDispatchId(
        s.toplevel(), p_pt1, PointDispatch::subtract, p_pt2 ? p_pt2->toAtom() : kNullObjectAtom);
    // The length is asked of the object that subtract returned, so that object's own getter is the
    // one that runs.
    return numberOf(
        s, callByDispatchId(s.toplevel(), atomPointer<ScriptObject>(difference), PointDispatch::length_get));
}

// The angle is in radians, measured from the positive x axis. A length of 2 at a quarter turn
// gives about (0, 2), with a small rounding remainder in x.
ScriptObject* Point_polar(ClassClosure*, double p_len, double p_angle, MethodEnv* env)
{
    BodyScope s(env);
    return newPoint(s, p_len * std::cos(p_angle), p_len * std::sin(p_angle));
}

// --- Rectangle -------------------------------------------------------------------------------

void Rectangle_construct(
    ScriptObject* self, double p_x, double p_y, double p_width, double p_height, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    setRectangleFields(self, p_x, p_y, p_width, p_height);
}

double Rectangle_get_left(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    return RectangleSlotsAccess<>(self).x();
}

// The right edge stays where it is.
void Rectangle_set_left(ScriptObject* self, double p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    RectangleSlotsAccess<> r(self);
    // The width needs the old x, so it must be set first. With x = 10 and width = 20, a left of 15
    // gives width 15 and the right edge stays at 30. A value beyond that edge gives a negative
    // width.
    r.setWidth(r.width() + (r.x() - p_value));
    r.setX(p_value);
}

double Rectangle_get_right(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    RectangleSlotsAccess<> r(self);
    return r.x() + r.width();
}

void Rectangle_set_right(ScriptObject* self, double p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    RectangleSlotsAccess<> r(self);
    // x stays, and only the width changes: x = 10 and a right of 25 give 15. A value left of x is
    // stored as a negative width, which Rectangle_isEmpty reports as empty.
    r.setWidth(p_value - r.x());
}

double Rectangle_get_top(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    return RectangleSlotsAccess<>(self).y();
}

// The bottom edge stays where it is.
void Rectangle_set_top(ScriptObject* self, double p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    RectangleSlotsAccess<> r(self);
    // As in Rectangle_set_left, the size is worked out from the old position before that is
    // overwritten.
    r.setHeight(r.height() + (r.y() - p_value));
    r.setY(p_value);
}

double Rectangle_get_bottom(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    RectangleSlotsAccess<> r(self);
    return r.y() + r.height();
}

void Rectangle_set_bottom(ScriptObject* self, double p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    RectangleSlotsAccess<> r(self);
    r.setHeight(p_value - r.y());
}

ScriptObject* Rectangle_get_topLeft(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    RectangleSlotsAccess<> r(self);
    return newPoint(s, r.x(), r.y());
}

void Rectangle_set_topLeft(ScriptObject* self, ScriptObject* p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_value, env);
    RectangleSlotsAccess<> r(self);
    PointSlotsAccess<> p(p_value);
    // Both sizes are set before x and y, because the differences need the old corner. The bottom
    // right corner therefore stays in place.
    r.setWidth(r.width() + (r.x() - p.x()));
    r.setHeight(r.height() + (r.y() - p.y()));
    r.setX(p.x());
    r.setY(p.y());
}

ScriptObject* Rectangle_get_bottomRight(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Both edges are asked for through the method table, so overridden getters shape the corner.
    // Rectangle_get_topLeft differs in that it reads the fields directly.
    const double right = numberOf(s, callByDispatchId(s.toplevel(), self, RectangleDispatch::right_get));
    const double bottom = numberOf(s, callByDispatchId(s.toplevel(), self, RectangleDispatch::bottom_get));
    return newPoint(s, right, bottom);
}

void Rectangle_set_bottomRight(ScriptObject* self, ScriptObject* p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_value, env);
    RectangleSlotsAccess<> r(self);
    PointSlotsAccess<> p(p_value);
    // Works on the fields and does not call the right and bottom setters, so overrides of those
    // are not run. The top left corner stays.
    r.setWidth(p.x() - r.x());
    r.setHeight(p.y() - r.y());
}

ScriptObject* Rectangle_get_size(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    RectangleSlotsAccess<> r(self);
    // The width travels in the point's x and the height in its y, the same pairing that
    // Rectangle_set_size reads.
    return newPoint(s, r.width(), r.height());
}

void Rectangle_set_size(ScriptObject* self, ScriptObject* p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_value, env);
    RectangleSlotsAccess<> r(self);
    PointSlotsAccess<> p(p_value);
    r.setWidth(p.x());
    r.setHeight(p.y());
}

ScriptObject* Rectangle_clone(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    RectangleSlotsAccess<> r(self);
    return newRectangle(s, r.x(), r.y(), r.width(), r.height());
}

// A NaN width alone does not make the rectangle empty.
bool Rectangle_isEmpty(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    RectangleSlotsAccess<> r(self);
    // One side of zero or less is enough. Comparisons with NaN are false, so a NaN width leaves
    // the decision to the height.
    return r.width() <= 0 || r.height() <= 0;
}

void Rectangle_setEmpty(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    RectangleSlotsAccess<> r(self);
    r.setX(0);
    r.setY(0);
    r.setWidth(0);
    r.setHeight(0);
}

void Rectangle_inflate(ScriptObject* self, double p_dx, double p_dy, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    inflateRectangle(self, p_dx, p_dy);
}

void Rectangle_inflatePoint(ScriptObject* self, ScriptObject* p_point, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_point, env);
    PointSlotsAccess<> p(p_point);
    // The point's x and y serve as the two amounts, and they are passed by value, so the point is
    // only read.
    inflateRectangle(self, p.x(), p.y());
}

void Rectangle_offset(ScriptObject* self, double p_dx, double p_dy, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    offsetRectangle(self, p_dx, p_dy);
}

void Rectangle_offsetPoint(ScriptObject* self, ScriptObject* p_point, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_point, env);
    PointSlotsAccess<> p(p_point);
    offsetRectangle(self, p.x(), p.y());
}

bool Rectangle_contains(ScriptObject* self, double p_x, double p_y, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    return rectangleContains(self, p_x, p_y);
}

bool Rectangle_containsPoint(ScriptObject* self, ScriptObject* p_point, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_point, env);
    PointSlotsAccess<> p(p_point);
    return rectangleContains(self, p.x(), p.y());
}

bool Rectangle_containsRect(ScriptObject* self, ScriptObject* p_rect, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_rect, env);
    RectangleSlotsAccess<> t(self);
    RectangleSlotsAccess<> r(p_rect);
    const double right = t.x() + t.width();
    const double bottom = t.y() + t.height();
    const double rRight = r.x() + r.width();
    const double rBottom = r.y() + r.height();
    // Shared edges are allowed, so a rectangle with a positive size contains itself. The strict
    // tests against the left and top matter for a zero-size argument: inside (0, 0, 10, 10), one
    // at (5, 5) is contained and one at (0, 0) is not.
    return r.y() >= t.y() && r.x() < right && r.x() >= t.x() && r.y() < bottom && rRight <= right
        && rRight > t.x() && rBottom > t.y() && rBottom <= bottom;
}

ScriptObject* Rectangle_intersection(ScriptObject* self, ScriptObject* p_toIntersect, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    // An empty receiver answers without looking at the argument.
    if (booleanOf(s, callByDispatchId(toplevel, self, RectangleDispatch::isEmpty))
        || booleanOf(s, callByDispatchId(toplevel, p_toIntersect, RectangleDispatch::isEmpty)))
        return newRectangle(s, 0, 0, 0, 0);
    RectangleSlotsAccess<> t(self);
    RectangleSlotsAccess<> r(p_toIntersect);
    // The overlap starts at the larger left and top edge and ends at the smaller right and bottom
    // edge. (0, 0, 10, 10) and (5, 5, 10, 10) give (5, 5, 5, 5).
    const double x = std::max(t.x(), r.x());
    const double y = std::max(t.y(), r.y());
    const double width = std::min(t.x() + t.width(), r.x() + r.width()) - x;
    const double height = std::min(t.y() + t.height(), r.y() + r.height()) - y;
    ScriptObject* result = newRectangle(s, x, y, width, height);
    // Rectangles that only touch or lie apart reach this point with a size of zero or less.
    // setEmpty also clears the position, so no overlap comes back as four zeros, as in the early
    // return.
    if (height <= 0 || width <= 0)
        callByDispatchId(toplevel, result, RectangleDispatch::setEmpty);
    return result;
}

bool Rectangle_intersects(ScriptObject* self, ScriptObject* p_toIntersect, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    if (booleanOf(s, callByDispatchId(toplevel, self, RectangleDispatch::isEmpty)))
        return false;
    if (booleanOf(s, callByDispatchId(toplevel, p_toIntersect, RectangleDispatch::isEmpty)))
        return false;
    RectangleSlotsAccess<> t(self);
    RectangleSlotsAccess<> r(p_toIntersect);
    // The same edges as in Rectangle_intersection, but no object is made for the answer. Both
    // tests below are strict, so rectangles that merely share an edge do not intersect.
    const double left = std::max(t.x(), r.x());
    const double top = std::max(t.y(), r.y());
    const double right = std::min(t.x() + t.width(), r.x() + r.width());
    const double bottom = std::min(t.y() + t.height(), r.y() + r.height());
    return bottom - top > 0 && right - left > 0;
}

ScriptObject* Rectangle_union(ScriptObject* self, ScriptObject* p_toUnion, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    // An empty rectangle adds nothing, not even its position, so the other one is returned as a
    // copy. If both are empty, this first test wins and the argument is cloned. The clone is
    // dispatched, so an override chooses what comes back.
    if (booleanOf(s, callByDispatchId(toplevel, self, RectangleDispatch::isEmpty)))
        return atomPointer<ScriptObject>(callByDispatchId(toplevel, p_toUnion, RectangleDispatch::clone));
    if (booleanOf(s, callByDispatchId(toplevel, p_toUnion, RectangleDispatch::isEmpty)))
        return atomPointer<ScriptObject>(callByDispatchId(toplevel, self, RectangleDispatch::clone));
    RectangleSlotsAccess<> t(self);
    RectangleSlotsAccess<> r(p_toUnion);
    const double x = std::min(t.x(), r.x());
    const double y = std::min(t.y(), r.y());
    // The far edges are found first and turned back into sizes by subtracting the new origin. (0,
    // 0, 10, 10) with (20, 5, 10, 10) gives (0, 0, 30, 15), including the gap between them.
    return newRectangle(s, x, y, std::max(t.x() + t.width(), r.x() + r.width()) - x,
        std::max(t.y() + t.height(), r.y() + r.height()) - y);
}

bool Rectangle_equals(ScriptObject* self, ScriptObject* p_toCompare, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_toCompare, env);
    RectangleSlotsAccess<> t(self);
    RectangleSlotsAccess<> r(p_toCompare);
    // Compares the stored fields exactly, so two empty rectangles with different positions or
    // sizes are not equal, and a NaN in a field makes the answer false.
    return t.x() == r.x() && t.y() == r.y() && t.width() == r.width() && t.height() == r.height();
}

String* Rectangle_toString(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    RectangleSlotsAccess<> r(self);
    return describe(
        s, { { "(x=", r.x() }, { ", y=", r.y() }, { ", w=", r.width() }, { ", h=", r.height() } });
}

void Rectangle_copyFrom(ScriptObject* self, ScriptObject* p_sourceRect, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireObject(p_sourceRect, env);
    RectangleSlotsAccess<> t(self);
    RectangleSlotsAccess<> r(p_sourceRect);
    // A plain field copy that does not normalise anything: negative sizes and NaN are taken over
    // as they are.
    t.setX(r.x());
    t.setY(r.y());
    t.setWidth(r.width());
    t.setHeight(r.height());
}

void Rectangle_setTo(
    ScriptObject* self, double p_xa, double p_ya, double p_widtha, double p_heighta, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    setRectangleFields(self, p_xa, p_ya, p_widtha, p_heighta);
}

} // namespace tvmplus
