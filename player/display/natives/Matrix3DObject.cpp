// player/display/natives/Matrix3DObject.cpp
#include "player/display/natives/Matrix3DObject.h"

#include <algorithm>
#include <cmath>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/Matrix3D.h"
#include "gen/platform/Vector3D.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/display/natives/Geometry3DValues.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

constexpr int32_t kInvalidParameters = 2004;
constexpr int32_t kZeroScale = 2183;
constexpr int32_t kNotInvertible = 2188;
// copyRawDataTo refuses an index beyond this.
constexpr uint32_t kLargestRawIndex = 268435455;
// The rotation methods take degrees, while Matrix3D::axisRotation takes radians.
constexpr double kDegreesToRadians = M_PI / 180;

// Works on a copy and changes only the translation, elements 12 to 14. The node's record holds
// translations 20 times as large as script sees them: an x of 10 is pushed as 200, and pulling it
// back with 0.05 gives 10 again.
Matrix3D withTranslationScaled(Matrix3D m, float factor)
{
    for (int32_t i = 12; i < 15; ++i)
        m.m[i] *= factor;
    return m;
}

// The matrix arithmetic is in single precision, so the script's doubles are narrowed here.
Vector4 toVector4(const Vector3DValue& v)
{
    return { float(v.x), float(v.y), float(v.z), float(v.w) };
}

} // namespace

// m_node has to be reported here as well as the base class's fields, or the collector would not
// learn of this reference to the node.
bool Matrix3DObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_node);
    return false;
}

PlayerToplevel* Matrix3DObject::playerToplevel() const
{
    return static_cast<PlayerToplevel*>(toplevel());
}

// Builds the object through its script class with no arguments, so it starts as the identity, and
// then stores m. The new object is bound to no node, so nothing needs pushing.
Matrix3DObject* Matrix3DObject::create(Toplevel* toplevel, const Matrix3D& m)
{
    Atom argv[1] = { kNullObjectAtom };
    auto* object = static_cast<Matrix3DObject*>(
        atomPointer<ScriptObject>(platformlib::Matrix3D_new(toplevel, 0, argv)));
    object->m_matrix = m;
    return object;
}

// --- Binding ---------------------------------------------------------------------------

void Matrix3DObject::setMatrix(const Matrix3D& m)
{
    m_matrix = m;
    pushToNode();
}

void Matrix3DObject::bindTo(SObject* node)
{
    // On unbinding, the node's last matrix is fetched while the record can still be reached. From
    // then on this object is a plain value that holds what the node last showed.
    if (!node && m_node)
        pullFromNode();
    // The pointer is stored through the write barrier so that the collector notices the change; a
    // plain assignment would bypass it.
    gc()->writeBarrier(this, &m_node, node);
}

// Both pushToNode and pullFromNode reach the record through here. Finding a stale binding also
// clears m_node, so even a pull can end the binding.
SurfaceTransform3D* Matrix3DObject::boundRecord()
{
    if (!m_node)
        return nullptr;
    // A node that went back to 2D, or took another Matrix3D since, lets
    // this one go: it must not write into a record made later.
    SurfaceTransform3D* record = m_node->matrix3DObject() == this ? m_node->transform3D() : nullptr;
    if (!record)
        gc()->writeBarrier(this, &m_node, static_cast<SObject*>(nullptr));
    return record;
}

// Does nothing for an unbound matrix, so the methods that change m_matrix call it without a test.
// A new method that writes m_matrix directly has to call it too, or a bound node keeps its old
// matrix.
void Matrix3DObject::pushToNode()
{
    SurfaceTransform3D* record = boundRecord();
    if (!record)
        return;
    record->setLocal(withTranslationScaled(m_matrix, 20));
    // setLocal changes only the record. The node and its render target are marked as changed as
    // well, so that the new matrix gets drawn.
    m_node->invalidate(SObject::kContentChanged);
    m_node->ownTarget()->stateFlags |= RenderTarget::kTargetChanged;
}

// Leaves m_matrix as it is when there is no record to read from.
void Matrix3DObject::pullFromNode()
{
    if (SurfaceTransform3D* record = boundRecord())
        m_matrix = withTranslationScaled(record->local, 0.05f);
}

