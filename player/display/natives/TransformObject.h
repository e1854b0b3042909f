// player/display/natives/TransformObject.h
//
// TransformObject: the native half of vexa.geom.Transform, the script view
// of one display object's geometry. It holds only the display object; every
// member reads or writes the object's node at the moment of the call, so
// two Transforms of one object always agree. Script values are pixels, the
// node keeps twips.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "player/display/Matrix3D.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

class CorePlayer;
class SObject;

namespace tvmplus {

class DisplayObjectObject;
class Matrix3DObject;
class PerspectiveProjectionObject;
class PlayerToplevel;

class TransformObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~TransformObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    DisplayObjectObject* displayObject() const { return m_displayObject; }
    // A new Transform of displayObject.
    static TransformObject* create(Toplevel* toplevel, DisplayObjectObject* displayObject);

    // --- Natives (declaration order) ----------------------------------------------
    ScriptObject* getMatrix();
    void setMatrix(ScriptObject* value);
    ScriptObject* getColorTransform();
    void setColorTransform(ScriptObject* value);
    ScriptObject* getConcatenatedMatrix();
    ScriptObject* getConcatenatedColorTransform();
    ScriptObject* getPixelBounds();
    void ctor(DisplayObjectObject* displayObject);
    Matrix3DObject* getMatrix3D();
    void setMatrix3D(Matrix3DObject* m);
    Matrix3DObject* getRelativeMatrix3D(DisplayObjectObject* relativeTo);
    PerspectiveProjectionObject* getPerspectiveProjection();
    void setPerspectiveProjection(PerspectiveProjectionObject* pm);

    // The node's world 3D matrix in pixels (rows from raster units back to
    // twips, translation to pixels); false for a node that is not 3D.
    static bool pixelWorldMatrix(SObject* node, Matrix3D& out);
    // Releases node's cached Matrix3D (which keeps its values).
    static void releaseCachedMatrix3D(SObject* node);

private:
    PlayerToplevel* playerToplevel() const;
    CorePlayer* corePlayer() const;
    // The node; TypeError 2007 naming "displayObject" without the object.
    SObject* node();
    // The node's matrix into its display list's raster and that raster's
    // sub-pixel factor (20 with no display list: twips stand for raster).
    MATRIX deviceMatrix(SObject* node, int32_t& factor);

    DisplayObjectObject* m_displayObject = nullptr; // counted
};

class TransformClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    using InstanceType = TransformObject;
};

} // namespace tvmplus
