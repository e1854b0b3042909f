// player/core/vm/GeometryBodies.cpp: the constructors of the geometry
// values: each stores its arguments in its fields.
// The slot accessors need the whole ScriptObject.
#include "runtime/vm/core/ScriptObject.h"

#include "gen/platform/ColorTransform.h"
#include "gen/platform/Matrix.h"
#include "gen/platform/Point.h"
#include "gen/platform/Rectangle.h"

namespace tvmplus {

void ColorTransform_construct(ScriptObject* self, double p_redMultiplier, double p_greenMultiplier,
    double p_blueMultiplier, double p_alphaMultiplier, double p_redOffset, double p_greenOffset,
    double p_blueOffset, double p_alphaOffset, MethodEnv*)
{
    platformlib::ColorTransformSlotsAccess<> fields(self);
    fields.setRedMultiplier(p_redMultiplier);
    fields.setGreenMultiplier(p_greenMultiplier);
    fields.setBlueMultiplier(p_blueMultiplier);
    fields.setAlphaMultiplier(p_alphaMultiplier);
    fields.setRedOffset(p_redOffset);
    fields.setGreenOffset(p_greenOffset);
    fields.setBlueOffset(p_blueOffset);
    fields.setAlphaOffset(p_alphaOffset);
}

void Matrix_construct(
    ScriptObject* self, double p_a, double p_b, double p_c, double p_d, double p_tx, double p_ty, MethodEnv*)
{
    platformlib::MatrixSlotsAccess<> fields(self);
    fields.setA(p_a);
    fields.setB(p_b);
    fields.setC(p_c);
    fields.setD(p_d);
    fields.setTx(p_tx);
    fields.setTy(p_ty);
}

void Point_construct(ScriptObject* self, double p_x, double p_y, MethodEnv*)
{
    platformlib::PointSlotsAccess<> fields(self);
    fields.setX(p_x);
    fields.setY(p_y);
}

void Rectangle_construct(
    ScriptObject* self, double p_x, double p_y, double p_width, double p_height, MethodEnv*)
{
    platformlib::RectangleSlotsAccess<> fields(self);
    fields.setX(p_x);
    fields.setY(p_y);
    fields.setWidth(p_width);
    fields.setHeight(p_height);
}

} // namespace tvmplus