// --- Natives ------------------------------------------------------------------------------

void Matrix3DObject::ctor(ScriptObject* v)
{
    // Any length but 16 leaves the identity, without an error.
    if (!v || numberVectorLength(v) != 16)
        return;
    // Written without a push, since an object under construction is not bound to a node yet.
    for (uint32_t i = 0; i < 16; ++i)
        m_matrix.m[i] = float(numberVectorAt(v, i));
}

// Copies the matrix only; the clone is not bound, so changing it does not move this object's node.
Matrix3DObject* Matrix3DObject::clone()
{
    return create(toplevel(), m_matrix);
}

void Matrix3DObject::copyToMatrix3D(Matrix3DObject* dest)
{
    playerToplevel()->checkNull(dest, "dest");
    // Goes through setMatrix so that a node bound to dest follows the copy.
    dest->setMatrix(m_matrix);
}

// Script gets a new vector, so writing to its elements does not change the matrix until the vector
// is handed to setRawData.
ScriptObject* Matrix3DObject::getRawData()
{
    ScriptObject* v = newNumberVector(toplevel(), 16);
    for (uint32_t i = 0; i < 16; ++i)
        setNumberVectorAt(v, i, m_matrix.m[i]);
    return v;
}

void Matrix3DObject::setRawData(ScriptObject* v)
{
    if (!v || numberVectorLength(v) != 16)
        return; // silently ignored
    // Filled aside and stored last, so the error below leaves the old matrix in place.
    Matrix3D next;
    for (uint32_t i = 0; i < 16; ++i)
        next.m[i] = float(numberVectorAt(v, i));
    // A bound matrix must stay invertible: the node is drawn through it.
    if (m_node && next.determinant(currentDeterminantRule(toplevel())) == 0)
        playerToplevel()->throwArgumentError(kNotInvertible);
    setMatrix(next);
}

void Matrix3DObject::append(Matrix3DObject* lhs)
{
    playerToplevel()->checkNull(lhs, "lhs");
    m_matrix.append(lhs->m_matrix);
    pushToNode();
}

// Multiplies on the right, so rhs acts on a point before this matrix does.
void Matrix3DObject::prepend(Matrix3DObject* rhs)
{
    playerToplevel()->checkNull(rhs, "rhs");
    m_matrix.prepend(rhs->m_matrix);
    pushToNode();
}

bool Matrix3DObject::invert()
{
    if (!m_matrix.invert())
        return false; // unchanged, nothing pushed
    pushToNode();
    return true;
}

void Matrix3DObject::identity()
{
    setMatrix(Matrix3D::identity());
}

// Returns translation, orientation and scale in this order, which is the order recompose expects.
ScriptObject* Matrix3DObject::decompose(String* orientationStyle)
{
    const OrientationStyle style = orientationStyleOf(playerToplevel(), orientationStyle);
    Matrix3D::Decomposition d;
    Vector3DValue orientation;
    Vector3DValue scale;
    // A singular matrix still gives three vectors: its translation, no
    // rotation and no scale.
    if (m_matrix.decompose(d)) {
        scale = { d.scale[0], d.scale[1], d.scale[2], 0 };
        if (style == kEulerAngles) {
            const Vector4 e = Matrix3D::eulerAngles(d);
            orientation = { e.x, e.y, e.z, 0 };
        } else {
            // The axis-angle form is derived from the quaternion too, so both styles need it.
            const Vector4 q = Matrix3D::basisMatrix(d).quaternion(false);
            if (style == kQuaternion) {
                orientation = { q.x, q.y, q.z, q.w };
            } else {
                // A unit quaternion holds w = cos(angle / 2) and the axis times sin(angle / 2).
                // For w = 0.5 and z = 0.866 the angle is 120 degrees, in radians, s is 0.866 and
                // the axis is (0, 0, 1). With w = 1 there is no rotation and s is 0, so the axis
                // stays zero instead of being divided by it.
                const double angle = 2 * std::acos(double(q.w));
                const double s = std::sin(angle / 2);
                orientation = s == 0 ? Vector3DValue { 0, 0, 0, angle }
                                     : Vector3DValue { q.x / s, q.y / s, q.z / s, angle };
            }
        }
    }
    // Read straight from the matrix and not from d, which is why it is also right when decompose
    // failed.
    const Vector3DValue translation { m_matrix.m[12], m_matrix.m[13], m_matrix.m[14], 0 };
    auto* vectorClass = static_cast<VectorClass*>(toplevel()->builtinClass(builtinlib::classes::Vector));
    auto* result = static_cast<ObjectVectorObject*>(
        vectorClass->newTypedVector(platformlib::Vector3D_class(toplevel()), 0));
    Atom values[3] = { newVector3D(toplevel(), translation)->toAtom(),
        newVector3D(toplevel(), orientation)->toAtom(), newVector3D(toplevel(), scale)->toAtom() };
    result->push(values, 3);
    return result;
}

