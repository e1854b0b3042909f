// player/display/natives/PerspectiveProjectionObject.h
//
// PerspectiveProjectionObject: the native half of
// vexa.geom.PerspectiveProjection. It owns a projection record and may be
// bound to a display node: while bound, reads and writes go to the node's
// own record when it has one (each write invalidating the node), else to
// its own; after every write the record is recomputed for its viewport,
// and a node's record is copied into the object's so the object mirrors it.
#pragma once

#include "player/display/PerspectiveProjection.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

class SObject;

namespace tvmplus {

class Matrix3DObject;
class PlayerToplevel;

class PerspectiveProjectionObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // A new projection bound to node: the node's record is recomputed for
    // its viewport and copied into the object's own.
    static PerspectiveProjectionObject* createBound(Toplevel* toplevel, SObject* node);
    // The node's record while bound to a node that has one, else its own.
    PerspectiveProjection& effectiveRecord();
    const PerspectiveProjection& ownRecord() const { return m_own; }

    // --- Natives (declaration order) ----------------------------------------------
    void ctor();
    double getFieldOfView();
    void setFieldOfView(double fieldOfViewAngleInDegrees);
    ScriptObject* getProjectionCenter();
    void setProjectionCenter(ScriptObject* p);
    double getFocalLength();
    void setFocalLength(double value);
    Matrix3DObject* toMatrix3D();

private:
    PlayerToplevel* playerToplevel() const;
    // The node's record when bound to a node with one.
    PerspectiveProjection* nodeRecord() const;
    // Recomputes the effective record for its viewport (and mirrors a
    // node's record into the own one).
    void recomputeForViewport();

    PerspectiveProjection m_own = PerspectiveProjection::unboundDefault();
    SObject* m_node = nullptr;
};

class PerspectiveProjectionClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    using InstanceType = PerspectiveProjectionObject;
};

} // namespace tvmplus
