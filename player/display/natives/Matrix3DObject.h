// player/display/natives/Matrix3DObject.h
//
// Matrix3DObject: the native half of vexa.geom.Matrix3D, a 4 x 4 matrix
// (pixels) that may be bound to one three-dimensional display node. While
// bound, every change made through its methods is pushed into the node's
// 3D matrix (translation x 20, twips) and the node pushes its own
// property-driven changes back (pullFromNode).
//
// Invariants:
//  1. m_node, when set, is a node whose own surface has a 3D record and
//     whose matrix3DObject is this object; a push or pull that finds the
//     record gone unbinds.
//  2. Unbinding pulls first, so the object keeps the node's last values.
#pragma once

#include "player/display/Matrix3D.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

class SObject;
class SurfaceTransform3D;

namespace tvmplus {

class PlayerToplevel;
class String;

class Matrix3DObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    const Matrix3D& matrix() const { return m_matrix; }
    // Stores m and pushes it when bound.
    void setMatrix(const Matrix3D& m);
    SObject* boundNode() const { return m_node; }
    // Binds to node (null unbinds, pulling first); the caller keeps the
    // node's matrix3DObject in step.
    void bindTo(SObject* node);
    void pushToNode();
    void pullFromNode();
    // A new unbound Matrix3D holding m.
    static Matrix3DObject* create(Toplevel* toplevel, const Matrix3D& m);

    // --- Natives (declaration order) ----------------------------------------------
    void ctor(ScriptObject* v);
    Matrix3DObject* clone();
    void copyToMatrix3D(Matrix3DObject* dest);
    ScriptObject* getRawData();
    void setRawData(ScriptObject* v);
    void append(Matrix3DObject* lhs);
    void prepend(Matrix3DObject* rhs);
    bool invert();
    void identity();
    ScriptObject* decompose(String* orientationStyle);
    bool recompose(ScriptObject* components, String* orientationStyle);
    ScriptObject* getPosition();
    void setPosition(ScriptObject* pos);
    void appendTranslation(double x, double y, double z);
    void appendRotation(double degrees, ScriptObject* axis, ScriptObject* pivotPoint);
    void appendScale(double xScale, double yScale, double zScale);
    void prependTranslation(double x, double y, double z);
    void prependRotation(double degrees, ScriptObject* axis, ScriptObject* pivotPoint);
    void prependScale(double xScale, double yScale, double zScale);
    ScriptObject* transformVector(ScriptObject* v);
    ScriptObject* deltaTransformVector(ScriptObject* v);
    void transformVectors(ScriptObject* vin, ScriptObject* vout);
    double getDeterminant();
    void transpose();
    void pointAt(ScriptObject* pos, ScriptObject* at, ScriptObject* up);
    void interpolateTo(Matrix3DObject* toMat, double percent);
    void copyFrom(Matrix3DObject* sourceMatrix3D);
    void copyRawDataTo(ScriptObject* vector, uint32_t index, bool transpose);
    void copyRawDataFrom(ScriptObject* vector, uint32_t index, bool transpose);
    void copyRowTo(uint32_t row, ScriptObject* vector3D);
    void copyColumnTo(uint32_t column, ScriptObject* vector3D);
    void copyRowFrom(uint32_t row, ScriptObject* vector3D);
    void copyColumnFrom(uint32_t column, ScriptObject* vector3D);

    // The rotation by degrees about axis (around pivot when given), with
    // the axis normalised when the running content asks for it.
    Matrix3D rotationOf(double degrees, ScriptObject* axis, ScriptObject* pivotPoint);

private:
    PlayerToplevel* playerToplevel() const;
    // The bound node's 3D record; unbinds (and gives null) when it is gone.
    SurfaceTransform3D* boundRecord();
    void checkScales(double x, double y, double z);

    Matrix3D m_matrix;
    SObject* m_node = nullptr;
};

class Matrix3DClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    using InstanceType = Matrix3DObject;

    // --- Natives (declaration order) ----------------------------------------------
    Matrix3DObject* interpolate(Matrix3DObject* thisMat, Matrix3DObject* toMat, double percent);
};

} // namespace tvmplus