// Builds the new matrix completely before storing it, so a false result or an error leaves the old
// one untouched. Too few components or a null one give false; a null vector throws.
bool Matrix3DObject::recompose(ScriptObject* components, String* orientationStyle)
{
    playerToplevel()->checkNull(components, "components");
    const OrientationStyle style = orientationStyleOf(playerToplevel(), orientationStyle);
    if (static_cast<ObjectVectorObject*>(components)->getLength() < 3)
        return false;
    ScriptObject* parts[3];
    for (uint32_t i = 0; i < 3; ++i) {
        const Atom part = components->getUintProperty(i);
        if (!atomIsObject(part) || atomIsNull(part))
            return false;
        parts[i] = atomPointer<ScriptObject>(part);
    }
    const Vector4 t = toVector4(readVector3D(parts[0]));
    const Vector4 o = toVector4(readVector3D(parts[1]));
    const Vector4 s = toVector4(readVector3D(parts[2]));
    Matrix3D rotation;
    if (style == kAxisAngle) {
        // The axis may have any length: (0, 0, 2) gives k = 0.5 and becomes (0, 0, 1). A zero axis
        // is passed on as zeros instead of being divided by 0. The angle in w is in radians, as
        // decompose returns it.
        const float length = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
        const float k = length != 0 ? 1 / length : 0;
        rotation = Matrix3D::axisRotation(o.w, o.x * k, o.y * k, o.z * k);
    } else if (style == kQuaternion) {
        // Only a unit quaternion is accepted, judged by its squared length: (0, 0, 0.6, 0.8) gives
        // 1 and passes, (0, 0, 0.7, 0.7) gives 0.98 and throws.
        const double squared = double(o.x) * o.x + double(o.y) * o.y + double(o.z) * o.z + double(o.w) * o.w;
        if (!(squared >= 0.99999 && squared <= 1.00001))
            playerToplevel()->throwArgumentError(kInvalidParameters); // NaN and infinities too
        rotation = Matrix3D::fromQuaternion(o);
    } else {
        // The product is Z . Y . X, so a point is turned about x first, then y, then z. The order
        // matters, as rotations do not commute.
        rotation = Matrix3D::rotationZ(o.z);
        rotation.prepend(Matrix3D::rotationY(o.y));
        rotation.prepend(Matrix3D::rotationX(o.x));
    }
    // T . R . S; scales of 0 are accepted.
    Matrix3D m = Matrix3D::translation(t.x, t.y, t.z);
    m.prepend(rotation);
    m.prepend(Matrix3D::scaling(s.x, s.y, s.z));
    setMatrix(m);
    return true;
}

// Hands out a new Vector3D; changing it moves nothing until it is given to setPosition.
ScriptObject* Matrix3DObject::getPosition()
{
    return newVector3D(toplevel(), { m_matrix.m[12], m_matrix.m[13], m_matrix.m[14], 0 });
}

void Matrix3DObject::setPosition(ScriptObject* pos)
{
    // A null position is ignored without an error, unlike the null arguments that go through
    // checkNull.
    if (!pos)
        return;
    const Vector4 p = toVector4(readVector3D(pos));
    m_matrix.m[12] = p.x;
    m_matrix.m[13] = p.y;
    m_matrix.m[14] = p.z;
    pushToNode();
}

