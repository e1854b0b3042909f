// player/display/natives/Utils3DClass.cpp
#include "player/display/natives/Utils3DClass.h"

#include <algorithm>

#include "gen/platform/Utils3D.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/natives/Geometry3DValues.h"
#include "player/display/natives/Matrix3DObject.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

// The downcast is unchecked, so it holds only while the class object belongs to a PlayerToplevel.
PlayerToplevel* playerToplevelOf(ClassClosure* self)
{
    return static_cast<PlayerToplevel*>(self->toplevel());
}

// Narrows the four script doubles to float, so what is computed from them has float precision at
// best.
Vector4 toVector4(const Vector3DValue& v)
{
    return { float(v.x), float(v.y), float(v.z), float(v.w) };
}

} // namespace

// The vector is taken as a point: its own w is ignored and 1 goes in instead. The result keeps the
// undivided w, so a transformed (4, 2, 6, 2) comes back as (2, 1, 3, 2).
ScriptObject* Utils3DClass::projectVector(Matrix3DObject* m, ScriptObject* v)
{
    playerToplevelOf(this)->checkNull(m, "matrix");
    playerToplevelOf(this)->checkNull(v, "vector");
    const Vector4 p = toVector4(readVector3D(v));
    const Vector4 r = m->matrix().transform(p.x, p.y, p.z, 1);
    // No test for w = 0: the division gives what it gives.
    return newVector3D(toplevel(), { r.x / r.w, r.y / r.w, r.z / r.w, r.w });
}

void Utils3DClass::projectVectors(
    Matrix3DObject* m, ScriptObject* verts, ScriptObject* projectedVerts, ScriptObject* uvts)
{
    PlayerToplevel* top = playerToplevelOf(this);
    top->checkNull(m, "matrix");
    top->checkNull(verts, "vertices");
    top->checkNull(projectedVerts, "projectedVertices");
    top->checkNull(uvts, "uvts");
    const uint32_t length = numberVectorLength(verts);
    // Seven vertex numbers give n = 2: room is asked for 4 projected and 6 uvts numbers, yet the
    // test below wants 7 in uvts.
    const uint32_t n = length / 3;
    lengthenNumberVector(projectedVerts, 2 * n);
    lengthenNumberVector(uvts, 3 * n);
    // A count that is not a multiple of three leaves uvts shorter than the
    // vertices: nothing is projected then.
    if (length < 3 || numberVectorLength(projectedVerts) < 2 * n || numberVectorLength(uvts) < length)
        return;
    const Matrix3D& matrix = m->matrix();
    for (uint32_t i = 0; i < n; ++i) {
        const Vector4 p = matrix.transform(float(numberVectorAt(verts, 3 * i)),
            float(numberVectorAt(verts, 3 * i + 1)), float(numberVectorAt(verts, 3 * i + 2)), 1);
        setNumberVectorAt(projectedVerts, 2 * i, p.x / p.w);
        setNumberVectorAt(projectedVerts, 2 * i + 1, p.y / p.w);
        // Only the third number of a uvts triple is written; the first two stay as the caller left
        // them.
        setNumberVectorAt(uvts, 3 * i + 2, 1 / p.w);
    }
}

Matrix3DObject* Utils3DClass::pointTowards(
    double percent, Matrix3DObject* mat, ScriptObject* pos, ScriptObject* at, ScriptObject* up)
{
    PlayerToplevel* top = playerToplevelOf(this);
    top->checkNull(mat, "fromMat");
    top->checkNull(pos, "target");
    const Matrix3D& from = mat->matrix();
    Matrix3D toward = Matrix3D::translation(from.m[12], from.m[13], from.m[14]);
    // If either frame cannot be built, this copy is returned as it stands, whatever percent is.
    Matrix3D result = from;
    // With null axes, at stands for (0, 1, 0) and up for (0, 0, 1).
    const Vector4 towards = at ? toVector4(readVector3D(at)) : Vector4 { 0, 1, 0, 0 };
    const Vector4 upward = up ? toVector4(readVector3D(up)) : Vector4 { 0, 0, 1, 0 };
    Matrix3D aim;
    if (Matrix3D::pointFrame(toward, toVector4(readVector3D(pos)), { 0, -1, 0, 0 })
        && Matrix3D::pointFrame(aim, towards, upward)) {
        // For a rotation the transpose is the inverse, so prepending it takes out the orientation
        // described by at and up before the turn toward pos applies.
        aim.transpose();
        toward.prepend(aim);
        // The position is put back after the product, so both ends of the interpolation share one
        // place.
        toward.m[12] = from.m[12];
        toward.m[13] = from.m[13];
        toward.m[14] = from.m[14];
        // A percent of 1.5 acts as 1 and one of -1 as 0.
        result = Matrix3D::interpolate(from, toward, std::clamp(percent, 0.0, 1.0));
    }
    return Matrix3DObject::create(toplevel(), result);
}

void Utils3D_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

} // namespace tvmplus
