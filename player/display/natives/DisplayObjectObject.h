// player/display/natives/DisplayObjectObject.h
//
// DisplayObjectObject: the native half of vexa.display.DisplayObject and
// the base of every display class's native half. It is bound to one
// display node (SObject) both ways from its construction: the node the
// timeline left pending in the VM core, else a node made for it.
// Properties read and write that node; script numbers are pixels, the node
// keeps twips, and every conversion saturates at the int32 limits.
//
// Invariants:
//  1. m_node, once set, is the node whose script object is this object
//     until the node is released; every native answers a neutral result
//     (0, null, false) without a node.
//  2. Setters that change the transform mark the node as taken over by
//     script (kScriptTransform), changed or not.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "player/events/natives/EventDispatcherObject.h"

class SecurityContext;
class SObject;
class SurfaceTransform3D;

namespace tvmplus {

class ArrayObject;
class ContainerObject;
class PlayerToplevel;
class StageObject;
class TransformObject;

class DisplayObjectObject : public EventDispatcherObject {
public:
    DisplayObjectObject(VTable* vtable, ScriptObject* delegate);
    ~DisplayObjectObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;
    uint64_t memorySize() const override;

    SObject* displayNode() override { return m_node; }
    DisplayList* displayListOf() override;
    SObject* node() const { return m_node; }
    // Binds node to this object and this object to node (a node already
    // bound elsewhere is left alone).
    void attachSObject(SObject* node);

    // Flag 0x100: the display list tells this object of the stage's
    // relayouts (stageLayoutChanged) while it is a child of the stage.
    static constexpr uint32_t kStageLayoutFlag = 0x100;
    uint32_t displayObjectFlags() const { return m_displayObjectFlags; }
    void setDisplayObjectFlags(uint32_t flags) { m_displayObjectFlags = flags; }
    // The stage's transform changed (its view was resized or replaced, or
    // its scaling changed); nothing for most objects.
    virtual void stageLayoutChanged() { }

    // --- Natives (declaration order) ----------------------------------------------
    double getX();
    void setX(double value);
    double getY();
    void setY(double value);
    double getScaleX();
    void setScaleX(double value);
    double getScaleY();
    void setScaleY(double value);
    double getRotation();
    void setRotation(double value);
    double getAlpha();
    void setAlpha(double value);
    double getWidth();
    void setWidth(double value);
    double getHeight();
    void setHeight(double value);
    bool getVisible();
    void setVisible(bool value);
    String* getName();
    void setName(String* value);
    // The parent as the caller may see it: null or SecurityError 2047 for
    // a parent of content out of its reach.
    ContainerObject* getParent();
    // The parent's object, unchecked, for the player's own walks.
    ContainerObject* parentObject() const;
    ScriptObject* getScrollRect();
    void setScrollRect(ScriptObject* value);
    double getMouseX();
    double getMouseY();
    DisplayObjectObject* getRoot();
    StageObject* getStage();
    DisplayObjectObject* getMask();
    void setMask(DisplayObjectObject* value);
    bool getCacheAsBitmap();
    void setCacheAsBitmap(bool value);
    Atom getOpaqueBackground();
    void setOpaqueBackground(Atom value);
    ArrayObject* getFilters();
    void setFilters(ArrayObject* value);
    String* getBlendMode();
    void setBlendMode(String* value);
    ScriptObject* getScale9Grid();
    void setScale9Grid(ScriptObject* value);
    ScriptObject* getCacheAsBitmapMatrix();
    void setCacheAsBitmapMatrix(ScriptObject* value);
    Atom getMetaData() const { return m_metaData ? m_metaData->toAtom() : kNullObjectAtom; }
    void setMetaData(Atom value);
    Atom getAccessibilityProperties() const
    {
        return m_accessibilityProperties ? m_accessibilityProperties->toAtom() : kNullObjectAtom;
    }
    void setAccessibilityProperties(Atom value);
    ScriptObject* localToGlobal(ScriptObject* point);
    ScriptObject* globalToLocal(ScriptObject* point);
    ScriptObject* getBounds(DisplayObjectObject* target);
    ScriptObject* getRect(DisplayObjectObject* target);
    // hitTestPoint (usePoint, a stage point in pixels, by shape or by
    // bounds) and hitTestObject (stage bounds overlapping other's).
    bool _hitTest(bool usePoint, double x, double y, bool shapeFlag, DisplayObjectObject* other);
    double getZ();
    void setZ(double value);
    double getScaleZ();
    void setScaleZ(double value);
    double getRotationX();
    void setRotationX(double value);
    double getRotationY();
    void setRotationY(double value);
    double getRotationZ();
    void setRotationZ(double value);
    TransformObject* getTransform();
    void setTransform(TransformObject* value);
    ScriptObject* local3DToGlobal(ScriptObject* point3d);
    ScriptObject* globalToLocal3D(ScriptObject* point);

    // The display object of a script object, or null when it is none.
    static DisplayObjectObject* of(ScriptObject* object);

    // The security context of the code that made the object (null for one
    // the player made outside script code).
    SecurityContext* securityContext() const { return m_securityContext; }
    SecurityContext* ownSecurityContext() const override { return m_securityContext; }
    void setSecurityContext(SecurityContext* context);
    // Whether code of caller may reach this object: the same context, or
    // one caller may access.
    bool accessibleTo(const SecurityContext* caller) const;
    // The security context of the running code, null outside script code.
    SecurityContext* callerSecurityContext() const;

protected:
    PlayerToplevel* playerToplevel() const;
    CorePlayer* corePlayer() const;
    // The bounds of this node's subtree in target's space (this node's when
    // target is null), in twips.
    SRECT boundsIn(DisplayObjectObject* target, bool strokes);
    void setTransformValue(int kind, double value, double current);
    void setTranslation(bool yAxis, double value);
    // Binds a node of no character, made by script and detached until
    // added.
    void attachDetachedNode();
    // Forgets the node (which keeps no link back to this object).
    void detachSObject() { m_node = nullptr; }

private:
    ScriptObject* boundsRectangle(DisplayObjectObject* target, bool strokes);
    // Where a text field's box corner lies from its origin (twips), 0, 0
    // for other nodes.
    SPOINT boxCornerOffset() const;

    // --- The 3D path (DisplayObject3D.cpp) ---------------------------------------
    // The node's 3D record, or none; ensureRecord3D makes the node 3D first.
    SurfaceTransform3D* record3D() const;
    SurfaceTransform3D* ensureRecord3D();
    // After a 3D change: the node invalidated, its surface redrawn, its
    // bound Matrix3D refreshed, the node taken over by script.
    void changed3D();
    // x, y (only on a 3D node) or z (making the node 3D), in pixels.
    void setTranslation3D(int32_t axis, double value);
    // A SurfaceTransform3D::Component, making the node 3D.
    void setComponent3D(int32_t which, double value);
    double component3D(int32_t which, double twoDimensional);
    void setSize3D(bool height, double value);

    // Both sides of a point conversion: the point in twips through
    // convert, then a new Point in pixels.
    ScriptObject* convertPoint(ScriptObject* point, bool toGlobal);
    double pointerCoordinate(bool yAxis);

    SObject* m_node = nullptr;
    SecurityContext* m_securityContext = nullptr;
    ScriptObject* m_metaData = nullptr;
    // Kept for the accessibility layer, which reads it as given.
    ScriptObject* m_accessibilityProperties = nullptr;
    uint32_t m_displayObjectFlags = 0;
};

// Has the display list call stageLayoutChanged of the stage's flagged
// children (DisplayList::setStageLayoutHook).
void installStageLayoutHook();

} // namespace tvmplus