void Matrix3DObject::appendTranslation(double x, double y, double z)
{
    // Added in single precision, whatever the rest of the matrix.
    m_matrix.m[12] += float(x);
    m_matrix.m[13] += float(y);
    m_matrix.m[14] += float(z);
    pushToNode();
}

Matrix3D Matrix3DObject::rotationOf(double degrees, ScriptObject* axis, ScriptObject* pivotPoint)
{
    playerToplevel()->checkNull(axis, "axis");
    Vector4 a = toVector4(readVector3D(axis));
    // Where the axis is not normalised it goes on at the length script gave it. A zero axis is
    // left alone in both cases, to avoid dividing by 0.
    if (normalisesRotationAxes(toplevel())) {
        const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
        if (length != 0)
            a = { a.x / length, a.y / length, a.z / length, a.w };
    }
    Matrix3D q = Matrix3D::axisRotation(float(degrees * kDegreesToRadians), a.x, a.y, a.z);
    // The product T(p) . R . T(-p) moves the pivot to the origin, turns, and moves it back, so the
    // pivot itself stays where it is. Without a pivot the turn is about the origin.
    if (pivotPoint) {
        const Vector4 p = toVector4(readVector3D(pivotPoint));
        q = Matrix3D::multiply(Matrix3D::multiply(Matrix3D::translation(p.x, p.y, p.z), q),
            Matrix3D::translation(-p.x, -p.y, -p.z));
    }
    return q;
}

void Matrix3DObject::appendRotation(double degrees, ScriptObject* axis, ScriptObject* pivotPoint)
{
    m_matrix.append(rotationOf(degrees, axis, pivotPoint));
    pushToNode();
}

// A scale of 0 on one axis would make the matrix singular. Callers check before they multiply, so
// the error leaves the matrix unchanged.
void Matrix3DObject::checkScales(double x, double y, double z)
{
    if (x == 0 || y == 0 || z == 0)
        playerToplevel()->throwArgumentError(kZeroScale);
}

void Matrix3DObject::appendScale(double xScale, double yScale, double zScale)
{
    checkScales(xScale, yScale, zScale);
    m_matrix.append(Matrix3D::scaling(float(xScale), float(yScale), float(zScale)));
    pushToNode();
}

// Here the offset passes through the matrix, which appendTranslation avoids: on a matrix that
// scales by 2, prepending (5, 0, 0) moves by 10 and appending it moves by 5.
void Matrix3DObject::prependTranslation(double x, double y, double z)
{
    m_matrix.prepend(Matrix3D::translation(float(x), float(y), float(z)));
    pushToNode();
}

void Matrix3DObject::prependRotation(double degrees, ScriptObject* axis, ScriptObject* pivotPoint)
{
    m_matrix.prepend(rotationOf(degrees, axis, pivotPoint));
    pushToNode();
}

void Matrix3DObject::prependScale(double xScale, double yScale, double zScale)
{
    checkScales(xScale, yScale, zScale);
    m_matrix.prepend(Matrix3D::scaling(float(xScale), float(yScale), float(zScale)));
    pushToNode();
}

ScriptObject* Matrix3DObject::transformVector(ScriptObject* v)
{
    playerToplevel()->checkNull(v, "vector");
    const Vector4 p = toVector4(readVector3D(v));
    // A w of 1 makes the translation count, whatever w the argument has. The result's w comes from
    // the matrix's last row, and x, y and z are not divided by it.
    const Vector4 r = m_matrix.transform(p.x, p.y, p.z, 1);
    return newVector3D(toplevel(), { r.x, r.y, r.z, r.w });
}

ScriptObject* Matrix3DObject::deltaTransformVector(ScriptObject* v)
{
    playerToplevel()->checkNull(v, "vector");
    const Vector4 p = toVector4(readVector3D(v));
    // A w of 0 leaves the translation out, as suits a direction: a matrix that only moves by (5,
    // 0, 0) returns (1, 2, 3) unchanged.
    const Vector4 r = m_matrix.transform(p.x, p.y, p.z, 0);
    return newVector3D(toplevel(), { r.x, r.y, r.z, r.w });
}

void Matrix3DObject::transformVectors(ScriptObject* vin, ScriptObject* vout)
{
    playerToplevel()->checkNull(vin, "vin");
    playerToplevel()->checkNull(vout, "vout");
    // Only whole triples are transformed: 8 numbers give n = 2, so 6 are written and the last 2
    // are ignored.
    const uint32_t n = numberVectorLength(vin) / 3;
    // Room is made before the loop, so that every store falls within vout.
    lengthenNumberVector(vout, 3 * n);
    if (numberVectorLength(vin) < 3)
        return;
    const auto& m = m_matrix.m;
    for (uint32_t i = 0; i < n; ++i) {
        // Read before writing: vin and vout may be one vector.
        const double x = numberVectorAt(vin, 3 * i);
        const double y = numberVectorAt(vin, 3 * i + 1);
        const double z = numberVectorAt(vin, 3 * i + 2);
        // Computed in double from the vector's own values, whereas transformVector narrows its
        // input to float first. The last row of the matrix is not used.
        setNumberVectorAt(vout, 3 * i, m[0] * x + m[4] * y + m[8] * z + m[12]);
        setNumberVectorAt(vout, 3 * i + 1, m[1] * x + m[5] * y + m[9] * z + m[13]);
        setNumberVectorAt(vout, 3 * i + 2, m[2] * x + m[6] * y + m[10] * z + m[14]);
    }
}

double Matrix3DObject::getDeterminant()
{
    // Uses the same rule as the check in setRawData, so script reads the determinant by which a
    // bound matrix would be refused.
    return m_matrix.determinant(currentDeterminantRule(toplevel()));
}

void Matrix3DObject::transpose()
{
    m_matrix.transpose();
    pushToNode();
}

void Matrix3DObject::pointAt(ScriptObject* pos, ScriptObject* at, ScriptObject* up)
{
    playerToplevel()->checkNull(pos, "position");
    const Vector4 target = toVector4(readVector3D(pos));
    // Without at or up, the object is taken to face along (0, 1, 0) with (0, 0, 1) as its up
    // direction.
    const Vector4 towards = at ? toVector4(readVector3D(at)) : Vector4 { 0, 1, 0, 0 };
    const Vector4 upward = up ? toVector4(readVector3D(up)) : Vector4 { 0, 0, 1, 0 };
    // A copy is aimed, so that a failure of either pointFrame call leaves m_matrix as it was.
    Matrix3D m = m_matrix;
    if (!Matrix3D::pointFrame(m, target, { 0, -1, 0, 0 }))
        return; // unchanged, nothing pushed
    Matrix3D aim;
    if (!Matrix3D::pointFrame(aim, towards, upward))
        return;
    // Transposing a pure rotation inverts it. Prepended, it first turns the object's own facing
    // and up directions back to the reference frame, which m then points at the target.
    aim.transpose();
    m.prepend(aim);
    setMatrix(m);
}

void Matrix3DObject::interpolateTo(Matrix3DObject* toMat, double percent)
{
    playerToplevel()->checkNull(toMat, "toMat");
    // The share is held to 0 to 1, so 1.5 acts as 1 and the result never goes past toMat.
    setMatrix(Matrix3D::interpolate(m_matrix, toMat->m_matrix, std::clamp(percent, 0.0, 1.0)));
}

void Matrix3DObject::copyFrom(Matrix3DObject* sourceMatrix3D)
{
    playerToplevel()->checkNull(sourceMatrix3D, "source");
    setMatrix(sourceMatrix3D->m_matrix);
}

void Matrix3DObject::copyRawDataTo(ScriptObject* vector, uint32_t index, bool transpose)
{
    playerToplevel()->checkNull(vector, "dest");
    if (index > kLargestRawIndex)
        playerToplevel()->throwArgumentError(kInvalidParameters);
    // The limit on index keeps this sum from wrapping. Elements before index are not written.
    lengthenNumberVector(vector, index + 16);
    // Transposes a copy, since reading the data out must not change this matrix.
    Matrix3D m = m_matrix;
    if (transpose)
        m.transpose();
    for (uint32_t i = 0; i < 16; ++i)
        setNumberVectorAt(vector, index + i, m.m[i]);
}

void Matrix3DObject::copyRawDataFrom(ScriptObject* vector, uint32_t index, bool transpose)
{
    playerToplevel()->checkNull(vector, "source");
    const uint32_t length = numberVectorLength(vector);
    // The first test keeps length - index from wrapping below zero. With a length of 20, index 4
    // leaves 16 numbers and passes, index 5 leaves 15 and throws. The source is not lengthened,
    // unlike the destination of copyRawDataTo.
    if (index >= length || length - index < 16)
        playerToplevel()->throwArgumentError(kInvalidParameters);
    Matrix3D m;
    for (uint32_t i = 0; i < 16; ++i)
        m.m[i] = float(numberVectorAt(vector, index + i));
    if (transpose)
        m.transpose();
    setMatrix(m);
}

void Matrix3DObject::copyRowTo(uint32_t row, ScriptObject* vector3D)
{
    playerToplevel()->checkNull(vector3D, "vector3D");
    if (row > 3)
        playerToplevel()->throwArgumentError(kInvalidParameters);
    const auto& m = m_matrix.m;
    // The matrix is stored column by column, so the elements of a row lie 4 apart: row 1 is 1, 5,
    // 9 and 13. For rows 0 to 2 the translation lands in w.
    writeVector3D(vector3D, { m[row], m[row + 4], m[row + 8], m[row + 12] });
}

void Matrix3DObject::copyColumnTo(uint32_t column, ScriptObject* vector3D)
{
    playerToplevel()->checkNull(vector3D, "vector3D");
    if (column > 3)
        playerToplevel()->throwArgumentError(kInvalidParameters);
    const auto& m = m_matrix.m;
    // A column is four elements in a row; column 3 is 12 to 15, with the translation in x, y and
    // z.
    writeVector3D(vector3D, { m[4 * column], m[4 * column + 1], m[4 * column + 2], m[4 * column + 3] });
}

void Matrix3DObject::copyRowFrom(uint32_t row, ScriptObject* vector3D)
{
    playerToplevel()->checkNull(vector3D, "vector3D");
    if (row > 3)
        playerToplevel()->throwArgumentError(kInvalidParameters);
    const Vector4 v = toVector4(readVector3D(vector3D));
    m_matrix.m[row] = v.x;
    m_matrix.m[row + 4] = v.y;
    m_matrix.m[row + 8] = v.z;
    // The vector's w is stored too, so for rows 0 to 2 a w of 0 clears that part of the
    // translation.
    m_matrix.m[row + 12] = v.w;
    pushToNode();
}

void Matrix3DObject::copyColumnFrom(uint32_t column, ScriptObject* vector3D)
{
    playerToplevel()->checkNull(vector3D, "vector3D");
    if (column > 3)
        playerToplevel()->throwArgumentError(kInvalidParameters);
    const Vector4 v = toVector4(readVector3D(vector3D));
    // Column 3 replaces the translation, and w goes to the matrix's last row.
    m_matrix.m[4 * column] = v.x;
    m_matrix.m[4 * column + 1] = v.y;
    m_matrix.m[4 * column + 2] = v.z;
    m_matrix.m[4 * column + 3] = v.w;
    pushToNode();
}

// Unlike interpolateTo, this changes neither argument: the result is a new matrix bound to no
// node.
Matrix3DObject* Matrix3DClass::interpolate(Matrix3DObject* thisMat, Matrix3DObject* toMat, double percent)
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    top->checkNull(thisMat, "fromMat");
    top->checkNull(toMat, "toMat");
    return Matrix3DObject::create(
        top, Matrix3D::interpolate(thisMat->matrix(), toMat->matrix(), std::clamp(percent, 0.0, 1.0)));
}

void Matrix3D_construct(Matrix3DObject* self, ScriptObject* p_v, MethodEnv* env)
{
    // The base part is constructed first and gets no arguments; the vector is for ctor alone,
    // which then writes into the finished base object.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->ctor(p_v);
}

} // namespace tvmplus
